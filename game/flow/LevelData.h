#pragma once
// The level data record (one per level, from the level stream's "LevelSpecificDataType"
// resources) and the common data record shared by all levels ("CommonDataType"). Both
// are runs of 32-bit words, laid out by a table of field ids in record order; readers
// look fields up by the stream field id that fills them. Asset fields hold the console
// address of an asset-table block (valid until the asset table's shutdown at level
// end); text fields the console address of a copy of the text the record owns.
// Main thread only.

#include <cstddef>
#include <cstdint>

#include "core/ResourceFields.h"
#include "core/ResourceManager.h"
#include "game/flow/DropTable.h"
#include "world/SharedCompartmentFields.h"
#include "world/SkyBoxFields.h"

// How a stream field is read into the record, and how many words it takes.
enum class LevelDataKind : uint8_t {
  Unused,      // a word no field sets (1)
  Asset,       // the asset whose id is the field's first CRC value (1)
  AssetCount,  // the same and the asset's size in bytes (2)
  Int,         // (1)
  Float,       // (1)
  Byte,        // an integer kept in 8 bits (1)
  Crc,         // (1)
  Text,        // a copy of the field's text (1)
  Vector,      // three floats (3)
  IntList,     // up to four integers, one per field, then their count (5)
};

struct LevelDataField {
  LevelDataKind kind;
  uint32_t id;     // 0 for unused words
  uint32_t altId;  // a second id that sets the same field, or 0
};

// Words of a record laid out by a field table.
class FieldRecord {
 public:
  static constexpr int kIntListCapacity = 4;

  // Accessors by either id of a field; 0, 0.0 or null for an id the record does not
  // have. A float field's element 0 to 2 (vectors) or an int list's entry.
  int32_t GetInt(uint32_t id, int element = 0) const;
  float GetFloat(uint32_t id, int element = 0) const;
  uint32_t GetCrc(uint32_t id) const { return static_cast<uint32_t>(GetInt(id)); }
  void* GetAsset(uint32_t id) const;
  // An asset+count field's size word.
  uint32_t GetAssetSize(uint32_t id) const;
  // An asset field's asset with the size of the asset-table block that holds it; null
  // (size 0) when the field holds no asset or the asset table has no such block.
  void* GetAssetBlock(uint32_t id, uint32_t* size) const;
  const char* GetText(uint32_t id) const;
  // The number of integers an int-list field holds.
  int GetIntListCount(uint32_t id) const;

  // Reads the stream field into the record; false when the record has no field of
  // that id. intListIndex: the running index of the resource's int-list entries;
  // recordName: the record type's name, for refusals (a float or vector that is no
  // finite number is refused, said, and the record keeps its value).
  bool Store(const Vantor::ResourceManager::Field& field, int& intListIndex, const char* recordName);
  // Frees the text copies and clears every word.
  void Clear();

 protected:
  FieldRecord(const LevelDataField* table, size_t tableSize, uint32_t* words)
      : table_(table), tableSize_(tableSize), words_(words) {}
  // The words are the derived record's own: a copy would point at the original's.
  FieldRecord(const FieldRecord&) = delete;
  FieldRecord& operator=(const FieldRecord&) = delete;

 private:
  // The first word of the field with that id (or alternative id), and its kind.
  const uint32_t* Find(uint32_t id, LevelDataKind& kind) const;
  uint32_t* FindWord(uint32_t id, LevelDataKind& kind);

  const LevelDataField* table_;
  size_t tableSize_;
  uint32_t* words_;
};

struct LevelDataRecord : FieldRecord {
  static constexpr int kWordCount = 212;

  // Field ids that the level set-up reads by name.
  static constexpr uint32_t kFarClipDistance = ResourceField::kFarClip;
  static constexpr uint32_t kFogColourFields[4] = {0x2BF2A520, 0x752F9A49, 0x18F27EA2, 0x68988A2D};
  static constexpr uint32_t kFogStart = 0x7A459A7B;
  static constexpr uint32_t kFogEnd = 0x12A0CBB7;
  static constexpr uint32_t kFogPercentages[2] = {0xA421B6CD, 0xD0E22450};
  static constexpr uint32_t kClearColour[3] = {0x97192EED, 0xFAC4CA06, 0x8AAE3E89};
  static constexpr uint32_t kBloomClamp[4] = {0x9EE787E8, 0xF33A6303, 0x8350978C, 0x22FE436D};
  static constexpr uint32_t kBloomScaleModifier = 0x34979028;
  // The level's animation bank image (asset and size).
  static constexpr uint32_t kAnimationBank = 0x5A162E87;
  // Read by the light and shadow set-up: live animated lights, the specular light
  // direction and the strength of character shadows.
  static constexpr uint32_t kAnimLightPoolSize = 0x7AF51EB6;
  // Render-node pool sizes, in the record's order: rigid, skinned, container, world.
  static constexpr uint32_t kRenderNodeCounts[4] = {0x12C8AABD, 0x74656267, 0xBD8620FE, 0x165BFEAC};
  // Slots of the static-object and thrown-object pools.
  static constexpr uint32_t kStaticObjectCount = 0xBA4D4984;
  static constexpr uint32_t kThrownObjectCount = 0xF4D7725E;
  // Animated-object pool sizes: soldiers, avatar bodies, player weapons.
  static constexpr uint32_t kSoldierCount = 0x9598F4C0;
  static constexpr uint32_t kAvatarBodyCount = 0x53DEF1AB;
  static constexpr uint32_t kPlayerWeaponCount = 0x2C6B51C2;
  // How many dropped items may lie in the level at once (0: the default).
  static constexpr uint32_t kDroppedItemCapacity = 0x86865C4C;
  static constexpr uint32_t kSpecularLightDirection = 0x150AA863;
  // The shape of the level's bullet tracers.
  static constexpr uint32_t kTracerShape = ResourceField::kTracerTexture;
  // The level's specular-map texture asset.
  static constexpr uint32_t kSpecularMap = 0xC4A1DFEC;
  static constexpr uint32_t kShadowAlpha = 0xEB8895ED;
  // The sky box's meshes (static-mesh images; the first is "Skybox_Mesh") and its
  // position.
  static constexpr uint32_t kSkyMeshes[2] = {SkyBoxField::kFirstMesh, SkyBoxField::kSecondMesh};
  static constexpr uint32_t kSkyPosition = SkyBoxField::kPosition;
  // The shared compartment's image and collision file.
  static constexpr uint32_t kSharedCompartmentImage = SharedCompartmentField::kImage;
  static constexpr uint32_t kSharedCollision = SharedCompartmentField::kCollision;
  // Fields the stream may carry that the record does not keep.
  static constexpr uint32_t kIgnoredFields[2] = {0x82D02842, 0x7FC3D294};

  LevelDataRecord();
  void Clear();

  uint32_t words[kWordCount] = {};
  DropItemTable axisDropTable;
  DropItemTable alliedDropTable;
};

struct CommonDataRecord : FieldRecord {
  // The five assets, the two words below and the film grain's image.
  static constexpr int kWordCount = 8;
  // Slots of the recyclable thrown-object pool, and the record's float, which the
  // program keeps and does not use.
  static constexpr uint32_t kRecycledThrownObjectCount = 0x26924DAC;
  static constexpr uint32_t kCommonFloat = 0xD395A060;
  static constexpr uint32_t kDefaultInt = 25;  // kRecycledThrownObjectCount
  static constexpr float kDefaultFloat = 1.0f;  // kCommonFloat

  CommonDataRecord();
  // Frees the text copies and returns every field to its initial value.
  void Clear();

  uint32_t words[kWordCount] = {};
};
