#include "platform/gx/ShortTimeSlice.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace kestrel::gx {

namespace {

// The kernel's scheduling attributes record (the first version of its layout, which
// every kernel that has the call accepts). For the normal policy, `runtime` is the
// slice asked for.
struct SchedulingAttributes {
  uint32_t size;
  uint32_t policy;
  uint64_t flags;
  int32_t nice;
  uint32_t priority;
  uint64_t runtime;
  uint64_t deadline;
  uint64_t period;
};
static_assert(sizeof(SchedulingAttributes) == 48);

}  // namespace

bool AskShortTimeSlice() {
#if defined(SYS_sched_setattr)
  // Only a thread of the normal policy is changed; its nice value is kept.
  if (sched_getscheduler(0) != SCHED_OTHER) return false;
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, 0);  // this thread's, on Linux
  if (nice == -1 && errno != 0) return false;
  SchedulingAttributes attributes{};
  attributes.size = sizeof attributes;
  attributes.policy = SCHED_OTHER;
  attributes.nice = nice;
  attributes.runtime = kGpuThreadSliceNs;
  return syscall(SYS_sched_setattr, 0, &attributes, 0u) == 0;
#else
  return false;
#endif
}

}  // namespace kestrel::gx
