#pragma once
// The AI soldiers' voice calls: each call's number, the four-letter code that names it
// in the game audio's sound aliases and the field of the "AIDTunableParametersType"
// record of the level stream that tunes how often it is voiced. Shared by the
// voice-call manager (objects/DialogueManager.h), the tuning record's reader
// (objects/AIDTunableParametersHandler.h) and the level writer in tools/. Field ids
// are the CRC-32 of names the program does not keep, except the three given by name.
// Header only.

#include <cstdint>

#include "core/NameCrc.h"

namespace AI::VoiceCall {

// The call numbers (a 32-bit enumeration); kNone asks for no call.
enum ECall : int32_t {
  kPain = 0,                  // HITS: a bullet hit the soldier
  kDeath = 1,                 // DETH: the soldier dies
  kMeleeCharge = 2,           // YCHG: a melee attack
  kCoverMe = 3,               // MCIN: covering fire asked for
  kCoveringFire = 4,          // MCRS: covering fire answered
  kFireInTheHole = 5,         // FITH: a grenade thrown
  kEnemySpotted = 6,          // ESPT: first contact
  kMoreEnemiesSpotted = 7,    // MESP: later sightings
  kReloading = 8,             // RLOD
  kKillByAxis = 9,            // EKLD: an enemy killed (also by the player)
  kGrenadeNearby = 10,        // GRNR
  kAlliedLosses = 11,         // HGRD
  kAxisLosses = 12,           // HFIR: the axis side laments its losses
  kPlayerStrayed = 13,        // WRNW: the player is far from every ally
  kComradeDied = 14,          // AKLD
  kPlayerHit = 15,            // LDMG
  kPlayerRegenerated = 16,    // REGN
  kEnemyManningGun = 17,      // MMGS
  kKillByAllied = 18,         // ALKE
  kRally = 19,                // RALY: the allies gloat over axis losses; a rally starts
  kHitFromBehind = 20,        // DAMB
  kGoodShot = 21,             // GDST: the player's fine shot
  kEnemyAtWindow = 22,        // 2SWN
  kComradeBlownUp = 23,       // GRAD
  kGrenadeClose = 24,         // AGPU
  kBlastFromBehind = 25,      // DMBG
  kPlayerGrenadeClose = 26,   // GRNP
  kPlayerIdle = 27,           // PLIN
  kEnemyGunReloading = 28,    // MGRL
  kSquadForward = 30,
  kSquadHoldCover = 31,
  kSquadFormUp = 32,
  kNone = 40,
};
inline constexpr int kCount = 41;

// Only calls from kFirstGated to kLastGated pass the frequency gate.
inline constexpr int32_t kFirstGated = kMeleeCharge;
inline constexpr int32_t kLastGated = kEnemyGunReloading;

struct Description {
  const char* code;       // the audio's name of the call; "" for none
  uint32_t tuningField;   // the tuning record's field of its frequency; 0 for none
};

inline constexpr Description kDescriptions[kCount] = {
    {"HITS", 0},
    {"DETH", 0},
    {"YCHG", 0},
    {"MCIN", 0x493CF6F9},
    {"MCRS", 0xB2CEC066},
    {"FITH", NameCrc("FireInTheHole")},
    {"ESPT", NameCrc("EnemySpotted")},
    {"MESP", 0x56CF58EB},
    {"RLOD", NameCrc("Reloading")},
    {"EKLD", 0x38986B07},
    {"GRNR", NameCrc("GrenadeReaction")},
    {"HGRD", 0x04119BA8},
    {"HFIR", 0xC69849B0},
    {"WRNW", 0xE8D11F05},
    {"AKLD", 0x45C4F99B},
    {"LDMG", 0x7B2FF5DC},
    {"REGN", 0x6DE2AE0E},
    {"MMGS", 0x6F18BDE0},
    {"ALKE", 0x7C4EBF5D},
    {"RALY", 0x6A96E91E},
    {"DAMB", 0xCD16B080},
    {"GDST", 0x5C3DDAEA},
    {"2SWN", 0xA0FFEDDA},
    {"GRAD", 0x35CB5543},
    {"AGPU", 0x4F2DBB04},
    {"DMBG", 0x5C067753},
    {"GRNP", 0xDCF67D40},
    {"PLIN", 0xA1037FF0},
    {"MGRL", 0xBA0018A5},
    {"", 0},
    {"SquadForward", 0},
    {"SquadHoldCover", 0},
    {"SquadFormUp", 0},
    {"", 0}, {"", 0}, {"", 0}, {"", 0}, {"", 0}, {"", 0}, {"", 0},
    {"none", 0},
};
static_assert(NameCrc("FireInTheHole") == 0x0A6388A3 && NameCrc("EnemySpotted") == 0x1FC74B5E &&
              NameCrc("Reloading") == 0xE8AA344B);

// The call a tuning field sets; -1 for a field of no call.
constexpr int32_t CallOfTuningField(uint32_t field) {
  for (int32_t call = 0; call < kCount; ++call) {
    if (field != 0 && kDescriptions[call].tuningField == field) return call;
  }
  return -1;
}

// The record type of the tuning and the voices the audio knows.
inline constexpr uint32_t kTuningRecordType = NameCrc("AIDTunableParametersType");

enum class Side { kNone, kAllied, kAxis };
struct Voice {
  uint32_t crc;   // the soldier's voice type: the CRC-32 of the voice's name
  int32_t index;  // the audio's voice index
  Side side;
};
inline constexpr Voice kVoices[] = {
    {NameCrc("UK_OFC"), 0, Side::kAllied}, {NameCrc("UK_SGT"), 1, Side::kAllied}, {NameCrc("GE_OFC"), 2, Side::kAxis},
    {NameCrc("RU_OFC"), 3, Side::kAxis},   {NameCrc("RU_PAR"), 4, Side::kAxis},   {NameCrc("UK_ROD"), 6, Side::kAllied},
    {NameCrc("GE_NEM"), 7, Side::kAxis},   {NameCrc("US_OFC"), 8, Side::kAllied}, {NameCrc("US_SGT"), 9, Side::kAllied},
};

// The voice of a voice type; null for one the audio does not know.
constexpr const Voice* FindVoice(uint32_t crc) {
  for (const Voice& voice : kVoices) {
    if (voice.crc == crc) return &voice;
  }
  return nullptr;
}

}  // namespace AI::VoiceCall
