/*
 * Holds the per-level and common settings that arrive as resource fields, each addressed by a
 * 32-bit id. Two constant tables give a field's kind and, through the running sum of the kinds'
 * widths, its place in a flat array of words; FieldRecord does the lookup, typed reading and
 * storing for both records. Level::InitClass creates the level record and registers the handlers,
 * ProcessField then routes incoming fields to a record, and Level::Reset tears this down and
 * builds it again. Texts are copies owned by the record, while assets are just addresses of blocks
 * found in the asset table.
 */
#include "game/flow/LevelData.h"

#include <bit>
#include <cstring>
#include <iterator>
#include <new>
#include <utility>

#include "core/AssetTable.h"
#include "core/Print.h"
#include "core/StringTable.h"
#include "core/VOP.h"
#include "effects/BlurFields.h"
#include "effects/GrainFields.h"
#include "game/flow/DropTablePrivate.h"
#include "game/flow/Level.h"
#include "game/flow/LevelDataPrivate.h"
#include "objects/CSoldierObject.h"
#include "objects/TeamSpriteFields.h"
#include "player/tuning/PlayerLevelDataFields.h"
#include "platform/arena/ConsoleAddress.h"
#include "scriptobjects/LevelPropertyDataFields.h"
#include "ui/hud/HeadsUpDisplays.h"

