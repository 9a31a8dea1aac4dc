#pragma once
// Writes save files in the format savedata/SaveFileFormat.h describes, from a readable
// source, and dumps a save file back into that source (the dump, written again, gives
// the same bytes). Damaged files for tests are made by overriding what the header
// says (data-size, checksum) or the file's length.
//
// Source lines ('#' starts a comment):
//   header-text-1 TEXT        the first header text: the rest of the line's bytes
//   header-text-1-hex HH ...  the same as hex pairs
//   header-text-2 TEXT        the second (and header-text-2-hex)
//   data HH HH ...            bytes appended to the data
//   data-fill COUNT HH        COUNT copies of one byte appended to the data
//   data-size N               the header's data size (default: the data's length)
//   checksum N                the header's checksum (default: the right one)
//   tail HH ...               bytes that follow the data in place of zeros to the
//                             sector's end
//   length N                  the file cut, or padded with zeros, to N bytes
//   raw HH ...                the file is these bytes alone (too short for a header)

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrel::tools {

struct SaveFileSource {
  std::vector<uint8_t> headerText1;
  std::vector<uint8_t> headerText2;
  std::vector<uint8_t> data;
  std::optional<uint32_t> dataSize;
  std::optional<uint32_t> checksum;
  std::optional<std::vector<uint8_t>> tail;
  std::optional<uint64_t> length;
  std::optional<std::vector<uint8_t>> raw;
};

// False with "line N: what" in `error` for a malformed line, a header text longer
// than 32 bytes or a length past 64 MiB.
bool ParseSaveFileSource(const std::string& text, SaveFileSource& source, std::string& error);

std::vector<uint8_t> WriteSaveFile(const SaveFileSource& source);

// The source of a save file's bytes, led by a comment saying what the library's
// reader would refuse it for, if anything.
std::string DumpSaveFile(const std::vector<uint8_t>& bytes);

}  // namespace kestrel::tools
