#pragma once
// Alias and bus tables as the tests build them: through the table writer from a
// readable source, held in a buffer the sound manager may write into.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/SoundEmitter.h"
#include "audio/SoundMan.h"
#include "tools/writers/UberTableWriter.h"

namespace kestrel::test {

inline std::vector<uint8_t> AliasTable(const std::string& source) {
  std::vector<uint8_t> image;
  std::string error;
  EXPECT_TRUE(kestrel::tools::BuildUberTable(source, kestrel::tools::UberTableKind::kAlias, image, error)) << error;
  return image;
}

inline std::vector<uint8_t> BusTable(const std::string& source) {
  std::vector<uint8_t> image;
  std::string error;
  EXPECT_TRUE(kestrel::tools::BuildUberTable(source, kestrel::tools::UberTableKind::kBus, image, error)) << error;
  return image;
}

// Hands the tables to the manager for a level (the bus table may be empty) and starts
// its schedule; the destructor ends the level.
class AudioLevel {
 public:
  explicit AudioLevel(std::vector<uint8_t> alias, std::vector<uint8_t> bus = {})
      : m_alias(std::move(alias)), m_bus(std::move(bus)) {
    Vantor::SoundMan* manager = Vantor::SoundMan::Instance();
    manager->SetSoundEmitterSize(Vantor::kLargestSoundEmitter);
    manager->InitializeScheduler();
    manager->InitLevel(m_alias.data(), m_alias.size(), "test.ubr", m_bus.empty() ? nullptr : m_bus.data(), m_bus.size(),
                       "test.bus");
  }
  ~AudioLevel() {
    Vantor::SoundMan* manager = Vantor::SoundMan::Instance();
    manager->ShutDownSoundScheduler();
    manager->RemoveSoundBanks();
    manager->RemoveLevelStreamFile();
    manager->LoadLevelUbr(nullptr, 0, "none");
    manager->SetOcclusionVol(1.0f, 0.0f);
    manager->SetSfxVol(1.0f);
  }
  AudioLevel(const AudioLevel&) = delete;
  AudioLevel& operator=(const AudioLevel&) = delete;
  uint8_t* alias() { return m_alias.data(); }

 private:
  std::vector<uint8_t> m_alias;
  std::vector<uint8_t> m_bus;
};

}  // namespace kestrel::test
