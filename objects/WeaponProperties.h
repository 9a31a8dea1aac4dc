#pragma once
// The weapon parameter block, the weapon modifiers (attachments and upgrades) and the
// two level-stream record handlers that fill them: "EnemyWeaponType" (the weapons of
// soldiers and vehicles) and "WeaponModifierType", each into a RecordArray (sized by
// what the stream announces, filled in stream order, replaced by a new level's
// stream). Main thread only.

#include <cstdint>

#include "core/ClassAllocation.h"
#include "core/ResourceManager.h"
#include "objects/PropertyModHandler.h"
#include "objects/RecordArray.h"
#include "scene/WeaponClass.h"

class CStaticMesh;
namespace ORVO::Anim::Pose {
class Mesh;
}

struct WeaponProperties {
  uint32_t weaponId = 0;
  int16_t clipSize = 0;
  int16_t fireInterval = 0;
  float heatPerShot = 0.0f;
  float overheatThreshold = 1.0f;
  float bulletSpeed = 0.0f;
  uint32_t bulletType = 0;
  uint32_t weaponClass = 0;
  CStaticMesh* mesh = nullptr;  // the definition's, not owned here
  // The spread of a shot, radians: the player's spread eases between the minimum and
  // the maximum (the NPC spread, also the largest deviation of a computer-controlled
  // shooter's shot) and rises by the spread per shot with each shot.
  float minimumSpread = 0.0f;
  float npcSpread = 0.0f;
  float spreadPerShot = 0.0f;
  float cameraKick = 0.0f;
  float cameraKickRestore = 0.0f;
  float modifierFloat6CDEEFB8 = 0.0f;
  int16_t soundIndex = 0;
  int16_t handFlags = 1;  // bit 0: held in the right hand
  int32_t endInteger = 0;
  uint8_t projectileKind = 0;  // 1: bullet type is a projectile bullet; 0: thrown
  int16_t bulletsPerShot = 0;
  int16_t ammoCapacity = 0;
  bool loopingFireSound = false;
  bool aiWeaponFlag = false;
  bool playerFlag6ADEAAB8 = false;
  bool reloadOnlyWhenEmpty = false;
  bool recordFlag87B71023 = false;
  float meleeDamage = 0.0f;
  // The health one use of a medical kit gives.
  int16_t healAmount = 0;
  // Degrees the first-person model turns its magazine joint on each shot (the player's
  // weapon model reads it); no record or modifier field sets it, so it stays 0 unless
  // code sets it.
  float perShotRotation = 0.0f;
  float zoomFieldOfView = 0.0f;
  float playerFloat15179203 = 0.0f;
  float aiAimOffsetMin = 0.0f;  // degrees
  float aiAimOffsetMax = 0.0f;  // degrees
  int32_t playerInteger = 0;

  // Applies one modification to the field its property id names; false (nothing
  // changed) when the id names no modifiable field.
  bool Modify(uint32_t propertyId, const ResourceManager::PropertyModifier& modifier);
};

// One "WeaponModifierType" record.
class WeaponModifier {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  static constexpr int kMaxPropertyModifiers = 12;
  static constexpr int kMaxParts = 6;

  virtual ~WeaponModifier() = default;

  // Applies every property modification in entry order; unknown ids are skipped.
  void ModifyPropertiesOf(WeaponProperties& properties) const;
  // Hides the hide list's parts, then shows the show list's, in list order (ids 0 are
  // skipped); nothing without a mesh. The first-person weapon does it before drawing.
  void ModifyPartVisibilityOf(ORVO::Anim::Pose::Mesh* mesh) const;
  // Appends a copy under the property id; a full list takes no more.
  void AddPropertyModifier(uint32_t propertyId, const ResourceManager::PropertyModifier& record);
  void AddPartToShowList(uint32_t part) { AddPart(m_show, m_showCount, part); }
  void AddPartToHideList(uint32_t part) { AddPart(m_hide, m_hideCount, part); }
  void RemovePartFromShowList(uint32_t part) { RemovePart(m_show, m_showCount, part); }
  void RemovePartFromHideList(uint32_t part) { RemovePart(m_hide, m_hideCount, part); }

