/*
 * Measures what a benchmark run cost and merges the figures into the page's JSON report, printed
 * as one line. Memory, CPU time and context switches are read from /proc for this process and for
 * the descendants found by following parent pids in a process table. MarkCPU stores a baseline
 * that PrintResult subtracts, so the differences appear only if it ran first. NoteCall appends
 * time stamps once RecordCallTimes has switched it on, and PrintResult turns the gaps between them
 * into percentiles. The baseline and the time stamps have a mutex each.
 */
#include "bench/common/report.h"

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <algorithm>
#include <atomic>
#include <map>
#include <optional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

namespace bench {
namespace {

struct ProcEntry {
  long parent = 0;
  std::string name;
};

// pid -> (parent, name) of every process visible in /proc.
std::map<long, ProcEntry> ProcessTable() {
  std::map<long, ProcEntry> table;
  DIR* dir = opendir("/proc");
  if (dir == nullptr) return table;
  while (dirent* entry = readdir(dir)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    // The whole name must be a positive number: "self" parses to 0 and is skipped.
    if (pid <= 0 || *end != '\0') continue;
    std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
    std::string line;
    // A process can exit between the directory read and this open; it is then left out.
    if (!std::getline(stat, line)) continue;
    // "pid (name) state ppid ...": the name may hold spaces and parentheses.
    const auto open = line.find('(');
    // Searching from the end finds the parenthesis that closes the name: "7 (a) b) S 1" gives the
    // name "a) b" and parent 1.
    const auto close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    std::istringstream rest(line.substr(close + 1));
    std::string state;
    ProcEntry proc;
    rest >> state >> proc.parent;
    proc.name = line.substr(open + 1, close - open - 1);
    table[pid] = proc;
  }
  closedir(dir);
  return table;
}

// Climbs the parent links until one equals the ancestor. With 30 under 20 under 10, pid 30 reaches
// ancestor 10 on the second step. The limit of 64 steps ends the walk even if the links form a
// loop.
bool IsDescendant(const std::map<long, ProcEntry>& table, long pid, long ancestor) {
  for (int depth = 0; depth < 64 && pid > 1; ++depth) {
    const auto it = table.find(pid);
    if (it == table.end()) return false;
    if (it->second.parent == ancestor) return true;
    pid = it->second.parent;
  }
  return false;
}

// CPU time (user + system, all threads) of a process in milliseconds; 0 when it is gone.
double CpuMs(long pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return 0;
  const auto close = line.rfind(')');
  if (close == std::string::npos) return 0;
  // After the name: state is field 3; utime and stime are fields 14 and 15.
  std::istringstream rest(line.substr(close + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i >= 14) ticks += std::strtod(field.c_str(), nullptr);
  }
  // Ticks become milliseconds: 250 ticks at 100 per second give 2500.
  return ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Voluntary and involuntary context switches of every thread of a process: each is a thread
// going to sleep and being woken, or being put off the CPU.
long Switches(long pid) {
  long total = 0;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (dir == nullptr) return 0;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream status(tasks + "/" + entry->d_name + "/status");
    std::string line;
    while (std::getline(status, line)) {
      // A search limited to position 0 is a prefix test, so a "nonvoluntary" line does not match
      // the first condition.
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
          line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
        total += std::strtol(line.c_str() + line.find(':') + 1, nullptr, 10);
      }
    }
  }
  closedir(dir);
  return total;
}

struct Usage {
  double cpuMs = 0;
  long switches = 0;
};

// This process and all its descendants.
Usage TreeUsage() {
  const auto table = ProcessTable();
  const long self = static_cast<long>(getpid());
  // This process is counted here because IsDescendant does not report it as its own descendant in
  // the loop below.
  Usage usage{CpuMs(self), Switches(self)};
  for (const auto& [pid, proc] : table) {
    if (!IsDescendant(table, pid, self)) continue;
    usage.cpuMs += CpuMs(pid);
    usage.switches += Switches(pid);
  }
  return usage;
}

std::mutex markLock;
// Guarded by markLock and empty until MarkCPU runs; a later mark replaces the earlier one.
std::optional<Usage> marked;

std::atomic<bool> recordingCalls{false};
std::mutex callsLock;
// Guarded by callsLock and null until the first recorded call. The vector is reached through a
// pointer, so it is not destroyed with the static objects at exit.
std::vector<std::chrono::steady_clock::time_point>* calls = nullptr;

// Round trips between consecutive noted calls, in microseconds, sorted.
std::vector<double> RoundTrips() {
  std::lock_guard lock(callsLock);
  std::vector<double> trips;
  if (calls == nullptr) return trips;
  // Starts at 1 because n calls have n - 1 gaps: calls at 0, 100 and 350 us give 100 and 250, and
  // a single call gives none.
  for (std::size_t i = 1; i < calls->size(); ++i) {
    trips.push_back(
        std::chrono::duration<double, std::micro>((*calls)[i] - (*calls)[i - 1]).count());
  }
  std::sort(trips.begin(), trips.end());
  return trips;
}

}  // namespace

