/*
 * Turns the fields of each level weapon record into a PlayerWeaponDefStruct that FindDefinition
 * later looks up by name id. A record passes through BeginResource, which opens it as m_current,
 * then ProcessField for its fields, then EndResource, which joins the collected assets and closes
 * it. Textures and static meshes wait in two lists until the end, because the mesh they belong to
 * may be named by a later field. While m_current is null, fields and the closing call do nothing.
 * Messages report unusable assets and overfull lists, and loading then goes on without them.
 */
#include "player/PlayerWeaponHandler.h"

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
#include "player/PlayerWeaponFields.h"
#include "render/CStaticMesh.h"
#include "script/WeaponExpertTrigger.h"

namespace ResourceManager {

namespace {

using namespace PlayerWeaponField;

// Keeps only the low 16 bits: values from -32768 to 32767 survive, while 40000 would be stored as
// -25536.
int16_t ShortOf(const RM::Field& field) { return static_cast<int16_t>(field.GetInt32(0)); }
bool FlagOf(const RM::Field& field) { return field.GetInt32(0) != 0; }

// How messages name an asset of a record.
struct AssetName {
  // The longest kind used here, "skinned-mesh", gives 53 characters with both eight-digit ids,
  // which fits the 96-byte buffer; snprintf would cut a longer text. The text lives inside the
  // object, so the object must outlive each use of the pointer.
  AssetName(const char* what, const RM::Field& field, uint32_t record) {
    std::snprintf(text, sizeof text, "%s asset %08X of player weapon %08X", what, field.GetCRC(0), record);
  }
  char text[96];
};

// A shape file the field names, checked (outside input); null when it is missing or
// fails its check.
const void* CheckedShapeFile(const RM::Field& field, uint32_t record, const char* what) {
  // Starts at zero so that the size is defined even if the lookup writes nothing to it.
  uint32_t size = 0;
  void* asset = PlayerWeaponHandler::FindAsset(field, &size);
  const AssetName name(what, field, record);
  if (asset == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "PlayerWeaponType: %s is not in the level stream\n", name.text);
    return nullptr;
  }
  // The file is returned only if the check passes, so the definition holds either a checked file
  // or null, and Init can take a non-null aim overlay to mean that there is one to show.
  return SHAPE_checkfile(asset, size, name.text) ? asset : nullptr;
}

// Adds the id while there is room and otherwise drops it without a message. With a capacity of 4
// and a count of 4, the list and the count both stay as they are, so the count can be used as a
// loop bound.
void AppendId(uint32_t* list, int32_t& count, int capacity, uint32_t value) {
  if (count < capacity) list[count++] = value;
}

}  // namespace

PlayerWeaponHandler::~PlayerWeaponHandler() { Shutdown(); }

// Ends the level's records: once the definitions are freed, m_current would point at a dead one,
// so it is cleared along with the count of finished records and the asset lists. The destructor
// runs the same steps, so they must also work on a handler that was already shut down.
void PlayerWeaponHandler::Shutdown() {
  m_definitions.Free();
  m_current = nullptr;
  m_finished = 0;
  Reset();
}

// Forgets the pointers and counts of both lists without freeing the assets they point to.
void PlayerWeaponHandler::Reset() {
  m_textures = AssetList{};
  m_staticMeshes = AssetList{};
}

void PlayerWeaponHandler::Notify(const RM::Id&, const RM::NotifyParams& params) {
  // The open record and the finished count start over only when Announce returns true; otherwise
  // both carry on unchanged.
  if (m_definitions.Announce(params.count)) {
    m_current = nullptr;
    m_finished = 0;
  }
}

bool PlayerWeaponHandler::BeginResource(const RM::Id& type, int resource) {
  // The lists must be empty before any field arrives, or the textures and static meshes of the
  // previous record would be bound to this one.
  Reset();
  m_current = m_definitions.Add(static_cast<uint32_t>(resource));
  // With no definition to fill, m_current stays null, so the fields that follow and EndResource
  // are ignored for this record.
  if (m_current == nullptr) return false;
  // The resource number serves as the name id, the key that FindDefinition compares and that
  // EndResource copies into the weapon properties.
  m_current->nameId = static_cast<uint32_t>(resource);
  m_current->typeId = type.GetValue();
  WeaponExpertTrigger::AddWeapon(m_current->nameId);
  return true;
}

