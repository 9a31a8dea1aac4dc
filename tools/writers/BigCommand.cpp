// kestrel-pack big LIST ARCHIVE: builds an archive from a text list of member files.
//
//   # comment                 blank lines and '#' lines are skipped
//   form BIGF                 header form: BIG + width character ('F', '1'..'8'), or C0FB
//   align 32                  alignment of each member's data (default 1)
//   trailer L231 0x12345678   optional trailer: letter + three digits, 32-bit value
//   data\level1.str           a member: stored under this name, read from this path
//   fonts\a.fnt = out/a.fnt   a member stored as "fonts\a.fnt", read from out/a.fnt
//
// Paths are relative to the list's folder; '\' in a path is read as '/'. Names are
// stored exactly as written.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "tools/writers/BigWriter.h"
#include "tools/writers/PackCommand.h"
#include "tools/writers/PackFiles.h"

namespace kestrel::tools {

namespace {

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  const size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

bool ParseNumber(const std::string& text, unsigned long long& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtoull(text.c_str(), &end, 0);
  return end != nullptr && *end == '\0';
}

// Applies one directive line; false when it is malformed.
bool ParseDirective(const std::string& word, const std::string& rest, BigLayout& layout) {
  unsigned long long value = 0;
  if (word == "form") {
    if (rest == "C0FB") {
      layout.form = BigForm::C0FB;
      return true;
    }
    if (rest.size() == 4 && rest.compare(0, 3, "BIG") == 0) {
      layout.form = BigForm::Big;
      layout.widthCharacter = rest[3];
      return true;
    }
    return false;
  }
  if (word == "align") {
    if (!ParseNumber(rest, value) || value == 0 || value > 1u << 20) return false;
    layout.alignment = static_cast<uint32_t>(value);
    return true;
  }
  // trailer
  std::istringstream fields(rest);
  std::string mark, number;
  fields >> mark >> number;
  if (mark.size() != 4 || !ParseNumber(number, value) || value > UINT32_MAX) return false;
  for (int i = 1; i < 4; ++i)
    if (mark[i] < '0' || mark[i] > '9') return false;
  layout.trailer = true;
  layout.trailerLetter = mark[0];
  layout.trailerNumber = std::stoi(mark.substr(1));
  layout.trailerValue = static_cast<uint32_t>(value);
  return true;
}

int RunBig(const char* input, const char* output) {
  std::string text;
  if (!ReadTextFile("big", input, text)) return 1;
  std::istringstream list(text);
  const std::filesystem::path folder = std::filesystem::path(input).parent_path();
  BigLayout layout;
  std::vector<BigMember> members;
  std::string line;
  for (int lineNumber = 1; std::getline(list, line); ++lineNumber) {
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    const size_t space = line.find_first_of(" \t");
    const std::string word = line.substr(0, space);
    if (word == "form" || word == "align" || word == "trailer") {
      const std::string rest = space == std::string::npos ? "" : Trim(line.substr(space));
      if (!ParseDirective(word, rest, layout)) {
        std::fprintf(stderr, "kestrel-pack big: %s:%d: bad %s line\n", input, lineNumber,
                     word.c_str());
        return 1;
      }
      continue;
    }
    BigMember member;
    std::string path = line;
    const size_t equals = line.find('=');
    if (equals != std::string::npos) {
      member.name = Trim(line.substr(0, equals));
      path = Trim(line.substr(equals + 1));
    } else {
      member.name = line;
    }
    for (char& c : path)
      if (c == '\\') c = '/';
    if (member.name.empty() || path.empty() || !ReadFileBytes(folder / path, member.data)) {
      std::fprintf(stderr, "kestrel-pack big: %s:%d: cannot read member file %s\n", input,
                   lineNumber, (folder / path).string().c_str());
      return 1;
    }
    members.push_back(std::move(member));
  }

  std::vector<uint8_t> archive;
  std::string error;
  if (!WriteBigArchive(members, layout, archive, error)) {
    std::fprintf(stderr, "kestrel-pack big: %s: %s\n", input, error.c_str());
    return 1;
  }
  return WriteBinaryFile("big", output, archive) ? 0 : 1;
}

}  // namespace

KESTREL_PACK_COMMAND(g_bigCommand, "big", "member list (text) -> archive (.big/.viv)", RunBig);

}  // namespace kestrel::tools
