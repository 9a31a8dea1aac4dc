#pragma once
// Seed inputs of the fuzz targets, made by the writers in tools/ (no binary files are
// kept in the tree). Each target's seeds come from one SeedMaker, which writes files
// into the folder it is given; make_fuzz_seeds runs them all.

#include <initializer_list>
#include <string>

#include "tools/writers/LevelWriter.h"

namespace kestrel::fuzz {

struct SeedMaker {
  const char* target;  // the fuzz target's name without "_fuzz"
  void (*make)(const std::string& folder);
  SeedMaker* next;
};

SeedMaker*& SeedMakerList();

struct SeedMakerLink {
  explicit SeedMakerLink(SeedMaker* maker) {
    maker->next = SeedMakerList();
    SeedMakerList() = maker;
  }
};

// Writes bytes to folder/name.
void WriteSeed(const std::string& folder, const std::string& name, const void* data,
               size_t size);

// The demo disc's level 2_1 built from its level source in the tree.
bool BuildDemoLevel(kestrel::tools::LevelFiles& level, std::string& error);

// Writes folder/name: a level stream of the demo level's resources of those types, in
// their order.
void WriteDemoLevelSeed(const std::string& folder, const std::string& name,
                        std::initializer_list<const char*> types);

}  // namespace kestrel::fuzz

#define KESTREL_FUZZ_SEEDS(variable, target, make)                            \
  static ::kestrel::fuzz::SeedMaker variable{target, make, nullptr};          \
  static ::kestrel::fuzz::SeedMakerLink variable##Link{&variable}
