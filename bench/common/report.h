#pragma once
// What a benchmark program prints when the page has reported: one line
//   result {"workload":"W1",...,"rss_ui_kib":N,"rss_web_kib":N,"ready_ms":T,"first_call_ms":T,
//           "rss_net_kib":N,"rss_sum_kib":N,"cpu_total_ms":T,"rt_p50_us":T,"rt_p99_us":T,
//           "cpu_ms":T,"switches":N,"cpu_us_per_op":T}
// that bench/run.sh reads. Start-up times count from BENCH_T0, the launch time (seconds since
// 1970 with a fraction, as the shell's EPOCHREALTIME gives it) set by the runner just before exec.

#include <optional>
#include <string>
#include <string_view>

namespace bench {

// Milliseconds since 1970 now (wall clock, comparable with the page's Date.now()).
double EpochMs();

// The launch time from BENCH_T0 in milliseconds since 1970, if set.
std::optional<double> LaunchEpochMs();

// Peak resident set (VmHWM) of the process, in KiB; 0 when unknown.
long PeakRssKiB(long pid);

// Sum of the peak resident sets of this process's descendants whose name starts with `prefix`.
long DescendantsPeakRssKiB(std::string_view prefix);

// Notes that the backend's "basic" function has just started (any thread). Consecutive starts of
// the sequential workload are one round trip apart, measured with the process's steady clock: the
// page's own clocks are coarsened to a millisecond, too coarse for round trips. Only after
// RecordCallTimes: elsewhere the notes' shared lock would be part of what is measured, contended
// by every thread that runs a call.
void RecordCallTimes();
void NoteCall();

// Takes the CPU time (user + system) and the context switches of this process and every process
// it started (the engine's), as the workload's measured part begins (any thread). The result line
// then holds what was spent since: "cpu_ms", "switches", and "cpu_us_per_op" when the page's
// report counts operations ("calls", "events", "rounds").
void MarkCPU();

// How long the idle workload leaves the window alone: BENCH_IDLE_SECONDS, 60 by default.
double IdleMs();

// Adds memory and start-up figures to the page's report and prints the result line. A report
// that is not a JSON object is printed as an error result.
void PrintResult(std::string_view page_report, std::optional<double> ready_epoch_ms);

}  // namespace bench