namespace {

namespace RM = Vantor::ResourceManager;

// The level data record, in record order.
constexpr LevelDataField kLevelDataFields[] = {
    // ----
    {LevelDataKind::Asset, BlurField::kMask, 0},
    {LevelDataKind::Asset, LevelDataRecord::kTracerShape, 0},
    {LevelDataKind::Asset, LevelDataRecord::kSpecularMap, 0},
    {LevelDataKind::Vector, LevelDataRecord::kSpecularLightDirection, 0},
    {LevelDataKind::Vector, SkyBoxField::kPosition, 0},
    {LevelDataKind::Float, 0x5C5B075D, 0},
    {LevelDataKind::Asset, TeamSpriteField::kAllied, 0},
    {LevelDataKind::Asset, TeamSpriteField::kAxis, 0},
    {LevelDataKind::IntList, 0x49821E11, 0},
    {LevelDataKind::Asset, SkyBoxField::kFirstMesh, 0},
    {LevelDataKind::Asset, SkyBoxField::kSecondMesh, 0},
    // ----
    {LevelDataKind::Float, 0xA4FABCF0, 0},
    {LevelDataKind::Float, 0xD3FD8C66, 0},
    {LevelDataKind::Float, 0x4AF4DDDC, 0},
    {LevelDataKind::Float, ResourceField::kNearClip, 0},
    {LevelDataKind::Float, LevelDataRecord::kFarClipDistance, 0},
    {LevelDataKind::Int, LevelDataRecord::kFogColourFields[0], 0},
    {LevelDataKind::Int, LevelDataRecord::kFogColourFields[1], 0},
    {LevelDataKind::Int, LevelDataRecord::kFogColourFields[2], 0},
    {LevelDataKind::Int, LevelDataRecord::kFogColourFields[3], 0},
    {LevelDataKind::Float, LevelDataRecord::kFogStart, 0},
    {LevelDataKind::Float, LevelDataRecord::kFogEnd, 0},
    {LevelDataKind::Float, LevelDataRecord::kFogPercentages[0], 0},
    {LevelDataKind::Float, LevelDataRecord::kFogPercentages[1], 0},
    {LevelDataKind::Int, LevelDataRecord::kClearColour[0], 0},
    {LevelDataKind::Int, LevelDataRecord::kClearColour[1], 0},
    {LevelDataKind::Int, LevelDataRecord::kClearColour[2], 0},
    // ----
    {LevelDataKind::Asset, 0xE68F15E9, 0},
    {LevelDataKind::Text, 0x8EEEF1F3, 0},
    {LevelDataKind::Asset, 0x00956B83, 0},
    {LevelDataKind::Int, 0x36497C1C, 0},
    {LevelDataKind::Int, 0x5B9498F7, 0},
    {LevelDataKind::Int, 0x2BFE6C78, 0},
    {LevelDataKind::Float, 0x30D7921C, 0},
    {LevelDataKind::Float, 0x5699312A, 0},
    {LevelDataKind::Float, 0x219E01BC, 0},
    {LevelDataKind::Float, 0xB8975006, 0},
    {LevelDataKind::Int, 0xB64CD834, 0},
    {LevelDataKind::Int, 0xDB913CDF, 0},
    {LevelDataKind::Int, 0xABFBC850, 0},
    {LevelDataKind::Float, 0x488B3DA3, 0},
    {LevelDataKind::Float, 0x54DF8F73, 0},
    {LevelDataKind::Float, 0x23D8BFE5, 0},
    {LevelDataKind::Float, 0xBAD1EE5F, 0},
    {LevelDataKind::Int, 0xB40A666D, 0},
    {LevelDataKind::Int, 0xD9D78286, 0},
    {LevelDataKind::Int, 0xA9BD7609, 0},
    {LevelDataKind::Float, 0xD1695BA2, 0},
    {LevelDataKind::Float, 0x551DE544, 0},
    {LevelDataKind::Float, 0x221AD5D2, 0},
    {LevelDataKind::Float, 0xBB138468, 0},
    {LevelDataKind::Int, 0xB5C80C5A, 0},
    {LevelDataKind::Int, 0xD815E8B1, 0},
    {LevelDataKind::Int, 0xA87F1C3E, 0},
    {LevelDataKind::Float, 0x10E78462, 0},
    {LevelDataKind::Text, 0x39EF6A7E, 0},
    {LevelDataKind::Text, 0xE6E64B99, 0},
    // ----
    {LevelDataKind::Int, LevelDataRecord::kSoldierCount, 0},
    {LevelDataKind::Int, 0xA6C3F6E2, 0},
    {LevelDataKind::Int, 0x467AC5A9, 0},
    {LevelDataKind::Int, 0x17D30CC9, 0},
    {LevelDataKind::Float, 0x7C334984, 0},
    {LevelDataKind::Int, LevelDataRecord::kStaticObjectCount, 0},
    {LevelDataKind::Int, LevelDataRecord::kThrownObjectCount, 0},
    {LevelDataKind::Int, LevelDataRecord::kPlayerWeaponCount, 0},
    {LevelDataKind::Int, LevelDataRecord::kAvatarBodyCount, 0},
    {LevelDataKind::Int, LevelDataRecord::kDroppedItemCapacity, 0},
    {LevelDataKind::Float, LevelDataRecord::kShadowAlpha, 0},
    {LevelDataKind::Unused, 0, 0},
    {LevelDataKind::Int, 0x8CDD8F40, 0},
    {LevelDataKind::Int, 0x20B65C98, 0},
    {LevelDataKind::Int, 0x57585D78, 0},
    {LevelDataKind::Int, 0xC6EBFCAA, 0},
    {LevelDataKind::Int, 0xD099E036, 0},
    {LevelDataKind::Int, 0x670A1270, 0},
    {LevelDataKind::Int, 0xF6B9B3A2, 0},
    {LevelDataKind::Int, 0xD8550838, 0},
    {LevelDataKind::Int, 0x3206E516, 0},
    {LevelDataKind::Int, 0xA3B544C4, 0},
    {LevelDataKind::Int, 0xBF509434, 0},
    {LevelDataKind::Crc, 0x29BFDA50, 0},
    {LevelDataKind::Crc, 0xB0B68BEA, 0},
    {LevelDataKind::Crc, 0xC7B1BB7C, 0},
    {LevelDataKind::Crc, 0x59D52EDF, 0},
    {LevelDataKind::Int, 0xF7F117F8, 0},
    {LevelDataKind::Int, 0x6EF84642, 0},
    {LevelDataKind::Int, 0x19FF76D4, 0},
    {LevelDataKind::Int, 0x879BE377, 0},
    {LevelDataKind::Crc, 0xA20A771F, 0},
    {LevelDataKind::Crc, 0x3B0326A5, 0},
    // ----
    {LevelDataKind::Asset, 0xE556C164, 0},
    {LevelDataKind::Asset, 0x3DDF3E43, 0},
    {LevelDataKind::Asset, 0x69E9F52A, 0},
    {LevelDataKind::Asset, 0x41A155DC, 0},
    {LevelDataKind::Asset, 0xD06C1E70, 0},
    {LevelDataKind::Asset, 0xFBA8BEE7, 0},
    {LevelDataKind::Asset, 0x8CAF8E71, 0},
    {LevelDataKind::Asset, 0x31293F56, 0},
    {LevelDataKind::Asset, 0x462E0FC0, 0},
    {LevelDataKind::Asset, 0xD4DE0F99, 0},
    {LevelDataKind::Asset, 0x9E9DB564, 0},
    {LevelDataKind::Asset, 0x5E04A366, 0},
    {LevelDataKind::Asset, 0x590F2F46, 0x3C76B2AB},
    {LevelDataKind::Unused, 0, 0},
    {LevelDataKind::Asset, 0xF2E57339, 0},
    {LevelDataKind::Asset, 0x36F240F0, 0},
    {LevelDataKind::Asset, 0x40C6A0C2, 0},
    {LevelDataKind::Int, 0xF3C6BBB0, 0},
    {LevelDataKind::AssetCount, SharedCompartmentField::kImage, 0},
    {LevelDataKind::AssetCount, SharedCompartmentField::kCollision, 0},
    {LevelDataKind::AssetCount, LevelPropertyDataField::kPathFindingBlock, 0},
    {LevelDataKind::AssetCount, LevelPropertyDataField::kPropertyBlock, 0},
    {LevelDataKind::AssetCount, LevelPropertyDataField::kProximityTree, 0},
    {LevelDataKind::AssetCount, 0x5E7E38C5, 0},
    {LevelDataKind::AssetCount, LevelDataRecord::kAnimationBank, 0},
    // ----
    {LevelDataKind::Int, LevelDataRecord::kRenderNodeCounts[0], 0},
    {LevelDataKind::Int, LevelDataRecord::kRenderNodeCounts[1], 0},
    {LevelDataKind::Int, LevelDataRecord::kRenderNodeCounts[2], 0},
    {LevelDataKind::Int, LevelDataRecord::kRenderNodeCounts[3], 0},
    {LevelDataKind::Int, LevelDataRecord::kAnimLightPoolSize, 0},
    {LevelDataKind::Int, 0xB854C8B0, 0},
    {LevelDataKind::Int, 0xE524294D, 0},
    {LevelDataKind::Int, 0x8E6DC897, 0},
    {LevelDataKind::Unused, 0, 0},
    {LevelDataKind::Unused, 0, 0},
    {LevelDataKind::Unused, 0, 0},
    {LevelDataKind::Unused, 0, 0},
    {LevelDataKind::Byte, 0xB6160FD7, 0},
    {LevelDataKind::Byte, 0xDBCBEB3C, 0},
    {LevelDataKind::Byte, 0xABA11FB3, 0},
    {LevelDataKind::Byte, 0x32A84E09, 0},
    {LevelDataKind::Int, PlayerLevelDataField::kLowHealthBloomIntensity, 0},
    {LevelDataKind::Int, PlayerLevelDataField::kLowHealthBloomLevel, 0},
    {LevelDataKind::Int, PlayerLevelDataField::kLowHealthBloomColour[0], 0},
    {LevelDataKind::Int, PlayerLevelDataField::kLowHealthBloomColour[1], 0},
    {LevelDataKind::Int, PlayerLevelDataField::kLowHealthBloomColour[2], 0},
    {LevelDataKind::Int, PlayerLevelDataField::kLowHealthBloomFadeTicks, 0},
    {LevelDataKind::Int, PlayerLevelDataField::kLowHealthBloomPopFade, 0},
    {LevelDataKind::Int, PlayerLevelDataField::kLowHealthBlurStrength, 0},
    {LevelDataKind::Int, PlayerLevelDataField::kLowHealthBlurColour[0], 0},
    {LevelDataKind::Float, PlayerLevelDataField::kLowHealthBlurAmount, 0},
    {LevelDataKind::Int, PlayerLevelDataField::kLowHealthBlurColour[1], 0},
    {LevelDataKind::Int, PlayerLevelDataField::kLowHealthBlurColour[2], 0},
    {LevelDataKind::Int, PlayerLevelDataField::kLowHealthBlurOption, 0},
    {LevelDataKind::Int, PlayerLevelDataField::kLowHealthBlurOption2, 0},
    {LevelDataKind::Int, PlayerLevelDataField::kLowHealthBlurSwitches[0], 0},
    {LevelDataKind::Int, PlayerLevelDataField::kLowHealthBlurSwitches[1], 0},
    {LevelDataKind::Float, PlayerLevelDataField::kLowHealthBlurFade, 0},
    {LevelDataKind::Float, PlayerLevelDataField::kLowHealthBlurPopFade, 0},
    {LevelDataKind::Int, PlayerLevelDataField::kLowHealthBlurSwitches[2], 0},
    {LevelDataKind::Float, PlayerLevelDataField::kRallyFirstThreshold, 0},
    {LevelDataKind::Float, PlayerLevelDataField::kRallyFieldOfView, 0},
    {LevelDataKind::Float, PlayerLevelDataField::kRallyFieldOfViewRate, 0},
    {LevelDataKind::Float, PlayerLevelDataField::kRallySecondThreshold, 0},
    {LevelDataKind::Float, PlayerLevelDataField::kRallySecondFieldOfViewRate, 0},
    {LevelDataKind::Int, GrainField::kIntensity, 0},
    {LevelDataKind::Int, GrainField::kSize, 0},
    {LevelDataKind::Unused, 0, 0},
    {LevelDataKind::Unused, 0, 0},
    {LevelDataKind::Unused, 0, 0},
    {LevelDataKind::Unused, 0, 0},
    {LevelDataKind::Unused, 0, 0},
    {LevelDataKind::Unused, 0, 0},
    {LevelDataKind::Unused, 0, 0},
    // ----
    {LevelDataKind::Int, PlayerLevelDataField::kShellShockColours[0][0], 0xFBF929F4},
    {LevelDataKind::Int, PlayerLevelDataField::kShellShockColours[0][1], 0xB23E8BCD},
    {LevelDataKind::Int, PlayerLevelDataField::kShellShockColours[0][2], 0xE64E3990},
    {LevelDataKind::Int, PlayerLevelDataField::kShellShockColours[0][3], 0x9A944E3F},
    {LevelDataKind::Int, PlayerLevelDataField::kShellShockColours[0][4], 0xF749AAD4},
    {LevelDataKind::Int, PlayerLevelDataField::kShellShockColours[0][5], 0x87235E5B},
    {LevelDataKind::Int, PlayerLevelDataField::kShellShockColours[0][6], 0xAC82994A},
    {LevelDataKind::Int, PlayerLevelDataField::kShellShockColours[0][7], 0xE5453B73},
    {LevelDataKind::Int, PlayerLevelDataField::kShellShockColours[0][8], 0xB135892E},
    {LevelDataKind::Int, PlayerLevelDataField::kShellShockColours[1][0], 0},
    {LevelDataKind::Int, PlayerLevelDataField::kShellShockColours[1][1], 0},
    {LevelDataKind::Int, PlayerLevelDataField::kShellShockColours[1][2], 0},
    {LevelDataKind::Int, PlayerLevelDataField::kShellShockColours[1][3], 0},
    {LevelDataKind::Int, PlayerLevelDataField::kShellShockColours[1][4], 0},
    {LevelDataKind::Int, PlayerLevelDataField::kShellShockColours[1][5], 0},
    {LevelDataKind::Int, PlayerLevelDataField::kShellShockColours[1][6], 0},
    {LevelDataKind::Int, PlayerLevelDataField::kShellShockColours[1][7], 0},
    {LevelDataKind::Int, PlayerLevelDataField::kShellShockColours[1][8], 0},
    {LevelDataKind::Unused, 0, 0},
    {LevelDataKind::Byte, PlayerLevelDataField::kShellShockBloomAllowed, 0},
    {LevelDataKind::Int, 0x2C411B4E, 0},
    {LevelDataKind::Int, 0xBDDD5497, 0},
    {LevelDataKind::Crc, CSoldierObject::kHeadEffectField, 0},
    // ----
    // the "Axis" and "Allied" drop-item tables lie here in the record (DropItemTable)
    // ----
    {LevelDataKind::Float, 0x0324B079, 0},
    {LevelDataKind::Float, 0x94B311C2, 0},
    {LevelDataKind::Float, 0x861475B8, 0},
    {LevelDataKind::Float, 0x72E4F717, 0},
    {LevelDataKind::Int, LevelDataRecord::kBloomClamp[0], 0},
    {LevelDataKind::Int, LevelDataRecord::kBloomClamp[1], 0},
    {LevelDataKind::Int, LevelDataRecord::kBloomClamp[2], 0},
    {LevelDataKind::Int, LevelDataRecord::kBloomClamp[3], 0},
    {LevelDataKind::Float, LevelDataRecord::kBloomScaleModifier, 0},
    {LevelDataKind::Int, 0x4637E39D, 0},
};

// All eight entries are one word wide, so an entry's index here is also its word index.
// CommonDataRecord::Clear relies on this when it writes words 5 and 6, the Int and the Float
// entry; an entry inserted ahead of them shifts those words, and the indexes there must follow.
constexpr LevelDataField kCommonDataFields[] = {
    {LevelDataKind::Asset, 0x6F9DF6F2, 0},
    {LevelDataKind::Asset, 0x2BF5E4EB, 0},
    {LevelDataKind::Asset, 0x8EE4B27B, 0},
    {LevelDataKind::Asset, HeadsUpDisplays::kLetterBoxBarSprite, 0},
    {LevelDataKind::Asset, 0x610198FF, 0},
    {LevelDataKind::Int, CommonDataRecord::kRecycledThrownObjectCount, 0},
    {LevelDataKind::Float, CommonDataRecord::kCommonFloat, 0},
    {LevelDataKind::Asset, GrainField::kImage, 0},
};

// The number of 32-bit words a kind takes in a record. Lookup, clearing and the size check all
// step by it, so a new kind wider than one word needs a case here, or the fields behind it are
// read from the wrong place.
constexpr int Width(LevelDataKind kind) {
  switch (kind) {
    // The block's address, then its size.
    case LevelDataKind::AssetCount: return 2;
    case LevelDataKind::Vector: return 3;
    // The extra word behind the entries counts how many are filled: four entries make a list five
    // words wide.
    case LevelDataKind::IntList: return FieldRecord::kIntListCapacity + 1;
    default: return 1;
  }
}

template <size_t N>
constexpr int WordCount(const LevelDataField (&table)[N]) {
  int words = 0;
  for (const LevelDataField& field : table) words += Width(field.kind);
  return words;
}

// These stop the build when a table edit changes the total number of words without the record's
// count following. Swapping two entries of equal width passes unnoticed.
static_assert(WordCount(kLevelDataFields) == LevelDataRecord::kWordCount);
static_assert(WordCount(kCommonDataFields) == CommonDataRecord::kWordCount);

// Constant initialisation makes these null before any run-time initialiser can run. InitClass and
// GetCommonData test for null to decide whether an object still has to be created.
constinit LevelDataRecord* g_levelData = nullptr;
constinit CommonDataRecord* g_commonData = nullptr;
constinit LevelHandlerPrivate* g_levelHandler = nullptr;
constinit DropItemTableHandlerPrivate* g_dropTableHandler = nullptr;

// A copy of the text in the arena; its console address, or 0 when memory is short.
uint32_t CopyText(const char* text) {
  const size_t length = std::strlen(text);
  // The allocator is given an int32 size, so length + 1 must fit: a length of INT32_MAX would need
  // 2147483648.
  if (length >= INT32_MAX) return 0;
  void* copy = VOP_alloc("level:764", static_cast<int32_t>(length + 1), 0);
  if (copy == nullptr) return 0;
  std::memcpy(copy, text, length + 1);
  // A record word has 32 bits, so it holds the console address and not the host pointer.
  return kestrel::ToConsole(copy);
}

// The word is zeroed after the free, so a second call on it does nothing and no stale address
// remains.
void FreeText(uint32_t& word) {
  if (word != 0) VOP_free(kestrel::ToHost<void>(word));
  word = 0;
}

// The asset whose id is the field's first CRC value: its block and size.
bool FindAsset(const RM::Field& field, uint32_t& address, uint32_t& size) {
  System::AssetTable::AssetInfo info;
  info.key = field.GetCRC(0);
  // A key of 0 counts as no asset. On failure address and size are not written, so the caller's
  // starting values stand.
  if (info.key == 0 || !System::AssetTable::Find(&info)) return false;
  address = kestrel::ToConsole(info.data);
  size = info.size;
  return true;
}

}  // namespace

