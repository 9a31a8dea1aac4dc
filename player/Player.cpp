/*
 * Places a player's avatar in the scene and keeps what it holds for the moment: prompts, a manned
 * gun, an anchor request and a scene controller. The game start hangs the camera on the avatar and
 * starts the rig controller, which then follows after each scene update. The mounted weapon and
 * the scene controller belong to the avatar, so replacing or dropping one destroys it, and the
 * destructor drops both. SetMMGPoint has to come before AttachToMMG, which reads the turn limits
 * from the point.
 */
#include "player/Player.h"

#include "ai/MMGPoint.h"
#include "core/CMatrix.h"
#include "core/CVector3.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "objects/CWeapon.h"
#include "objects/CWeaponFactory.h"
#include "player/PlayerICSController.h"
#include "player/PlayerWeaponObject.h"
#include "render/CCamera.h"
#include "scene/CScene.h"

void Player::Init_Create(int) {}
void Player::Init_GameStart() {
  if (CCamera* camera = GetCamera()) AttachCamera(*camera);
  m_rigController.Start(*this);
}

void Player::PostUpdate(float dt) {
  // The base class's step comes first, so the rig follows the place the avatar has after it.
  SceneNode::PostUpdate(dt);
  m_rigController.Update(*this);
}

CCamera* Player::GetCamera() const {
  return m_playerIndex < CScene::g_scene.GetNumCameras() ? CScene::g_scene.GetCamera(m_playerIndex) : nullptr;
}

void Player::AttachCamera(CCamera& camera) {
  // The matrix is relative to the avatar: with the avatar at height 10, the eye sits at 11.35.
  CMatrix eye(true);
  eye.SetPos(CVector3(0.0f, 0.0f, kStandingEyeHeight));
  CScene::g_scene.Attach(camera, *this, InheritFromParent::All, KeepTransform::Local, eye);
}
CVector3 Player::GetEyePosition() const {
  if (const CCamera* camera = GetCamera()) return camera->GetPosition();
  return GetPosition() + CVector3(0.0f, 0.0f, kStandingEyeHeight);
}

void Player::SceneNodeVisibility(const SceneNode& node, float& visibility, float& distance) const {
  const CVector3 eye = GetEyePosition();
  const CVector3 toNode = node.GetPosition() - eye;
  distance = toNode.Length();
  // The sign alone counts, so the vector need not be unit length: with front (0, 1, 0), an offset
  // of (5, 1, 0) gives 1 and is in view, while (5, 0, 0) gives 0 and is not.
  visibility = toNode.Dot(GetTMLocalToWorld().GetFront()) > 0.0f ? 1.0f : 0.0f;
}

// Both arguments are ignored. Detaching leaves the gun point set, so it is cleared separately;
// zeroing the count drops every prompt. View mode, stance and the other flags stay as they were.
void Player::Reset(int, uint32_t) {
  m_rigController.Reset();
  DetachFromMMG(true);
  m_mmgPoint = nullptr;
  m_numCSA = 0;
  m_anchorRequested = false;
  m_attachedToRig = false;
}

Player::~Player() {
  DestroyPICSController();
  DetachFromMMG(true);
}

// ---------------------------------------------------------------- prompts

bool Player::AddCSA(const CSAEntry& entry) {
  for (int i = 0; i < m_numCSA; ++i) {
    // The search runs before the full test, so an entry can be updated even in a full list. It
    // keeps its slot, and with it its rank among equal priorities.
    if (m_csa[i].id == entry.id) return m_csa[i] = entry, true;
  }
  if (m_numCSA >= kMaxCSA) return false;
  m_csa[m_numCSA++] = entry;
  return true;
}

void Player::RemoveCSA(uint32_t id) {
  for (int i = 0; i < m_numCSA; ++i) {
    if (m_csa[i].id != id) continue;
    // Moving the rest down keeps their order, on which GetActiveCSA relies for ties.
    for (int j = i + 1; j < m_numCSA; ++j) m_csa[j - 1] = m_csa[j];
    --m_numCSA;
    return;
  }
}

const Player::CSAEntry* Player::FindCSA(uint32_t id) const {
  for (int i = 0; i < m_numCSA; ++i) {
    if (m_csa[i].id == id) return &m_csa[i];
  }
  return nullptr;
}

const Player::CSAEntry* Player::GetActiveCSA() const {
  const CSAEntry* best = nullptr;
  for (int i = 0; i < m_numCSA; ++i) {
    // The strict comparison lets the earlier entry win a tie: priorities 5, 2, 2 give the second
    // entry.
    if (best == nullptr || m_csa[i].priority < best->priority) best = &m_csa[i];
  }
  return best;
}

