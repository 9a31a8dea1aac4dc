#include "core/StringTable.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/BIG.h"
#include "core/FileFunctions.h"
#include "core/GameTicks.h"
#include "core/ORVOFileSystem.h"
#include "core/Print.h"
#include "core/Registry.h"
#include "core/Services.h"
#include "core/VOP.h"
#include "core/XmlReader.h"
#include "platform/host/MessageText.h"

using kestrel::core::g_services;

namespace {

// The character pools and their fill indexes. Texts are appended with their
// terminators and only ever released a whole table at a time.
char gs_PlinthLevelStringPool[System::StringTable::kPlinthPoolBytes];
char gs_PlinthGlobalStringPool[System::StringTable::kPlinthPoolBytes];
char gs_GameLevelStringPool[System::StringTable::kGamePoolBytes];
char gs_GameGlobalStringPool[System::StringTable::kGamePoolBytes];
uint32_t gs_PlinthLevelStringTableIndex = 0;
uint32_t gs_PlinthGlobalStringTableIndex = 0;
uint32_t gs_GameLevelStringTableIndex = 0;
uint32_t gs_GameGlobalStringTableIndex = 0;

struct Pool {
  char* characters;
  uint32_t* fill;
  uint32_t size;
};

// The pool of a table, or null for an id that is not one of the four.
const Pool* PoolOf(uint32_t table) {
  static const Pool pools[] = {
      {gs_PlinthLevelStringPool, &gs_PlinthLevelStringTableIndex, sizeof gs_PlinthLevelStringPool},
      {gs_PlinthGlobalStringPool, &gs_PlinthGlobalStringTableIndex,
       sizeof gs_PlinthGlobalStringPool},
      {gs_GameLevelStringPool, &gs_GameLevelStringTableIndex, sizeof gs_GameLevelStringPool},
      {gs_GameGlobalStringPool, &gs_GameGlobalStringTableIndex, sizeof gs_GameGlobalStringPool},
  };
  switch (table) {
    case System::StringTable::kPlinthLevelTable: return &pools[0];
    case System::StringTable::kPlinthGlobalTable: return &pools[1];
    case System::StringTable::kGameLevelTable: return &pools[2];
    case System::StringTable::kGameGlobalTable: return &pools[3];
    default: return nullptr;
  }
}

constexpr uint32_t kSearchOrder[] = {
    System::StringTable::kPlinthLevelTable, System::StringTable::kPlinthGlobalTable,
    System::StringTable::kGameLevelTable, System::StringTable::kGameGlobalTable};

// The table's section in the registry; made (17 slots) when `create` is set and it does
// not exist yet. Null without a registry.
System::Registry::Section* TableSection(uint32_t table, bool create) {
  System::Registry::Section* global = System::Registry::g_pRegistryGlobalSection;
  if (global == nullptr) return nullptr;
  System::Registry::Entry* entry = global->Find(table);
  if (entry != nullptr)
    return entry->type == System::Registry::kTypeSection ? entry->AsSection() : nullptr;
  return create ? global->CreateChildSection(table, System::StringTable::kTableCapacity) : nullptr;
}

// FormatString's result and FormatTicks's result.
char formatBuffer[1024];
char ticksBuffer[128];

// Appends bytes to formatBuffer, keeping room for the terminator. Output that does not
// fit is dropped, never a part of a UTF-8 character.
struct BoundedWriter {
  size_t length = 0;
  void Append(const char* text, size_t count) {
    const size_t room = sizeof formatBuffer - 1 - length;
    if (count > room) {
      count = room;
      // Do not end inside a multi-byte character: back up to its lead byte.
      while (count > 0 && (static_cast<uint8_t>(text[count]) & 0xC0) == 0x80) --count;
    }
    std::memcpy(formatBuffer + length, text, count);
    length += count;
  }
  const char* Finish() {
    formatBuffer[length] = '\0';
    return formatBuffer;
  }
};

}  // namespace

