/*
 * Lets an animated character carry objects on its skeleton joints and keeps them, its fade and its
 * team marker in step with it. AttachObject fills a slot keyed by the CRC of the joint name, and
 * PostUpdate reads the joint matrix through that slot on each update to place the object.
 * BeginUpdate advances the fade, and the first PostUpdate that sees it running drops the dump
 * object and the weapons. The two team sprites are shared by all characters and live from first
 * use until Shutdown.
 */
#include "objects/CCharacterObject.h"

#include "core/AllocInfo.h"
#include "core/CRC32.h"
#include "core/GameTicks.h"
#include "effects/CSprite.h"
#include "game/SPlayerProfile.h"
#include "game/Services.h"
#include "gfxlib/Shape.h"
#include "objects/TeamSpriteFields.h"
#include "objects/CStaticObject.h"
#include "objects/StaticObjectFactory.h"
#include "render/CLight.h"
#include "render/CRigidRenderNode.h"
#include "scene/CScene.h"
#include "render/CStaticMesh.h"
#include "world/CharacterMotion.h"

CSprite* CCharacterObject::m_pAlliedTeamSprite = nullptr;
CSprite* CCharacterObject::m_pAxisTeamSprite = nullptr;

void CCharacterObject::InitClass() {}
void CCharacterObject::ResetCharObj() {}

void CCharacterObject::Startup() {
  // The pointers are cleared without deleting, so Shutdown must have run since the last level or
  // its sprites would leak.
  m_pAlliedTeamSprite = nullptr;
  m_pAxisTeamSprite = nullptr;
}

void CCharacterObject::Shutdown() {
  delete m_pAlliedTeamSprite;
  m_pAlliedTeamSprite = nullptr;
  delete m_pAxisTeamSprite;
  m_pAxisTeamSprite = nullptr;
}

CSprite* CCharacterObject::SideSprite(bool axis) {
  // A reference to the static pointer, so the assignment below fills the shared cache. A failed
  // load leaves it null, and the next call tries again.
  CSprite*& sprite = axis ? m_pAxisTeamSprite : m_pAlliedTeamSprite;
  if (sprite != nullptr) return sprite;
  const auto levelDataAsset = kestrel::game::g_services.levelDataAsset;
  uint32_t size = 0;
  void* file = levelDataAsset != nullptr ? levelDataAsset(axis ? TeamSpriteField::kAxis : TeamSpriteField::kAllied, &size)
                                         : nullptr;
  if (file == nullptr || !SHAPE_checkfile(file, size, axis ? "the Axis team sprite" : "the Allied team sprite"))
    return nullptr;
  AllocInfo label("CCharacterObject::SideSprite");
  sprite = new CSprite(static_cast<ShapeFile*>(file));
  if (sprite != nullptr && !sprite->IsLoaded()) {
    delete sprite;
    sprite = nullptr;
  }
  return sprite;
}

CCharacterObject::CCharacterObject() = default;

CCharacterObject::~CCharacterObject() {
  DeInitCollision();
  const int helmet = GetAttachPoint("JO_helmet");
  // Only the helmet is marked. Slots do not own their objects, so whoever destroys the character
  // must deal with anything else it carries.
  if (helmet >= 0 && m_attachSlots[helmet].object != nullptr) m_attachSlots[helmet].object->MarkForDestruction(1);
}

void CCharacterObject::Init() {
  CAnimObject::Init();
  // Slots are overwritten, not detached, so anything still carried has to be taken off before Init
  // is called again.
  for (CharacterAttachSlot& slot : m_attachSlots) slot = CharacterAttachSlot{};
  m_teamSprite.Init(GetDrawNode(), SideSprite(false), -1);
  InitializeAiming();
  InitializeHeadTracking();
}

void CCharacterObject::DeInitCollision() {
  delete m_pProxy;
  m_pProxy = nullptr;
}

int CCharacterObject::GetAttachPoint(const char* attachPoint) const {
  const uint32_t crc = ZQ::CRC32::CalcString(attachPoint);
  for (int index = 0; index < kNumAttachSlots; ++index) {
    if (m_attachSlots[index].nameCrc == crc) return index;
  }
  return -1;
}

bool CCharacterObject::AttachObject(CStaticObject* object, const char* attachPoint, int objectAttachPoint) {
  if (object == nullptr || object->GetMesh() == nullptr || object->GetMesh()->GetModel(0) == nullptr) return false;
  if (GetAttachPoint(attachPoint) != -1) return false;
  CharacterAttachSlot* slot = nullptr;
  for (CharacterAttachSlot& candidate : m_attachSlots) {
    if (candidate.nameCrc == 0) {
      slot = &candidate;
      break;
    }
  }
  if (slot == nullptr) return false;
  const uint32_t crc = ZQ::CRC32::CalcString(attachPoint);
  ORVO::Character::Skeleton* skeleton = GetSkeleton();
  // The same CRC names both the slot and the joint. The slot keeps a pointer to the skeleton's
  // matrix, not a copy, so the object follows the animation; the skeleton must therefore outlive
  // the attachment.
  const CMatrix* joint = skeleton != nullptr ? skeleton->GetMatrix(skeleton->FindJoint(crc)) : nullptr;
  if (joint == nullptr) return false;
  *slot = CharacterAttachSlot{object, joint, CMatrix{true}, crc, 0};
  object->Attach(*this, InheritFromParent::All, *joint);
  if (objectAttachPoint == 0) return true;
  CMatrix own;
  // An object without the requested attach point still counts as attached; it simply hangs by its
  // own origin.
  if (!object->GetAttachPointMatrix(static_cast<unsigned int>(objectAttachPoint), own)) return true;
  // The inverse cancels the object's own attach point. If that point lies 2 units along x from the
  // object's origin, the offset moves the object by -2, which puts the point exactly on the joint.
  slot->offset.FastInverse(own);
  slot->flags |= CharacterAttachSlot::kOffsetValid;
  CMatrix local;
  local.Multiply(slot->offset, *joint);
  object->SetTMLocalToParent(local);
  return true;
}

