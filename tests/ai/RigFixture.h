#pragma once
// A test's rigs: the rig manager reading records built by the level writer's rig lines
// from a stream, over an area network, and started as a level start does.

#include <sstream>
#include <string>
#include <vector>

#include "ai/rigs/RigInstancePrivate.h"
#include "ai/rigs/RigManager.h"
#include "ai/rigs/RigManagerPrivate.h"
#include "core/ResourceManager.h"
#include "game/EventReceivers.h"
#include "game/IEvent.h"
#include "tests/ai/NavigationFixture.h"
#include "tests/support/LevelStreamParse.h"
#include "tools/writers/RigRecordWriter.h"

namespace navtest {

// Records every event a rig hands it.
class EventLogReceiver : public IEventReceiver {
 public:
  bool HandleEventOrMessage(IEvent& event) override {
    events.push_back(event.GetUID());
    return true;
  }
  std::vector<uint32_t> events;
};

class RigFixture : public NetworkFixture {
 protected:
  void SetUp() override {
    NetworkFixture::SetUp();
    ASSERT_TRUE(AI::RuntimeRig::RigManager::InitClass());
  }
  void TearDown() override {
    AI::RuntimeRig::RigManager::Shutdown();
    NetworkFixture::TearDown();
  }

  // Streams the records of level source lines ("rigdefinition Cover ...") followed by
  // `more` records, after the assets (as a level's stream has its assets first), and
  // starts the rig manager.
  void LoadRigs(const std::vector<std::string>& lines, const std::vector<kestrel::tools::LevelStreamResource>& more = {},
                const std::vector<kestrel::tools::LevelStreamResource>& assets = {}) {
    kestrel::tools::RigRecordWriter writer;
    for (const std::string& line : lines) {
      std::istringstream in(line);
      std::string directive, word;
      std::vector<std::string> words;
      in >> directive;
      while (in >> word) words.push_back(word);
      std::string error;
      ASSERT_TRUE(writer.AddLine(directive, words, error)) << line << ": " << error;
    }
    kestrel::tools::LevelStreamDescription description;
    description.resources = assets;
    std::string error;
    ASSERT_TRUE(writer.Finish(description.resources, error)) << error;
    description.resources.insert(description.resources.end(), more.begin(), more.end());
    testsupport::ParseLevelStream(kestrel::tools::BuildLevelStream(description));
    AI::RuntimeRig::RigManager::Startup();
  }

  static AI::RuntimeRig::RigManagerPrivate& Rigs() {
    return *static_cast<AI::RuntimeRig::RigManagerPrivate*>(AI::RuntimeRig::RigManager::GetSingleton());
  }
  // The loaded rig of a name.
  static AI::RuntimeRig::RigInstancePrivate* LoadedRig(const std::string& name) {
    for (int i = 0; i < Rigs().GetNumLoadedRigs(); ++i) {
      if (Rigs().GetLoadedRig(i)->GetNameId() == kestrel::tools::LevelStreamId(name)) return Rigs().GetLoadedRig(i);
    }
    return nullptr;
  }
};

// An open floor of 40 x 40 in four areas.
inline AreaNetworkSource Floor() {
  AreaNetworkSource source;
  source.areas = {Rect("SW", 0, 0, 20, 20), Rect("SE", 20, 0, 40, 20), Rect("NW", 0, 20, 20, 40),
                  Rect("NE", 20, 20, 40, 40)};
  return source;
}

}  // namespace navtest
