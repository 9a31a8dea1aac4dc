// kestrel-pack soundbank SOURCE FILE: builds a sound bank image from its readable
// patch list and the WAV files it names; see SoundBankWriter.h for the lines.

#include <cstdio>
#include <filesystem>

#include "tools/writers/PackCommand.h"
#include "tools/writers/PackFiles.h"
#include "tools/writers/SoundBankWriter.h"

namespace kestrel::tools {

namespace {

int RunSoundBank(const char* input, const char* output) {
  std::string text;
  if (!ReadTextFile("soundbank", input, text)) return 1;
  std::vector<uint8_t> image;
  std::string error;
  if (!BuildSoundBank(text, std::filesystem::path(input).parent_path(), image, error)) {
    std::fprintf(stderr, "kestrel-pack soundbank: %s: %s\n", input, error.c_str());
    return 1;
  }
  return WriteBinaryFile("soundbank", output, image) ? 0 : 1;
}

}  // namespace

KESTREL_PACK_COMMAND(g_soundBankCommand, "soundbank", "patch list and WAV files -> sound bank (.abk)", RunSoundBank);

}  // namespace kestrel::tools