namespace System {

int32_t StringTable::g_ePlinthGlobalTableStatus = StringTable::kGlobalNone;

bool StringTable::AddCopy(uint32_t id, const char* text, uint32_t table) {
  const Pool* pool = PoolOf(table);
  if (id == 0 || text == nullptr || pool == nullptr) return false;
  Registry::Section* section = TableSection(table, true);
  if (section == nullptr) return false;
  if (section->Find(id) != nullptr) return true;  // the first text of an id stays
  const size_t bytes = std::strlen(text) + 1;
  if (bytes > pool->size - *pool->fill) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "StringTable: text 0x%08X (%zu bytes) does not fit table 0x%08X "
                 "(%u of %u bytes used); not added\n",
                 id, bytes, table, *pool->fill, pool->size);
    return false;
  }
  char* copy = pool->characters + *pool->fill;
  std::memcpy(copy, text, bytes);
  Registry::Entry entry;
  entry.key = id;
  entry.type = kEntryType;
  entry.value = copy;
  entry.extra = 0;
  if (section->Add(entry) == nullptr) return false;  // registry out of memory: pool unused
  *pool->fill += static_cast<uint32_t>(bytes);
  return true;
}

const char* StringTable::Find(uint32_t id, uint32_t table) {
  if (id == 0 || PoolOf(table) == nullptr) return nullptr;
  Registry::Section* section = TableSection(table, false);
  if (section == nullptr) return nullptr;
  const Registry::Entry* entry = section->Find(id);
  if (entry == nullptr || entry->type != kEntryType) return nullptr;
  return static_cast<const char*>(entry->value);
}

const char* StringTable::Find(uint32_t id) {
  for (uint32_t table : kSearchOrder)
    if (const char* text = Find(id, table)) return text;
  return nullptr;
}

const char* StringTable::FindWithDefault(uint32_t id, const char* defaultText) {
  const char* text = Find(id);
  return text != nullptr ? text : defaultText;
}

// Localised texts are data, so they never reach printf as a format. Placeholders are a
// percent sign and a digit:
// - with one argument (a2 null) every placeholder prints a1;
// - otherwise a placeholder prints the argument its digit names (%1 a1 ... %4 a4; %0
//   counts as %1 and %5 to %9 as %4), so translators may reorder them; an argument
//   that was not given prints nothing.
// "%%" prints one percent sign; any other percent sign is printed as it stands.
const char* StringTable::FormatLocalizedString(uint32_t id, const char* a1, const char* a2,
                                               const char* a3, const char* a4) {
  const char* text = Find(id);
  if (text == nullptr || a1 == nullptr) return text;
  const size_t length = std::strlen(text);
  if (length > kMaxFormattedTextBytes) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "FormatLocalizedString: text 0x%08X is %zu bytes; at most %zu can be "
                 "formatted\n",
                 id, length, kMaxFormattedTextBytes);
    return nullptr;
  }
  const char* arguments[4] = {a1, a2, a3, a4};
  const bool oneArgument = a2 == nullptr;
  BoundedWriter out;
  size_t runStart = 0;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] != '%' || i + 1 >= length) continue;
    const char next = text[i + 1];
    if (next == '%') {
      out.Append(text + runStart, i + 1 - runStart);  // up to and with one '%'
      runStart = ++i + 1;
    } else if (next >= '0' && next <= '9') {
      out.Append(text + runStart, i - runStart);
      int slot = next - '0' - 1;
      slot = slot < 0 ? 0 : (slot > 3 ? 3 : slot);
      const char* argument = oneArgument ? a1 : arguments[slot];
      if (argument != nullptr) out.Append(argument, std::strlen(argument));
      runStart = ++i + 1;
    }
  }
  out.Append(text + runStart, length - runStart);
  return out.Finish();
}

