/*
 * Turns the level stream's weapon and weapon modifier records into lookup tables, and applies a
 * modifier's changes to a weapon's properties and mesh parts. Both handlers work the same way:
 * Notify announces a count, BeginResource opens a record, ProcessField fills it, and EndResource
 * adds it to the finished count that bounds the lookups. A modifier stores copies of shared
 * property modifiers, each tagged with the property id it changes, and WeaponProperties::Modify
 * later maps that id to a member. InitFieldIds has to run before weapon records are read, because
 * six of their field ids are computed at run time.
 */
#include "objects/WeaponProperties.h"

#include <cstdio>

#include "core/Print.h"
#include "core/ResourceTypeHandlers.h"
#include "objects/WeaponFields.h"
#include "render/CStaticMesh.h"
#include "render/PoseMesh.h"

namespace {

namespace RM = Vantor::ResourceManager;
using ResourceManager::PropertyModifier;

using namespace WeaponField;
using namespace WeaponModifierField;

// A float of the record: a finite number, or it is refused (and said) and the value
// it would replace is kept.
bool ReadFloat(const RM::Field& field, float& value, const char* record = "EnemyWeaponType") {
  return RM::ReadFiniteFloat(field, record, value);
}

// Keeps only the low 16 bits, without a range check: a field holding 70000 would be stored as
// 4464.
int16_t ShortOf(const RM::Field& field) { return static_cast<int16_t>(field.GetInt32(0)); }

}  // namespace

// Ids are the same as those of the weapon record's fields. The bullet types, the weapon class and
// the aim offsets have no case here, so a modifier naming one of them changes nothing and gets
// false.
bool WeaponProperties::Modify(uint32_t propertyId, const PropertyModifier& modifier) {
  switch (propertyId) {
    case kClipSize: modifier.ModifyShort(clipSize); return true;
    case kFireInterval: modifier.ModifyShort(fireInterval); return true;
    case kHeatPerShot: modifier.ModifyFloat(heatPerShot); return true;
    case kOverheatThreshold: modifier.ModifyFloat(overheatThreshold); return true;
    case kBulletSpeed: modifier.ModifyFloat(bulletSpeed); return true;
    case kMinimumSpread: modifier.ModifyFloat(minimumSpread); return true;
    case kNpcSpread: modifier.ModifyFloat(npcSpread); return true;
    case kSpreadPerShot: modifier.ModifyFloat(spreadPerShot); return true;
    case kCameraKick: modifier.ModifyFloat(cameraKick); return true;
    case kCameraKickRestore: modifier.ModifyFloat(cameraKickRestore); return true;
    case kModifierFloat6CDEEFB8: modifier.ModifyFloat(modifierFloat6CDEEFB8); return true;
    case kSoundIndex: modifier.ModifyShort(soundIndex); return true;
    case kBulletsPerShot: modifier.ModifyShort(bulletsPerShot); return true;
    case kAmmoCapacity: modifier.ModifyShort(ammoCapacity); return true;
    case kLoopingFireSound: modifier.ModifyBool(loopingFireSound); return true;
    case kAiWeaponFlag: modifier.ModifyBool(aiWeaponFlag); return true;
    case kPlayerFlag6ADEAAB8: modifier.ModifyBool(playerFlag6ADEAAB8); return true;
    case kReloadOnlyWhenEmpty: modifier.ModifyBool(reloadOnlyWhenEmpty); return true;
    case kRecordFlag87B71023: modifier.ModifyBool(recordFlag87B71023); return true;
    case kMeleeDamage: modifier.ModifyFloat(meleeDamage); return true;
    case kZoomFieldOfView: modifier.ModifyFloat(zoomFieldOfView); return true;
    default: return false;
  }
}

// ---- WeaponModifier ------------------------------------------------------------------

void WeaponModifier::ModifyPropertiesOf(WeaponProperties& properties) const {
  // Entries run in the order they were added, so a second entry for the same property works on the
  // value the first one left. Nothing is restored beforehand: calling this twice on the same
  // properties applies every entry twice.
  for (int32_t i = 0; i < m_numPropertyModifiers; ++i) {
    properties.Modify(m_propertyModifiers[i].propertyId, m_propertyModifiers[i]);
  }
}

// Hiding comes first, so a part named in both lists gets its Show call last. Entries of 0 are
// skipped, and a null mesh is accepted.
void WeaponModifier::ModifyPartVisibilityOf(ORVO::Anim::Pose::Mesh* mesh) const {
  if (mesh == nullptr) return;
  for (int32_t i = 0; i < m_hideCount && i < kMaxParts; ++i) {
    if (m_hide[i] != 0) mesh->Hide(m_hide[i]);
  }
  for (int32_t i = 0; i < m_showCount && i < kMaxParts; ++i) {
    if (m_show[i] != 0) mesh->Show(m_show[i]);
  }
}

