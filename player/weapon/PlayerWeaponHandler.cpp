/*
 * Turns the fields of the level stream's player weapon records into weapon definitions. For each
 * record, BeginResource adds a definition and makes it the current one, ProcessField offers every
 * field to the asset, presentation and property readers in turn, and EndResource does the work
 * that needs the whole record, then lets go of it. Textures and static meshes wait in two lists
 * shared by these steps, because the fields may come in any order and the mesh they belong to may
 * not exist yet. With no current definition, fields and the end of a record are ignored. Refused
 * values and missing assets do not stop a record: it continues with what it has.
 */
#include "player/weapon/PlayerWeaponHandler.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "anim/Skeleton.h"
#include "core/CRC32.h"
#include "core/Print.h"
#include "core/ResourceTypeHandlers.h"
#include "core/StringTable.h"
#include "gfxlib/Shape.h"
#include "objects/WeaponFields.h"
#include "player/interfaces/PlayerSteps.h"
#include "player/weapon/PlayerWeaponFields.h"
#include "render/CStaticMesh.h"

namespace ResourceManager {

namespace {

using namespace PlayerWeaponField;

// A float of the record: a finite number, or it is refused (and said) and the value
// it would replace is kept.
bool ReadFloat(const RM::Field& field, float& value) {
  // The result says whether the value was replaced; the two speed factors test it before they
  // clamp.
  return RM::ReadFiniteFloat(field, "PlayerWeaponType", value);
}

// Keeps the low 16 bits of the record's 32-bit integer, so the range is -32768 to 32767: 300 stays
// 300, while 70000 becomes 4464 (70000 - 65536).
int16_t ShortOf(const RM::Field& field) { return static_cast<int16_t>(field.GetInt32(0)); }
// Any non-zero integer counts as on, negative ones included.
bool FlagOf(const RM::Field& field) { return field.GetInt32(0) != 0; }

// How messages name an asset of a record.
struct WeaponAssetName {
  WeaponAssetName(const char* what, const RM::Field& field, uint32_t record) {
    // The fixed words and the two eight-digit ids take 41 characters, which leaves 54 for the kind
    // of asset before snprintf cuts the text short. It is always terminated.
    std::snprintf(text, sizeof text, "%s asset %08X of player weapon %08X", what, field.GetCRC(0), record);
  }
  char text[96];
};

// A shape file the field names, checked (outside input); null when it is missing or
// fails its check.
const void* CheckedShapeFile(const RM::Field& field, uint32_t record, const char* what) {
  uint32_t size = 0;
  void* asset = PlayerWeaponHandler::FindAsset(field, &size);
  // Built before the null test because both outcomes need it: the alert below prints it, and the
  // shape check takes it as the file's name.
  const WeaponAssetName name(what, field, record);
  if (asset == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "PlayerWeaponType: %s is not in the level stream\n", name.text);
    return nullptr;
  }
  // The pointer handed back is the stream's own data, not a copy, so a definition that stores it
  // depends on that asset staying loaded.
  return SHAPE_checkfile(asset, size, name.text) ? asset : nullptr;
}

// Adds an id at the end of a fixed array and raises its count. Once the array is full, further ids
// are dropped without a message; duplicates are kept as separate entries.
void AppendId(uint32_t* list, int32_t& count, int capacity, uint32_t value) {
  if (count < capacity) list[count++] = value;
}

// The ejected shell and clip and the muzzle's light, flash and particles (first and
// third person); false for any other field.
bool ReadEjectAndMuzzleField(PlayerWeaponDefStruct& d, const RM::Field& field) {
  // A repeated field replaces the value an earlier one gave, except for the two particle fields,
  // which add to their lists.
  switch (field.GetID()) {
    case kShellObjectType: d.shellObjectType = field.GetInt32(0); break;
    case kClipObjectType: d.clipObjectType = field.GetInt32(0); break;
    case kEjectVelocityMinX: ReadFloat(field, d.ejectVelocityMin.x); break;
    case kEjectVelocityMinY: ReadFloat(field, d.ejectVelocityMin.y); break;
    case kEjectVelocityMinZ: ReadFloat(field, d.ejectVelocityMin.z); break;
    case kEjectVelocityMaxX: ReadFloat(field, d.ejectVelocityMax.x); break;
    case kEjectVelocityMaxY: ReadFloat(field, d.ejectVelocityMax.y); break;
    case kEjectVelocityMaxZ: ReadFloat(field, d.ejectVelocityMax.z); break;
    case kEjectAngleMinX: ReadFloat(field, d.ejectAngleMin.x); break;
    case kEjectAngleMinY: ReadFloat(field, d.ejectAngleMin.y); break;
    case kEjectAngleMinZ: ReadFloat(field, d.ejectAngleMin.z); break;
    case kEjectAngleMaxX: ReadFloat(field, d.ejectAngleMax.x); break;
    case kEjectAngleMaxY: ReadFloat(field, d.ejectAngleMax.y); break;
    case kEjectAngleMaxZ: ReadFloat(field, d.ejectAngleMax.z); break;
    case kMuzzleLight: d.muzzleLight = field.GetInt32(0); break;
    case kMuzzleFlashMesh: d.muzzleFlashMesh = field.GetInt32(0); break;
    case kMuzzleParticle:
      AppendId(d.muzzleParticles, d.muzzleParticleCount, PlayerWeaponDefStruct::kMaxMuzzleParticles,
               static_cast<uint32_t>(field.GetInt32(0)));
      break;
    case kMuzzleFlashScale: ReadFloat(field, d.muzzleFlashScale); break;
    case kThirdPersonMuzzleParticle:
      AppendId(d.thirdPersonMuzzleParticles, d.thirdPersonMuzzleParticleCount,
               PlayerWeaponDefStruct::kMaxMuzzleParticles, static_cast<uint32_t>(field.GetInt32(0)));
      break;
    case kThirdPersonMuzzleFlash: d.thirdPersonMuzzleFlash = field.GetInt32(0); break;
    default: return false;
  }
  // A float that was refused still counts as handled here, so the field is not offered to the
  // readers that follow.
  return true;
}

// The zoom and the scope: the views, the step, the turn and look factors, the spread
// shares and the scoped camera kick; false for any other field.
bool ReadScopeField(PlayerWeaponDefStruct& d, const RM::Field& field) {
  switch (field.GetID()) {
    case kMinimumZoomView: ReadFloat(field, d.minimumZoomView); break;
    case kMaximumZoomView: ReadFloat(field, d.maximumZoomView); break;
    case kViewAngleMode: d.viewAngleMode = field.GetInt32(0); break;
    case kZoomStep: ReadFloat(field, d.zoomStep); break;
    case kScopeTurnFactor: ReadFloat(field, d.scopeTurnFactor); break;
    case kScopeLookFactor: ReadFloat(field, d.scopeLookFactor); break;
    case kCrouchSpreadShare: ReadFloat(field, d.crouchSpreadShare); break;
    case kStandingSpreadShare: ReadFloat(field, d.standingSpreadShare); break;
    case kScopedSpreadShare: ReadFloat(field, d.scopedSpreadShare); break;
    case kZoomSpreadShare: ReadFloat(field, d.zoomSpreadShare); break;
    case kSniperScope: d.sniperScope = FlagOf(field); break;
    case kScopedCameraKick: ReadFloat(field, d.scopedCameraKick); break;
    case kScopedCameraKickRestore: ReadFloat(field, d.scopedCameraKickRestore); break;
    default: return false;
  }
  return true;
}

}  // namespace