bool CCharacterObject::AttachObject(int staticObjectType, const char* attachPoint, int objectAttachPoint) {
  CStaticObject* object = StaticObjectFactory::AllocateStaticObject(static_cast<uint32_t>(staticObjectType), 0, -1,
                                                                    nullptr, nullptr, -1);
  if (object == nullptr) return false;
  if (AttachObject(object, attachPoint, objectAttachPoint)) return true;
  StaticObjectFactory::DeallocateStaticObject(object);
  return false;
}

CStaticObject* CCharacterObject::DetachCarried(const char* attachPoint) {
  const int index = GetAttachPoint(attachPoint);
  if (index < 0) return nullptr;
  CharacterAttachSlot& slot = m_attachSlots[index];
  CStaticObject* object = slot.object;
  if (object != nullptr) object->Detach();
  // Clearing these two fields is enough to free the slot: the stale matrix and flags are not read
  // while object is null, and AttachObject rewrites the whole slot. The object itself is not
  // destroyed.
  slot.object = nullptr;
  slot.nameCrc = 0;
  return object;
}

void CCharacterObject::SetCollisionId(uint32_t id) {
  CAnimObject::SetCollisionId(id);
  if (m_pProxy != nullptr) m_pProxy->SetCollisionId(id);
}

void CCharacterObject::SetAttachedLight(CLight* light, const CVector3& offset) {
  if (light == nullptr) return;
  CMatrix matrix = SceneNode::GetTMLocalToWorld();
  matrix.PreTranslate(offset);
  light->SetTMLocalToWorld(matrix);
}

void CCharacterObject::EnterLightVolume(unsigned short id) {
  CAnimObject::EnterLightVolume(id);
  for (CharacterAttachSlot& slot : m_attachSlots) {
    if (slot.object != nullptr) slot.object->EnterLightVolume(id);
  }
}

void CCharacterObject::ExitLightVolume(unsigned short id) {
  CAnimObject::ExitLightVolume(id);
  for (CharacterAttachSlot& slot : m_attachSlots) {
    if (slot.object != nullptr) slot.object->ExitLightVolume(id);
  }
}

// A dump object of the type, dropped where the character stands.
void CCharacterObject::DropDumpObject() {
  if (m_dumpObjectType == 0) return;
  CStaticObject* dump = StaticObjectFactory::CreateStaticObject(m_dumpObjectType, -1, nullptr, nullptr, -1);
  if (dump == nullptr) return;
  dump->SetDumpObject(true);
  CScene::g_scene.Add(*dump, nullptr);
  dump->SetTMLocalToWorld(SceneNode::GetTMLocalToWorld());
}

void CCharacterObject::BeginUpdate(float dt) {
  CAnimObject::BeginUpdate(dt);
  if (m_pProxy != nullptr) SetGroundSurfaceType(static_cast<uint16_t>(m_pProxy->GetSurfaceSoundIndex()));
  // dt is in ticks, while FadeOut takes its length in seconds, hence the conversion.
  m_fadeManager.Update(dt * kSecondsPerTick);
}

void CCharacterObject::PlaceAttachedObjects() {
  for (CharacterAttachSlot& slot : m_attachSlots) {
    if (slot.object == nullptr || slot.attachPoint == nullptr) continue;
    CMatrix local = *slot.attachPoint;
    if ((slot.flags & CharacterAttachSlot::kOffsetValid) != 0) local.Multiply(slot.offset, *slot.attachPoint);
    slot.object->SetTMLocalToParent(local);
    // Drawing is switched on again at each update, so hiding a carried object from outside lasts
    // only until the next PostUpdate.
    slot.object->StaticObjectSetDrawEnabled(true);
    if (CRigidRenderNode* node = slot.object->GetRenderNode()) node->m_drawEnabled = 1;
  }
}

void CCharacterObject::PostUpdate(float dt) {
  SceneNode::PostUpdate(dt);
  // m_fadeHandled makes this happen once, although the fade runs over many updates. An override of
  // RemoveAndDestroyWeapons must clear the slots of weapons it destroys, because
  // PlaceAttachedObjects goes through the slots later in this same call.
  if (m_fadeManager.AreFading() && m_fadeHandled == 0) {
    DropDumpObject();
    RemoveAndDestroyWeapons();
    m_fadeHandled = 1;
  }
  if (g_cheats.flags[kHideTeamSpritesCheat] == 0 && m_showTeamSprite != 0) {
    m_teamSprite.m_drawEnabled = 1;
    m_teamSprite.m_transform = SceneNode::GetTMLocalToWorld();
  } else {
    m_teamSprite.m_drawEnabled = 0;
  }
  PlaceAttachedObjects();
}