void* PlayerWeaponHandler::FindAsset(const RM::Field& field, uint32_t* size) {
  return Loading::ResourceManager::DefaultType::FindAsset(field, size);
}

// Adds the field's asset to one of the two waiting lists. It reads m_current for its message, so
// it may run only while a record is open, which ProcessField checks first.
void PlayerWeaponHandler::Append(AssetList& list, const RM::Field& field, const char* what) {
  if (list.count >= kMaxListEntries) {
    PRINT_string(PRINT_CHANNEL_ALERT, "PlayerWeaponType: record %08X names more than %d %s; asset %08X is ignored\n",
                 m_current->nameId, kMaxListEntries, what, field.GetCRC(0));
    return;
  }
  uint32_t size = 0;
  // An asset that is not found still takes an entry, as null with size 0, so that data and sizes
  // keep matching indexes. BindTextures and FixupMeshes test for such null entries.
  list.data[list.count] = FindAsset(field, &size);
  list.sizes[list.count] = size;
  ++list.count;
}

// Offers the field to three groups in turn: assets, presentation values, then weapon properties.
// The first group that knows the id takes it, so an id known to two groups would reach only the
// earlier one. An id that none of them knows is skipped silently, since the last result is not
// used.
void PlayerWeaponHandler::ProcessField(const RM::Id&, int, const RM::Field& field) {
  PlayerWeaponDefStruct* definition = m_current;
  if (definition == nullptr) return;
  if (ProcessAssetField(*definition, field)) return;
  if (ProcessPresentationField(*definition, field)) return;
  ProcessPropertyField(definition->properties, field);
}