// Shutdown can also be called earlier by hand; it leaves the handler empty, with no current
// definition and nothing counted as finished.
PlayerWeaponHandler::~PlayerWeaponHandler() { Shutdown(); }

void PlayerWeaponHandler::Shutdown() {
  m_definitions.Free();
  // The current definition belongs to the store just freed, so the pointer must not outlive it.
  m_current = nullptr;
  m_finished = 0;
  Reset();
}

// Forgets the assets gathered for one record. The lists only point at stream data, so nothing is
// released here.
void PlayerWeaponHandler::Reset() {
  m_textures = AssetList{};
  m_staticMeshes = AssetList{};
}

void PlayerWeaponHandler::Notify(const RM::Id&, const RM::NotifyParams& params) {
  // Only when the store answers true do the current record and the finished count start over;
  // otherwise both go on as they were.
  if (m_definitions.Announce(params.count)) {
    m_current = nullptr;
    m_finished = 0;
  }
}

bool PlayerWeaponHandler::BeginResource(const RM::Id& type, int resource) {
  // The lists must start empty for each record, or this weapon would bind the textures of the one
  // before it.
  Reset();
  m_current = m_definitions.Add(static_cast<uint32_t>(resource));
  // When the store gives no definition, m_current stays null, and ProcessField and EndResource
  // then pass over the whole record.
  if (m_current == nullptr) return false;
  m_current->nameId = static_cast<uint32_t>(resource);
  m_current->typeId = type.GetValue();
  // The step is optional and is tested before the call. It runs after the ids are set but before
  // any field is read, so the definition has no assets or properties yet.
  if (const auto taken = kestrel::player::g_steps.weaponTaken) taken(m_current->nameId);
  return true;
}

