/*
 * Fills the processor record with fixed values; nothing is measured.
 */
#include "core/CpuInfo.h"

CpuInfo cpuinfo{};

uint32_t CPU_detect() {
  cpuinfo = {0, 729'000'000, "Gekko PowerPC"};
  return cpuinfo.clockRate;
}