void StringTable::RemoveAll(uint32_t table) {
  const Pool* pool = PoolOf(table);
  if (pool == nullptr) return;
  if (Registry::Section* global = Registry::g_pRegistryGlobalSection)
    if (TableSection(table, false) != nullptr) global->DestroyChildSection(table);
  *pool->fill = 0;
  if (table == kPlinthGlobalTable) g_ePlinthGlobalTableStatus = kGlobalNone;
}

void StringTable::Shutdown() {
  RemoveAll(kPlinthLevelTable);
  RemoveAll(kGameLevelTable);
  RemoveAll(kPlinthGlobalTable);
  g_ePlinthGlobalTableStatus = kGlobalNone;
}

uint32_t StringTable::PoolUsed(uint32_t table) {
  const Pool* pool = PoolOf(table);
  return pool != nullptr ? *pool->fill : 0;
}

uint32_t StringTable::PoolSize(uint32_t table) {
  const Pool* pool = PoolOf(table);
  return pool != nullptr ? pool->size : 0;
}

bool StringTable::LoadStringArchive(const char* folder, const char* file) {
  // Own copy of the path: FormatString's buffer is shared with the XML readers' texts.
  char path[256];
  const int pathLength = std::snprintf(path, sizeof path, "%s\\%s", folder, file);
  if (pathLength < 0 || static_cast<size_t>(pathLength) >= sizeof path) {
    PRINT_string(PRINT_CHANNEL_ALERT, "Failed to load %s/%s: path too long\n", folder, file);
    return false;
  }
  int32_t size = 0;
  void* image = ORVOFileSystem::File_Load(path, &size, 0);
  if (image == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "Failed to load %s\n", kestrel::host::PathForMessage(path).c_str());
    return false;
  }
  const size_t bytes = static_cast<size_t>(size);
  if (BIG_checkheader(image, bytes, path) != BigHeaderStatus::Ok) {
    ORVOFileSystem::File_Unload(image);
    PRINT_string(PRINT_CHANNEL_ALERT, "Failed to load %s: not a sound archive\n",
                 kestrel::host::PathForMessage(path).c_str());
    return false;
  }
  const int32_t count = BIG_count(image, bytes);
  char* names = nullptr;
  if (count > 0) {
    names = static_cast<char*>(VOP_alloc("string table filenames",
                                         count * static_cast<int32_t>(kNameSlotBytes), 0x100));
    if (names == nullptr) {
      ORVOFileSystem::File_Unload(image);
      return false;  // the allocator has reported it
    }
    for (int32_t i = 0; i < count; ++i) {
      char* slot = names + static_cast<size_t>(i) * kNameSlotBytes;
      if (BIG_name(image, bytes, i, slot, kNameSlotBytes) == nullptr)
        PRINT_string(PRINT_CHANNEL_ALERT,
                     "%s: member %d's name is longer than %zu characters; member skipped\n", path,
                     static_cast<int>(i), kNameSlotBytes - 1);
    }
  }
  ORVOFileSystem::File_Unload(image);

  HANDLE_def* handle = nullptr;
  if (!ORVOFileSystem::FILESYS_addbigsync(path, 0, sync_priority, &handle)) {
    PRINT_string(PRINT_CHANNEL_ALERT, "Failed to mount %s\n", path);
    if (names != nullptr) VOP_free(names);
    return false;
  }
  for (int32_t i = 0; i < count; ++i) {
    const char* name = names + static_cast<size_t>(i) * kNameSlotBytes;
    if (g_services.stringLoadPump != nullptr) g_services.stringLoadPump();
    if (name[0] == '\0') continue;
    // "archive|member" reads this archive's member even when a disc file or another
    // mounted archive has the same name.
    char member[sizeof path + kNameSlotBytes + 1];
    std::snprintf(member, sizeof member, "%s|%s", path, name);
    Xml::FileReader(member);
  }
  ORVOFileSystem::FILESYS_delbigsync(handle, sync_priority);
  if (names != nullptr) VOP_free(names);
  return true;
}

