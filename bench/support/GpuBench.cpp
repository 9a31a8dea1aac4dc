/*
 * Supports benchmark measurements by placing the process's threads on CPUs, reading its processor
 * time, running peer programs and parsing what they print, and loading the other cores with
 * spinning threads. The set of CPUs the process may use is captured once, on first use, and later
 * pinning, unpinning and counting all work from that copy, so the capture has to come before the
 * first change of affinity.
 */
#include "bench/support/GpuBench.h"

#include <dirent.h>
#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/os/OSArena.h"

namespace kestrel::bench {

uint8_t* ArenaScratch(uint32_t offset) {
  const auto top = reinterpret_cast<uintptr_t>(OSGetMEM2ArenaHi());
  return reinterpret_cast<uint8_t*>(((top - (8u << 20)) & ~uintptr_t{31}) + offset);
}

namespace {

void SetProcessAffinity(const cpu_set_t& set) {
  // Linux keeps affinity per thread, so every thread id listed here is set in turn. The entries
  // "." and ".." become 0 through atoi and are skipped.
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return;
  while (const dirent* entry = readdir(tasks)) {
    const int tid = std::atoi(entry->d_name);
    if (tid > 0) sched_setaffinity(tid, sizeof set, &set);
  }
  closedir(tasks);
}

// The CPUs the process was given, as it started.
const cpu_set_t& AllCpus() {
  static const cpu_set_t all = [] {
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(0, sizeof set, &set);
    return set;
  }();
  return all;
}

}  // namespace

void PinToOneCore() {
  // Called only to capture the starting set; captured after pinning, it would hold one CPU and
  // UnpinAll could not widen it again.
  AllCpus();
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu(), &one);
  SetProcessAffinity(one);
}

void UnpinAll() { SetProcessAffinity(AllCpus()); }

uint32_t ProcessCpuCount() { return static_cast<uint32_t>(CPU_COUNT(&AllCpus())); }

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double PeerMsPerFrame(const std::string& command, int threads, std::string* why, double* cpuMsPerFrame) {
  if (threads > 0) {
    setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 1);
  } else {
    unsetenv("LP_NUM_THREADS");
  }
  FILE* child = popen(command.c_str(), "r");
  // The child got its copy of the environment when popen started it, so clearing the variable here
  // affects only later children.
  unsetenv("LP_NUM_THREADS");
  if (child == nullptr) {
    *why = "the peer program could not be started";
    return -1.0;
  }
  char line[256] = {};
  std::string output;
  while (std::fgets(line, sizeof line, child) != nullptr) output += line;
  pclose(child);
  if (cpuMsPerFrame != nullptr) {
    const size_t at = output.find("cpu_ms_per_frame ");
    if (at == std::string::npos || std::sscanf(output.c_str() + at, "cpu_ms_per_frame %lf", cpuMsPerFrame) != 1) {
      *cpuMsPerFrame = -1.0;
    }
  }
  double ms = 0.0;
  // This figure must open the output, while the CPU figure above is searched for anywhere in it.
  if (std::sscanf(output.c_str(), "ms_per_frame %lf", &ms) == 1) return ms;
  *why = output.empty() ? "the peer program printed nothing" : output;
  return -1.0;
}

BusyThreads::BusyThreads(uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    m_threads.emplace_back([this] {
      // Arithmetic the compiler must keep, checking the flag now and then.
      uint64_t x = 1;
      while (!m_stop.load(std::memory_order_relaxed)) {
        for (int k = 0; k < 4096; ++k) {
          x = x * 6364136223846793005u + 1442695040888963407u;
          asm volatile("" : "+r"(x));
        }
      }
    });
  }
}

BusyThreads::~BusyThreads() {
  // The flag has to be set before joining, since the threads leave their loops only when they see
  // it.
  m_stop.store(true);
  for (std::thread& thread : m_threads) thread.join();
}

}  // namespace kestrel::bench
