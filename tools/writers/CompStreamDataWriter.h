#pragma once
// The world's streaming table "comp_stream_data.xml": the fade range of detail
// compartments, the cell grid, the level bounds, the base compartments and the
// detail cells (row-major), each named by its image and relocation-archive resource.
// The reader identifies elements and attributes by the CRC-32 of their upper-cased
// names; those it gives only by CRC are written with names that carry the same CRC.
//
// The kestrel-pack "compstream" source: one directive a line, '#' starts a comment.
//   fade START END                    distance fade of detail compartments
//   grid CELLSIZE ACROSS DOWN         the detail cell grid
//   bounds MINX MINY MAXX MAXY        (MINX, MINY) is the grid's origin
//   base IMAGE [RTC]                  the next base compartment
//   cell IMAGE [RTC]                  the next cell; IMAGE "-" for none

#include <cstdint>
#include <string>
#include <vector>

namespace kestrel::tools {

namespace compstream {
// Names whose upper-cased CRC-32 is the id the table's reader knows.
inline constexpr const char* kFadeElement = "WORLDORIGIN_AACCAACAACAACACAAACCACCACAACAACCAAAA";
inline constexpr const char* kFadeStart = "ORIGINX_ACACCCCCACCCAACCCAACACACCACACCCCAAAA";
inline constexpr const char* kFadeEnd = "ORIGINY_CACACAAAAAAAACCCAACCCCCCAAACACCCAAAA";
inline constexpr const char* kBaseList = "GLOBALS_ACAACAACACCACCCCAAACACAAACACACCAAAAA";
inline constexpr const char* kBase = "GLOBAL_AACACCACACCAACCCCACCACAACCCCCACAAAAA";
inline constexpr const char* kImage = "STREAMFILE_ACCAACAAACCAACACCCAAACCCAAAAAACAAAAA";
inline constexpr const char* kRelocation = "RTC";
}  // namespace compstream

struct CompStreamEntry {
  std::string image;       // resource name; empty: none
  std::string relocation;  // resource name; empty: none
};

struct CompStreamDataSource {
  float fadeStart = 0.0f;
  float fadeEnd = 0.0f;
  float cellSize = 0.0f;
  int32_t cellsAcross = 0;
  int32_t cellsDown = 0;
  float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
  std::vector<CompStreamEntry> bases;
  std::vector<CompStreamEntry> cells;
};

// The document's text.
std::string WriteCompStreamData(const CompStreamDataSource& source);
// Replaces `source`. False with `error` set ("line N: ...") on a line it cannot read.
bool ParseCompStreamSource(const std::string& text, CompStreamDataSource& source, std::string& error);

}  // namespace kestrel::tools
