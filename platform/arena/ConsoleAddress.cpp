/*
 * Reports a refused address conversion on stderr with its direction and address, then ends the
 * program.
 */
#include "platform/arena/ConsoleAddress.h"

#include <cstdio>
#include <cstdlib>

#include "platform/arena/ConsoleArena.h"

namespace kestrel {

void ConsoleAddressFault(const char* direction, uintptr_t address) {
  std::fprintf(stderr,
               "kestrel: conversion %s a console address refused: %#lx lies outside the "
               "console arena and the program image\n",
               direction, static_cast<unsigned long>(address));
  // Flushed first because abort need not flush open streams.
  std::fflush(stderr);
  std::abort();
}

}  // namespace kestrel