// The entry is a copy of the shared record, and its property id is then overwritten with the one
// given here. One shared record can therefore serve several properties. Once kMaxPropertyModifiers
// entries are stored, further ones are dropped without a message.
void WeaponModifier::AddPropertyModifier(uint32_t propertyId, const PropertyModifier& record) {
  if (m_numPropertyModifiers >= kMaxPropertyModifiers) return;
  PropertyModifier& entry = m_propertyModifiers[m_numPropertyModifiers++];
  entry = record;
  entry.propertyId = propertyId;
}

// Keeps each part at most once and in order of arrival. A new part is dropped silently when the
// list already holds kMaxParts.
void WeaponModifier::AddPart(uint32_t* list, int32_t& count, uint32_t part) {
  for (int32_t i = 0; i < count; ++i) {
    if (list[i] == part) return;
  }
  if (count < kMaxParts) list[count++] = part;
}

// Closes the gap so that the used entries stay contiguous, and clears the freed slot. Removing A
// from {A, B, C} gives {B, C, 0} with a count of 2. A part that is not in the list leaves it
// unchanged.
void WeaponModifier::RemovePart(uint32_t* list, int32_t& count, uint32_t part) {
  for (int32_t i = 0; i < count; ++i) {
    if (list[i] != part) continue;
    for (int32_t j = i; j + 1 < count; ++j) list[j] = list[j + 1];
    list[count - 1] = 0;
    --count;
    return;
  }
}

