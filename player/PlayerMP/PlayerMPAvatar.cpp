// The multiplayer player's third-person avatar bodies: made from the player's match
// record, placed and aimed after every update, faded in a viewer's view when the
// viewer comes close, and told what the player does; and the death and hit cries of
// their skin.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/CMatrix.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "game/SkinIds.h"
#include "player/Player/ContextSound.h"
#include "player/PlayerMP/PlayerMP.h"
#include "render/CCamera.h"
#include "scene/CScene.h"

namespace {

// The skins that cry with the first set of context sounds.
constexpr uint32_t kFirstCrySkins[] = {SkinId::kClass4, SkinId::kTeamGamePlayers[2], SkinId::kTeamGamePlayers[1],
                                       SkinId::kAxisFirst,          SkinId::kAxisThird,
                                       SkinId::kTeamGamePlayers[0], SkinId::kDefault};

// A linear search through the short list. A skin that is not listed, known or not, counts as
// second set, so a new skin has to be added to the list to cry with the first.
bool CriesFirstSet(uint32_t skin) {
  return std::find(std::begin(kFirstCrySkins), std::end(kFirstCrySkins), skin) != std::end(kFirstCrySkins);
}

}  // namespace

// Each reset frees and rebuilds the bodies, so they take up the team and skin that the match
// record holds at that moment.
void PlayerMP::Reset(int mode, uint32_t spawnIndex) {
  Player::Reset(mode, spawnIndex);
  LoadAvatarModel();
}

// The old bodies go before anything is checked. An early return therefore leaves the player with
// no bodies and the loaded flag false, and the setters that test the flag do nothing.
void PlayerMP::LoadAvatarModel() {
  ReleaseAvatarModel();
  const SCoreGameSettings* core = g_GameSettings.GetCoreSettings();
  const int index = GetPlayerIndex();
  if (core == nullptr || index < 0 || index >= SCoreGameSettings::kLocalPlayers) return;
  const SMPPlayerSlot& record = core->mpPlayers[index];
  // A failed Alloc is followed by Release to drop whatever it had already taken; the flag is still
  // false from the release at the top.
  if (!m_avatarBodies.Alloc(m_class, static_cast<unsigned char>(record.team), record.skin)) {
    m_avatarBodies.Release();
    return;
  }
  m_avatarBodiesLoaded = true;
  m_avatarBodies.InitSkin(this, index);
  m_avatarBodies.Respawn();
}

void PlayerMP::ReleaseAvatarModel() {
  m_avatarBodies.Release();
  m_avatarBodiesLoaded = false;
}

void PlayerMP::ReleaseEveryAvatarModel() {
  for (int slot = 0; slot < CScene::g_scene.GetNumAvatars(); ++slot) {
    SceneNode* avatar = CScene::g_scene.GetAvatar(slot);
    if (PlayerMP* player = avatar != nullptr ? SceneNodeCast<PlayerMP>(avatar) : nullptr) player->ReleaseAvatarModel();
  }
}

void PlayerMP::PostUpdate(float frames) {
  Player::PostUpdate(frames);
  // The base update has run by now, so the matrix is the one it leaves. Without a camera the
  // bodies are neither placed nor aimed here.
  if (GetCamera() != nullptr && m_avatarBodiesLoaded) {
    const CMatrix& matrix = GetTMLocalToWorld();
    m_avatarBodies.SetAvatarTMLocalToWorld(matrix);
    // The front turned about the matrix's x axis by the view's pitch.
    const float pitch = GetPitch();
    // Pitch is in radians: 0 gives the plain front, and about 0.52 (30 degrees) gives 0.87 of
    // front plus 0.5 of up.
    const CVector3 view = matrix.GetFront() * std::cos(pitch) + matrix.GetUp() * std::sin(pitch);
    m_avatarBodies.SetAimTarget(GetPosition() + view * kAimTargetDistance);
  }
  // Outside the test above, so the death camera also runs for a player whose bodies did not load.
  if (IsDying()) UpdateDeathCamera(frames);
}

// Works on squared distances, which saves a square root. At a squared distance of 1 the quotient
// is 0 and nearer it turns negative, so the maximum holds the result at kLeastFade. The ramp meets
// 1.0 without a jump only while kFadeRangeSquared equals kFadeStartDistanceSquared minus 1; change
// them together.
float PlayerMP::PenetrationFade(float distanceSquared) {
  if (distanceSquared >= kFadeStartDistanceSquared) return 1.0f;
  return std::max((distanceSquared - 1.0f) / kFadeRangeSquared, kLeastFade);
}

