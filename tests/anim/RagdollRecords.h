#pragma once
// Reads ragdoll records into the registered handler the way a level load does: each
// line a level-source ragdoll line ("ragdollbody Pelvis mass=10 ..."), built by the
// ragdoll writer into one level stream and parsed to its end.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/ResourceManager.h"
#include "core/ResourceStreamSource.h"
#include "tools/writers/LevelStreamWriter.h"
#include "tools/writers/RagdollWriter.h"

namespace anim_test {

inline void ReadRagdollRecords(const std::vector<std::string>& lines) {
  namespace RM = Vantor::ResourceManager;
  kestrel::tools::LevelStreamDescription description;
  for (const std::string& line : lines) {
    std::istringstream in(line);
    std::string directive, word, error;
    in >> directive;
    std::vector<std::string> words;
    while (in >> word) words.push_back(word);
    kestrel::tools::LevelStreamResource resource;
    ASSERT_TRUE(kestrel::tools::MakeRagdollResource(directive, words, resource, error)) << error;
    description.resources.push_back(resource);
  }
  const std::vector<uint8_t> bytes = kestrel::tools::BuildLevelStream(description);
  RM::MemoryStreamSource source(bytes.data(), static_cast<int32_t>(bytes.size()), "test/level_a.str");
  RM::StreamInstance& stream = RM::ProcessStream(source);
  for (int calls = 0; calls < 1000 && !RM::IsComplete(stream) && !RM::IsFailed(stream); ++calls) RM::ReadStream(stream);
  EXPECT_TRUE(RM::IsComplete(stream)) << RM::GetError(stream);
  RM::Terminate(stream);
}

}  // namespace anim_test