void StringTable::LoadPlinthStringTables(int32_t loadType) {
  static constexpr const char* kSharedFolder = "data\\shared";
  RemoveAll(kPlinthLevelTable);
  const int levelType = g_services.currentLevelType != nullptr ? g_services.currentLevelType() : 0;
  const bool multiplayer = levelType == 3;
  const int32_t wanted = multiplayer ? kGlobalMultiplayer : kGlobalSinglePlayer;
  if (g_ePlinthGlobalTableStatus != wanted || loadType == 1) {
    RemoveAll(kPlinthGlobalTable);
    if (LoadStringArchive(kSharedFolder, multiplayer ? "stringMP.viv" : "strings.viv"))
      g_ePlinthGlobalTableStatus = wanted;
  }
  const char* levelFolder =
      g_services.currentLevelDataPath != nullptr ? g_services.currentLevelDataPath() : nullptr;
  if (levelFolder != nullptr) LoadStringArchive(levelFolder, "strings.viv");
}

}  // namespace System

const char* FormatString(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int written = std::vsnprintf(formatBuffer, sizeof formatBuffer, format, arguments);
  va_end(arguments);
  if (written < 0) formatBuffer[0] = '\0';
  return formatBuffer;
}

const char* FormatTicks(float ticks) {
  float seconds = ticks * kSecondsPerTick;
  // Negative, NaN and absurd times would not convert to int: show 0.0, or cap.
  if (!(seconds > 0.0f)) seconds = 0.0f;
  if (seconds > 2.0e9f) seconds = 2.0e9f;
  const int whole = static_cast<int>(seconds);
  if (seconds >= 60.0f) {
    const int minutes = static_cast<int>(seconds / 60.0);
    std::snprintf(ticksBuffer, sizeof ticksBuffer, "%d:%02d", minutes, whole % 60);
  } else {
    const int tenths = static_cast<int>(10.0f * seconds - 10.0f * static_cast<float>(whole));
    std::snprintf(ticksBuffer, sizeof ticksBuffer, "%d.%d", whole, tenths);
  }
  return ticksBuffer;
}

namespace {
// Bytes of the character whose lead byte this is.
int SequenceBytes(uint8_t lead) { return lead >= 0xE0 ? 3 : (lead & 0x80) != 0 ? 2 : 1; }

// Whether the `count` bytes from `p` are all before the text's terminator.
bool Whole(const uint8_t* p, int count) {
  for (int k = 1; k < count; ++k)
    if (p[k] == 0) return false;
  return true;
}
}  // namespace

int32_t GetUnicodeStrLen(const char* text) {
  if (text == nullptr) return 0;
  const auto* p = reinterpret_cast<const uint8_t*>(text);
  int32_t characters = 0;
  while (*p != 0) {
    const int count = SequenceBytes(*p);
    if (!Whole(p, count)) return 0;
    p += count;
    ++characters;
  }
  return characters;
}

int32_t Utf8_To_Unicode(const char* text, uint16_t* output, int32_t capacity) {
  if (output == nullptr) return 0;
  if (capacity < 0) capacity = 0;
  int32_t written = 0;
  const auto* p = reinterpret_cast<const uint8_t*>(text != nullptr ? text : "");
  while (*p != 0 && written < capacity) {
    const int count = SequenceBytes(*p);
    if (!Whole(p, count)) {
      output[written++] = *p++;  // cut short by the end: byte by byte
      continue;
    }
    if (count == 3)
      output[written++] =
          static_cast<uint16_t>((p[0] << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
    else if (count == 2)
      output[written++] = static_cast<uint16_t>(((p[0] & 0x3F) << 6) | (p[1] & 0x3F));
    else
      output[written++] = p[0];
    p += count;
  }
  output[written] = 0;
  return written;
}
