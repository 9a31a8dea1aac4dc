// kestrel-pack level SOURCE FOLDER: builds every file of a level from its readable
// source into FOLDER (level_a.str, asyncstr.rez and, when it names streamed banks,
// animbank.rez); see LevelWriter.h for the source.

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "tools/writers/LevelWriter.h"
#include "tools/writers/PackCommand.h"
#include "tools/writers/PackFiles.h"

namespace kestrel::tools {

namespace {

int RunLevel(const char* input, const char* output) {
  std::string text;
  if (!ReadTextFile("level", input, text)) return 1;
  LevelFiles files;
  std::string error;
  if (!BuildLevelFiles(text, std::filesystem::path(input).parent_path().string(), files, error)) {
    std::fprintf(stderr, "kestrel-pack level: %s: %s\n", input, error.c_str());
    return 1;
  }
  std::vector<uint8_t> streamBytes, archiveBytes;
  if (!WriteLevelFiles(files, streamBytes, archiveBytes, error)) {
    std::fprintf(stderr, "kestrel-pack level: %s: %s\n", input, error.c_str());
    return 1;
  }
  const std::filesystem::path folder(output);
  std::error_code made;
  std::filesystem::create_directories(folder, made);
  const std::string stream = (folder / "level_a.str").string();
  const std::string archive = (folder / "asyncstr.rez").string();
  if (!WriteBinaryFile("level", stream.c_str(), streamBytes) || !WriteBinaryFile("level", archive.c_str(), archiveBytes))
    return 1;
  // A level without streamed banks has no animbank.rez: one left from an earlier build
  // goes.
  const std::filesystem::path banks = folder / animstream::kArchiveName;
  std::vector<uint8_t> bankBytes;
  if (!WriteLevelStreamedBanks(files, bankBytes, error)) {
    std::fprintf(stderr, "kestrel-pack level: %s: %s\n", input, error.c_str());
    return 1;
  }
  if (bankBytes.empty()) {
    std::error_code ignored;
    std::filesystem::remove(banks, ignored);
    return 0;
  }
  return WriteBinaryFile("level", banks.string().c_str(), bankBytes) ? 0 : 1;
}

}  // namespace

KESTREL_PACK_COMMAND(g_levelCommand, "level",
                     "level source (text) -> FOLDER/level_a.str and FOLDER/asyncstr.rez: rooms, props, sky, "
                     "decals, occluders, collision",
                     RunLevel);

}  // namespace kestrel::tools
