#include "audio/GameSoundEvents.h"

#include <cmath>
#include <cstdio>
#include <iterator>

#include "audio/SoundEntryPool.h"
#include "audio/SoundMan.h"
#include "core/CRC32.h"

#include "core/CMatrix.h"
#include "core/MathFun.h"

namespace {

int s_aliasEventsSent = 0;
uint32_t s_lastAlias = 0;
const SceneNode* s_lastAliasNode = nullptr;
float s_lastAliasPitch = 1.0f;
int s_foleyEventsSent = 0;
OpCodesSoundEvent s_lastFoley;
int s_gunshotEventsSent = 0;
int s_impactSoundsPlayed = 0;
int s_lastImpactSoundIndex = -1;

// The scratch pool every send fills: sends are not reentrant.
Vantor::SoundEntryPool& GameSoundEventsScratchPool() {
  static Vantor::SoundEntryPool s_pool;
  return s_pool;
}

void DecorateGameSoundEntries(Vantor::SoundEntryPool& pool, const Vantor::SoundEmitter* emitter,
                              Vantor::SoundNotifyCallback callback, uint32_t mask, const intptr_t (&data)[3],
                              float pitchScale, bool vocal) {
  for (int i = 0; i < pool.GetCount(); ++i) {
    Vantor::SoundEntry* entry = pool.GetEntry(i);
    entry->SetEmitter(emitter);
    if (callback != nullptr) {
      entry->SetNotifyCallback(callback, mask);
      for (int d = 0; d < 3; ++d) entry->SetCallbackData(d, data[d]);
    }
    entry->SetPitch(static_cast<int>(pitchScale * static_cast<float>(entry->GetPitch())));
    entry->SetIsVocal(vocal);
  }
}

// The weapons' sound names by gun type, as the alias tables spell them. Row 51 is a
// pistol whose name the tables alone know: it plays nothing until one is given.
constexpr const char* kGunSoundNames[] = {
    "NPC_Model_14", "Spec9", "Colt_45", "NPC_Colt_45", "Welrod", "NPC_Welrod", "NPC_Luger", "NPC_Arisaka_38",
    "Springfield", "NPC_Springfield", "M1_Garand", "NPC_M1_Garand", "NPC_Lee_Enfield", "Shotgun", "NPC_Shotgun",
    "Thompson", "Thompson", "NPC_Sten", "Sten_Silenced", "NPC_Sten_Silenced", "Model_11", "NPC_Model_11",
    "Model_99", "NPC_Model_99", "BAR", "NPC_BAR", "Model_99_Gren", "NPC_Model_99_Gren", "Mk2_Frag_Gren",
    "NPC_Mk2_Frag_Gren", "NPC_Mortar", "PTBoat_MG", "WC_MMG", "Model_11_MG", "Lewis_MG", "Howitzer", "AA_Gun",
    "Bazooka", "Mortar", "NPC_Model_11_MG", "NPC_PTBoat_MG", "NPC_WC_MMG", "NPC_Lewis_MG", "NPC_Howitzer",
    "NPC_AA_Gun", "NPC_Bazooka", "Jap_plane_MG", "Knife", "Shovel", "TankTurret", "P90", "", "MP40",
    "StickGrenadeThrow", "MG42", "NPC_MP40", "Bren", "Kar98", "Moisan", "Tokarev", "PPSH", "Veh_T-34_Cannon",
    "Veh_T-34_MMG", "Webley", "Gewehr", "Gewehr_Sniper", "Enfield", "Enfield_Sniper", "Moisan_Sniper", "Sten",
    "MP28", "Degtyarev", "StG44", "MG34", "Browning", "FragGrenadeThrow", "BazookaM9", "Panzerfaust60", "Boys",
    "Mills", "Veh_HalfTrack_MMG", "Veh_King_Tiger_Cannon", "Veh_King_Tiger_MMG", "Veh_Matilda_Cannon",
    "Veh_Matilda_MMG", "Veh_Panzer_IV_Cannon", "Veh_Panzer_IV_MMG", "Veh_Sherman_M4_Cannon", "Veh_Sherman_M4_MMG",
    "Veh_Tiger_1_Cannon", "Veh_Tiger_1_MMG", "MG42_B", "MG42_C"};
static_assert(sizeof(kGunSoundNames) / sizeof(kGunSoundNames[0]) == 93);

// The movement foley's names by movement code.
constexpr const char* kMovementSoundNames[] = {
    "Scuff_Short",  "Scuff_Long",   "Skid",         "Tap",           "Jump_Land",    "Step_Stop",   "Step_Walk",
    "Crouch",       "Prone",        "Step_Run",     "BodyFall_Sml",  "BodyFall_Med", "BodyFall_Lrg", "Stand2Crouch",
    "Stand2Prone",  "Crouch2Stand", "Crouch2Prone", "Prone2Stand",   "Prone2Crouch", "Rustle_Medium",
    "Rustle_Dramatic"};

}  // namespace

SoundAliasEvent::SoundAliasEvent(uint32_t alias, const PositionSoundEmitter& emitter)
    : m_alias(alias), m_position(emitter) {
  m_emitter = &m_position;
}

SoundAliasEvent::SoundAliasEvent(uint32_t alias, const SceneNodeSoundEmitter& emitter, float pitchScale)
    : m_alias(alias), m_pitchScale(pitchScale), m_node(emitter) {
  // A node-less emitter is the player's own sound: it has no place to follow.
  m_emitter = emitter.GetSceneNode() != nullptr ? static_cast<Vantor::SoundEmitter*>(&m_node) : nullptr;
  m_onPlayer = emitter.GetSceneNode() == nullptr;
}

