/*
 * Turns events of the fight into voice calls by the soldiers of the two sides, who are listed in
 * order of arrival. The reports mainly raise bits in one shared word, m_encounterFlags; Update
 * then runs the timers, looks for the ally nearest the player and goes through the pending bits,
 * choosing a speaker for each and asking DialogueManager to play the call. A bit is usually
 * cleared only once its call was played, so a refused one is tried again in the next update.
 * Deaths and requests for cover speak at once instead. Noises take a separate path, straight to
 * the agents of the listed axis soldiers.
 */
#include "objects/EncounterManager.h"

#include <cfloat>
#include <cmath>

#include "core/GameTicks.h"
#include "core/MathRandom.h"
#include "core/Print.h"
#include "objects/AIDTunableParametersHandler.h"
#include "objects/CSoldierObject.h"
#include "objects/DialogueManager.h"
#include "scene/CScene.h"
#include "scene/CollisionGroups.h"
#include "scene/DamageEvent.h"
#include "scene/ISubject.h"
#include "world/HavokBase.h"

namespace AI {

namespace {

using SoldierRef = WeakPtr<CSoldierObject, SUBJECT_EVENT_DESTROYED>;

// One side's soldiers in order of arrival: a fixed pool of weak references, so adding
// and removing never allocates. An entry whose soldier was destroyed reads null and
// still counts until it is removed.
struct SoldierList {
  SoldierRef entries[EncounterManager::kListCapacity];
  int count = 0;