void* PlayerWeaponHandler::FindAsset(const RM::Field& field, uint32_t* size) {
  return Loading::ResourceManager::DefaultType::FindAsset(field, size);
}

// Looks up the asset and stores it with its size at the same index of the list. Needs a current
// definition, since the alert prints its id; ProcessField makes sure of that.
void PlayerWeaponHandler::Append(AssetList& list, const RM::Field& field, const char* what) {
  if (list.count >= kMaxListEntries) {
    PRINT_string(PRINT_CHANNEL_ALERT, "PlayerWeaponType: record %08X names more than %d %s; asset %08X is ignored\n",
                 m_current->nameId, kMaxListEntries, what, field.GetCRC(0));
    return;
  }
  uint32_t size = 0;
  // An asset that is not found still takes a place, as null. The count is therefore the number of
  // fields accepted, not of assets found, and users of the list must test each entry.
  list.data[list.count] = FindAsset(field, &size);
  list.sizes[list.count] = size;
  ++list.count;
}

void PlayerWeaponHandler::ProcessField(const RM::Id&, int, const RM::Field& field) {
  PlayerWeaponDefStruct* definition = m_current;
  if (definition == nullptr) return;
  // The first reader that knows the field ends the search, so an id known to two readers would go
  // to the earlier one. A field none of them knows is ignored without a message.
  if (ProcessAssetField(*definition, field)) return;
  if (ProcessPresentationField(*definition, field)) return;
  ProcessPropertyField(definition->properties, field);
}