void MarkCPU() {
  const Usage now = TreeUsage();
  std::lock_guard lock(markLock);
  marked = now;
}

double IdleMs() {
  const char* text = std::getenv("BENCH_IDLE_SECONDS");
  // Unset or empty means 60 seconds; "0.5" gives 500 ms, and text that is no number gives 0.
  const double seconds = text != nullptr && *text != '\0' ? std::strtod(text, nullptr) : 60.0;
  return seconds * 1000.0;
}

void RecordCallTimes() { recordingCalls.store(true); }

void NoteCall() {
  // Leaves before touching the lock when recording is off. The flag publishes no other data, so a
  // relaxed load is enough.
  if (!recordingCalls.load(std::memory_order_relaxed)) return;
  // Read before the lock is taken, so time spent waiting for it does not enter the stamp.
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard lock(callsLock);
  if (calls == nullptr) {
    calls = new std::vector<std::chrono::steady_clock::time_point>();
    calls->reserve(1 << 16);
  }
  calls->push_back(now);
}

double EpochMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(system_clock::now().time_since_epoch()).count();
}

std::optional<double> LaunchEpochMs() {
  const char* text = std::getenv("BENCH_T0");
  if (text == nullptr || *text == '\0') return std::nullopt;
  char* end = nullptr;
  const double seconds = std::strtod(text, &end);
  // No number could be read, which counts as no launch time rather than as 0.
  if (end == text) return std::nullopt;
  return seconds * 1000.0;
}

long PeakRssKiB(long pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return 0;
}

long DescendantsPeakRssKiB(std::string_view prefix) {
  const auto table = ProcessTable();
  const long self = static_cast<long>(getpid());
  long total = 0;
  for (const auto& [pid, proc] : table) {
    if (proc.name.rfind(prefix, 0) == 0 && IsDescendant(table, pid, self)) total += PeakRssKiB(pid);
  }
  return total;
}

void PrintResult(std::string_view page_report, std::optional<double> ready_epoch_ms) {
  // With exceptions off, malformed text yields a discarded value, which is not an object and so
  // takes the error branch too.
  nlohmann::json result = nlohmann::json::parse(page_report, nullptr, false);
  if (!result.is_object()) {
    result = nlohmann::json{{"error", "report is not a JSON object"},
                            {"report", std::string(page_report)}};
  }
  result["rss_ui_kib"] = PeakRssKiB(static_cast<long>(getpid()));
  // The kernel truncates process names to 15 characters.
  result["rss_web_kib"] = DescendantsPeakRssKiB("WebKitWebProces");
  result["rss_net_kib"] = DescendantsPeakRssKiB("WebKitNetworkPr");
  result["rss_sum_kib"] = result["rss_ui_kib"].get<long>() + result["rss_web_kib"].get<long>() +
                          result["rss_net_kib"].get<long>();
  const Usage now = TreeUsage();
  result["cpu_total_ms"] = now.cpuMs;
  {
    std::lock_guard lock(markLock);
    if (marked) {
      const double cpu = now.cpuMs - marked->cpuMs;
      result["cpu_ms"] = cpu;
      result["switches"] = now.switches - marked->switches;
      // Each matching count overwrites the figure, so the last one present wins. 50 ms over 1000
      // calls is 50 us per operation; requiring a count above 0 avoids dividing by zero.
      for (const char* ops : {"calls", "events", "rounds"}) {
        if (result.contains(ops) && result[ops].is_number() && result[ops].get<double>() > 0) {
          result["cpu_us_per_op"] = cpu * 1000.0 / result[ops].get<double>();
        }
      }
    }
  }
  if (const auto launch = LaunchEpochMs()) {
    if (ready_epoch_ms) result["ready_ms"] = *ready_epoch_ms - *launch;
    if (result.contains("first_call_epoch_ms") && result["first_call_epoch_ms"].is_number()) {
      result["first_call_ms"] = result["first_call_epoch_ms"].get<double>() - *launch;
    }
  }
  if (const auto trips = RoundTrips(); !trips.empty()) {
    const auto at = [&](double q) {
      // With 10 sorted trips, 0.5 picks index 5 and 0.99 picks index 9; the minimum keeps the
      // index inside the vector.
      return trips[std::min(trips.size() - 1, static_cast<std::size_t>(trips.size() * q))];
    };
    result["rt_p50_us"] = at(0.5);
    result["rt_p99_us"] = at(0.99);
  }
  std::printf("result %s\n", result.dump().c_str());
  std::fflush(stdout);
}

}  // namespace bench
