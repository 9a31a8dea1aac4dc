#pragma once
// Writes packed resource archives ("BRGR", asyncstr.rez and animbank.rez) and the
// LZSS and RLE streams that their decoders read (core/RezDecoders.h). Used by the
// kestrel-pack "rez" command, the tests and the fuzz seeds.

#include <cstdint>
#include <string>
#include <vector>

namespace kestrel::tools {

// LZSS with a 4096-byte window and references of 3 to 18 bytes, chosen by a
// hash-chain search. Decoding the result gives the input back exactly.
std::vector<uint8_t> EncodeLZSS(const uint8_t* data, size_t size);
// RLE: runs of 2 to 129 equal bytes, literal stretches of 1 to 128 bytes.
std::vector<uint8_t> EncodeRLE(const uint8_t* data, size_t size);

// Storage methods as the directory records them (bits 19-20 of the attributes).
enum class RezStorage : uint32_t { kPlain = 0, kLZSS = 1, kRLE = 2, kNoDecoder = 3 };

struct PackedArchiveMember {
  std::string name;  // empty: a nameless entry
  RezStorage storage = RezStorage::kPlain;
  std::vector<uint8_t> data;  // unpacked; kNoDecoder members are stored as they are
  bool hasData = true;        // false: data offset 0, the resource has no data
};

struct PackedArchiveGroup {
  uint32_t firstIndex = 1;
  std::vector<PackedArchiveMember> members;
};

// Where the writer put things, for tests that damage a field.
struct PackedArchiveLayout {
  uint32_t directoryOffset = 0;           // 24
  std::vector<uint32_t> groupOffsets;     // file offset of each group header
  std::vector<uint32_t> entryOffsets;     // file offset of each 16-byte entry, in order
  std::vector<uint32_t> dataOffsets;      // each entry's data offset (0: none)
  uint32_t namesOffset = 0;               // file offset of the first name
};

// Builds the archive: header, directory (names after the last group), then each
// member's stored bytes aligned to 32. False with a message in *error for duplicate
// names (compared without regard to case), an empty group, or a directory whose
// name offsets do not fit in 19 bits.
bool BuildPackedArchive(const std::vector<PackedArchiveGroup>& groups, std::vector<uint8_t>* out,
                        std::string* error, PackedArchiveLayout* layout = nullptr);

// The text form read by `kestrel-pack rez LIST OUTPUT`, one member a line:
//
//   # comment
//   group FIRST_INDEX             starts a group (members before any group line
//                                 go into a group whose first index is 1)
//   NAME STORAGE SOURCE           NAME "-" for a nameless entry; STORAGE plain, lzss,
//                                 rle or none (a method without a decoder);
//                                 SOURCE one of
//                                   file PATH             (relative to the list)
//                                   text REST OF LINE
//                                   repeat COUNT BYTE     (BYTE decimal or 0x..)
//                                   empty                 (no data: offset 0)
//                                   compartment SOURCE    (a compartment image built
//                                                          from its source, see
//                                                          CompartmentWriter.h)
//                                   compstream SOURCE     (comp_stream_data.xml from its
//                                                          source, see
//                                                          CompStreamDataWriter.h)
//
// `folder` resolves file paths. False with a message naming the list and line.
bool ParsePackedArchiveList(const std::string& text, const std::string& listName,
                            const std::string& folder, std::vector<PackedArchiveGroup>* groups,
                            std::string* error);

}  // namespace kestrel::tools