bool PlayerWeaponHandler::ProcessAssetField(PlayerWeaponDefStruct& d, const RM::Field& field) {
  uint32_t size = 0;
  switch (field.GetID()) {
    case kSkeleton: {
      void* asset = FindAsset(field, &size);
      const WeaponAssetName name("skeleton", field, d.nameId);
      d.skeleton = asset != nullptr ? ORVO::Character::Skeleton::Load(asset, size, name.text) : nullptr;
      // The size is kept only for a skeleton that loaded, so pointer and size are either both set
      // or both zero.
      d.skeletonSize = d.skeleton != nullptr ? static_cast<int32_t>(size) : 0;
      return true;
    }
    case kSkinnedMesh: {
      // The skinned mesh draws the model of a static-mesh image; a later field
      // replaces an earlier one.
      d.skinnedMesh = nullptr;
      // The mesh was created from this model, so it is let go above before the model is deleted.
      // Clearing all three members first also means that a later field whose asset is missing
      // leaves the weapon with no model rather than the old one.
      delete d.skinnedModel;
      d.skinnedModel = nullptr;
      d.modelSize = 0;
      void* asset = FindAsset(field, &size);
      const WeaponAssetName name("skinned-mesh", field, d.nameId);
      if (asset == nullptr) {
        PRINT_string(PRINT_CHANNEL_ALERT, "PlayerWeaponType: %s is not in the level stream\n", name.text);
        return true;
      }
      d.skinnedModel = new CStaticMesh(static_cast<StaticMesh*>(asset), size, name.text);
      // Only model 0 of the image is used for the skinned mesh.
      if (d.skinnedModel != nullptr) d.skinnedMesh = ORVO::Anim::Pose::Mesh::Create(d.skinnedModel->GetModel(0));
      d.modelSize = static_cast<int32_t>(size);
      return true;
    }
    case kStaticMesh: Append(m_staticMeshes, field, "static meshes"); return true;
    case kTexture: {
      // A texture is a shape file whose images the skinned mesh binds: one that fails
      // its check binds nothing.
      Append(m_textures, field, "textures");
      if (m_textures.count > 0 && m_textures.data[m_textures.count - 1] != nullptr) {
        const WeaponAssetName name("texture", field, d.nameId);
        // A reference into the list, so clearing it after a failed check empties the entry itself;
        // BindTextures then skips it.
        void*& last = m_textures.data[m_textures.count - 1];
        if (!SHAPE_checkfile(last, m_textures.sizes[m_textures.count - 1], name.text)) last = nullptr;
      }
      return true;
    }
    case kAimOverlay: d.aimOverlay = CheckedShapeFile(field, d.nameId, "aim overlay"); return true;
    case kAimMask: d.aimMask = CheckedShapeFile(field, d.nameId, "aim mask"); return true;
    case kAnimationFolder: StoreAnimationFolder(d, field); return true;
    default: return false;
  }
}

// Keeps the folder name as a string table entry, found again by the CRC-32 of its text. A name of
// exactly kMaxFolderCharacters is still accepted; a longer one also clears a folder that an
// earlier field had set.
void PlayerWeaponHandler::StoreAnimationFolder(PlayerWeaponDefStruct& d, const RM::Field& field) {
  const char* text = field.GetString();
  if (std::strlen(text) > static_cast<size_t>(kMaxFolderCharacters)) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "PlayerWeaponType: record %08X names an animation folder of more than %d characters; it has none\n",
                 d.nameId, kMaxFolderCharacters);
    d.animationFolder = nullptr;
    return;
  }
  const uint32_t id = ZQ::CRC32::CalcString(text);
  System::StringTable::AddCopy(id, text, System::StringTable::kGameLevelTable);
  // Points at the table's copy rather than the field's text, so the definition does not depend on
  // the record's memory.
  d.animationFolder = System::StringTable::Find(id, System::StringTable::kGameLevelTable);
}