uint32_t SoundAliasEvent::SendEvent() {
  ++s_aliasEventsSent;
  s_lastAlias = m_alias;
  s_lastAliasNode = m_onPlayer || m_emitter == &m_position ? nullptr : m_node.GetSceneNode();
  s_lastAliasPitch = m_pitchScale;
  Vantor::SoundEntryPool& pool = GameSoundEventsScratchPool();
  pool.Clear();
  if (m_alias == 0) return 0;
  Vantor::SoundMan* manager = Vantor::SoundMan::Instance();
  if (!manager->HasAliasTable() || manager->GetSoundEntries(pool, m_alias) != 1) return 0;
  DecorateGameSoundEntries(pool, m_emitter, m_callback, m_callbackMask, m_callbackData, m_pitchScale, m_vocal);
  return manager->AddSounds(pool);
}

void SoundAliasEvent::EndEvent(uint32_t handle) {
  if (handle != 0) Vantor::SoundMan::Instance()->RemoveSound(handle);
}

void SoundAliasEventClearStaticEntries() { GameSoundEventsScratchPool().Clear(); }

int SoundAliasEvent::GetNumSent() { return s_aliasEventsSent; }
uint32_t SoundAliasEvent::GetLastAlias() { return s_lastAlias; }
const SceneNode* SoundAliasEvent::GetLastSceneNode() { return s_lastAliasNode; }
float SoundAliasEvent::GetLastPitchScale() { return s_lastAliasPitch; }

uint32_t OpCodesSoundEvent::SendEvent() const {
  ++s_foleyEventsSent;
  s_lastFoley = *this;
  Vantor::SoundEntryPool& pool = GameSoundEventsScratchPool();
  pool.Clear();
  if (movementKind < 0 || movementKind >= static_cast<int>(std::size(kMovementSoundNames))) return 0;
  char alias[256];
  std::snprintf(alias, sizeof(alias), "%s_%s", flag != 0 ? "Mvmt" : "NPC", kMovementSoundNames[movementKind]);
  Vantor::SoundMan* manager = Vantor::SoundMan::Instance();
  if (!manager->HasAliasTable() || manager->GetSoundEntries(pool, ZQ::CRC32::CalcString(alias)) != 1) return 0;
  const intptr_t noData[3] = {0, 0, 0};
  DecorateGameSoundEntries(pool, nullptr, nullptr, 0, noData, pitchScale, false);
  for (int i = 0; i < pool.GetCount(); ++i) {
    Vantor::SoundEntry* entry = pool.GetEntry(i);
    entry->SetVolume(entry->GetVolume() * volumeScale);
  }
  return manager->AddSounds(pool);
}

int OpCodesSoundEvent::GetNumSent() { return s_foleyEventsSent; }
const OpCodesSoundEvent& OpCodesSoundEvent::GetLastSent() { return s_lastFoley; }

uint32_t GunshotSoundEvent::SendEvent() {
  ++s_gunshotEventsSent;
  Vantor::SoundEntryPool& pool = GameSoundEventsScratchPool();
  pool.Clear();
  if (gunType < 0 || gunType >= static_cast<int>(std::size(kGunSoundNames)) || kGunSoundNames[gunType][0] == '\0') {
    return 0;
  }
  char alias[256];
  std::snprintf(alias, sizeof(alias), "%s_%s_%s%s%s%s", dryFire ? "WpnDryFire" : "WpnFire", playerFlag ? "PC" : "NPC",
                kGunSoundNames[gunType], ironSights ? "_IRON" : "", looping ? "_LP" : "", loopEnd ? "_END" : "");
  Vantor::SoundMan* manager = Vantor::SoundMan::Instance();
  if (!manager->HasAliasTable() || manager->GetSoundEntries(pool, ZQ::CRC32::CalcString(alias)) != 1) return 0;
  const intptr_t noData[3] = {0, 0, 0};
  DecorateGameSoundEntries(pool, playerFlag ? nullptr : &emitter, nullptr, 0, noData, pitchMultiplier, false);
  return manager->AddSounds(pool);
}

void GunshotSoundEvent::EndEvent(uint32_t handle) {
  if (handle != 0) Vantor::SoundMan::Instance()->RemoveSound(handle);
}

int GunshotSoundEvent::GetNumSent() { return s_gunshotEventsSent; }

void PlayImpactSound(int soundIndex, int, const CVector3&, bool, bool) {
  ++s_impactSoundsPlayed;
  s_lastImpactSoundIndex = soundIndex;
}

int GetNumImpactSoundsPlayed() { return s_impactSoundsPlayed; }

int GetLastImpactSoundIndex() { return s_lastImpactSoundIndex; }

int32_t GetAzimuth(const CVector3& position, const CMatrix& listener) {
  const CVector3 offset = position - listener.GetPos();
  const float ahead = offset.Dot(listener.GetFront());
  const float right = offset.Dot(listener.GetRight());
  if (ahead == 0.0f && right == 0.0f) return 0;
  float turns = std::atan2(right, ahead) / kestrel::core::kTwoPi;
  if (turns < 0.0f) turns += 1.0f;
  return static_cast<int32_t>(turns * 65536.0f) & 0xFFFF;
}