// ---- FieldRecord

const uint32_t* FieldRecord::Find(uint32_t id, LevelDataKind& kind) const {
  // Unused entries have id 0 and many others have altId 0, so without this test a lookup of 0
  // would match the very first entry.
  if (id == 0) return nullptr;
  // Offsets are not stored but summed up on the way. The level table starts with three one-word
  // assets and two vectors, so kSpecularLightDirection begins at word 3 and SkyBoxField::kPosition
  // at word 6.
  const uint32_t* word = words_;
  for (size_t i = 0; i < tableSize_; ++i) {
    const LevelDataField& field = table_[i];
    // A field can be stored or read under either id and reaches the same word, as with 0x590F2F46
    // and 0x3C76B2AB. The first matching entry wins, so an id repeated further down the table
    // would never be reached.
    if (field.id == id || field.altId == id) {
      kind = field.kind;
      return word;
    }
    // Unused entries are stepped over as well; each keeps one word reserved, and removing one
    // moves every field behind it.
    word += Width(field.kind);
  }
  return nullptr;
}

// The const search does the work; the const can be cast away because words_ points to writable
// words.
uint32_t* FieldRecord::FindWord(uint32_t id, LevelDataKind& kind) {
  return const_cast<uint32_t*>(std::as_const(*this).Find(id, kind));
}