bool PlayerWeaponHandler::ProcessPresentationField(PlayerWeaponDefStruct& d, const RM::Field& field) {
  // The scope reader sees a field only if the first reader did not know it, and the switch below
  // only if neither did.
  if (ReadEjectAndMuzzleField(d, field) || ReadScopeField(d, field)) return true;
  switch (field.GetID()) {
    case kNameText: d.nameTextId = field.GetCRC(0); break;
    case kZoomKind: d.zoomKind = field.GetInt32(0); break;
    case kObjectClass: d.objectClass = field.GetInt32(0); break;
    case kPickupValue1: d.pickupValues[0] = field.GetInt32(0); break;
    case kPickupValue2: d.pickupValues[1] = field.GetInt32(0); break;
    case kPickupValue3: d.pickupValues[2] = field.GetInt32(0); break;
    case kPickupValue4: d.pickupValues[3] = field.GetInt32(0); break;
    case kModelKeptInteger: d.modelKeptInteger = field.GetInt32(0); break;
    case kKeptFloat1: ReadFloat(field, d.keptFloats[0]); break;
    case kKeptFloat2: ReadFloat(field, d.keptFloats[1]); break;
    case kKeptFloat3: ReadFloat(field, d.keptFloats[2]); break;
    case kKeptFloat4: ReadFloat(field, d.keptFloats[3]); break;
    case kKeptFloat5: ReadFloat(field, d.keptFloats[4]); break;
    case kKeptFloat6: ReadFloat(field, d.keptFloats[5]); break;
    case kIronSightPart: d.ironSightPart = field.GetCRC(0); break;
    case kHipPart: d.hipPart = field.GetCRC(0); break;
    case kDefaultVisibleParts:
      // One field may carry several part ids, and a second such field continues the same list, as
      // the count is not reset here. When the list is full, the rest of the field is skipped after
      // a single alert.
      for (int i = 0; i < field.GetCount(); ++i) {
        if (d.defaultVisiblePartCount >= PlayerWeaponDefStruct::kMaxDefaultVisibleParts) {
          PRINT_string(PRINT_CHANNEL_ALERT,
                       "PlayerWeaponType: record %08X lists more than %d default visible parts; the rest are "
                       "ignored\n",
                       d.nameId, PlayerWeaponDefStruct::kMaxDefaultVisibleParts);
          break;
        }
        d.defaultVisibleParts[d.defaultVisiblePartCount++] = field.GetCRC(i);
      }
      break;
    case kMeshActor: d.meshActor = field.GetInt32(0); break;
    case kMovementSpeedFactor:
      // Clamped only if the new value was accepted: 0.05 is stored as 0.1 and 1.5 as 1.0, while a
      // refused value leaves the former factor untouched.
      if (ReadFloat(field, d.movementSpeedFactor)) d.movementSpeedFactor = std::clamp(d.movementSpeedFactor, 0.1f, 1.0f);
      break;
    case kTurnSpeedFactor:
      // As above with a higher floor: 0.1 is stored as 0.25.
      if (ReadFloat(field, d.turnSpeedFactor)) d.turnSpeedFactor = std::clamp(d.turnSpeedFactor, 0.25f, 1.0f);
      break;
    case kThirdPersonValue: ReadFloat(field, d.thirdPersonValue); break;
    case kKeptInteger1: d.keptInteger1 = field.GetInt32(0); break;
    case kKeptInteger2: d.keptInteger2 = field.GetInt32(0); break;
    case kKeptFloat7: ReadFloat(field, d.keptFloat7); break;
    case kKeptInteger3: d.keptInteger3 = field.GetInt32(0); break;
    case kKeptInteger4: d.keptInteger4 = field.GetInt32(0); break;
    case kKeptInteger5: d.keptInteger5 = field.GetInt32(0); break;
    default: return false;
  }
  return true;
}

// Reads the properties shared with the other weapon records, plus two that only the player's
// records carry. Values are stored as they come; EndResource later adjusts or fills in those that
// depend on the rest of the record.
bool PlayerWeaponHandler::ProcessPropertyField(WeaponProperties& p, const RM::Field& field) {
  using namespace WeaponField;
  switch (field.GetID()) {
    case kClipSize: p.clipSize = ShortOf(field); break;
    case kFireInterval: p.fireInterval = ShortOf(field); break;
    case kHeatPerShot: ReadFloat(field, p.heatPerShot); break;
    case kOverheatThreshold: ReadFloat(field, p.overheatThreshold); break;
    case kBulletSpeed: ReadFloat(field, p.bulletSpeed); break;
    // The two bullet-type fields differ only in the kind they give the bullet.
    case kProjectileBulletType:
      // Both fields write the same two members, so if a record has both, the later one decides the
      // type and the kind together.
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
    case kCameraKick: ReadFloat(field, p.cameraKick); break;
    case kCameraKickRestore: ReadFloat(field, p.cameraKickRestore); break;
    case kSoundIndex: p.soundIndex = ShortOf(field); break;
    case kBulletsPerShot: p.bulletsPerShot = ShortOf(field); break;
    case kAmmoCapacity: p.ammoCapacity = ShortOf(field); break;
    case kLoopingFireSound: p.loopingFireSound = FlagOf(field); break;
    case kAiWeaponFlag: p.aiWeaponFlag = FlagOf(field); break;
    case kPlayerFlag6ADEAAB8: p.playerFlag6ADEAAB8 = FlagOf(field); break;
    case kReloadOnlyWhenEmpty: p.reloadOnlyWhenEmpty = FlagOf(field); break;
    case kRecordFlag87B71023: p.recordFlag87B71023 = FlagOf(field); break;
    case kMeleeDamage: ReadFloat(field, p.meleeDamage); break;
    case kHealAmount: p.healAmount = ShortOf(field); break;
    case kZoomFieldOfView: ReadFloat(field, p.zoomFieldOfView); break;
    case PlayerWeaponField::kPropertyFloat31: ReadFloat(field, p.playerFloat15179203); break;
    // This id is the same as WeaponField's kAiAimOffsetMax, so the switch cannot hold a case for
    // that name too; in a player's record the value goes to playerInteger.
    case PlayerWeaponField::kPropertyInteger34: p.playerInteger = field.GetInt32(0); break;
    default: return false;
  }
  return true;
}