void PlayerMP::ComputePenetrationFading(const SceneNode* viewer) {
  if (!m_avatarBodiesLoaded || viewer == nullptr) return;
  const CVector3 between = GetPosition() - viewer->GetPosition();
  m_avatarBodies.SetPenetrationFadeValue(PenetrationFade(between.LengthSquared()));
}

// With no bodies loaded the event is dropped, not queued. The same holds for the setters below,
// and LoadAvatarModel does not replay what was missed.
void PlayerMP::SendAvatarEvent(int event) {
  if (m_avatarBodiesLoaded) m_avatarBodies.TriggerEvent(event);
}

void PlayerMP::SetAvatarWeapon(CWeapon* weapon) {
  if (m_avatarBodiesLoaded) m_avatarBodies.SetAvatarWeapon(weapon);
}

void PlayerMP::SetAvatarStance(int stance) {
  if (m_avatarBodiesLoaded) m_avatarBodies.SetAvatarStance(stance);
}

void PlayerMP::SetAvatarJumping(bool jumping) {
  if (m_avatarBodiesLoaded) m_avatarBodies.SetAvatarJumping(jumping);
}

void PlayerMP::SetAvatarIronSights(bool on) {
  if (m_avatarBodiesLoaded) m_avatarBodies.SetAvatarIronSights(on);
}

void PlayerMP::SetAvatarPeekLean(float peek, float lean) {
  if (m_avatarBodiesLoaded) m_avatarBodies.SetAvatarPeekLean(peek, lean);
}

void PlayerMP::SetAvatarDamageEvent(const DamageEvent& event) {
  if (m_avatarBodiesLoaded) m_avatarBodies.SetAvatarDamageEvent(event);
}

void PlayerMP::AttachFlag(uint32_t flagModel) {
  if (m_avatarBodiesLoaded) m_avatarBodies.AttachFlag(flagModel);
}

void PlayerMP::DetachFlag() {
  if (m_avatarBodiesLoaded) m_avatarBodies.DetachFlag();
}

// Unlike the setters above, this forwards to the bodies without testing the loaded flag. The base
// class gets the policy number as it came, the bodies get the checked one.
void PlayerMP::RequestAnchor(const CVector3& position, float heading, int policy, bool force) {
  Player::RequestAnchor(position, heading, policy, force);
  // A policy the anchor does not know constrains nothing.
  const bool known = policy >= AnchorController::CONSTRAIN_NONE &&
                     policy <= AnchorController::CONSTRAIN_POSITION_AND_ORIENTATION;
  // The range test relies on these two enumerators being the lowest and highest; a policy added
  // past the end would turn into CONSTRAIN_NONE here.
  const auto constraint = known ? static_cast<AnchorController::ConstraintPolicy>(policy) : AnchorController::CONSTRAIN_NONE;
  m_avatarBodies.RequestAnchor(position, heading, constraint, force);
}

void PlayerMP::ResetRigIsRequested() {
  Player::ResetRigIsRequested();
  m_avatarBodies.ResetRigIsRequested();
}

void PlayerMP::ActivateAnchor() { m_avatarBodies.ActivateAnchor(); }

void PlayerMP::AttachToMMG(uint32_t weaponDefinition, const CMatrix& gunMatrix, float upperOffset,
                           float lowerOffset) {
  Player::AttachToMMG(weaponDefinition, gunMatrix, upperOffset, lowerOffset);
  // Puts the bodies at the gun at once. While the player has a camera, the next PostUpdate places
  // them by his own matrix again.
  if (m_avatarBodiesLoaded) m_avatarBodies.SetAvatarTMLocalToWorld(gunMatrix);
}

int PlayerMP::DeathSoundOfSkin(uint32_t skin) {
  return CriesFirstSet(skin) ? ContextSound::kDeathCryMP1 : ContextSound::kDeathCryMP2;
}

int PlayerMP::HitSoundOfSkin(uint32_t skin) {
  return CriesFirstSet(skin) ? ContextSound::kHitCryMP1 : ContextSound::kHitCryMP2;
}

// The skin is asked of the bodies, not of the match record, so a record changed since the last
// load does not alter the cry.
void PlayerMP::PlayDeathSound() { PlaySound(DeathSoundOfSkin(m_avatarBodies.GetSkin())); }

void PlayerMP::PlayHitSound() { PlaySound(HitSoundOfSkin(m_avatarBodies.GetSkin())); }
