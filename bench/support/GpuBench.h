#pragma once
// Helpers the software GPU's benchmarks share: console scratch memory, where the
// process's threads run, the CPU they use, the llvmpipe peer programs that give the
// figures Kestrel's are set beside, and threads that keep the other cores busy.

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace kestrel::bench {

// Console memory at the top of the second bank, 8 MiB of it, 32-byte aligned at
// `offset` 0: FIFOs, textures and external frame buffers of the benchmarks.
uint8_t* ArenaScratch(uint32_t offset);

// Every thread of the process (the writer, the command processor, the pixel workers)
// on the core the caller runs on, and back on every CPU the process started with.
void PinToOneCore();
void UnpinAll();
// How many CPUs the process started with may run on.
uint32_t ProcessCpuCount();

// CPU time of every thread of this process, in seconds (waits that spin included).
double ProcessCpuSeconds();

// Runs a peer program, `command` followed by its frame count, with LP_NUM_THREADS set
// to `threads` (0: llvmpipe's default); its "ms_per_frame <value>" line, or a negative
// value with `why` set (the peer says "unavailable ..." without Mesa). With
// `cpuMsPerFrame`, its "cpu_ms_per_frame <value>" line too (negative when it has none).
double PeerMsPerFrame(const std::string& command, int threads, std::string* why, double* cpuMsPerFrame = nullptr);

// `count` threads that spin until destroyed, standing in for other programs that keep
// the machine's cores busy.
class BusyThreads {
 public:
  explicit BusyThreads(uint32_t count);
  ~BusyThreads();
  BusyThreads(const BusyThreads&) = delete;
  BusyThreads& operator=(const BusyThreads&) = delete;

 private:
  std::atomic<bool> m_stop{false};
  std::vector<std::thread> m_threads;
};

}  // namespace kestrel::bench