// Binds the textures in the order of their fields and passes over null entries, which stand for
// assets that were missing or failed their check. Without a skinned mesh there is nothing to bind
// to.
void PlayerWeaponHandler::BindTextures(void* const* textures, int count, ORVO::Anim::Pose::Mesh* mesh) {
  if (mesh == nullptr) return;
  for (int i = 0; i < count; ++i) {
    if (textures[i] != nullptr) mesh->Bind(textures[i]);
  }
}

void PlayerWeaponHandler::FixupMeshes(PlayerWeaponDefStruct& d, void* const* meshes, const uint32_t* sizes, int count) {
  // A static mesh is made only if the record named exactly one and it was found. With two names,
  // neither is used, and a mesh the definition already has is kept.
  if (count != 1 || meshes[0] == nullptr || d.staticMesh != nullptr) return;
  char name[64];
  std::snprintf(name, sizeof name, "static mesh of player weapon %08X", d.nameId);
  d.staticMesh = new CStaticMesh(static_cast<StaticMesh*>(meshes[0]), sizes[0], name);
}

void PlayerWeaponHandler::ShowDefaultParts(PlayerWeaponDefStruct& d) {
  ORVO::Anim::Pose::Mesh* mesh = d.skinnedMesh.Get();
  // An empty list means the mesh keeps the visibility it was created with; going on would hide
  // every part and show none.
  if (d.defaultVisiblePartCount == 0 || mesh == nullptr) return;
  // Everything is hidden first so that just the listed parts end up visible.
  mesh->HideAll();
  for (int32_t i = 0; i < d.defaultVisiblePartCount; ++i) mesh->Show(d.defaultVisibleParts[i]);
}

void PlayerWeaponHandler::EndResource(const RM::Id&, int) {
  PlayerWeaponDefStruct* definition = m_current;
  if (definition == nullptr) return;
  // Binding waits until now because a texture field may come before the skinned mesh field, or a
  // later mesh may have replaced the first.
  BindTextures(m_textures.data, m_textures.count, definition->skinnedMesh.Get());
  FixupMeshes(*definition, m_staticMeshes.data, m_staticMeshes.sizes, m_staticMeshes.count);
  ShowDefaultParts(*definition);
  WeaponProperties& p = definition->properties;
  p.weaponId = definition->nameId;
  // Must follow FixupMeshes, which creates the static mesh. The properties share the definition's
  // pointer; it is null if the record gave no usable mesh.
  p.mesh = definition->staticMesh;
  p.endInteger = 0;
  // Decided here because the two heat fields may come in either order. A weapon whose shots add no
  // heat ends with a threshold of 1.0, whatever the record gave; one with heat 0.2 keeps its own.
  if (p.heatPerShot == 0.0f) p.overheatThreshold = 1.0f;
  // Counts only records that had a definition, since the method returns early without one.
  ++m_finished;
  m_current = nullptr;
}

PlayerWeaponDefStruct* PlayerWeaponHandler::FindDefinition(uint32_t nameId) const {
  // Searches the definitions in store order, so the time grows with their number; if two had the
  // same id, the first would be returned. Callers must expect null for an unknown id.
  for (int32_t i = 0; i < m_definitions.GetCount(); ++i) {
    PlayerWeaponDefStruct* definition = m_definitions.Get(i);
    if (definition->nameId == nameId) return definition;
  }
  return nullptr;
}

}  // namespace ResourceManager
