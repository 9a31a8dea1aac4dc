#pragma once
// What the program knows of the processor.

#include <cstdint>

struct CpuInfo {
  uint32_t zero;
  uint32_t clockRate;  // Hz
  const char* name;
};

extern CpuInfo cpuinfo;

// Fills cpuinfo and returns the clock rate.
uint32_t CPU_detect();
