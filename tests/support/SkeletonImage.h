#pragma once
// Skeleton images for tests, written by the tools' skeleton writer from its readable
// source lines ("joint <name> <parent> <x> <y> <z>", one a joint).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/writers/SkeletonWriter.h"

namespace testsupport {

// The bytes of the skeleton image the source lines describe; a source the writer
// refuses fails the test and gives no bytes.
inline std::vector<uint8_t> SkeletonBytes(const std::string& joints) {
  kestrel::tools::SkeletonSource source;
  std::string error;
  if (!kestrel::tools::ParseSkeletonSource(joints, source, error)) {
    ADD_FAILURE() << error;
    return {};
  }
  return kestrel::tools::WriteSkeletonImage(source);
}

}  // namespace testsupport
