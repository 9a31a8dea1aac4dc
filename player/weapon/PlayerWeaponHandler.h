#pragma once
// The level stream's "PlayerWeaponType" records: one a weapon the player can hold in
// first person. The handler reads them, in stream order, into an array of
// definitions sized by what the stream announces (objects/RecordArray.h: a record
// beyond the announced count is refused with a message, and a new level's stream
// replaces the records). A definition (objects/PlayerWeaponDefinition.h) keeps the
// first-person assets, the model's presentation values and the weapon's properties.
// The weapon model, the player's inventory, the weapons pool and the pickups look
// definitions up by the record's name id. Field ids:
// player/weapon/PlayerWeaponFields.h. Main thread only.

#include <cstdint>

#include "core/ClassAllocation.h"
#include "core/ResourceManager.h"
#include "objects/PlayerWeaponDefinition.h"
#include "objects/RecordArray.h"

namespace ResourceManager {

namespace RM = Vantor::ResourceManager;

class PlayerWeaponHandler : public RM::Handler {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  // Entries of a record's texture and static-mesh lists.
  static constexpr int kMaxListEntries = 32;
  // An animation folder name holds at most this many characters (the weapon model
  // copies it into 32 bytes with the terminator).
  static constexpr int kMaxFolderCharacters = 31;

  ~PlayerWeaponHandler() override;
  // Type entries of one stream add their counts; a new stream's records replace the
  // earlier ones.
  void Notify(const RM::Id& type, const RM::NotifyParams& params) override;
  bool BeginResource(const RM::Id& type, int resource) override;
  void ProcessField(const RM::Id& type, int resource, const RM::Field& field) override;
  void EndResource(const RM::Id& type, int resource) override;

  // The first definition with the name id among those handed out; null for none.
  PlayerWeaponDefStruct* FindDefinition(uint32_t nameId) const;
  PlayerWeaponDefStruct* GetPlayerWeaponDef(uint32_t nameId) const { return FindDefinition(nameId); }
  // The asset a field names and its size; null when the stream has none.
  static void* FindAsset(const RM::Field& field, uint32_t* size);
  // Empties the texture and static-mesh lists.
  void Reset();
  // Binds every non-null texture to the skinned mesh, in list order.
  static void BindTextures(void* const* textures, int count, ORVO::Anim::Pose::Mesh* mesh);
  // Builds the definition's static mesh from the list's only entry: none with no
  // entry, a null entry, two or more entries, or a mesh already built.
  static void FixupMeshes(PlayerWeaponDefStruct& definition, void* const* meshes, const uint32_t* sizes, int count);
  // Destroys every definition; capacity 0.
  void Shutdown();

  int32_t GetCapacity() const { return m_definitions.GetCapacity(); }
  // Records read to their end.
  int32_t GetFinished() const { return m_finished; }

 private:
  struct AssetList {
    void* data[kMaxListEntries] = {};
    uint32_t sizes[kMaxListEntries] = {};
    int32_t count = 0;
  };
  // Appends the field's asset; a full list takes no more (reported).
  void Append(AssetList& list, const RM::Field& field, const char* what);
  bool ProcessAssetField(PlayerWeaponDefStruct& definition, const RM::Field& field);
  bool ProcessPresentationField(PlayerWeaponDefStruct& definition, const RM::Field& field);
  static bool ProcessPropertyField(WeaponProperties& properties, const RM::Field& field);
  void StoreAnimationFolder(PlayerWeaponDefStruct& definition, const RM::Field& field);
  void ShowDefaultParts(PlayerWeaponDefStruct& definition);

  AssetList m_textures;
  AssetList m_staticMeshes;
  RecordArray<PlayerWeaponDefStruct> m_definitions{"PlayerWeaponType"};
  PlayerWeaponDefStruct* m_current = nullptr;  // the record being read, between its begin and end
  int32_t m_finished = 0;
};

}  // namespace ResourceManager
