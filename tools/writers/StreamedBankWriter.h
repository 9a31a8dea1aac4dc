#pragma once
// The streamed clip banks of a level: the archive "animbank.rez" whose members are the
// bank index "anim_stream_data.xml" and one clip bank image (ClipBankWriter.h) per bank,
// each named "animN.bnk" (N, from 1, the bank's number). The index's reader
// (Xml::AnimStreamDataHandler) knows its root element only by the CRC-32 of the
// upper-cased name, so the root is written with a name that carries that CRC.
//
// The kestrel-pack "animstream" and "animbank" source: one directive a line, '#' starts
// a comment:
//   bank NAME FILE      a bank: its member name (containing "anim<number>"), and its
//                       clip-bank source (kestrel-pack clipbank), relative to the list
// "animstream" writes the index of the banks listed; "animbank" the whole archive.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/writers/PackedArchiveWriter.h"

namespace kestrel::tools {

namespace animstream {
inline constexpr const char* kRootElement = "ANIMSTREAMDATA_AACCACCACAAAAACACAACAACACCCAACCAAAAA";
inline constexpr const char* kBankElement = "BANK";
inline constexpr const char* kNameAttribute = "NAME";
inline constexpr const char* kArchiveName = "animbank.rez";
inline constexpr const char* kIndexName = "anim_stream_data.xml";
}  // namespace animstream

struct StreamedBank {
  std::string name;        // member name, e.g. "anim1.bnk"
  std::string clipSource;  // the clip-bank source text
};

// The index's text: one BANK element per name, in order.
std::string WriteAnimStreamData(const std::vector<std::string>& bankNames);
// Reads a list; `folder` resolves the clip-bank sources. False with `error` naming the
// line ("line N: ...").
bool ParseStreamedBankList(const std::string& text, const std::string& folder, std::vector<StreamedBank>& banks,
                           std::string& error);
// The archive's members: the index first, then each bank's image. False with `error`
// naming the bank whose source is refused.
bool BuildStreamedBankMembers(const std::vector<StreamedBank>& banks, std::vector<PackedArchiveMember>& members,
                              std::string& error);
// The archive's bytes.
bool BuildStreamedBankArchive(const std::vector<StreamedBank>& banks, std::vector<uint8_t>& archive,
                              std::string& error);

}  // namespace kestrel::tools