namespace ResourceManager {

// Zero until InitFieldIds has run. Being run-time values they cannot be case labels, which is why
// ProcessField tests them with ifs ahead of its switch.
uint32_t EnemyWeaponHandler::sMeshFieldID = 0;
uint32_t EnemyWeaponHandler::sAuthoredTransitionStateFieldID = 0;
uint32_t EnemyWeaponHandler::sMuzzleFlashFieldID = 0;
uint32_t EnemyWeaponHandler::sMuzzleParticleFieldID = 0;
uint32_t EnemyWeaponHandler::sMuzzleFlashMeshFieldID = 0;
uint32_t EnemyWeaponHandler::sDroppedPlayerWeaponFieldID = 0;

void EnemyWeaponHandler::InitFieldIds() {
  sMeshFieldID = RM::CreateID("Mesh").GetValue();
  sAuthoredTransitionStateFieldID = RM::CreateID("AuthoredTransitionState").GetValue();
  sMuzzleFlashFieldID = RM::CreateID("MuzzleFlashScale").GetValue();
  sMuzzleParticleFieldID = RM::CreateID("MuzzleParticle").GetValue();
  sMuzzleFlashMeshFieldID = RM::CreateID("MuzzleFlashMesh").GetValue();
  sDroppedPlayerWeaponFieldID = RM::CreateID("DroppedPlayerWeapon").GetValue();
}

EnemyWeaponHandler::~EnemyWeaponHandler() { Shutdown(); }

// The records own their meshes. Only the owning pointer is cleared here; the copy EndResource put
// into the properties is not, so the properties must not be used for drawing afterwards.
void EnemyWeaponHandler::DeleteMeshes() {
  for (int32_t i = 0; i < m_records.GetCount(); ++i) {
    EnemyWeaponDefStruct* record = m_records.Get(i);
    delete record->mesh;
    record->mesh = nullptr;
  }
}

void EnemyWeaponHandler::Shutdown() {
  // Has to come before Free, since the mesh pointers are reached through the records.
  DeleteMeshes();
  m_records.Free();
  m_current = nullptr;
  m_finished = 0;
}

void EnemyWeaponHandler::Notify(const RM::Id&, const RM::NotifyParams& params) {
  // A record handed out means this is a new stream: its records replace the earlier
  // ones, meshes first.
  if (m_records.GetCount() > 0) Shutdown();
  m_records.Announce(params.count);
}

bool EnemyWeaponHandler::BeginResource(const RM::Id& type, int resource) {
  // When no record can be had, m_current becomes null, and ProcessField and EndResource then
  // ignore the rest of this resource.
  m_current = m_records.Add(static_cast<uint32_t>(resource));
  if (m_current == nullptr) return false;
  m_current->id = static_cast<uint32_t>(resource);
  m_current->typeId = type.GetValue();
  return true;
}

void EnemyWeaponHandler::ProcessField(const RM::Id&, int, const RM::Field& field) {
  EnemyWeaponDefStruct* record = m_current;
  if (record == nullptr) return;
  WeaponProperties& p = record->properties;
  const uint32_t id = field.GetID();
  if (id == sMeshFieldID) {
    uint32_t size = 0;
    void* asset = Loading::ResourceManager::DefaultType::FindAsset(field, &size);
    // A repeated mesh field replaces the earlier mesh instead of leaking it. The pointer is
    // cleared at once because the missing-asset path below returns without setting it, leaving a
    // valid weapon without a mesh.
    delete record->mesh;
    record->mesh = nullptr;
    char name[64];
    // The longest text is 45 characters plus the terminator, with both ids printed as eight
    // digits, so it fits the 64 bytes.
    std::snprintf(name, sizeof name, "static-mesh asset %08X of weapon %08X", field.GetCRC(0), record->id);
    if (asset == nullptr) {
      PRINT_string(PRINT_CHANNEL_ALERT, "EnemyWeaponType: %s is not in the level stream; the weapon has no mesh\n",
                   name);
      return;
    }
    record->mesh = new CStaticMesh(static_cast<StaticMesh*>(asset), size, name);
    return;
  }
  if (id == sAuthoredTransitionStateFieldID) {
    uint32_t size = 0;
    // The record only points at the asset and never deletes it, so the asset must stay loaded as
    // long as the record is used.
    record->authoredTransitionState = Loading::ResourceManager::DefaultType::FindAsset(field, &size);
    record->authoredTransitionStateSize = static_cast<int32_t>(size);
    return;
  }
  if (id == sMuzzleFlashFieldID) {
    ReadFloat(field, record->muzzleFlashScale);
    return;
  }
  if (id == sMuzzleParticleFieldID) {
    // The field may occur twice, filling the slots in stream order; a third occurrence is ignored.
    if (record->muzzleParticleCount < 2) record->muzzleParticles[record->muzzleParticleCount++] = field.GetCRC(0);
    return;
  }
  if (id == sMuzzleFlashMeshFieldID) {
    record->muzzleFlashMesh = field.GetCRC(0);
    return;
  }
  if (id == sDroppedPlayerWeaponFieldID) {
    record->droppedPlayerWeapon = field.GetCRC(0);
    return;
  }
  switch (id) {
    case kClipSize: p.clipSize = ShortOf(field); break;
    case kFireInterval: p.fireInterval = ShortOf(field); break;
    case kHeatPerShot: ReadFloat(field, p.heatPerShot); break;
    case kOverheatThreshold: ReadFloat(field, p.overheatThreshold); break;
    case kBulletSpeed: ReadFloat(field, p.bulletSpeed); break;
    // This field and the thrown one share bulletType, and projectileKind tells which of them set
    // it: 1 here, 0 for thrown. If a record has both, the later one wins.
    case kProjectileBulletType:
      p.bulletType = field.GetCRC(0);
      p.projectileKind = 1;
      break;
    case kThrownBulletType:
      p.bulletType = field.GetCRC(0);
      p.projectileKind = 0;
      break;
    case kWeaponClass: p.weaponClass = field.GetCRC(0); break;
    case kMinimumSpread: ReadFloat(field, p.minimumSpread); break;
    case kNpcSpread: ReadFloat(field, p.npcSpread); break;
    case kSpreadPerShot: ReadFloat(field, p.spreadPerShot); break;
    case kSoundIndex: p.soundIndex = ShortOf(field); break;
    case kBulletsPerShot: p.bulletsPerShot = ShortOf(field); break;
    case kAmmoCapacity: p.ammoCapacity = ShortOf(field); break;
    case kLoopingFireSound: p.loopingFireSound = field.GetInt32(0) != 0; break;
    case kAiWeaponFlag: p.aiWeaponFlag = field.GetInt32(0) != 0; break;
    case kRecordFlag87B71023: p.recordFlag87B71023 = field.GetInt32(0) != 0; break;
    case kMeleeDamage: ReadFloat(field, p.meleeDamage); break;
    case kAiAimOffsetMin: ReadFloat(field, p.aiAimOffsetMin); break;
    // Two field ids feed the same maximum, so the one read last counts.
    case kAiAimOffsetMax:
    case kAiAimOffsetMaxAlt: ReadFloat(field, p.aiAimOffsetMax); break;
    // Some ids that Modify accepts also end up here, such as the camera kick and zoom ones: this
    // record does not supply them, and the property keeps the value it had.
    default: break;
  }
}

void EnemyWeaponHandler::EndResource(const RM::Id&, int) {
  EnemyWeaponDefStruct* record = m_current;
  if (record == nullptr) return;
  WeaponProperties& p = record->properties;
  // The id and mesh are copied into the properties only now, when the mesh field, wherever it
  // stood in the record, has been read.
  p.weaponId = record->id;
  p.mesh = record->mesh;
  p.endInteger = 0;
  // Done at the end because the two fields may come in either order. A weapon with no heat per
  // shot and a stored threshold of 0.5 ends with 1.0.
  if (p.heatPerShot == 0.0f) p.overheatThreshold = 1.0f;
  ++m_finished;
  m_current = nullptr;
}

// A linear search in stream order, so the first of two records with equal ids is found. Using
// m_finished as the bound relies on records being filled one after another, each ended before the
// next begins.
EnemyWeaponDefStruct* EnemyWeaponHandler::FindDefinition(unsigned int id) const {
  // Only records read to their end.
  for (int32_t i = 0; i < m_finished; ++i) {
    EnemyWeaponDefStruct* record = m_records.Get(i);
    if (record->id == id) return record;
  }
  return nullptr;
}

// ---- Weapon modifiers -------------------------------------------------------------------

WeaponModifierHandler::~WeaponModifierHandler() { Shutdown(); }

void WeaponModifierHandler::Shutdown() {
  m_records.Free();
  m_current = nullptr;
  m_finished = 0;
}

void WeaponModifierHandler::Notify(const RM::Id&, const RM::NotifyParams& params) {
  // The reading state is reset only when Announce returns true. Unlike the weapon handler, nothing
  // needs deleting by hand first, as modifier records own no meshes.
  if (m_records.Announce(params.count)) {
    m_current = nullptr;
    m_finished = 0;
  }
}

bool WeaponModifierHandler::BeginResource(const RM::Id&, int resource) {
  m_current = m_records.Add(static_cast<uint32_t>(resource));
  if (m_current == nullptr) return false;
  m_current->m_id = static_cast<uint32_t>(resource);
  return true;
}

void WeaponModifierHandler::ProcessField(const RM::Id&, int, const RM::Field& field) {
  if (m_current == nullptr) return;
  WeaponModifier& m = *m_current;
  const uint32_t id = field.GetID();
  switch (id) {
    case kTargetWeapon: m.m_targetWeapon = field.GetCRC(0); break;
    case kRecordValueD4F4CA76: m.m_recordValueD4F4CA76 = field.GetCRC(0); break;
    case kLauncher: m.m_launcher = field.GetCRC(0); break;
    case kLauncherBulletType: m.m_launcherBulletType = field.GetCRC(0); break;
    case kLoadedProjectilePart: m.m_loadedProjectilePart = field.GetCRC(0); break;
    case kOrder: m.m_order = field.GetInt32(0); break;
    case kRecordFlag8C7BF84D: m.m_recordFlag8C7BF84D = field.GetInt32(0) != 0; break;
    case kSniperScope: m.m_sniperScope = field.GetInt32(0) != 0; break;
    case kLauncherSpeed: ReadFloat(field, m.m_launcherSpeed, "WeaponModifierType"); break;
    case kLauncherSecondValue: ReadFloat(field, m.m_launcherSecondValue, "WeaponModifierType"); break;
    case kLauncherPitch: ReadFloat(field, m.m_launcherPitch, "WeaponModifierType"); break;
    case kShowList:
    case kHideList:
      // One field can carry several parts, and repeated fields add to the lists already built.
      for (int i = 0; i < field.GetCount(); ++i) {
        if (id == kShowList) {
          m.AddPartToShowList(field.GetCRC(i));
        } else {
          m.AddPartToHideList(field.GetCRC(i));
        }
      }
      break;
    default:
      // An id not handled above is taken as the property to change, and the field's value names
      // the shared modifier to apply. A kClipSize field, for example, stores a copy of the named
      // modifier under kClipSize, which Modify later applies to clipSize. If no such modifier is
      // found the field is skipped, so the shared modifiers must be available before these records
      // are read.
      if (const PropertyModifier* record = PropertyModHandler::FindModifier(field.GetCRC(0))) {
        m.AddPropertyModifier(id, *record);
      }
      break;
  }
}

void WeaponModifierHandler::EndResource(const RM::Id&, int) {
  if (m_current == nullptr) return;
  // From here on FindModifier can return the record; a half-read one stays out of reach.
  ++m_finished;
  m_current = nullptr;
}

// Returns the record itself, not a copy, so the pointer must not be kept past Shutdown.
WeaponModifier* WeaponModifierHandler::FindModifier(unsigned int id) const {
  // Only records read to their end.
  for (int32_t i = 0; i < m_finished; ++i) {
    WeaponModifier* record = m_records.Get(i);
    if (record->m_id == id) return record;
  }
  return nullptr;
}

}  // namespace ResourceManager