  uint32_t m_id = 0;
  uint32_t m_targetWeapon = 0;
  int32_t m_order = 0;
  ResourceManager::PropertyModifier m_propertyModifiers[kMaxPropertyModifiers];
  int32_t m_numPropertyModifiers = 0;
  uint32_t m_show[kMaxParts] = {};
  int32_t m_showCount = 0;
  uint32_t m_hide[kMaxParts] = {};
  int32_t m_hideCount = 0;
  uint32_t m_recordValueD4F4CA76 = 0;
  bool m_recordFlag8C7BF84D = false;
  bool m_attached = false;
  uint32_t m_upgradeValue = 0;
  uint32_t m_launcher = 0;
  uint32_t m_launcherBulletType = 0;
  uint32_t m_loadedProjectilePart = 0;
  float m_launcherSpeed = 0.0f;
  float m_launcherSecondValue = 0.0f;
  float m_launcherPitch = 0.0f;  // degrees
  bool m_sniperScope = false;

 private:
  static void AddPart(uint32_t* list, int32_t& count, uint32_t part);
  static void RemovePart(uint32_t* list, int32_t& count, uint32_t part);
};

namespace ResourceManager {

namespace RM = Vantor::ResourceManager;

// One "EnemyWeaponType" record.
struct EnemyWeaponDefStruct {
  uint32_t id = 0;
  uint32_t typeId = 0;
  CStaticMesh* mesh = nullptr;  // owned
  void* authoredTransitionState = nullptr;
  int32_t authoredTransitionStateSize = 0;
  float muzzleFlashScale = 0.0f;
  uint32_t muzzleParticles[2] = {};
  int32_t muzzleParticleCount = 0;
  uint32_t muzzleFlashMesh = 0;
  uint32_t droppedPlayerWeapon = 0;
  WeaponProperties properties;
};

class EnemyWeaponHandler : public RM::Handler {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  ~EnemyWeaponHandler() override;
  // Type entries of one stream add their counts; a new stream's records replace the
  // earlier ones.
  void Notify(const RM::Id& type, const RM::NotifyParams& params) override;
  bool BeginResource(const RM::Id& type, int resource) override;
  void ProcessField(const RM::Id& type, int resource, const RM::Field& field) override;
  void EndResource(const RM::Id& type, int resource) override;

  // The record with that id over the whole array, or null.
  EnemyWeaponDefStruct* FindDefinition(unsigned int id) const;
  EnemyWeaponDefStruct* GetEnemyWeaponDef(int id) const { return FindDefinition(static_cast<unsigned int>(id)); }
  // Frees the records (each mesh with its record); capacity 0.
  void Shutdown();

  int32_t GetCapacity() const { return m_records.GetCapacity(); }
  int32_t GetFinished() const { return m_finished; }
  // A finished record by load order; null outside 0 .. finished - 1.
  const EnemyWeaponDefStruct* GetRecord(int index) const {
    return index < m_finished ? m_records.Get(index) : nullptr;
  }

  static uint32_t sMeshFieldID;
  static uint32_t sAuthoredTransitionStateFieldID;
  static uint32_t sMuzzleFlashFieldID;
  static uint32_t sMuzzleParticleFieldID;
  static uint32_t sMuzzleFlashMeshFieldID;
  static uint32_t sDroppedPlayerWeaponFieldID;
  // Computes the six field ids from their names.
  static void InitFieldIds();

 private:
  void DeleteMeshes();

  RecordArray<EnemyWeaponDefStruct> m_records{"EnemyWeaponType"};
  EnemyWeaponDefStruct* m_current = nullptr;  // the record being read, between its begin and end
  int32_t m_finished = 0;                     // records read to their end, in stream order
};

class WeaponModifierHandler : public RM::Handler {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  ~WeaponModifierHandler() override;
  // Type entries of one stream add their counts; a new stream's records replace the
  // earlier ones.
  void Notify(const RM::Id& type, const RM::NotifyParams& params) override;
  bool BeginResource(const RM::Id& type, int resource) override;
  void ProcessField(const RM::Id& type, int resource, const RM::Field& field) override;
  void EndResource(const RM::Id& type, int resource) override;

  // The first record with that id, in load order over the whole array, or null.
  WeaponModifier* FindModifier(unsigned int id) const;
  // Destroys every record; capacity 0.
  void Shutdown();

  int32_t GetCapacity() const { return m_records.GetCapacity(); }
  int32_t GetFinished() const { return m_finished; }

 private:
  RecordArray<WeaponModifier> m_records{"WeaponModifierType"};
  WeaponModifier* m_current = nullptr;
  int32_t m_finished = 0;
};

}  // namespace ResourceManager