  void Clear() {
    for (SoldierRef& entry : entries) entry.Set(nullptr);
    count = 0;
  }
  // Closes the gap while keeping the order of arrival, on which FirstContact relies when it takes
  // entry 0. With four entries and index 1, entries 2 and 3 move to 1 and 2, entry 3 is emptied
  // and the count becomes 3. The index must be below the count.
  void RemoveAt(int index) {
    for (int i = index; i + 1 < count; ++i) entries[i].Set(entries[i + 1].Get());
    entries[count - 1].Set(nullptr);
    --count;
  }
};

// Constant initialisation puts these in place before any run-time initialiser, so start-up order
// between source files cannot matter to them.
constinit SoldierList s_alliedSoldierList;
constinit SoldierList s_axisSoldierList;
// Weak as well, so it reads null once the soldier is destroyed and the checks that use him simply
// find no speaker.
constinit SoldierRef s_pClosestAllyToPlayer;
constinit bool s_encounterManagerSetUp = false;
constinit AIDTunableParametersHandler* s_pAudioTunableParametersHandler = nullptr;

// Any other team has no list; callers take the null as nothing to do.
SoldierList* ListOf(int32_t team) {
  if (team == EncounterManager::kAlliedTeam) return &s_alliedSoldierList;
  if (team == EncounterManager::kAxisTeam) return &s_axisSoldierList;
  return nullptr;
}

// Update receives its time step in ticks, while the timers and their limits are in seconds.
float SecondsOf(float frames) { return frames / kTicksPerSecond; }

// True when at least one of the bits is up. Where two are needed together, as in
// CoveringFireAnswered, each has to be asked for by its own call.
bool Pending(uint32_t bits) { return (EncounterManager::m_encounterFlags & bits) != 0; }
void Raise(uint32_t bits) { EncounterManager::m_encounterFlags |= bits; }
void Clear(uint32_t bits) { EncounterManager::m_encounterFlags &= ~bits; }

// The speaker says the call; true when it was played (or handled by the gate).
bool Say(int32_t call, const CSoldierObject* speaker) {
  return speaker != nullptr && DialogueManager::PlayAID(call, speaker) > 0;
}

// Whether the listener within 50 m of the seen soldier sees him: a clear vision line
// from the listener's eye to the seen soldier's position.
bool SeesWithinSpeakingDistance(const CSoldierObject& listener, const CSoldierObject& seen) {
  const CVector3 target = seen.GetPosition();
  // Written as a negated comparison so that a NaN distance also counts as too far. The range is
  // tested first, which spares the ray for distant pairs.
  if (!(listener.GetPosition().DistanceSquared(target) <= EncounterManager::kSpeakingDistanceSquared)) return false;
  CVector3 eye;
  listener.GetSoldierAgent().GetVisionPoint(eye);
  return !Physics::CheckVisionLineToEnvironment(eye, target, &listener, nullptr, nullptr, CLSN_RAY_SIGHT);
}

}  // namespace

uint32_t EncounterManager::m_encounterFlags = 0;
int EncounterManager::m_RecentlyKilledAxisCount = 0;
float EncounterManager::m_fRecentlyKilledAxisTimer = 0.0f;
int EncounterManager::m_RecentlyKilledAlliedCount = 0;
float EncounterManager::m_fRecentlyKilledAlliedTimer = 0.0f;
float EncounterManager::m_fPlayerDamagedRecentlyTimer = 0.0f;
float EncounterManager::m_fAxisDamagedRecentlyTimer = 0.0f;
float EncounterManager::m_fAlliedDamagedRecentlyTimer = 0.0f;
bool EncounterManager::m_bJustSpottedAxis = false;
bool EncounterManager::m_bJustSpottedAllies = false;
bool EncounterManager::m_bDisableAlliedAID = false;
bool EncounterManager::m_bDisableAxisAID = false;

int EncounterManager::s_soundNotices = 0;
EncounterManager::SoundNotice EncounterManager::s_lastSound;
int EncounterManager::s_grenadeNotices = 0;
float EncounterManager::s_lastGrenadeDistanceSquared = 0.0f;
int EncounterManager::s_soldierGrenadeNotices = 0;
int32_t EncounterManager::s_lastSoldierGrenadeTeam = 0;
float EncounterManager::s_lastSoldierGrenadeDistanceSquared = 0.0f;
int EncounterManager::s_soldiersDamaged = 0;
int32_t EncounterManager::s_lastDamagedTeam = 0;
int32_t EncounterManager::s_lastDamageDirection = 0;
int EncounterManager::s_playerDamaged = 0;
int32_t EncounterManager::s_lastPlayerDamageType = 0;
int32_t EncounterManager::s_lastPlayerDamageDirection = 0;
int EncounterManager::s_niceShots = 0;
int EncounterManager::s_enemiesKilled = 0;
int EncounterManager::s_playerRegenerations = 0;
int EncounterManager::s_axisMMGMounted = 0;

// ---- Life cycle ----

void EncounterManager::InitClass() {
  // Guards against repeated set-up: the handler is made once for the whole program, not for each
  // level.
  if (s_encounterManagerSetUp) return;
  s_encounterManagerSetUp = true;
  if (s_pAudioTunableParametersHandler == nullptr) s_pAudioTunableParametersHandler = new AIDTunableParametersHandler;
}

void EncounterManager::EmptyLists() {
  s_alliedSoldierList.Clear();
  s_axisSoldierList.Clear();
}

// Brings back the state a level begins with, including the hold-off timers and the switches that
// silence a side. Soldiers listed earlier are dropped, so they have to be added after this.
void EncounterManager::Init() {
  EmptyLists();
  m_fRecentlyKilledAxisTimer = 0.0f;
  m_fPlayerDamagedRecentlyTimer = 0.0f;
  m_fAxisDamagedRecentlyTimer = 0.0f;
  m_fAlliedDamagedRecentlyTimer = 0.0f;
  m_RecentlyKilledAxisCount = 0;
  m_encounterFlags = 0;
  m_bJustSpottedAxis = false;
  m_bJustSpottedAllies = false;
  m_bDisableAlliedAID = false;
  m_bDisableAxisAID = false;
}

// Drops the lists, the pending bits, the nearest ally and the record of past notices. The damage
// hold-offs and the two disable switches are left alone; Init sets those.
void EncounterManager::Reset() {
  EmptyLists();
  m_encounterFlags = 0;
  s_pClosestAllyToPlayer.Set(nullptr);
  s_soundNotices = 0;
  s_lastSound = SoundNotice{};
  s_grenadeNotices = 0;
  s_lastGrenadeDistanceSquared = 0.0f;
  s_soldierGrenadeNotices = 0;
  s_lastSoldierGrenadeTeam = 0;
  s_lastSoldierGrenadeDistanceSquared = 0.0f;
  s_soldiersDamaged = 0;
  s_lastDamagedTeam = 0;
  s_lastDamageDirection = 0;
  s_playerDamaged = 0;
  s_lastPlayerDamageType = 0;
  s_lastPlayerDamageDirection = 0;
  s_niceShots = 0;
  s_enemiesKilled = 0;
  s_playerRegenerations = 0;
  s_axisMMGMounted = 0;
}

void EncounterManager::Shutdown() { EmptyLists(); }

// Bits raised while the side was switched off could not be spoken and would still be pending. The
// side's bits are dropped so that old events are not called out the moment its voices return.
void EncounterManager::EnableAlliedAID() {
  m_bDisableAlliedAID = false;
  m_encounterFlags &= ~kAlliedCalls;
}

void EncounterManager::EnableAxisAID() {
  m_bDisableAxisAID = false;
  m_encounterFlags &= ~kAxisCalls;
}

void EncounterManager::Update(float dt) {
  // With both sides silent the timers and the nearest ally stand still too. One silent side does
  // not stop the update; its calls are refused by PlayAID and their bits stay up until the side is
  // enabled again.
  if (m_bDisableAlliedAID && m_bDisableAxisAID) return;
  UpdateTimers(dt);
  // Runs before the dialogue checks, because it sets both the nearest ally who speaks in some of
  // them and the strayed bit they test.
  UpdatePlayerToAllyDistances();
  UpdateAIDialogue();
}

// ---- Soldier lists ----

int EncounterManager::AddSoldier(CSoldierObject* soldier) {
  if (soldier == nullptr) return 1;
  const int32_t team = soldier->GetSoldierAgent().GetTeam();
  SoldierList* list = ListOf(team);
  if (list == nullptr) return 1;
  const bool allied = team == kAlliedTeam;
  if (list->count >= kListCapacity) {
    PRINT_string(PRINT_CHANNEL_ALERT, allied ? "EncounterManager: Allied List Full!\n" : "EncounterManager: Axis List Full!\n");
    return 0;
  }
  bool& justSpotted = allied ? m_bJustSpottedAllies : m_bJustSpottedAxis;
  // The count is read before the newcomer is added, so the first arrival sees 0. The flag makes
  // FirstContact announce the enemy as newly spotted rather than as more of them, and it stays up
  // until that call is tried.
  if (!justSpotted && list->count < kFirstContactListed) justSpotted = true;
  list->entries[list->count].Set(soldier);
  ++list->count;
  Raise(allied ? kAllyArrived : kAxisArrived);
  return 1;
}

// The entry is matched by its live pointer, so this has to be called while the weak reference
// still resolves. Once the soldier is destroyed his entry reads null, matches nobody here and goes
// on counting. The team must also still be the one he was added under.
void EncounterManager::RemoveSoldier(CSoldierObject* soldier) {
  if (soldier == nullptr) return;
  SoldierList* list = ListOf(soldier->GetSoldierAgent().GetTeam());
  if (list == nullptr) return;
  for (int i = 0; i < list->count; ++i) {
    if (list->entries[i].Get() == soldier) {
      list->RemoveAt(i);
      return;
    }
  }
}

// Can return null even for a list that is not empty, when the entry drawn belongs to a destroyed
// soldier. Say treats that as no speaker, and a pending bit then waits for another draw.
CSoldierObject* EncounterManager::GetRandomSoldier(int32_t team) {
  const SoldierList* list = ListOf(team);
  if (list == nullptr || list->count == 0) return nullptr;
  if (list->count == 1) return list->entries[0].Get();
  const int64_t index = MathFunRandomI64(0, list->count - 1);
  return list->entries[index].Get();
}

int EncounterManager::GetNumSoldiers(int32_t team) {
  const SoldierList* list = ListOf(team);
  return list != nullptr ? list->count : 0;
}

CSoldierObject* EncounterManager::GetSoldier(int32_t team, int index) {
  const SoldierList* list = ListOf(team);
  return list != nullptr && index >= 0 && index < list->count ? list->entries[index].Get() : nullptr;
}

CSoldierObject* EncounterManager::GetClosestAllyToPlayer() { return s_pClosestAllyToPlayer.Get(); }

// ---- Reports ----

void EncounterManager::RegisterSoldierDeath(int32_t team, const DamageEvent& event) {
  if (team == kAxisTeam) {
    // Kills are not counted while a reaction to earlier ones is still waiting to be spoken;
    // UpdateTimers holds its timer still for the same time.
    if (!Pending(kAxisLament | kAlliesGloat)) ++m_RecentlyKilledAxisCount;
    if (s_axisSoldierList.count > 1) Say(VoiceCall::kComradeDied, GetRandomSoldier(kAxisTeam));
  } else if (team == kAlliedTeam) {
    if (s_alliedSoldierList.count > 1) {
      const bool blownUp = event.GetDamageType() == DamageEvent::kExplosion;
      Say(blownUp ? VoiceCall::kComradeBlownUp : VoiceCall::kComradeDied, GetRandomSoldier(kAlliedTeam));
    }
  }
}

// The notice counters are updated for every report, including those the hold-off then swallows. At
// most one of the three bits is raised per accepted report, and an explosion takes precedence over
// the direction.
void EncounterManager::RegisterPlayerDamaged(int32_t type, int32_t hitDirection) {
  ++s_playerDamaged;
  s_lastPlayerDamageType = type;
  s_lastPlayerDamageDirection = hitDirection;
  if (m_fPlayerDamagedRecentlyTimer > 0.0f) return;
  if (Pending(kPlayerHit | kPlayerHitFromBehind | kPlayerHitByExplosion)) return;
  // UpdateTimers does not run this down while the hit call is pending, so the hold-off is in
  // effect counted from when the call was spoken, not from the hit.
  m_fPlayerDamagedRecentlyTimer = kDamageHoldOffSeconds;
  if (type == DamageEvent::kExplosion) {
    Raise(kPlayerHitByExplosion);
  } else {
    Raise(hitDirection == DamageEvent::kBack ? kPlayerHitFromBehind : kPlayerHit);
  }
}

void EncounterManager::RegisterSoldierDamaged(int32_t team, const DamageEvent& event, int32_t hitDirection) {
  ++s_soldiersDamaged;
  s_lastDamagedTeam = team;
  s_lastDamageDirection = hitDirection;
  const SceneNode* source = event.GetAttacker();
  // Damage by a vehicle is counted above but gets no reaction and does not start the hold-off.
  if (source != nullptr && source->GetRole() == SceneRole::Vehicle) return;
  const bool axis = team == kAxisTeam;
  if (!axis && team != kAlliedTeam) return;
  float& timer = axis ? m_fAxisDamagedRecentlyTimer : m_fAlliedDamagedRecentlyTimer;
  if (timer > 0.0f) return;
  // Started by a hit from any direction, although only one from behind raises a bit. A hit from
  // the front therefore also mutes a hit from behind that follows within the hold-off.
  timer = kDamageHoldOffSeconds;
  if (hitDirection != DamageEvent::kBack) return;
  const uint32_t fromBehind = axis ? kAxisHitFromBehind : kAllyHitFromBehind;
  const uint32_t byExplosion = axis ? kAxisHitByExplosion : kAllyHitByExplosion;
  if (Pending(fromBehind)) return;
  Raise(fromBehind);
  // Raised in addition to the bit for a hit from behind, because UpdateAIDialogue asks for both
  // before it uses the blast call.
  if (event.GetDamageType() == DamageEvent::kExplosion && !Pending(byExplosion)) Raise(byExplosion);
}

void EncounterManager::RegisterPlayerNiceShot() {
  ++s_niceShots;
  Raise(kPlayerNiceShot);
}

void EncounterManager::RegisterPlayerKilledEnemy() {
  ++s_enemiesKilled;
  Raise(kPlayerKilledEnemy);
}

void EncounterManager::RegisterPlayerRegenHealth() {
  ++s_playerRegenerations;
  Raise(kPlayerRegenerated);
}

void EncounterManager::RegisterAxisMMGMounted() {
  ++s_axisMMGMounted;
  Raise(kAxisMannedGun);
}

void EncounterManager::RegisterMMGReload(int32_t team) {
  if (team == kAlliedTeam) Raise(kAlliedGunReloading);
  if (team == kAxisTeam) Raise(kAxisGunReloading);
}

void EncounterManager::RegisterPlayerInaction() {
  // Without a listed axis soldier there is no fight to urge the player on to.
  if (s_axisSoldierList.count > 0) Raise(kPlayerIdle);
}

void EncounterManager::RegisterPlayerGrenadeInVicinity(float distanceSquared) {
  ++s_grenadeNotices;
  s_lastGrenadeDistanceSquared = distanceSquared;
  Raise(kPlayerGrenadeNearby);
  // This bit only selects the wording of the call; no check is started by it alone. It stays up
  // until the grenade call is played, even if a later report is of a grenade farther off.
  if (distanceSquared < kGrenadeCloseDistance) Raise(kPlayerGrenadeClose);
}

void EncounterManager::RegisterGrenadeInVicinity(int32_t team, float distanceSquared) {
  ++s_soldierGrenadeNotices;
  s_lastSoldierGrenadeTeam = team;
  s_lastSoldierGrenadeDistanceSquared = distanceSquared;
  const bool close = distanceSquared < kGrenadeCloseDistance;
  if (team == kAlliedTeam) Raise(kGrenadeNearAllies | (close ? kGrenadeCloseToAllies : 0u));
  if (team == kAxisTeam) Raise(kGrenadeNearAxis | (close ? kGrenadeCloseToAxis : 0u));
}

// Visibility is judged now, from the ally nearest the player. The speaker is looked up again when
// the bit is handled, so he may be another soldier if the nearest ally has changed.
void EncounterManager::RegisterAxisInWindow(const CSoldierObject* axis) {
  const CSoldierObject* ally = s_pClosestAllyToPlayer.Get();
  if (axis == nullptr || ally == nullptr) return;
  if (SeesWithinSpeakingDistance(*ally, *axis)) Raise(kAxisInWindow);
}

// Speaks at once instead of raising a bit first, and the asked bit goes up only if the call was
// played, so nobody answers a request that was not made aloud. Both sides must have at least two
// soldiers listed. The random number is drawn before any test, even for a request that is then
// refused.
void EncounterManager::RequestCoveringFire(CSoldierObject* soldier) {
  const float r = MathFunRandomReal(0.0f, 1.0f);
  if (soldier == nullptr || r > kCoveringFireChance) return;
  if (s_alliedSoldierList.count < 2 || s_axisSoldierList.count < 2) return;
  if (soldier->GetSoldierAgent().IsDying()) return;
  if (!Say(VoiceCall::kCoverMe, soldier)) return;
  const int32_t team = soldier->GetSoldierAgent().GetTeam();
  if (team == kAlliedTeam) Raise(kAlliedCoverAsked);
  if (team == kAxisTeam) Raise(kAxisCoverAsked);
}

// An answer counts only while a request of the same side is pending; covering fire that nobody
// asked for raises nothing.
void EncounterManager::ProvideCoveringFire(int32_t team) {
  if (team == kAlliedTeam && Pending(kAlliedCoverAsked)) Raise(kAlliedCoverGiven);
  if (team == kAxisTeam && Pending(kAxisCoverAsked)) Raise(kAxisCoverGiven);
}

void EncounterManager::AISoundEventNotify(SceneNode* source, const CVector3& position, float radius, bool interrupt) {
  ++s_soundNotices;
  s_lastSound = SoundNotice{source, position, radius, interrupt};
  // A notice without a source is still recorded above, but the agents take the source by reference
  // and cannot be told of it.
  if (source == nullptr) return;
  // A soldier's noise is not heard by his own side.
  const CSoldierObject* sourceSoldier = SceneNodeCast<CSoldierObject>(source);
  for (int i = 0; i < s_axisSoldierList.count; ++i) {
    CSoldierObject* soldier = s_axisSoldierList.entries[i].Get();
    if (soldier == nullptr || soldier == sourceSoldier) continue;
    ISoldierAgent& agent = soldier->GetSoldierAgent();
    // Only the low eight bits of the team numbers are compared, so 0x101 and 0x001 would be the
    // same side. A source that is not a soldier has no side and is reported to every listed axis
    // soldier.
    if (sourceSoldier != nullptr && (agent.GetTeam() & 0xFF) == (sourceSoldier->GetSoldierAgent().GetTeam() & 0xFF)) {
      continue;
    }
    agent.NoticeNoise(*source, position, radius, interrupt);
  }
}

// ---- Update ----

void EncounterManager::UpdateTimers(float dt) {
  const float t = SecondsOf(dt);
  // While either reaction is pending the timer is frozen, so a new count begins only after both
  // sides' bits are gone. Raising the bits restarts the count and the timer together.
  if (!Pending(kAxisLament | kAlliesGloat)) {
    m_fRecentlyKilledAxisTimer += t;
    if (m_fRecentlyKilledAxisTimer > kAxisLossesCycleSeconds) {
      m_fRecentlyKilledAxisTimer = 0.0f;
    } else if (static_cast<float>(m_RecentlyKilledAxisCount) > kRecentlyKilledCount) {
      Raise(kAxisLament | kAlliesGloat);
      m_RecentlyKilledAxisCount = 0;
      m_fRecentlyKilledAxisTimer = 0.0f;
    }
  }
  if (!Pending(kAlliedLosses)) {
    m_fRecentlyKilledAlliedTimer += t;
    if (m_fRecentlyKilledAlliedTimer > kAlliedLossesCycleSeconds) {
      m_fRecentlyKilledAlliedTimer = 0.0f;
    } else if (static_cast<float>(m_RecentlyKilledAlliedCount) > kRecentlyKilledCount) {
      Raise(kAlliedLosses);
      m_RecentlyKilledAlliedCount = 0;
      m_fRecentlyKilledAlliedTimer = 0.0f;
    }
  }
  // A timer runs only while none of its bits is pending, and it stops at zero: 0.02 s left with a
  // step of 0.05 s gives 0, not -0.03.
  const auto runDown = [t](float& timer, uint32_t pendingBits) {
    if (!Pending(pendingBits)) timer = std::fmax(timer - t, 0.0f);
  };
  runDown(m_fPlayerDamagedRecentlyTimer, kPlayerHit | kPlayerHitFromBehind);
  runDown(m_fAxisDamagedRecentlyTimer, kAxisHitFromBehind | kAxisHitByExplosion);
  runDown(m_fAlliedDamagedRecentlyTimer, kAllyHitFromBehind | kAllyHitByExplosion);
}

void EncounterManager::UpdatePlayerToAllyDistances() {
  const SceneNode* player = CScene::g_scene.GetNumAvatars() > 0 ? CScene::g_scene.GetAvatar(0) : nullptr;
  // Without a player the nearest ally and the strayed bit keep their last values.
  if (player == nullptr) return;
  const CVector3 playerPosition = player->GetPosition();
  // Starting from this limit instead of infinity means that an ally at or beyond it is not chosen
  // as the nearest.
  float best = kFarthestAllySquared;
  for (int i = 0; i < s_alliedSoldierList.count; ++i) {
    CSoldierObject* ally = s_alliedSoldierList.entries[i].Get();
    if (ally == nullptr) continue;
    const float distanceSquared = ally->GetPosition().DistanceSquared(playerPosition);
    if (distanceSquared < best) {
      best = distanceSquared;
      s_pClosestAllyToPlayer.Set(ally);
    }
    // One ally within 50 m is enough to settle that the player has not strayed. With allies at 60
    // m and then 30 m in the list, the first (3600) raises the bit and the second (900, below
    // 2500) clears it and ends the walk. With no ally listed the bit is left as it is.
    if (distanceSquared < kSpeakingDistanceSquared) {
      Clear(kPlayerStrayed);
      return;
    }
    Raise(kPlayerStrayed);
  }
}

namespace {

// Who speaks a check's call: a soldier of a side drawn afresh for the check, or the
// player's nearest ally.
enum class Speaker { kRandomAlly, kRandomAxis, kNearestAlly };

CSoldierObject* Choose(Speaker speaker) {
  switch (speaker) {
    case Speaker::kRandomAlly: return EncounterManager::GetRandomSoldier(EncounterManager::kAlliedTeam);
    case Speaker::kRandomAxis: return EncounterManager::GetRandomSoldier(EncounterManager::kAxisTeam);
    case Speaker::kNearestAlly: return EncounterManager::GetClosestAllyToPlayer();
  }
  return nullptr;
}

// A check of a pending bit: its speaker (chosen only then) says the call, and the
// bits are cleared when it was played. A missing speaker leaves them pending.
void SpeakAndClear(uint32_t pending, Speaker speaker, int32_t call, uint32_t cleared) {
  if (!Pending(pending)) return;
  if (Say(call, Choose(speaker))) Clear(cleared);
}

// First contact: a random soldier of the side facing the first listed enemy speaks
// when he sees him within 50 m; the bit is cleared whatever happened.
void FirstContact(uint32_t pending, Speaker side, int32_t enemyTeam, bool& justSpotted) {
  if (!Pending(pending)) return;
  CSoldierObject* speaker = Choose(side);
  CSoldierObject* enemy = EncounterManager::GetSoldier(enemyTeam, 0);
  // Only the longest-listed enemy is looked at. If he is out of sight the arrival passes without a
  // word, but justSpotted stays set, so a later arrival can still bring the first-contact call.
  if (speaker != nullptr && enemy != nullptr && SeesWithinSpeakingDistance(*speaker, *enemy)) {
    if (justSpotted) {
      justSpotted = false;
      Say(VoiceCall::kEnemySpotted, speaker);
    } else {
      Say(VoiceCall::kMoreEnemiesSpotted, speaker);
    }
  }
  Clear(pending);
}

// Covering fire answered: the side's soldier says so when the enemy has at least two
// listed; both bits go whatever happened.
void CoveringFireAnswered(uint32_t asked, uint32_t given, Speaker side, int32_t enemyTeam) {
  // Needs both halves, the request and the answer. A request without an answer stays pending,
  // which lets ProvideCoveringFire answer it later.
  if (!Pending(asked) || !Pending(given)) return;
  if (EncounterManager::GetNumSoldiers(enemyTeam) >= 2) Say(VoiceCall::kCoveringFire, Choose(side));
  Clear(asked | given);
}

}  // namespace

// The checks run in this order, all in the same update.
void EncounterManager::UpdateAIDialogue() {
  namespace Call = VoiceCall;
  constexpr Speaker ally = Speaker::kRandomAlly;
  constexpr Speaker axis = Speaker::kRandomAxis;
  constexpr Speaker nearest = Speaker::kNearestAlly;

  // Several calls can be asked for in one update, as nothing here stops after the first. Each
  // check draws its own speaker, so two calls may come from different soldiers.
  SpeakAndClear(kAxisMannedGun, ally, Call::kEnemyManningGun, kAxisMannedGun);
  SpeakAndClear(kAxisInWindow, nearest, Call::kEnemyAtWindow, kAxisInWindow);
  // The wording is chosen before the call clears anything, and both bits go together; a close bit
  // left behind would make the next distant grenade sound close.
  SpeakAndClear(kPlayerGrenadeNearby, nearest,
                Pending(kPlayerGrenadeClose) ? Call::kPlayerGrenadeClose : Call::kGrenadeNearby,
                kPlayerGrenadeNearby | kPlayerGrenadeClose);
  SpeakAndClear(kGrenadeNearAllies, ally, Pending(kGrenadeCloseToAllies) ? Call::kGrenadeClose : Call::kGrenadeNearby,
                kGrenadeNearAllies | kGrenadeCloseToAllies);
  SpeakAndClear(kGrenadeNearAxis, axis, Pending(kGrenadeCloseToAxis) ? Call::kGrenadeClose : Call::kGrenadeNearby,
                kGrenadeNearAxis | kGrenadeCloseToAxis);
  FirstContact(kAxisArrived, ally, kAxisTeam, m_bJustSpottedAxis);
  FirstContact(kAllyArrived, axis, kAlliedTeam, m_bJustSpottedAllies);
  if (Pending(kAxisLament | kAlliesGloat)) {
    // A coin toss picks the side that speaks; the other stays pending.
    if (MathFunRandomI64(0, 1) == 0) {
      SpeakAndClear(kAlliesGloat, ally, Call::kRally, kAlliesGloat);
    } else {
      SpeakAndClear(kAxisLament, axis, Call::kAxisLosses, kAxisLament);
    }
  }
  SpeakAndClear(kAlliedLosses, ally, Call::kAlliedLosses, kAlliedLosses);
  SpeakAndClear(kPlayerHit, ally, Call::kPlayerHit, kPlayerHit);
  SpeakAndClear(kPlayerHitFromBehind, ally, Call::kHitFromBehind, kPlayerHitFromBehind);
  // No call answers an explosion that hurt the player; left pending it would silence
  // every later player-damage report, so it is dropped here.
  Clear(kPlayerHitByExplosion);
  SpeakAndClear(kPlayerNiceShot, ally, Call::kGoodShot, kPlayerNiceShot);
  SpeakAndClear(kPlayerKilledEnemy, ally, Call::kKillByAxis, kPlayerKilledEnemy);
  SpeakAndClear(kPlayerRegenerated, ally, Call::kPlayerRegenerated, kPlayerRegenerated);
  // Cleared once spoken but raised again by the next distance update while the player is still
  // away, so how often it is heard is left to the frequency gate and the audio.
  SpeakAndClear(kPlayerStrayed, nearest, Call::kPlayerStrayed, kPlayerStrayed);
  CoveringFireAnswered(kAlliedCoverAsked, kAlliedCoverGiven, ally, kAxisTeam);
  CoveringFireAnswered(kAxisCoverAsked, kAxisCoverGiven, axis, kAlliedTeam);
  // Comes before the plain calls for a hit from behind further down: when the blast call is played
  // it clears both bits, so the same hit is not called out a second time.
  if (Pending(kAxisHitByExplosion) && Pending(kAxisHitFromBehind)) {
    SpeakAndClear(kAxisHitByExplosion, axis, Call::kBlastFromBehind, kAxisHitByExplosion | kAxisHitFromBehind);
  }
  if (Pending(kAllyHitByExplosion) && Pending(kAllyHitFromBehind)) {
    SpeakAndClear(kAllyHitByExplosion, ally, Call::kBlastFromBehind, kAllyHitByExplosion | kAllyHitFromBehind);
  }
  SpeakAndClear(kAxisHitFromBehind, axis, Call::kHitFromBehind, kAxisHitFromBehind);
  SpeakAndClear(kAllyHitFromBehind, ally, Call::kHitFromBehind, kAllyHitFromBehind);
  SpeakAndClear(kPlayerIdle, nearest, Call::kPlayerIdle, kPlayerIdle);
  // The side opposite the gun speaks here: an axis soldier remarks on an allied gun being
  // reloaded, and an ally on an axis one.
  SpeakAndClear(kAlliedGunReloading, axis, Call::kEnemyGunReloading, kAlliedGunReloading);
  SpeakAndClear(kAxisGunReloading, ally, Call::kEnemyGunReloading, kAxisGunReloading);
}

}  // namespace AI