// Returns the stored word as it is, whatever the kind: a Float field yields its bit pattern and a
// Text field its address. An unknown id or an element out of range yields 0, which cannot be told
// from a stored 0.
int32_t FieldRecord::GetInt(uint32_t id, int element) const {
  LevelDataKind kind = LevelDataKind::Unused;
  const uint32_t* word = Find(id, kind);
  // A list is five words wide, so element 4 would pass the width test and return the count as if
  // it were an entry. The last condition rules that out.
  if (word == nullptr || element < 0 || element >= Width(kind) ||
      (kind == LevelDataKind::IntList && element >= kIntListCapacity))
    return 0;
  return static_cast<int32_t>(word[element]);
}

// Relies on GetInt for the checks, so a missing field reads as 0.0f. The bits are reinterpreted,
// not converted: an Int field holding 1 would come out as about 1.4e-45.
float FieldRecord::GetFloat(uint32_t id, int element) const {
  return std::bit_cast<float>(GetInt(id, element));
}

void* FieldRecord::GetAsset(uint32_t id) const {
  LevelDataKind kind = LevelDataKind::Unused;
  const uint32_t* word = Find(id, kind);
  // The kind test keeps a plain number from being turned into a pointer.
  if (word == nullptr || (kind != LevelDataKind::Asset && kind != LevelDataKind::AssetCount))
    return nullptr;
  return kestrel::ToHost<void>(word[0]);
}

