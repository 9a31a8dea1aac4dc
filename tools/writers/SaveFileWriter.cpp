/*
 * Converts between a readable save source and the bytes of a save file, in both directions. The
 * parser gathers lines into a SaveFileSource, whose optional fields record only what the source
 * overrides; the writer works out the rest from the data. The dump goes the other way and writes
 * an override only where the file differs from what the writer would produce by itself. A change
 * to the writer's defaults therefore needs the matching change in the dump.
 */
#include "tools/writers/SaveFileWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "savedata/SaveFileFormat.h"
#include "tools/writers/SourceText.h"

namespace kestrel::tools {

using Veskmc::kSaveFileHeaderBytes;
using Veskmc::kSaveHeaderTextBytes;
using Veskmc::SaveFileHeader;

namespace {

constexpr uint64_t kLargestLength = uint64_t{64} << 20;
constexpr size_t kBytesALine = 16;
constexpr size_t kShortestFill = 16;

// The rest of the line without its first blank and its line end.
std::string RestOfLine(std::istringstream& in) {
  std::string rest;
  std::getline(in, rest);
  // Only the one separating blank goes; further leading blanks belong to the text, while all
  // trailing ones are dropped below.
  if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
  while (!rest.empty() && (rest.back() == '\r' || rest.back() == ' ')) rest.pop_back();
  return rest;
}

// Leaves `value` alone on failure. The sign is tested before the cast, so the limit is compared
// with the true number.
bool ReadNumber(std::istringstream& in, uint64_t limit, uint64_t& value) {
  std::string word;
  long long number = 0;
  if (!(in >> word) || !ParseNumber(word, number) || number < 0 || static_cast<uint64_t>(number) > limit) return false;
  value = static_cast<uint64_t>(number);
  return true;
}

// Writes nothing for a count of zero; 20 bytes become one line of 16 and one of 4.
void HexLines(std::string& out, const char* directive, const uint8_t* bytes, size_t count) {
  for (size_t start = 0; start < count; start += kBytesALine) {
    out += directive;
    for (size_t i = start; i < std::min(count, start + kBytesALine); ++i) {
      char pair[4];
      std::snprintf(pair, sizeof pair, " %02X", bytes[i]);
      out += pair;
    }
    out += '\n';
  }
}

// Runs of one byte as data-fill, the rest as data lines.
void DataLines(std::string& out, const uint8_t* bytes, size_t count) {
  // Bytes from here up to `i` wait for a data line. For 01 02, twenty 00 and 03, the output is
  // "data 01 02", "data-fill 20 00" and "data 03".
  size_t pending = 0;  // the first byte not written out
  for (size_t i = 0; i < count;) {
    size_t run = 1;
    while (i + run < count && bytes[i + run] == bytes[i]) ++run;
    // Shorter runs stay pending and join the bytes around them in the next data lines.
    if (run >= kShortestFill) {
      HexLines(out, "data", bytes + pending, i - pending);
      char line[40];
      std::snprintf(line, sizeof line, "data-fill %zu %02X\n", run, bytes[i]);
      out += line;
      pending = i + run;
    }
    i += run;
  }
  HexLines(out, "data", bytes + pending, count - pending);
}

// Trailing zeros are left out because the writer starts from a zeroed header; an all-zero field
// needs no line.
void HeaderTextLine(std::string& out, int number, const uint8_t* field) {
  size_t length = kSaveHeaderTextBytes;
  while (length > 0 && field[length - 1] == 0) --length;
  if (length == 0) return;
  // Blanks and '#' force the hex form: trailing blanks would be trimmed on reading, and '#' starts
  // a comment.
  const bool plain = std::all_of(field, field + length, [](uint8_t c) { return c >= 0x21 && c < 0x7F && c != '#'; });
  const std::string directive = "header-text-" + std::to_string(number);
  if (plain) out += directive + " " + std::string(field, field + length) + "\n";
  else HexLines(out, (directive + "-hex").c_str(), field, length);
}

}  // namespace

// Does not clear `source` first, so data lines append to whatever the caller passes in.
bool ParseSaveFileSource(const std::string& text, SaveFileSource& source, std::string& error) {
  SourceLines lines(text);
  std::string word;
  std::istringstream in;
  while (lines.Next(word, in)) {
    uint64_t value = 0;
    std::vector<uint8_t> bytes;
    if (word == "header-text-1" || word == "header-text-2") {
      const std::string rest = RestOfLine(in);
      (word.back() == '1' ? source.headerText1 : source.headerText2).assign(rest.begin(), rest.end());
    } else if (word == "header-text-1-hex" || word == "header-text-2-hex") {
      if (!ParseHexBytes(in, bytes)) return error = lines.Error("hex pairs expected"), false;
      (word[12] == '1' ? source.headerText1 : source.headerText2) = bytes;
    } else if (word == "data" || word == "tail" || word == "raw") {
      if (!ParseHexBytes(in, bytes)) return error = lines.Error("hex pairs expected"), false;
      std::vector<uint8_t>* into = &source.data;
      // The first tail or raw line creates the vector and later ones append to it. It exists even
      // when it holds no bytes, which the writer treats differently from an absent one.
      if (word == "tail") into = source.tail ? &*source.tail : &source.tail.emplace();
      if (word == "raw") into = source.raw ? &*source.raw : &source.raw.emplace();
      into->insert(into->end(), bytes.begin(), bytes.end());
    } else if (word == "data-fill") {
      if (!ReadNumber(in, kLargestLength, value) || !ParseHexBytes(in, bytes) || bytes.size() != 1)
        return error = lines.Error("data-fill needs a count and one hex byte"), false;
      source.data.insert(source.data.end(), value, bytes[0]);
    } else if (word == "data-size" || word == "checksum") {
      // Neither number is compared with the data, so a source can describe a header that
      // contradicts its contents.
      if (!ReadNumber(in, UINT32_MAX, value)) return error = lines.Error(word + " needs a 32-bit number"), false;
      (word == "data-size" ? source.dataSize : source.checksum) = static_cast<uint32_t>(value);
    } else if (word == "length") {
      if (!ReadNumber(in, kLargestLength, value)) return error = lines.Error("length needs 0 to 64 MiB"), false;
      source.length = value;
    } else {
      return error = lines.Error("unknown directive " + word), false;
    }
    // Tested after each line so the error names the line that went over. The writer copies these
    // texts into fixed header fields and relies on this limit.
    if (source.headerText1.size() > kSaveHeaderTextBytes || source.headerText2.size() > kSaveHeaderTextBytes)
      return error = lines.Error("a header text holds at most 32 bytes"), false;
    if (source.data.size() > kLargestLength) return error = lines.Error("more than 64 MiB of data"), false;
  }
  return true;
}

std::vector<uint8_t> WriteSaveFile(const SaveFileSource& source) {
  // Raw bytes win over every other field, the length included.
  if (source.raw) return *source.raw;
  SaveFileHeader header{};
  header.dataSize = source.dataSize.value_or(static_cast<uint32_t>(source.data.size()));
  std::copy(source.headerText1.begin(), source.headerText1.end(), header.headerText1);
  std::copy(source.headerText2.begin(), source.headerText2.end(), header.headerText2);
  // Computed after the size and texts are filled in, so an overridden data size still gets a
  // checksum that fits it unless the source gives one too.
  header.checksum = source.checksum.value_or(Veskmc::SaveFileHeaderChecksum(reinterpret_cast<const uint8_t*>(&header)));
  std::vector<uint8_t> file(kSaveFileHeaderBytes);
  std::memcpy(file.data(), &header, sizeof header);
  file.insert(file.end(), source.data.begin(), source.data.end());
  // A tail replaces the zero padding entirely. The padded length follows the real data, not an
  // overridden data size.
  if (source.tail) file.insert(file.end(), source.tail->begin(), source.tail->end());
  else file.resize(Veskmc::SaveFileLength(static_cast<uint32_t>(source.data.size())), 0);
  // Applied last, so it can cut into the tail, the data or even the header.
  if (source.length) file.resize(*source.length, 0);
  return file;
}

std::string DumpSaveFile(const std::vector<uint8_t>& bytes) {
  std::string out;
  const uint8_t* header = bytes.size() >= kSaveFileHeaderBytes ? bytes.data() : nullptr;
  const std::string fault = Veskmc::SaveFileFault(header, bytes.size(), Veskmc::kAnySaveDataSize);
  out += fault.empty() ? "# a whole save file\n" : "# refused: " + fault + "\n";
  if (header == nullptr) {
    HexLines(out, "raw", bytes.data(), bytes.size());
    // An empty file still needs a raw line; without it the source would be read as a default save
    // with a header.
    if (bytes.empty()) out += "raw\n";
    return out;
  }
  SaveFileHeader fields;
  std::memcpy(&fields, header, sizeof fields);
  HeaderTextLine(out, 1, fields.headerText1);
  HeaderTextLine(out, 2, fields.headerText2);
  const uint64_t dataSize = fields.dataSize;
  // If the header claims 100 bytes and only 60 follow, 60 are dumped as data and "data-size 100"
  // keeps the claim.
  const size_t present = static_cast<size_t>(std::min<uint64_t>(dataSize, bytes.size() - kSaveFileHeaderBytes));
  if (present != dataSize) out += "data-size " + std::to_string(dataSize) + "\n";
  if (Veskmc::SaveFileHeaderChecksum(header) != fields.checksum) out += "checksum " + std::to_string(fields.checksum) + "\n";
  DataLines(out, header + kSaveFileHeaderBytes, present);
  const size_t dataEnd = kSaveFileHeaderBytes + present;
  const bool zeroTail = std::all_of(bytes.begin() + static_cast<long>(dataEnd), bytes.end(), [](uint8_t c) { return c == 0; });
  // A tail with any nonzero byte is written out whole, which also fixes the file's length. A zero
  // or empty one needs a length line only when it is not the usual padding.
  if (!zeroTail) {
    HexLines(out, "tail", bytes.data() + dataEnd, bytes.size() - dataEnd);
  } else if (bytes.size() != Veskmc::SaveFileLength(static_cast<uint32_t>(present))) {
    out += "length " + std::to_string(bytes.size()) + "\n";
  }
  return out;
}

}  // namespace kestrel::tools
