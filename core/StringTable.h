#pragma once
// Localised texts by 32-bit id, in four tables kept in the registry (child sections of
// the global section, keyed by the table id), with their characters copied into four
// fixed pools. Lookups search the tables in the order of the ids below. Texts come from
// the string archives ("strings.viv", "stringMP.viv": archives of XML files) and from
// level data.
//
// Also the shared formatting routines: FormatString, FormatTicks and the UTF-8 to
// 16-bit conversion used by the font code.
//
// Main thread only. The formatting routines write into shared static buffers: each call
// overwrites the previous result, and they are not reentrant.

#include <cstddef>
#include <cstdint>

namespace System {

class StringTable {
 public:
  // Table ids, in search order, and the size of each table's character pool.
  static constexpr uint32_t kPlinthLevelTable = 0x02BEF83B;   // string archive of the level
  static constexpr uint32_t kPlinthGlobalTable = 0xE6465785;  // shared string archive
  static constexpr uint32_t kGameLevelTable = 0xA4EAAD95;     // texts from level data
  static constexpr uint32_t kGameGlobalTable = 0xD78E8D3F;    // texts from game data
  static constexpr uint32_t kPlinthPoolBytes = 61'440;
  static constexpr uint32_t kGamePoolBytes = 15'360;
  // The registry entry type of a text; the entry's value is the text in the pool.
  static constexpr uint32_t kEntryType = 0x6D3C8C22;
  static constexpr uint32_t kTableCapacity = 17;  // slots of a table's section when made
  // The longest text FormatLocalizedString formats (its work buffer is 520 bytes).
  static constexpr size_t kMaxFormattedTextBytes = 519;
  // Archive member names are copied into slots of this many bytes (terminator included).
  static constexpr size_t kNameSlotBytes = 32;

  // Which shared text set is loaded.
  enum GlobalTableStatus : int32_t {
    kGlobalNone = 0,
    kGlobalSinglePlayer = 1,  // "strings.viv"
    kGlobalMultiplayer = 2,   // "stringMP.viv"
  };
  static int32_t g_ePlinthGlobalTableStatus;

  // Copies the text into the table's pool and adds it under the id, unless the table
  // has the id already (the old text stays and no pool space is used). Refused (false)
  // for id 0, a null text, an unknown table, a text that does not fit what is left of
  // the pool (reported on the alert channel) or a registry without memory. True when
  // the id has a text in the table afterwards.
  static bool AddCopy(uint32_t id, const char* text, uint32_t table);
  // The text from the first table of the search order that has the id, or null (always
  // for id 0).
  static const char* Find(uint32_t id);
  // The text in one table, or null.
  static const char* Find(uint32_t id, uint32_t table);
  static const char* FindWithDefault(uint32_t id, const char* defaultText);
  // The text of the id with its placeholders replaced by the arguments; see the .cpp
  // for the rules. Null when the id has no text or the text is longer than
  // kMaxFormattedTextBytes (reported); the text itself, untouched, when a1 is null.
  // The result lives in FormatString's buffer.
  static const char* FormatLocalizedString(uint32_t id, const char* a1, const char* a2 = nullptr,
                                           const char* a3 = nullptr, const char* a4 = nullptr);
  // Empties the table: destroys its section and resets its pool. For the shared
  // string-archive table the global status becomes kGlobalNone. Unknown ids are ignored.
  static void RemoveAll(uint32_t table);
  // Reloads the string archives for the current level (level type and data folder come
  // through core/Services.h): the level table always; the shared set when the wanted
  // set is not the loaded one, or always with load type 1.
  static void LoadPlinthStringTables(int32_t loadType);
  // Empties every table but the game global one; the status becomes kGlobalNone.
  static void Shutdown();

  // Bytes of the table's pool in use and its size (0 and 0 for an unknown table).
  static uint32_t PoolUsed(uint32_t table);
  static uint32_t PoolSize(uint32_t table);

  // Loads one string archive, "folder\file": reads its member names, mounts it and
  // reads every member through the XML data layer. False (reported) when the archive
  // is missing, unreadable or not a sound archive, or cannot be mounted.
  static bool LoadStringArchive(const char* folder, const char* file);
};

}  // namespace System

// Formatted printing into one shared 1024-byte buffer (at most 1023 characters and
// the terminator; longer output is cut). Returns the buffer.
const char* FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A time given in ticks of 1/59.94 s as text: "S.t" (seconds and tenths) below a
// minute, "M:SS" from a minute on. Negative times show as 0.0. Returns a shared
// 128-byte buffer.
const char* FormatTicks(float ticks);
// The number of characters of a UTF-8 text, judged by lead bytes only (0xE0 and up:
// 3 bytes; other bytes with the top bit: 2; the rest: 1). 0 when the last character
// would run past the end of the text, and for null.
int32_t GetUnicodeStrLen(const char* text);
// Converts up to `capacity` characters into 16-bit ones and ends them with a 0, so
// `output` needs capacity + 1 elements. A character cut short by the end of the text
// is copied byte by byte. Returns the characters written (terminator not counted).
int32_t Utf8_To_Unicode(const char* text, uint16_t* output, int32_t capacity);