// Only AssetCount fields carry a size word; behind a plain Asset lies the next field's word. For
// those the result is 0, and GetAssetBlock gives the size instead.
uint32_t FieldRecord::GetAssetSize(uint32_t id) const {
  LevelDataKind kind = LevelDataKind::Unused;
  const uint32_t* word = Find(id, kind);
  return word != nullptr && kind == LevelDataKind::AssetCount ? word[1] : 0;
}

// Asks the asset table for the size by the block's address, so it works for both asset kinds. When
// the field holds no asset, or the table does not know the block, the result is null and the size
// stays 0.
void* FieldRecord::GetAssetBlock(uint32_t id, uint32_t* size) const {
  *size = 0;
  void* asset = GetAsset(id);
  System::AssetTable::AssetInfo info;
  if (asset == nullptr || !System::AssetTable::FindData(asset, &info)) return nullptr;
  *size = info.size;
  return asset;
}

// The text is the record's own copy. The pointer ends its life when the same field is stored again
// or the record is cleared, since both free the copy.
const char* FieldRecord::GetText(uint32_t id) const {
  LevelDataKind kind = LevelDataKind::Unused;
  const uint32_t* word = Find(id, kind);
  if (word == nullptr || kind != LevelDataKind::Text) return nullptr;
  return kestrel::ToHost<const char>(word[0]);
}