// Handles the fields that name outside data. It returns true for each id it knows, even when the
// asset is missing or fails its check, so that the field is not offered to the later groups.
bool PlayerWeaponHandler::ProcessAssetField(PlayerWeaponDefStruct& d, const RM::Field& field) {
  uint32_t size = 0;
  switch (field.GetID()) {
    case kSkeleton: {
      void* asset = FindAsset(field, &size);
      const AssetName name("skeleton", field, d.nameId);
      d.skeleton = asset != nullptr ? ORVO::Character::Skeleton::Load(asset, size, name.text) : nullptr;
      // The size is kept only together with a loaded skeleton, so a null skeleton goes with size
      // 0.
      d.skeletonSize = d.skeleton != nullptr ? static_cast<int32_t>(size) : 0;
      return true;
    }
    case kSkinnedMesh: {
      // The skinned mesh draws the model of a static-mesh image; a later field
      // replaces an earlier one.
      d.skinnedMesh = nullptr;
      // The skinned mesh was created from this model's data, so it is let go first and the model
      // deleted after it. Clearing the pointer and size next keeps them from going stale if the
      // new asset is missing and the case returns early.
      delete d.skinnedModel;
      d.skinnedModel = nullptr;
      d.modelSize = 0;
      void* asset = FindAsset(field, &size);
      const AssetName name("skinned-mesh", field, d.nameId);
      if (asset == nullptr) {
        PRINT_string(PRINT_CHANNEL_ALERT, "PlayerWeaponType: %s is not in the level stream\n", name.text);
        return true;
      }
      d.skinnedModel = new CStaticMesh(static_cast<StaticMesh*>(asset), size, name.text);
      // The pose mesh is built on model 0 of the image, which the definition keeps in skinnedModel
      // for as long as the mesh needs it.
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
        const AssetName name("texture", field, d.nameId);
        // A reference into the list, so that setting it to null changes the entry that
        // BindTextures will read.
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

// Stores the folder name as a string-table entry under its CRC-32. A name of exactly
// kMaxFolderCharacters is accepted; one character more leaves the record without a folder and
// reports it.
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
  // The definition keeps the pointer found in the table, not the field's own text pointer, so the
  // folder name is tied to the table and not to the record being read.
  d.animationFolder = System::StringTable::Find(id, System::StringTable::kGameLevelTable);
}

// Stores the values that concern how the weapon looks, aims and ejects. A repeated single-value
// field replaces the earlier value, while particle ids and visible parts add up. An unknown id
// returns false and goes on to the property group.
bool PlayerWeaponHandler::ProcessPresentationField(PlayerWeaponDefStruct& d, const RM::Field& field) {
  switch (field.GetID()) {
    case kNameText: d.nameTextId = field.GetCRC(0); break;
    case kZoomKind: d.zoomKind = field.GetInt32(0); break;
    case kObjectClass: d.objectClass = field.GetInt32(0); break;
    case kPickupValue1: d.pickupValues[0] = field.GetInt32(0); break;
    case kPickupValue2: d.pickupValues[1] = field.GetInt32(0); break;
    case kPickupValue3: d.pickupValues[2] = field.GetInt32(0); break;
    case kPickupValue4: d.pickupValues[3] = field.GetInt32(0); break;
    case kShellObjectType: d.shellObjectType = field.GetInt32(0); break;
    case kClipObjectType: d.clipObjectType = field.GetInt32(0); break;
    case kEjectVelocityMinX: d.ejectVelocityMin.x = field.GetFloat32(0); break;
    case kEjectVelocityMinY: d.ejectVelocityMin.y = field.GetFloat32(0); break;
    case kEjectVelocityMinZ: d.ejectVelocityMin.z = field.GetFloat32(0); break;
    case kEjectVelocityMaxX: d.ejectVelocityMax.x = field.GetFloat32(0); break;
    case kEjectVelocityMaxY: d.ejectVelocityMax.y = field.GetFloat32(0); break;
    case kEjectVelocityMaxZ: d.ejectVelocityMax.z = field.GetFloat32(0); break;
    case kEjectAngleMinX: d.ejectAngleMin.x = field.GetFloat32(0); break;
    case kEjectAngleMinY: d.ejectAngleMin.y = field.GetFloat32(0); break;
    case kEjectAngleMinZ: d.ejectAngleMin.z = field.GetFloat32(0); break;
    case kEjectAngleMaxX: d.ejectAngleMax.x = field.GetFloat32(0); break;
    case kEjectAngleMaxY: d.ejectAngleMax.y = field.GetFloat32(0); break;
    case kEjectAngleMaxZ: d.ejectAngleMax.z = field.GetFloat32(0); break;
    case kMuzzleLight: d.muzzleLight = field.GetInt32(0); break;
    case kMuzzleFlashMesh: d.muzzleFlashMesh = field.GetInt32(0); break;
    case kMuzzleParticle:
      AppendId(d.muzzleParticles, d.muzzleParticleCount, PlayerWeaponDefStruct::kMaxMuzzleParticles,
               static_cast<uint32_t>(field.GetInt32(0)));
      break;
    case kMuzzleFlashScale: d.muzzleFlashScale = field.GetFloat32(0); break;
    case kModelKeptInteger: d.modelKeptInteger = field.GetInt32(0); break;
    case kMinimumZoomView: d.minimumZoomView = field.GetFloat32(0); break;
    case kMaximumZoomView: d.maximumZoomView = field.GetFloat32(0); break;
    case kViewAngleMode: d.viewAngleMode = field.GetInt32(0); break;
    case kZoomStep: d.zoomStep = field.GetFloat32(0); break;
    case kScopeTurnFactor: d.scopeTurnFactor = field.GetFloat32(0); break;
    case kScopeLookFactor: d.scopeLookFactor = field.GetFloat32(0); break;
    case kCrouchSpreadShare: d.crouchSpreadShare = field.GetFloat32(0); break;
    case kStandingSpreadShare: d.standingSpreadShare = field.GetFloat32(0); break;
    case kScopedSpreadShare: d.scopedSpreadShare = field.GetFloat32(0); break;
    case kZoomSpreadShare: d.zoomSpreadShare = field.GetFloat32(0); break;
    case kKeptFloat1: d.keptFloats[0] = field.GetFloat32(0); break;
    case kKeptFloat2: d.keptFloats[1] = field.GetFloat32(0); break;
    case kKeptFloat3: d.keptFloats[2] = field.GetFloat32(0); break;
    case kKeptFloat4: d.keptFloats[3] = field.GetFloat32(0); break;
    case kKeptFloat5: d.keptFloats[4] = field.GetFloat32(0); break;
    case kKeptFloat6: d.keptFloats[5] = field.GetFloat32(0); break;
    case kIronSightPart: d.ironSightPart = field.GetCRC(0); break;
    case kHipPart: d.hipPart = field.GetCRC(0); break;
    // One field can carry several part ids, and a second such field continues where the first
    // stopped. The limit is tested before each write, so the count never passes the array's end;
    // the message is printed once per field and the rest of that field is left unread.
    case kDefaultVisibleParts:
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
    // Clamped so that a weapon can neither stop the player nor speed him up: 0.05 becomes 0.1 and
    // 1.4 becomes 1.0.
    case kMovementSpeedFactor: d.movementSpeedFactor = std::clamp(field.GetFloat32(0), 0.1f, 1.0f); break;
    // Same upper limit but a higher floor than for movement: 0.1 becomes 0.25 here.
    case kTurnSpeedFactor: d.turnSpeedFactor = std::clamp(field.GetFloat32(0), 0.25f, 1.0f); break;
    case kSniperScope: d.sniperScope = FlagOf(field); break;
    case kScopedCameraKick: d.scopedCameraKick = field.GetFloat32(0); break;
    case kScopedCameraKickRestore: d.scopedCameraKickRestore = field.GetFloat32(0); break;
    case kThirdPersonValue: d.thirdPersonValue = field.GetFloat32(0); break;
    case kThirdPersonMuzzleParticle:
      AppendId(d.thirdPersonMuzzleParticles, d.thirdPersonMuzzleParticleCount,
               PlayerWeaponDefStruct::kMaxMuzzleParticles, static_cast<uint32_t>(field.GetInt32(0)));
      break;
    case kThirdPersonMuzzleFlash: d.thirdPersonMuzzleFlash = field.GetInt32(0); break;
    case kKeptInteger1: d.keptInteger1 = field.GetInt32(0); break;
    case kKeptInteger2: d.keptInteger2 = field.GetInt32(0); break;
    case kKeptFloat7: d.keptFloat7 = field.GetFloat32(0); break;
    case kKeptInteger3: d.keptInteger3 = field.GetInt32(0); break;
    case kKeptInteger4: d.keptInteger4 = field.GetInt32(0); break;
    case kKeptInteger5: d.keptInteger5 = field.GetInt32(0); break;
    default: return false;
  }
  return true;
}

// Fills the properties shared with the in-world weapon, which PlayerWeaponObject::Init reads back
// through the weapon. Counts and intervals go through ShortOf and must fit 16 bits.
bool PlayerWeaponHandler::ProcessPropertyField(WeaponProperties& p, const RM::Field& field) {
  using namespace WeaponField;
  switch (field.GetID()) {
    case kClipSize: p.clipSize = ShortOf(field); break;
    case kFireInterval: p.fireInterval = ShortOf(field); break;
    case kHeatPerShot: p.heatPerShot = field.GetFloat32(0); break;
    case kOverheatThreshold: p.overheatThreshold = field.GetFloat32(0); break;
    case kBulletSpeed: p.bulletSpeed = field.GetFloat32(0); break;
    // The two bullet-type fields differ only in the kind they give the bullet.
    case kProjectileBulletType:
      // Type and kind are written together, so if a record has both bullet fields, the later one
      // decides both.
      p.bulletType = field.GetCRC(0);
      p.projectileKind = 1;
      break;
    case kThrownBulletType:
      p.bulletType = field.GetCRC(0);
      p.projectileKind = 0;
      break;
    case kWeaponClass: p.weaponClass = field.GetCRC(0); break;
    case kMinimumSpread: p.minimumSpread = field.GetFloat32(0); break;
    case kNpcSpread: p.npcSpread = field.GetFloat32(0); break;
    case kSpreadPerShot: p.spreadPerShot = field.GetFloat32(0); break;
    case kCameraKick: p.cameraKick = field.GetFloat32(0); break;
    case kCameraKickRestore: p.cameraKickRestore = field.GetFloat32(0); break;
    case kSoundIndex: p.soundIndex = ShortOf(field); break;
    case kBulletsPerShot: p.bulletsPerShot = ShortOf(field); break;
    case kAmmoCapacity: p.ammoCapacity = ShortOf(field); break;
    case kLoopingFireSound: p.loopingFireSound = FlagOf(field); break;
    case kAiWeaponFlag: p.aiWeaponFlag = FlagOf(field); break;
    case kPlayerFlag6ADEAAB8: p.playerFlag6ADEAAB8 = FlagOf(field); break;
    case kReloadOnlyWhenEmpty: p.reloadOnlyWhenEmpty = FlagOf(field); break;
    case kRecordFlag87B71023: p.recordFlag87B71023 = FlagOf(field); break;
    case kMeleeDamage: p.meleeDamage = field.GetFloat32(0); break;
    case kZoomFieldOfView: p.zoomFieldOfView = field.GetFloat32(0); break;
    // These last two ids belong to the player weapon's own field set, though their values are
    // stored with the general properties.
    case PlayerWeaponField::kPropertyFloat31: p.playerFloat15179203 = field.GetFloat32(0); break;
    case PlayerWeaponField::kPropertyInteger34: p.playerInteger = field.GetInt32(0); break;
    default: return false;
  }
  return true;
}

// Binds in the order the record named the textures, skipping those that were missing or failed
// their check. A record without a skinned mesh binds nothing.
void PlayerWeaponHandler::BindTextures(void* const* textures, int count, ORVO::Anim::Pose::Mesh* mesh) {
  if (mesh == nullptr) return;
  for (int i = 0; i < count; ++i) {
    if (textures[i] != nullptr) mesh->Bind(textures[i]);
  }
}

void PlayerWeaponHandler::FixupMeshes(PlayerWeaponDefStruct& d, void* const* meshes, const uint32_t* sizes, int count) {
  // A static mesh is made only from a list of exactly one found asset: with none, or with two or
  // more, the definition gets no mesh from here. A mesh that is already set is kept.
  if (count != 1 || meshes[0] == nullptr || d.staticMesh != nullptr) return;
  char name[64];
  std::snprintf(name, sizeof name, "static mesh of player weapon %08X", d.nameId);
  d.staticMesh = new CStaticMesh(static_cast<StaticMesh*>(meshes[0]), sizes[0], name);
}

void PlayerWeaponHandler::ShowDefaultParts(PlayerWeaponDefStruct& d) {
  ORVO::Anim::Pose::Mesh* mesh = d.skinnedMesh.Get();
  // An empty list means that the record states no choice, so the mesh keeps its visibility as
  // created instead of being hidden completely.
  if (d.defaultVisiblePartCount == 0 || mesh == nullptr) return;
  // Hiding everything first makes the list complete: with two listed parts, those two show and the
  // others stay hidden.
  mesh->HideAll();
  for (int32_t i = 0; i < d.defaultVisiblePartCount; ++i) mesh->Show(d.defaultVisibleParts[i]);
}

// Completes the record once its fields are in, whatever order they came in. FixupMeshes must run
// before the properties take their copy of the static mesh pointer, or they would hold null.
void PlayerWeaponHandler::EndResource(const RM::Id&, int) {
  PlayerWeaponDefStruct* definition = m_current;
  if (definition == nullptr) return;
  BindTextures(m_textures.data, m_textures.count, definition->skinnedMesh.Get());
  FixupMeshes(*definition, m_staticMeshes.data, m_staticMeshes.sizes, m_staticMeshes.count);
  ShowDefaultParts(*definition);
  WeaponProperties& p = definition->properties;
  p.weaponId = definition->nameId;
  p.mesh = definition->staticMesh;
  p.endInteger = 0;
  // Decided here because the heat and threshold fields can arrive in either order. A weapon that
  // gains no heat gets threshold 1.0 even if its record gave, say, 0.5.
  if (p.heatPerShot == 0.0f) p.overheatThreshold = 1.0f;
  ++m_finished;
  // Closes the record, so a stray field before the next BeginResource changes nothing.
  m_current = nullptr;
}

// Searches from the first definition on, so with duplicate name ids the earliest one wins. The
// pointer belongs to the handler and is good only until Shutdown frees the definitions.
PlayerWeaponDefStruct* PlayerWeaponHandler::FindDefinition(uint32_t nameId) const {
  for (int32_t i = 0; i < m_definitions.GetCount(); ++i) {
    PlayerWeaponDefStruct* definition = m_definitions.Get(i);
    if (definition->nameId == nameId) return definition;
  }
  return nullptr;
}

}  // namespace ResourceManager
