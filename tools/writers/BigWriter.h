#pragma once
// Writes archives (".big", ".viv") in either header form: the "BIG" form with a width
// character, and the older 0xC0FB form with 3-byte fields. Members follow the header
// in the order given, each at the next multiple of the alignment. Every number is
// big-endian.

#include <cstdint>
#include <string>
#include <vector>

namespace kestrel::tools {

struct BigMember {
  std::string name;  // stored as given (no change of '\' or '/' or case)
  std::vector<uint8_t> data;
};

enum class BigForm : int {
  Big = 3,   // "BIG" + width character, 16-byte header, 32-bit count and size
  C0FB = 1,  // 0xC0FB, 6-byte header, 16-bit count and size, 3-byte fields
};

struct BigLayout {
  BigForm form = BigForm::Big;
  char widthCharacter = 'F';  // BIG form: 'F' (4) or '1'..'8' = offset width in bytes
  uint32_t alignment = 1;     // of each member's first byte in the file
  // An optional trailer ending the header region: letter, three digits, 32-bit value.
  bool trailer = false;
  char trailerLetter = 'L';
  int trailerNumber = 0;  // 0..999
  uint32_t trailerValue = 0;
};

// Builds the whole archive into `archive`. False, with a reason in `error`, when the
// layout is invalid or a count, offset, size or header size does not fit its field.
bool WriteBigArchive(const std::vector<BigMember>& members, const BigLayout& layout,
                     std::vector<uint8_t>& archive, std::string& error);

}  // namespace kestrel::tools