int FieldRecord::GetIntListCount(uint32_t id) const {
  LevelDataKind kind = LevelDataKind::Unused;
  const uint32_t* word = Find(id, kind);
  return word != nullptr && kind == LevelDataKind::IntList
             ? static_cast<int>(word[kIntListCapacity])
             : 0;
}

// The table's kind decides how the incoming value is read. False means the record has no place for
// the field, which ProcessField reports; a full list is reported here and returns true, so it is
// not reported twice. intListIndex belongs to the caller and carries the list position from one
// call to the next.
bool FieldRecord::Store(const RM::Field& field, int& intListIndex, const char* recordName) {
  LevelDataKind kind = LevelDataKind::Unused;
  uint32_t* word = FindWord(field.GetID(), kind);
  if (word == nullptr) return false;
  switch (kind) {
    case LevelDataKind::Unused: return false;
    case LevelDataKind::Asset:
    case LevelDataKind::AssetCount: {
      // The zeros matter: a missing asset clears the word instead of leaving the address of the
      // block stored before.
      uint32_t address = 0;
      uint32_t size = 0;
      FindAsset(field, address, size);  // none when absent: its readers test for it
      word[0] = address;
      if (kind == LevelDataKind::AssetCount) word[1] = size;
      return true;
    }
    // Both kinds keep the raw 32 bits; the sign of an Int appears only when GetInt casts it.
    case LevelDataKind::Int:
    case LevelDataKind::Crc: word[0] = field.GetCRC(0); return true;
    case LevelDataKind::Float: {
      // A value that is no finite number is refused (and said); the word keeps its value.
      float value = std::bit_cast<float>(word[0]);
      RM::ReadFiniteFloat(field, recordName, value);
      word[0] = std::bit_cast<uint32_t>(value);
      return true;
    }
    // Only the low eight bits are kept, so 0x1FF is stored as 0xFF.
    case LevelDataKind::Byte: word[0] = field.GetCRC(0) & 0xFF; return true;
    case LevelDataKind::Text:
      // The old copy must go first, as this word holds its address. If the new copy cannot be
      // allocated, the field ends up empty and does not keep the old text.
      FreeText(word[0]);
      word[0] = CopyText(field.GetString());
      return true;
    case LevelDataKind::Vector: {
      float point[3];
      // The current values are loaded first, so whatever ReadFinitePoint does not write goes back
      // unchanged.
      for (int i = 0; i < 3; ++i) point[i] = std::bit_cast<float>(word[i]);
      RM::ReadFinitePoint(field, recordName, point);
      for (int i = 0; i < 3; ++i) word[i] = std::bit_cast<uint32_t>(point[i]);
      return true;
    }
    case LevelDataKind::IntList:
      // At most four entries; more in one resource are reported and dropped.
      if (intListIndex >= kIntListCapacity) {
        PRINT_string(PRINT_CHANNEL_ALERT,
                     "LevelHandlerPrivate: field 0x%08x: more than %d list entries; dropped\n",
                     field.GetID(), kIntListCapacity);
        return true;
      }
      // With intListIndex at 2 the value goes to word 2, the index becomes 3, and word 4 then
      // holds the count 3.
      word[intListIndex++] = field.GetCRC(0);
      word[kIntListCapacity] = static_cast<uint32_t>(intListIndex);
      return true;
  }
  return false;
}

