// kestrel-pack animstream LIST anim_stream_data.xml and kestrel-pack animbank LIST
// animbank.rez: a level's streamed clip banks from their list; see StreamedBankWriter.h.

#include <cstdio>
#include <filesystem>

#include "tools/writers/PackCommand.h"
#include "tools/writers/PackFiles.h"
#include "tools/writers/StreamedBankWriter.h"

namespace kestrel::tools {

namespace {

// Both commands load their list through here, so every clip source is read even for animstream,
// which uses only the names, and an unreadable source fails either one. Sources resolve against
// the folder the list is in, so the result doesn't depend on the working directory.
bool ReadList(const char* command, const char* input, std::vector<StreamedBank>& banks) {
  std::string text;
  if (!ReadTextFile(command, input, text)) return false;
  std::string error;
  if (!ParseStreamedBankList(text, std::filesystem::path(input).parent_path().string(), banks, error)) {
    std::fprintf(stderr, "kestrel-pack %s: %s: %s\n", command, input, error.c_str());
    return false;
  }
  return true;
}

// Returns the exit status: 0 once the file is written, 1 when the list is refused or the write
// fails.
int RunAnimStream(const char* input, const char* output) {
  std::vector<StreamedBank> banks;
  if (!ReadList("animstream", input, banks)) return 1;
  std::vector<std::string> names;
  for (const StreamedBank& bank : banks) names.push_back(bank.name);
  const std::string xml = WriteAnimStreamData(names);
  return WriteBinaryFile("animstream", output, std::vector<uint8_t>(xml.begin(), xml.end())) ? 0 : 1;
}

// The output is written last, from a complete archive, so a refused bank leaves an existing output
// file as it was.
int RunAnimBank(const char* input, const char* output) {
  std::vector<StreamedBank> banks;
  if (!ReadList("animbank", input, banks)) return 1;
  std::vector<uint8_t> archive;
  std::string error;
  if (!BuildStreamedBankArchive(banks, archive, error)) {
    std::fprintf(stderr, "kestrel-pack animbank: %s: %s\n", input, error.c_str());
    return 1;
  }
  return WriteBinaryFile("animbank", output, archive) ? 0 : 1;
}

}  // namespace

KESTREL_PACK_COMMAND(g_animStreamCommand, "animstream", "streamed bank list -> anim_stream_data.xml", RunAnimStream);
KESTREL_PACK_COMMAND(g_animBankCommand, "animbank", "streamed bank list -> animbank.rez (index and clip banks)",
                     RunAnimBank);

}  // namespace kestrel::tools
