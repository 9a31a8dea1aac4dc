// Arbitrary bytes as the options file (data/game.cfg): indexed into its sections, each
// section made current in turn (by name and through its indexed name), and every key
// the game reads asked for as an integer, a flag and a text into buffers of several
// sizes. Names and values must stay inside the file's buffer and end, whatever the
// brackets, equals signs, line ends and zeros; a copy never runs past its size.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/CConfigFile.h"
#include "core/VOP.h"

namespace {

constexpr const char* kSections[] = {"game", "Game Setup", "2_1", "mp_1", ""};
constexpr const char* kKeys[] = {"sku",        "NumPlayers", "bTeamDM",  "FlowType", "MapCycleFileType",
                                 "bUseMapCycle", "PlayerName", "TimeLimit", "Player1ID", "="};

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

void AskEveryKey(const CConfigFile& config) {
  uint32_t sum = 0;
  for (const char* key : kKeys) {
    sum += static_cast<uint32_t>(config.GetInt(key, 7)) + (config.GetBool(key, true) ? 1u : 0u);
    for (const int size : {1, 2, 17, 256}) {
      char text[256 + 1];
      std::memset(text, 0x55, sizeof text);
      config.GetString(key, text, size);
      Check(text[size] == 0x55 && std::memchr(text, '\0', static_cast<size_t>(size)) != nullptr);
      config.AsString(key, text, size);
      Check(text[size] == 0x55);
    }
  }
  if (sum == 0x7FFFFFFu) Check(config.GetSectionCount() >= 0);  // keeps the reads
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (VOP_startmemory(), true);
  (void)started;
  if (size > (1u << 16)) return 0;
  CConfigFile config("fuzz/game.cfg", data, static_cast<int32_t>(size));
  Check(config.GetSectionCount() >= 0 && config.GetSectionCount() <= CConfigFile::kMaxSections);
  for (int i = 0; i < config.GetSectionCount(); ++i) {
    const char* name = config.GetSectionName(i);
    Check(name != nullptr && std::strlen(name) <= size);
    Check(config.SetSection(name));
    AskEveryKey(config);
  }
  for (const char* name : kSections) {
    if (config.SetSection(name)) AskEveryKey(config);
  }
  Check(config.GetSectionName(config.GetSectionCount()) == nullptr);
  return 0;
}