// ---------------------------------------------------------------- mounted guns

void Player::AttachToMMG(uint32_t weaponId, const CMatrix& matrix, float attachValue0, float attachValue1) {
  Enable(kMountedGunFlag);
  m_mmgMatrix = matrix;
  m_mmgAttachValues[0] = attachValue0;
  m_mmgAttachValues[1] = attachValue1;
  constexpr float kRadiansPerDegree = 3.14159265358979f / 180.0f;
  // Without a point the turn range keeps its former values.
  if (m_mmgPoint != nullptr) {
    // The negative limit comes as a positive number of degrees: limits of 60 and 45 give about
    // -1.047 and 0.785 radians.
    m_mmgTurnRange[0] = -m_mmgPoint->GetHorizontalLimit(false) * kRadiansPerDegree;
    m_mmgTurnRange[1] = m_mmgPoint->GetHorizontalLimit(true) * kRadiansPerDegree;
  }
  m_mountedWeaponId = weaponId;
  // The weak pointer does not keep or free the weapon, so the old one must be destroyed before the
  // pointer is cleared.
  if (CWeapon* old = m_mountedWeapon.Get()) CWeaponFactory::DestroyWeapon(old);
  m_mountedWeapon = nullptr;
  // The first-person model's definition takes precedence; the factory's table is asked only when
  // there is none.
  const WeaponProperties* properties = PlayerWeaponObject::FindDefinition(weaponId);
  if (properties == nullptr) properties = CWeaponFactory::GetWeaponPropertiesByCRC(static_cast<int>(weaponId));
  // The gun then counts as manned, with flag and id set, but GetMountedWeapon gives null.
  if (properties == nullptr) return;
  CWeapon::InitStruct init;
  init.weaponId = weaponId;
  init.properties = properties;
  init.owner = this;
  m_mountedWeapon = CWeapon::Create(init);
}

// May be called with no gun manned, as Reset and the destructor do. The gun point is left set.
void Player::DetachFromMMG(bool) {
  Disable(kMountedGunFlag);
  if (CWeapon* weapon = m_mountedWeapon.Get()) CWeaponFactory::DestroyWeapon(weapon);
  m_mountedWeapon = nullptr;
  m_mountedWeaponId = 0;
}

// One request is held at a time; a newer one overwrites it.
void Player::RequestAnchor(const CVector3& position, float heading, int policy, bool) {
  m_anchorRequested = true;
  m_anchorPosition = position;
  m_anchorHeading = heading;
  m_anchorPolicy = policy;
}

// ---------------------------------------------------------------- in-context scenes

void Player::CreatePICSController(AI::RuntimeRig::IRigInstance*, uint32_t animation,
                                  const CinematicTools::PICSFlexProperties& properties,
                                  CinematicTools::PlayerICSPoint* point) {
  DestroyPICSController();
  m_picsController = new PlayerICSController(animation, properties, point);
}

void Player::DestroyPICSController() {
  // Deleting null does nothing, so this may be called when there is no controller; clearing the
  // pointer prevents a second delete.
  delete m_picsController;
  m_picsController = nullptr;
}

// Every message is counted and reported as handled, but only the activate message starts the
// playing.
bool PlayerICSController::HandleEventOrMessage(IEvent& event) {
  ++m_messages;
  if (event.GetUID() == kActivateMessage) m_playing = true;
  return true;
}

namespace {

void DestroyEveryPICSController() {
  for (int i = 0; i < CScene::g_scene.GetNumAvatars(); ++i) {
    SceneNode* avatar = CScene::g_scene.GetAvatar(i);
    // An avatar slot may be empty or hold something other than a player.
    if (Player* player = avatar != nullptr ? avatar->AsPlayer() : nullptr) player->DestroyPICSController();
  }
}

}  // namespace

void Player::PICSCleanup() { DestroyEveryPICSController(); }
void Player::PICSShutdown() { DestroyEveryPICSController(); }
void PlayerMP::ComputePenetrationFading(Player*) {}

int PlayerMP::GetTeamEnum() const {
  const SCoreGameSettings* core = g_GameSettings.GetCoreSettings();
  const int index = GetPlayerIndex();
  // Without settings, or with an index outside the local players, the side falls back to Allied.
  if (core == nullptr || index < 0 || index >= SCoreGameSettings::kLocalPlayers) return 1;
  // The settings count sides from 0: team 0 becomes 1 and team 1 becomes 2.
  return core->mpPlayers[index].team + 1;
}