// Text copies are freed during the walk, before the memset wipes the addresses needed to free
// them.
void FieldRecord::Clear() {
  uint32_t* word = words_;
  for (size_t i = 0; i < tableSize_; ++i) {
    if (table_[i].kind == LevelDataKind::Text) FreeText(*word);
    word += Width(table_[i].kind);
  }
  // After the loop word stands one past the last field, so the difference is the record's length:
  // 8 words, or 32 bytes, for the common record.
  std::memset(words_, 0, sizeof(uint32_t) * static_cast<size_t>(word - words_));
}

// ---- The two records

LevelDataRecord::LevelDataRecord()
    : FieldRecord(kLevelDataFields, std::size(kLevelDataFields), words) {}

// The two drop tables have no entries in the field table, so the base class does not reach them
// and they are reset here.
void LevelDataRecord::Clear() {
  FieldRecord::Clear();
  axisDropTable.SetDefaults();
  alliedDropTable.SetDefaults();
}

// Clearing in the constructor puts the two default values in place before anyone can read the
// record.
CommonDataRecord::CommonDataRecord()
    : FieldRecord(kCommonDataFields, std::size(kCommonDataFields), words) {
  Clear();
}

// The defaults must be written after the base call, which zeroes every word.
void CommonDataRecord::Clear() {
  FieldRecord::Clear();
  words[5] = kDefaultInt;
  // Stored as a bit pattern, the form in which GetFloat reads it back.
  words[6] = std::bit_cast<uint32_t>(kDefaultFloat);
}

// ---- The stream handler

