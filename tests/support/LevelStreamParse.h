#pragma once
// Reads a built level resource stream whole through the resource manager, as a level
// load does, handing its records to the registered handlers.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/ResourceManager.h"
#include "core/ResourceStreamSource.h"

namespace testsupport {

inline void ParseLevelStream(const std::vector<uint8_t>& bytes) {
  namespace RM = Vantor::ResourceManager;
  RM::MemoryStreamSource source(bytes.data(), static_cast<int32_t>(bytes.size()), "test/level_a.str");
  RM::StreamInstance& stream = RM::ProcessStream(source);
  for (int calls = 0; calls < 10000 && !RM::IsComplete(stream) && !RM::IsFailed(stream); ++calls) RM::ReadStream(stream);
  EXPECT_TRUE(RM::IsComplete(stream)) << RM::GetError(stream);
  RM::Terminate(stream);
}

}  // namespace testsupport
