/*
 * Wraps an archive as the single field of a one-resource level stream, and pumps level-stream
 * bytes through the resource manager until the stream completes or fails. The two functions share
 * no state: bytes from StreamWithArchive, or from another use of the writer, go to
 * LoadLevelStream, which reports only whether the read completed.
 */
#pragma once
// A level stream that carries one relocation archive, built by the level-stream
// writer, and its reading to the end through the resource manager.

#include <cstdint>
#include <vector>

#include "core/ResourceStreamInstance.h"
#include "core/ResourceStreamSource.h"
#include "tools/writers/LevelStreamWriter.h"

namespace render_test {

inline bool LoadLevelStream(const std::vector<uint8_t>& bytes) {
  namespace RM = Vantor::ResourceManager;
  RM::MemoryStreamSource source(bytes.data(), static_cast<int32_t>(bytes.size()), "data/1/1_1/level_a.str");
  RM::StreamInstance& stream = RM::ProcessStream(source);
  // A stream that neither completes nor fails is given up after 10000 reads and counts as not
  // loaded.
  for (int calls = 0; !RM::IsComplete(stream) && !RM::IsFailed(stream) && calls < 10000; ++calls) RM::ReadStream(stream);
  // The outcome is taken before Terminate ends the stream.
  const bool complete = RM::IsComplete(stream);
  RM::Terminate(stream);
  return complete;
}

inline std::vector<uint8_t> StreamWithArchive(const std::vector<uint8_t>& archive) {
  kestrel::tools::LevelStreamField field;
  field.id = kestrel::tools::LevelStreamId("data");
  field.kind = 9;
  field.data = archive;
  kestrel::tools::LevelStreamResource resource;
  resource.id = kestrel::tools::LevelStreamId("level_rtc");
  resource.type = kestrel::tools::LevelStreamId("FileTypeRelocationTable");
  resource.fields.push_back(field);
  kestrel::tools::LevelStreamDescription description;
  description.resources.push_back(resource);
  return kestrel::tools::BuildLevelStream(description);
}

}  // namespace render_test
