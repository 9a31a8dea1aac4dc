/*
 * Keeps the host's callback table and wraps its memory and message slots, so that an empty
 * allocation slot gives null and an empty free or print slot does nothing.
 */
#include "vui/VyxHost.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

VyxUserFunctions gVyxFuncs = {};

VyxInitParmsT VyxDefaultInitParms() {
  return VyxInitParmsT{512, 512, 64, 256, 64, 256, 384, 64, 384, 32, 256, 1024, 128, 8, 0};
}

void* VyxMemAlloc(size_t size) {
  if (gVyxFuncs.memAlloc == nullptr) return nullptr;
  void* block = gVyxFuncs.memAlloc(size);
  if (block != nullptr) std::memset(block, 0, size);
  return block;
}

void VyxMemFree(void* block) {
  if (block != nullptr && gVyxFuncs.memFree != nullptr) gVyxFuncs.memFree(block);
}

void VyxMemFreeSized(void* block, size_t size) {
  if (block == nullptr) return;
  if (gVyxFuncs.memFreeSized != nullptr) {
    gVyxFuncs.memFreeSized(block, size);
  } else {
    VyxMemFree(block);
  }
}

void VyxPrint(const char* format, ...) {
  if (gVyxFuncs.debugPrint == nullptr) return;
  char text[512];
  va_list args;
  va_start(args, format);
  // Text beyond 511 characters is cut. The finished text goes out as an argument of "%s", so a
  // percent sign in it is not read as a format again.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  gVyxFuncs.debugPrint("%s", text);
}
