// The framework side of the benchmarks: an application on quorin serving the same workloads as
// the raw baseline (bench/raw/raw_baseline.cpp), with the workload script as the application's JS.
//
//   bench_app W1          (a "prod" build, under a display; prints one "result {...}" line)
//   bench_bridge_app      (the same functions in a "bridge" build, for the bridge benchmark)

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "bench/common/report.h"
#include "bench/common/workloads.h"
#include "quorin/lib/core/waiting.h"
#include "quorin/quorin.h"

std::string basic() {
  bench::NoteCall();
  return "Hello World!";
}

std::string echo(std::string text) { return text; }

// Emits the events of W4 and ends the run with the page's report.
struct Bench {
  quorin::runtime::Runtime* runtime = nullptr;
  // When "quorin:ready" arrived, in ms since 1970; NaN until then. Written by a listener task,
  // read by the call task of Report.
  std::atomic<double> readyEpochMs{std::nan("")};

  quorin::Error QuorinInit(quorin::runtime::Runtime* rt) {
    runtime = rt;
    rt->Events.On("quorin:ready", [this](const quorin::List&) {
      double unset = std::nan("");
      const double now = bench::EpochMs();
      // Only the first: a reload would announce itself again.
      if (std::isnan(readyEpochMs.load())) readyEpochMs.compare_exchange_strong(unset, now);
    });
    return {};
  }

  void Emit(int count) {
    for (int i = 0; i < count; ++i) runtime->Events.Emit("bench:tick", i);
  }

  double Mark() {
    bench::MarkCPU();
    return bench::IdleMs();
  }

  void Report(std::string report) {
    const double ready = readyEpochMs.load();
    bench::PrintResult(report, std::isnan(ready) ? std::nullopt : std::optional<double>(ready));
    runtime->Window.Close();
  }
};
QUORIN_METHODS(Bench, Emit, Mark, Report, QuorinInit)

// BENCH_TASK_SPIN_US, BENCH_ANSWER_PATIENCE_US and BENCH_ANSWER_PATIENCE_HERE_US set the waits
// awake of quorin/lib/core/waiting.h (all 0 by default), to measure what each costs and saves.
void SetWaitingFromEnvironment() {
  const auto micros = [](const char* name, std::chrono::microseconds fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::chrono::microseconds(std::atol(text)) : fallback;
  };
  quorin::Waiting waiting = quorin::CurrentWaiting();
  waiting.taskSpin = micros("BENCH_TASK_SPIN_US", waiting.taskSpin);
  waiting.answerPatience = micros("BENCH_ANSWER_PATIENCE_US", waiting.answerPatience);
  waiting.answerPatienceHere = micros("BENCH_ANSWER_PATIENCE_HERE_US", waiting.answerPatienceHere);
  quorin::SetWaiting(waiting);
}

int main(int argc, char** argv) {
  SetWaitingFromEnvironment();
  std::string js;
  if (argc > 1 && argv[1][0] != '-') {
    const auto workload = bench::WorkloadScript(argv[1]);
    if (!workload) {
      std::fprintf(stderr, "usage: bench_app W1|W2|W3|W4|W5|W6|I1\n");
      return 2;
    }
    js = *workload;
    if (std::string_view(argv[1]) == "W1") bench::RecordCallTimes();
  }
  Bench bench;
  auto app = quorin::app::CreateApp({
      .Width = 1024,
      .Height = 768,
      .Title = "quorin bench",
      .JS = js,
      .Colour = "#131313",
  });
  // The application knows that basic returns at once: its calls need no task of their own.
  // BENCH_BRIEF=0 runs them on tasks, as any other call.
  const char* brief = std::getenv("BENCH_BRIEF");
  if (brief != nullptr && std::string_view(brief) == "0") {
    app->Bind(quorin::binding::Function<&basic>());
  } else {
    app->Bind(quorin::binding::Brief(quorin::binding::Function<&basic>()));
  }
  app->Bind(quorin::binding::Function<&echo>());
  app->Bind(&bench);
  app->Run();
  return 0;
}