void LevelHandlerPrivate::ProcessField(const RM::Id& type, int, const RM::Field& field) {
  // Ignored ids leave before any record is looked up, so they cause no alert.
  const uint32_t id = field.GetID();
  for (uint32_t ignored : LevelDataRecord::kIgnoredFields)
    if (id == ignored) return;
  // One handler serves both resource types, so the type id picks the record; anything other than
  // the common type goes to the level record.
  const bool common = type.GetValue() == kCommonDataType;
  // This may create the common record. Either pointer can be null: the common one when its
  // allocation fails, the level one while no level record exists.
  FieldRecord* record = common ? static_cast<FieldRecord*>(Level::GetCommonData()) : Level::GetLevelData();
  const char* recordName = common ? "CommonDataType" : "LevelSpecificDataType";
  // The alert below therefore covers two cases: there is no record to write to, or the record
  // refused the field.
  if (record != nullptr && record->Store(field, m_intListIndex, recordName)) return;
  // The name serves the message alone; null is replaced by an empty text because "%s" needs a
  // valid string.
  const char* name = System::StringTable::Find(id);
  PRINT_string(PRINT_CHANNEL_ALERT,
               "LevelHandlerPrivate::ProcessField() - Unexpected field 0x%08x (%s)\n", id,
               name != nullptr ? name : "");
}

// ---- Level's class life cycle

LevelDataRecord* Level::GetLevelData() { return g_levelData; }

// Returns null when the allocation fails, and the next call tries again. Level::Reset leaves this
// record alone, so its values last from one level to the next until new fields overwrite them.
CommonDataRecord* Level::GetCommonData() {
  // One record for the whole run, made on first use in arena memory.
  if (g_commonData == nullptr) {
    void* block = VOP_alloc("level:common", sizeof(CommonDataRecord), 0x400);
    if (block != nullptr) g_commonData = new (block) CommonDataRecord();
  }
  return g_commonData;
}

// Creates only the parts that are still null, so another call after a failure fills the gaps
// without registering an existing handler twice. True means the level record and both handlers
// exist.
bool Level::InitClass() {
  if (g_levelData == nullptr) {
    void* block = VOP_alloc("level:764", sizeof(LevelDataRecord), 0x400);
    // Leaving here comes before the label is changed, so there is nothing to restore, and no
    // handler is registered in this call without a record to fill.
    if (block == nullptr) return false;
    // The object is built in a block from VOP_alloc, so Reset has to call the destructor itself
    // and return the block with VOP_free; a plain delete would not match.
    g_levelData = new (block) LevelDataRecord();
  }
  // Saved once for both handlers, whose creation changes the label, and put back before the
  // return.
  const char* previousLabel = VOP_getallocid();
  if (g_levelHandler == nullptr) {
    VOP_setallocid("level:771");
    g_levelHandler = new LevelHandlerPrivate;
    if (g_levelHandler != nullptr) {
      // Both types lead to the same object and so share its m_intListIndex. Only the level table
      // has a list field, so the two records do not compete for it.
      RM::Register(g_levelHandler, RM::Id("CommonDataType"));
      RM::Register(g_levelHandler, RM::Id("LevelSpecificDataType"));
    }
  }
  if (g_dropTableHandler == nullptr) {
    VOP_setallocid("level:775");
    g_dropTableHandler = new DropItemTableHandlerPrivate;
    if (g_dropTableHandler != nullptr)
      RM::Register(g_dropTableHandler, RM::Id("DropItemTableType"));
  }
  VOP_setallocid(previousLabel);
  return g_levelHandler != nullptr && g_dropTableHandler != nullptr;
}

// Replaces the level record and both handlers with new ones and returns InitClass's result.
// Pointers obtained earlier from GetLevelData, and texts read through them, are invalid
// afterwards.
bool Level::Reset() {
  // Handlers are unregistered while they still exist; deleting them first would leave the resource
  // manager with dangling pointers. They also go before the record they write to.
  if (g_levelHandler != nullptr) RM::Unregister(g_levelHandler);
  if (g_dropTableHandler != nullptr) RM::Unregister(g_dropTableHandler);
  delete g_levelHandler;
  delete g_dropTableHandler;
  // InitClass creates a handler only where the pointer is null, so leaving the old value would
  // keep a deleted object in use.
  g_levelHandler = nullptr;
  g_dropTableHandler = nullptr;
  if (g_levelData != nullptr) {
    // Clear frees the text copies while the record still holds their addresses; VOP_free below
    // returns just the record's own block.
    g_levelData->Clear();
    g_levelData->~LevelDataRecord();
    VOP_free(g_levelData);
    g_levelData = nullptr;
  }
  // All three pointers are null by now, so this builds everything anew. If it fails, the parts
  // already created stay and a later InitClass call can complete them.
  return InitClass();
}
