/*
 * Works out the complete layout before it writes a byte. One pass sums the header from the member
 * names and field widths, a second assigns each member its aligned offset, and the output is then
 * filled in the same order. The checks come before the output vector is cleared, so a rejected
 * input leaves its former contents in place.
 */
#include "tools/writers/BigWriter.h"

#include <algorithm>
#include <cstdint>

namespace kestrel::tools {

namespace {

// Appends a big-endian number of `width` bytes (1..8).
void PutNumber(std::vector<uint8_t>& out, uint64_t value, uint32_t width) {
  // The count runs from width - 1 down to 0, highest byte first: 0x0102 at width 3 gives 00 01 02.
  // Bits above the width are dropped without a sign, so a value has to be range-checked
  // beforehand.
  for (uint32_t i = width; i-- > 0;) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The test for 8 comes first because shifting a 64-bit value by 64 is undefined.
bool FitsWidth(uint64_t value, uint32_t width) { return width >= 8 || value >> (8 * width) == 0; }

uint64_t AlignUp(uint64_t value, uint32_t alignment) {
  // Integer division drops the remainder: 50 at alignment 16 gives 65 / 16 = 4, so 64. An
  // alignment of 0 would divide by zero, so the caller rejects it first.
  return (value + alignment - 1) / alignment * alignment;
}

bool Fail(std::string& error, std::string text) {
  error = std::move(text);
  return false;
}

}  // namespace

bool WriteBigArchive(const std::vector<BigMember>& members, const BigLayout& layout,
                     std::vector<uint8_t>& archive, std::string& error) {
  const bool bigForm = layout.form == BigForm::Big;
  uint32_t offsetWidth = 3;
  if (bigForm) {
    if (layout.widthCharacter == 'F')
      offsetWidth = 4;
    else if (layout.widthCharacter >= '1' && layout.widthCharacter <= '8')
      offsetWidth = static_cast<uint32_t>(layout.widthCharacter - '0');
    else
      return Fail(error, std::string("width character must be 'F' or '1'..'8', not '") +
                             layout.widthCharacter + "'");
  }
  // Size fields follow the offset width only up to 4 bytes: '3' gives 3 + 3 bytes per entry, '8'
  // gives 8 + 4.
  const uint32_t sizeWidth = offsetWidth < 4 ? offsetWidth : 4;
  if (layout.alignment == 0) return Fail(error, "alignment must be at least 1");
  if (layout.trailer && (layout.trailerNumber < 0 || layout.trailerNumber > 999 ||
                         !((layout.trailerLetter >= 'A' && layout.trailerLetter <= 'Z') ||
                           (layout.trailerLetter >= 'a' && layout.trailerLetter <= 'z'))))
    return Fail(error, "trailer needs a letter and a number of 0..999");

  const uint64_t fixedHeader = bigForm ? 16 : 6;
  uint64_t headerSize = fixedHeader;
  // Each entry is offset, size, name and a zero byte. With 'F', one member named "a.txt" makes 16
  // + 4 + 4 + 5 + 1 = 30 bytes.
  for (const BigMember& m : members) headerSize += offsetWidth + sizeWidth + m.name.size() + 1;
  if (layout.trailer) headerSize += 8;
  // The C0FB form stores the header size without its first four bytes, the mark and the size field
  // itself; the sum starts at 6, so the subtraction can't wrap.
  if (bigForm ? headerSize > UINT32_MAX : headerSize - 4 > 0xFFFF)
    return Fail(error, "header of " + std::to_string(headerSize) + " bytes is too large");
  if (members.size() > (bigForm ? uint64_t{UINT32_MAX} : uint64_t{0xFFFF}))
    return Fail(error, "too many members");

  // Member offsets: data follows the header, each member aligned.
  std::vector<uint64_t> offsets;
  uint64_t end = headerSize;
  for (const BigMember& m : members) {
    end = AlignUp(end, layout.alignment);
    offsets.push_back(end);
    // Offsets stay within 32 bits even where the field is wider.
    if (!FitsWidth(end, offsetWidth) || end > UINT32_MAX)
      return Fail(error, "offset of member " + m.name + " does not fit its field");
    if (!FitsWidth(m.data.size(), sizeWidth))
      return Fail(error, "size of member " + m.name + " does not fit its field");
    end += m.data.size();
  }

  archive.clear();
  archive.reserve(end);
  if (bigForm) {
    archive.insert(archive.end(), {'B', 'I', 'G', static_cast<uint8_t>(layout.widthCharacter)});
    PutNumber(archive, end, 4);  // archive size; readers ignore it
    PutNumber(archive, members.size(), 4);
    PutNumber(archive, headerSize, 4);
  } else {
    PutNumber(archive, 0xC0FB, 2);
    PutNumber(archive, headerSize - 4, 2);
    PutNumber(archive, members.size(), 2);
  }
  for (size_t i = 0; i < members.size(); ++i) {
    PutNumber(archive, offsets[i], offsetWidth);
    PutNumber(archive, members[i].data.size(), sizeWidth);
    archive.insert(archive.end(), members[i].name.begin(), members[i].name.end());
    archive.push_back(0);
  }
  if (layout.trailer) {
    archive.push_back(static_cast<uint8_t>(layout.trailerLetter));
    const int n = layout.trailerNumber;
    // Leading zeros are kept: 42 becomes "042".
    archive.insert(archive.end(),
                   {static_cast<uint8_t>('0' + n / 100), static_cast<uint8_t>('0' + n / 10 % 10),
                    static_cast<uint8_t>('0' + n % 10)});
    PutNumber(archive, layout.trailerValue, 4);
  }
  // Grows the archive to its final size, so the alignment gaps read as zero and the copies below
  // land inside it.
  archive.resize(end, 0);
  for (size_t i = 0; i < members.size(); ++i) {
    std::copy(members[i].data.begin(), members[i].data.end(), archive.begin() + offsets[i]);
  }
  return true;
}

}  // namespace kestrel::tools
