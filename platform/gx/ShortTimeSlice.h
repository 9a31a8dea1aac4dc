#pragma once
// The GPU's threads (the command processor and the pixel workers) sleep and wake
// several times a frame. On a machine whose cores are busy with other programs, a
// woken thread waits for the program running on its core to use up its time slice
// (a few milliseconds) before it runs, and a frame waits for every such thread. The
// kernel's scheduler lets a thread ask for a shorter slice: it then takes a core soon
// after it wakes, or after it was preempted, without getting more of the processor
// than its fair share.

#include <cstdint>

namespace kestrel::gx {

// The slice the GPU's threads ask for: the shortest the scheduler grants is 100 us;
// a little above it, so that switching cores costs little of the slice.
inline constexpr uint64_t kGpuThreadSliceNs = 200'000;

// Asks for kGpuThreadSliceNs slices for the calling thread, keeping its policy and
// nice value; false when the kernel refused (the thread runs on as it was). A kernel
// whose scheduler has no slices of a thread's choosing takes the request and ignores it.
bool AskShortTimeSlice();

}  // namespace kestrel::gx
