/*
 * Encodes member data, lays out a packed archive and reads the text list that describes one. The
 * list parser fills groups with unpacked members; the builder packs each member by its storage
 * method and joins header, directory, names and data. The directory holds offsets that are not
 * known while it is written, so the builder first counts the size of the group part, then writes
 * entries with empty data offsets and patches these as the data is placed. The encoders keep no
 * state between calls and give empty output for empty input.
 */
#include "tools/writers/PackedArchiveWriter.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>

#include "core/CRC32.h"
#include "platform/arena/ByteSwap.h"
#include "tools/writers/CompStreamDataWriter.h"
#include "tools/writers/CompartmentWriter.h"
#include "tools/writers/PackFiles.h"
#include "tools/writers/ThreeByteHash.h"

namespace kestrel::tools {
namespace {

// A reference word has 12 bits for the distance and 4 for the length, which gives 4096 distances
// and lengths from 3 to 3 + 15 = 18.
constexpr size_t kWindow = 4096;
constexpr size_t kMinMatch = 3;
constexpr size_t kMaxMatch = 18;
constexpr int kHashBits = 15;
constexpr int kChainDepth = 64;
constexpr uint32_t kHeaderSize = 24;
constexpr uint32_t kDataAlignment = 32;
constexpr uint32_t kLargestNameOffset = 0x7FFFF;

void PutLE32(std::vector<uint8_t>& out, uint32_t value) {
  const size_t at = out.size();
  out.resize(at + 4);
  StoreLE32(out.data() + at, value);
}

// Pads with zeros to the next multiple, as 50 becomes (50 + 31) / 32 * 32 = 64; a size already on
// a multiple stays.
void Align(std::vector<uint8_t>& out, uint32_t alignment) {
  out.resize((out.size() + alignment - 1) / alignment * alignment, 0);
}

std::vector<uint8_t> Stored(const PackedArchiveMember& member) {
  switch (member.storage) {
    case RezStorage::kLZSS: return EncodeLZSS(member.data.data(), member.data.size());
    case RezStorage::kRLE: return EncodeRLE(member.data.data(), member.data.size());
    default: return member.data;
  }
}

}  // namespace

// Greedy: takes the longest match found at each position without looking ahead. A flag byte
// precedes up to eight tokens, lowest bit first, where a set bit means a literal byte and a clear
// bit a two-byte reference. The seven bytes 'aaaaaaa' become 01 61 FF 3F: one literal, then a
// reference with distance 1 and length 6.
std::vector<uint8_t> EncodeLZSS(const uint8_t* data, size_t size) {
  std::vector<uint8_t> out;
  out.reserve(size + size / 8 + 2);
  // head holds the latest position for each hash, and previous links a position to the one before
  // it with the same hash; -1 ends a chain.
  std::vector<int32_t> head(size_t{1} << kHashBits, -1);
  std::vector<int32_t> previous(size, -1);
  auto insert = [&](size_t p) {
    // The hash needs three bytes, so the last two positions are not entered.
    if (p + kMinMatch > size) return;
    const uint32_t h = ThreeByteHash(data + p, kHashBits);
    previous[p] = head[h];
    head[h] = static_cast<int32_t>(p);
  };

  size_t flagAt = 0;
  // Starts full so that the first token opens a flag byte; empty input thus opens none.
  int bit = 8;
  size_t i = 0;
  while (i < size) {
    if (bit == 8) {
      flagAt = out.size();
      out.push_back(0);
      bit = 0;
    }
    size_t bestLength = 0;
    size_t bestDistance = 0;
    if (i + kMinMatch <= size) {
      const size_t limit = std::min(kMaxMatch, size - i);
      int32_t candidate = head[ThreeByteHash(data + i, kHashBits)];
      for (int depth = 0; candidate >= 0 && depth < kChainDepth; ++depth) {
        const size_t distance = i - static_cast<size_t>(candidate);
        // Chains run from newest to oldest, so further candidates lie even farther back.
        if (distance > kWindow) break;
        // Different byte triples can share a hash, so the bytes themselves are compared. The match
        // may run past i into the bytes it produces, as with distance 1, which needs a decoder
        // that copies byte by byte.
        size_t length = 0;
        while (length < limit && data[candidate + length] == data[i + length]) ++length;
        if (length > bestLength) {
          bestLength = length;
          bestDistance = distance;
          if (length == limit) break;
        }
        candidate = previous[candidate];
      }
    }
    if (bestLength >= kMinMatch) {
      // The length minus 3 goes in the top four bits and 4096 minus the distance in the low
      // twelve, so distance 4096 is stored as 0. Distance 4 with length 5 gives 0x2FFC, written
      // low byte first as FC 2F.
      const uint32_t word = static_cast<uint32_t>((bestLength - kMinMatch) << 12) |
                            static_cast<uint32_t>((kWindow - bestDistance) & 0xFFF);
      out.push_back(static_cast<uint8_t>(word));
      out.push_back(static_cast<uint8_t>(word >> 8));
      // Positions inside the match are entered too, so later matches can start within it.
      for (size_t k = 0; k < bestLength; ++k) insert(i + k);
      i += bestLength;
    } else {
      out[flagAt] |= static_cast<uint8_t>(1u << bit);
      out.push_back(data[i]);
      insert(i);
      ++i;
    }
    ++bit;
  }
  return out;
}

// A command byte below 0x80 is a literal count minus one; one from 0x80 up is 0x101 minus the run
// length, so a run of 129 gives 0x80 and a run of 2 gives 0xFF. The text 'aaab' becomes FE 61 00
// 62.
std::vector<uint8_t> EncodeRLE(const uint8_t* data, size_t size) {
  std::vector<uint8_t> out;
  out.reserve(size + size / 128 + 2);
  size_t literalStart = 0;
  size_t literals = 0;
  auto flush = [&] {
    if (literals == 0) return;
    out.push_back(static_cast<uint8_t>(literals - 1));
    out.insert(out.end(), data + literalStart, data + literalStart + literals);
    literals = 0;
  };
  size_t i = 0;
  while (i < size) {
    size_t run = 1;
    while (run < 129 && i + run < size && data[i + run] == data[i]) ++run;
    // A run of two is only worth a command when no literal stretch is open.
    if (run >= 3 || (run == 2 && literals == 0)) {
      // Pending literals come earlier in the input, so they must go out before the run.
      flush();
      out.push_back(static_cast<uint8_t>(0x101 - run));
      out.push_back(data[i]);
      i += run;
      continue;
    }
    if (literals == 0) literalStart = i;
    ++literals;
    ++i;
    // A longer stretch would push the command byte to 0x80, where runs begin.
    if (literals == 128) flush();
  }
  flush();
  return out;
}

// out and layout are written only on success.
bool BuildPackedArchive(const std::vector<PackedArchiveGroup>& groups, std::vector<uint8_t>* out,
                        std::string* error, PackedArchiveLayout* layout) {
  PackedArchiveLayout where;
  std::map<uint32_t, std::string> crcs;
  uint32_t groupBytes = 0;
  std::string names;
  for (const PackedArchiveGroup& group : groups) {
    if (group.members.empty()) {
      *error = "a group has no members";
      return false;
    }
    groupBytes += 8 + 16 * static_cast<uint32_t>(group.members.size());
    for (const PackedArchiveMember& member : group.members) {
      if (member.name.empty()) continue;
      // Names are compared by CRC, so two different names that share one are refused as well as
      // names that differ only in case.
      const uint32_t crc = ZQ::CRC32::CalcIString(member.name.c_str());
      auto [it, added] = crcs.emplace(crc, member.name);
      if (!added) {
        *error = "names \"" + it->second + "\" and \"" + member.name + "\" have the same CRC";
        return false;
      }
    }
  }

  std::vector<uint8_t> bytes(kHeaderSize, 0);
  // Directory: groups and entries first (their name offsets are known once the
  // group part's size is), then the names.
  std::vector<std::vector<uint8_t>> stored;
  std::vector<uint8_t> directory;
  uint32_t nameOffset = groupBytes;
  for (const PackedArchiveGroup& group : groups) {
    where.groupOffsets.push_back(kHeaderSize + static_cast<uint32_t>(directory.size()));
    PutLE32(directory, group.firstIndex);
    PutLE32(directory, static_cast<uint32_t>(group.members.size()));
    for (const PackedArchiveMember& member : group.members) {
      // The method sits above the 19 bits of the name offset. One group with one named LZSS member
      // has its first name at 8 + 16 = 24, giving 0x80018. A nameless entry keeps offset 0, which
      // no name can have because the group part comes first.
      uint32_t attributes = static_cast<uint32_t>(member.storage) << 19;
      if (!member.name.empty()) {
        if (nameOffset > kLargestNameOffset) {
          *error = "the directory is too large: name offsets must fit in 19 bits";
          return false;
        }
        attributes |= nameOffset;
        names += member.name;
        names.push_back('\0');
        nameOffset += static_cast<uint32_t>(member.name.size()) + 1;
      }
      stored.push_back(member.hasData ? Stored(member) : std::vector<uint8_t>{});
      where.entryOffsets.push_back(kHeaderSize + static_cast<uint32_t>(directory.size()));
      PutLE32(directory, 0);  // data offset, filled below
      PutLE32(directory, static_cast<uint32_t>(member.data.size()));
      PutLE32(directory, attributes);
      PutLE32(directory, static_cast<uint32_t>(stored.back().size()));
    }
  }
  where.directoryOffset = kHeaderSize;
  where.namesOffset = kHeaderSize + groupBytes;
  directory.insert(directory.end(), names.begin(), names.end());
  bytes.insert(bytes.end(), directory.begin(), directory.end());

  size_t member = 0;
  for (const PackedArchiveGroup& group : groups) {
    for (const PackedArchiveMember& m : group.members) {
      uint32_t offset = 0;
      // A member with data of zero length still gets an aligned, non-zero offset; only one without
      // data keeps 0.
      if (m.hasData) {
        Align(bytes, kDataAlignment);
        offset = static_cast<uint32_t>(bytes.size());
        bytes.insert(bytes.end(), stored[member].begin(), stored[member].end());
      }
      // Entry offsets count from the start of the file, so they index bytes directly. The pointer
      // is taken afresh because the insert may have moved the buffer.
      StoreLE32(bytes.data() + where.entryOffsets[member], offset);
      where.dataOffsets.push_back(offset);
      ++member;
    }
  }

  std::copy_n("BRGR", 4, bytes.begin());
  StoreLE32(bytes.data() + 4, static_cast<uint32_t>(groups.size()));
  StoreLE32(bytes.data() + 8, static_cast<uint32_t>(directory.size()));
  *out = std::move(bytes);
  if (layout != nullptr) *layout = std::move(where);
  return true;
}

namespace {

bool ParseStorage(const std::string& word, RezStorage* storage) {
  static const std::pair<const char*, RezStorage> kWords[] = {
      {"plain", RezStorage::kPlain},
      {"lzss", RezStorage::kLZSS},
      {"rle", RezStorage::kRLE},
      {"none", RezStorage::kNoDecoder},
  };
  for (const auto& [text, value] : kWords) {
    if (word == text) {
      *storage = value;
      return true;
    }
  }
  return false;
}

// Base 0 accepts decimal, 0x and leading-zero octal. A minus is refused because strtoull would
// wrap it, and a number too large for strtoull comes back as the maximum, which exceeds the limits
// passed here.
bool ParseBoundedNumber(const std::string& word, unsigned long long limit, unsigned long long* value) {
  if (word.empty()) return false;
  char* end = nullptr;
  *value = std::strtoull(word.c_str(), &end, 0);
  return *end == '\0' && *value <= limit && word[0] != '-';
}

// One member line: NAME STORAGE SOURCE...
bool ParseMember(std::istringstream& words, const std::string& name, const std::string& folder,
                 PackedArchiveMember* member, std::string* what) {
  std::string storage;
  std::string source;
  words >> storage >> source;
  member->name = name == "-" ? "" : name;
  if (!ParseStorage(storage, &member->storage)) {
    *what = "storage \"" + storage + "\" is not plain, lzss, rle or none";
    return false;
  }
  if (source == "empty") {
    member->hasData = false;
  } else if (source == "text") {
    std::string rest;
    std::getline(words, rest);
    const size_t start = rest.find_first_not_of(" \t");
    rest = start == std::string::npos ? "" : rest.substr(start);
    member->data.assign(rest.begin(), rest.end());
  } else if (source == "repeat") {
    std::string countWord;
    std::string byteWord;
    words >> countWord >> byteWord;
    unsigned long long count = 0;
    unsigned long long byte = 0;
    if (!ParseBoundedNumber(countWord, 0x10000000, &count) || !ParseBoundedNumber(byteWord, 255, &byte)) {
      *what = "repeat needs a count and a byte value";
      return false;
    }
    member->data.assign(count, static_cast<uint8_t>(byte));
  } else if (source == "file") {
    std::string path;
    words >> path;
    // An empty path stays empty so that the test below refuses it instead of trying to read the
    // folder.
    const std::string full = path.empty() || path[0] == '/' ? path : folder + "/" + path;
    if (path.empty() || !ReadFileBytes(full, member->data)) {
      *what = "cannot read \"" + full + "\"";
      return false;
    }
  } else if (source == "compartment" || source == "compstream") {
    std::string path;
    words >> path;
    const std::string full = path.empty() || path[0] == '/' ? path : folder + "/" + path;
    std::vector<uint8_t> bytes;
    if (path.empty() || !ReadFileBytes(full, bytes)) {
      *what = "cannot read \"" + full + "\"";
      return false;
    }
    const std::string text(bytes.begin(), bytes.end());
    std::string error;
    if (source == "compstream") {
      CompStreamDataSource table;
      if (!ParseCompStreamSource(text, table, error)) return *what = full + ": " + error, false;
      const std::string xml = WriteCompStreamData(table);
      member->data.assign(xml.begin(), xml.end());
    } else {
      CompartmentSource compartment;
      const size_t slash = full.find_last_of('/');
      // Taken from the compartment source's own path, not from the list's folder.
      const std::string sourceFolder = slash == std::string::npos ? "" : full.substr(0, slash);
      if (!ParseCompartmentSource(text, CompartmentFilesIn(sourceFolder), compartment, error) ||
          !WriteCompartmentImage(compartment, member->data, error))
        return *what = full + ": " + error, false;
    }
  } else {
    *what = "source \"" + source + "\" is not file, text, repeat, empty, compartment or compstream";
    return false;
  }
  return true;
}

}  // namespace

bool ParsePackedArchiveList(const std::string& text, const std::string& listName,
                            const std::string& folder, std::vector<PackedArchiveGroup>* groups,
                            std::string* error) {
  groups->clear();
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    std::istringstream words(line);
    std::string first;
    // Blank and comment lines have already been counted, which keeps the line numbers in messages
    // in step with the list.
    if (!(words >> first) || first[0] == '#') continue;
    std::string what;
    if (first == "group") {
      std::string indexWord;
      words >> indexWord;
      unsigned long long index = 0;
      if (!ParseBoundedNumber(indexWord, 0xFFFFFFFFull, &index)) {
        what = "group needs its first resource index";
      } else {
        groups->push_back(PackedArchiveGroup{static_cast<uint32_t>(index), {}});
      }
    } else {
      if (groups->empty()) groups->push_back(PackedArchiveGroup{});
      PackedArchiveMember member;
      if (ParseMember(words, first, folder, &member, &what)) {
        groups->back().members.push_back(std::move(member));
      }
    }
    // ParseMember fills what whenever it fails, so one test covers both group and member lines.
    if (!what.empty()) {
      *error = listName + ":" + std::to_string(number) + ": " + what;
      return false;
    }
  }
  return true;
}

}  // namespace kestrel::tools
