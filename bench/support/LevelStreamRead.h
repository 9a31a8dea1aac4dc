#pragma once
// A benchmark's level stream: written from a description and read through the
// resource manager as a level's stream is read.

#include <cstdint>
#include <vector>

#include "core/ResourceManager.h"
#include "core/ResourceStreamSource.h"
#include "tools/writers/LevelStreamWriter.h"

namespace benchsupport {

// Writes the description's level stream and reads it through the resource manager, as
// a level's stream is read; true when it was read whole.
inline bool ReadLevelStream(const kestrel::tools::LevelStreamDescription& description) {
  namespace RM = Vantor::ResourceManager;
  const std::vector<uint8_t> bytes = kestrel::tools::BuildLevelStream(description);
  RM::MemoryStreamSource source(bytes.data(), static_cast<int32_t>(bytes.size()), "bench/level_a.str");
  RM::StreamInstance& stream = RM::ProcessStream(source);
  for (int calls = 0; calls < 10000 && !RM::IsComplete(stream) && !RM::IsFailed(stream); ++calls) {
    RM::ReadStream(stream);
  }
  const bool complete = RM::IsComplete(stream);
  RM::Terminate(stream);
  return complete;
}

}  // namespace benchsupport
