#pragma once
// The save-data library's plain types: cards, file descriptions and what the game
// passes with them. Host structs in the machine's order: none of them is stored.

#include <cstdint>

namespace Veskmc {

// A card: the console has one, the internal save memory, {0, 0}.
struct CardID {
  uint16_t slot = 0;   // selects the card; its slot letter is "A" + slot
  uint16_t extra = 0;  // carried along unchanged
};

// The icons the save banner shows (the game fills one).
struct IconDataInfo {
  uint32_t iconCount = 0;
  const uint8_t* images = nullptr;  // iconCount images of 0x1200 bytes
  uint32_t speeds[8] = {};          // per icon; 2 bits of each are kept
  uint32_t reserved = 0;
  uint32_t flags = 0;  // ORed into the banner's flags
};

// The banner image of the save banner.
struct BannerDataInfo {
  uint32_t reserved = 0;
  const uint8_t* image = nullptr;  // 0x6000 bytes
};

// A file description: which file, how much data, and the texts the library shows and
// writes with it. The pointers belong to the caller.
struct FileInfo {
  const char* name = nullptr;         // file name in the save memory
  uint32_t size = 0;                  // bytes of data (the header comes on top)
  const uint16_t* title = nullptr;    // shown in the library's messages
  // Bytes stored in the file's first header text; the same bytes, read as 16-bit
  // characters, are the save banner's title.
  const void* headerText1 = nullptr;
  uint32_t headerText1Length = 0;
  const void* headerText2 = nullptr;  // and its second
  uint32_t headerText2Length = 0;
  const IconDataInfo* iconData = nullptr;
  const BannerDataInfo* bannerData = nullptr;
  const uint16_t* fileType = nullptr;
  const uint16_t* fileContent = nullptr;
  uint8_t flag = 0;
};

// How OpenFile opens: an existing file, or a new one for writing that replaces any file
// of that name.
enum FileOpenMode : uint32_t { FILE_OPEN_EXISTING = 0x1, FILE_OPEN_CREATE = 0x200 };

enum SeekFrom : int32_t { SEEK_FROM_START = 0, SEEK_FROM_CURRENT = 1, SEEK_FROM_END = 2 };

using FileAttribute = uint32_t;

// The pattern every file matches, and the directory the game names for searches.
inline constexpr char FILENAME_ALL_FILES[] = "*";
inline constexpr char ROOT_DIRECTORY_NAME[] = "/";

// An open file as the game holds it: the driver's descriptor, opaque to the game.
class RvlFileDescriptor;
using OpenFileDescriptor = RvlFileDescriptor;

}  // namespace Veskmc
