#pragma once
// The calls game/ makes into folders above it. The program's GameMain fills the
// table before the first allocation; test programs fill the entries they need. An
// entry left empty is skipped: the caller then gets what it gets when that part of
// the program is absent.

#include <cstddef>
#include <cstdint>

#include "core/NameCrc.h"

class BSObject;
class BSMessageEvent;
class IEventReceiver;
class CGameSettings;
struct SCheckpointPlayerDetails;

namespace kestrel::game {

// The id of the front-end shell level "1_99"; also the level table's value for "no level".
inline constexpr uint32_t kShellLevelCrc = NameCrc("1_99");

// The level the game flow is on (level table).
struct CurrentLevelInfo {
  int32_t type = 0;            // 3 multiplayer map, 4 front-end shell
  int32_t numbers[2] = {0, 0}; // its two numbers, as in "%d_%d" section names
  uint32_t id = 0;
  int32_t headshotTarget = 0;  // head shots that earn the mission's head-shot medal
};

// The player tuning values the medals and bonuses use.
struct PlayerTuning {
  int32_t medalsForCampaignMedal = 0;
  float healthRegenBonus = 0.0f;
  float totalHealthBonus = 0.0f;  // percent per medal
  float sprintFactor = 1.0f;
  // Fade-in after a checkpoint restart: delay and duration in seconds (0: the
  // plain restart's fade).
  float checkpointFadeDelay = 0.0f;
  float checkpointFadeTime = 0.0f;
  // The multiplayer views' horizontal half field of view, degrees (0: unset).
  float fieldOfView = 0.0f;
  // Factors of bullet damage by where a soldier is hit ("PlayerTuning" fields
  // 0x8A5D892B, 0x91CF1EFF, 0xB2956060, 0xEB53FCC1).
  float armDamageFactor = 1.0f;
  float legDamageFactor = 1.0f;
  float headDamageFactor = 1.0f;
  float bodyDamageFactor = 1.0f;
  // Multipliers of bullet damage by where a multiplayer avatar's body is hit
  // ("PlayerTuning" fields 0x40410913, 0x0617C1C3, 0xD2515952 (legs and pelvis) and
  // 0x198795B2 (every other part)).
  float avatarHeadMultiplier = 1.0f;
  float avatarArmMultiplier = 1.0f;
  float avatarLegMultiplier = 1.0f;
  float avatarOtherMultiplier = 1.0f;
  // The grenades the player's guns fire under the fire-grenades cheat: speed, shoot
  // value (throw strength) and launch pitch in degrees.
  float fireGrenadeSpeed = 0.0f;
  float fireGrenadeShootValue = 0.0f;
  float fireGrenadeLaunchPitch = 0.0f;
  // The radius within which the AI hears a grenade go off.
  float grenadeExplosionHearing = 0.0f;
  // The share of a full health pack a fallen soldier's health drop gives: the
  // "PlayerTuning" field 0x258F95D4 divided by 100; read limited to 0.1 .. 1.0.
  float dropFraction = 1.0f;
};

// One objective of the player, for the end-of-level screen.
struct ObjectiveInfo {
  uint8_t type = 0, status = 0, subObjectivesDone = 0, subObjectivesTotal = 0;
  const char* text = "";
};

// The sides' names in the level's drop tables: the CRCs of "Allied" and "Axis".
inline constexpr uint32_t kDropSideAllied = 0x4DA76091;
inline constexpr uint32_t kDropSideAxis = 0x253D29C4;

struct Services {
  // World scripting: the number of broadcast groups a script object listens to, the
  // length of the list property 0xAC016BC1 of its trigger record (0 when the object
  // has no trigger record or the list is absent). Empty: no groups.
  int (*scriptObjectBroadcastGroupCount)(BSObject* object) = nullptr;
  // World scripting: entry `index` (0 .. count - 1) of that list, a group id.
  // Empty: group 0.
  uint32_t (*scriptObjectBroadcastGroup)(BSObject* object, int index) = nullptr;
  // World scripting: the receiver a script message must not reach, the first state
  // machine of its sender script object; null when the sender has none. Empty: no
  // receiver is left out.
  IEventReceiver* (*scriptMessageSenderReceiver)(const BSMessageEvent& message) = nullptr;
  // Sound: pause (true) or resume (false) every playing sound, as before a console
  // restart or shutdown. Empty: nothing is paused.
  void (*soundPauseAll)(bool pause) = nullptr;
  // Campaign and level table: the campaign and mission indices (0 to 4) of the grid
  // cell holding the current level, -1 and -1 when it is in none. Empty: -1 and -1.
  void (*currentCampaignMission)(int* campaign, int* mission) = nullptr;

  // Settings, profile and score.
  // Game flow: fills the current level; false when there is none. Empty: none.
  bool (*currentLevel)(CurrentLevelInfo* info) = nullptr;
  // Game flow: the level is finished (success) and, when asked, the restart goes back
  // to the checkpoint. Empty: nothing.
  void (*finishLevel)(bool success, bool restoreCheckpoint) = nullptr;
  // Game flow: the level finishes (success) once the seconds have run (0: now). Empty:
  // nothing.
  void (*startDelayedEndLevel)(bool success, float seconds) = nullptr;
  // Game flow: the level of that id (the CRC-32 of its name) becomes the settings'
  // next level and the level ends as a level change asked for in play does. False,
  // changing nothing, when the level table has no such level. Empty: false.
  bool (*requestLevelChange)(uint32_t levelCrc) = nullptr;
  // HUD: the active HUD draws (true) or not. Empty: nothing.
  void (*hudSetDrawEnabled)(bool enabled) = nullptr;
  // Game flow: the level-is-shell byte. Empty: false / nothing.
  bool (*levelIsShell)() = nullptr;
  // Whether a level is being played (its frame loop runs).
  bool (*levelInPlay)() = nullptr;
  // Game flow: the game loop's state (Gameloop_QueryState: 1 while a level restarts,
  // 2 while frames run). Empty: 0.
  int32_t (*gameLoopState)() = nullptr;
  void (*setLevelIsShell)(bool shell) = nullptr;
  // Front end: the UI manager's game state. Empty: nothing.
  void (*uiSetGameState)(int32_t state) = nullptr;
  // HUD: a notification showing string-table text textId for seconds; false when no
  // HUD is active. Empty: no HUD.
  bool (*hudNotification)(uint32_t textId, int32_t type, float seconds,
                          uint32_t notificationId) = nullptr;
  // HUD: a text message. Empty: nothing shown.
  void (*hudTextMessage)(const char* text, int32_t type) = nullptr;
  // HUD: the ranking widget of a local player. Empty: nothing shown.
  void (*hudSetRanking)(int player, int rank) = nullptr;
  // HUD: the rally meter of a local player's view shows an award (0 to 9). Empty:
  // nothing shown.
  void (*hudRallyAward)(int player, int award) = nullptr;
  // Player: the tuning values; false when absent. Empty: bonuses neutral, no
  // campaign medal for a medal count.
  bool (*playerTuning)(PlayerTuning* tuning) = nullptr;
  // Player: after a medal, restart the first local player's health regeneration
  // delay and/or sprint regeneration. Empty: nothing.
  void (*localPlayerMedalEffects)(bool healthRegenDelay, bool sprintRegenRate) = nullptr;
  // Player: the first local player's state flags; false when the scene has no local
  // player. Empty: no local player.
  bool (*localPlayerStateFlags)(uint32_t* flags) = nullptr;
  // Player: the team and local player index of a player's scene node; false when
  // the node is no player. Empty: no player (nothing is counted).
  bool (*mpNodePlayer)(const void* node, int* team, int* player) = nullptr;
  // Multiplayer mode object: whether the match has ended (empty: no), the leading
  // team or player (empty: -1, none) and setting it (empty: nothing).
  bool (*mpMatchEnded)() = nullptr;
  // Game flow: whether the multiplayer level is ending (its end-of-match fade runs).
  // Empty: no.
  bool (*mpLevelEnding)() = nullptr;
  // Game flow: the multiplayer level's end has been reached (its flag cleared).
  // Empty: nothing.
  void (*clearMPLevelEnding)() = nullptr;
  // Game flow: whether the level is ending for a weapon's automatic reload (multiplayer:
  // the round's end shows its static cameras; single player: the level is finished or
  // its delayed end is counting down). Empty: no.
  bool (*levelEndingForReload)() = nullptr;
  int32_t (*mpGetLeader)() = nullptr;
  void (*mpSetLeader)(int32_t leader) = nullptr;
  // Narrator: a team message to a team or a player message to a player. Empty:
  // silence.
  void (*mpAnnounce)(bool teamMessage, int teamOrPlayer, int32_t message) = nullptr;
  // Rally mode: a local player's manager state word (empty: 0) and queueing a rally
  // event for a player (empty: nothing).
  int32_t (*rallyState)(int player) = nullptr;
  void (*rallyQueue)(int player, int32_t category) = nullptr;
  // Input: the key map of a local player ({event, button} pairs ended by 0xFFFF),
  // null for none (empty: none); blocking a port's rumble (empty: nothing).
  uint16_t* (*inputKeymap)(int player) = nullptr;
  void (*inputBlockVibrations)(int port, bool block) = nullptr;
  // Objectives: objective index (from 1); false past the last. Empty: none.
  bool (*playerObjective)(int index, ObjectiveInfo* info) = nullptr;
  // Save data: the player objectives, the core block's 4-bit value and the fog,
  // written or read in that order through the serializer; false when a read found
  // values that cannot be save data (printed, nothing taken). Empty: nothing
  // written.
  bool (*serializeSaveData)(CGameSettings& settings) = nullptr;
  // Console loader: store the game data in save memory. Empty: nothing stored.
  void (*saveGameData)() = nullptr;

  // Checkpoints.
  // Animation banks: the bank state word, and putting it back. Empty: 0 / nothing.
  uint32_t (*animBankState)() = nullptr;
  void (*animBankRestore)(uint32_t state) = nullptr;
  // Music: the parameters for a checkpoint, and putting them back. Empty: 0, 0.0 /
  // nothing.
  void (*musicParameters)(int32_t* value, float* parameter) = nullptr;
  void (*musicRestoreParameters)(int32_t value, float parameter) = nullptr;
  // Player: fills the local player's details; false when there is no local player.
  // Empty: none. Restoring puts them back. Empty: nothing.
  bool (*checkpointStorePlayer)(SCheckpointPlayerDetails* details) = nullptr;
  void (*checkpointRestorePlayer)(const SCheckpointPlayerDetails& details) = nullptr;
  // Game flow: the restoring-checkpoint flag (set when a restart from the
  // checkpoint is asked for), and clearing it at the end of a restore. Empty: not
  // set / nothing.
  bool (*restoringCheckpoint)() = nullptr;
  void (*clearRestoringCheckpoint)() = nullptr;

  // Level data.
  // The drop-table pick of a side (kDropSideAllied or kDropSideAxis): 0 nothing, 1
  // health, 2 grenade, 3 and 4 ammunition. Empty: 0.
  int32_t (*levelWeightedDrop)(uint32_t side) = nullptr;
  // The side's drop item `index` (its ammunition at 0). Empty: 0, none.
  uint32_t (*levelDropItem)(uint32_t side, int32_t index) = nullptr;
  // One of the two weapon types, drawn by the weights the side's ammunition table
  // gives them (a type without a weight is never drawn). Empty: typeA.
  int32_t (*levelRandomAmmo)(uint32_t side, int32_t typeA, int32_t typeB) = nullptr;
  // The name-CRC field `id` of the level data record. Empty: 0, none.
  uint32_t (*levelDataCrc)(uint32_t id) = nullptr;
  // The int (or byte) and the float field `id` of the level data record. Empty: 0.
  int32_t (*levelDataInt)(uint32_t id) = nullptr;
  float (*levelDataFloat)(uint32_t id) = nullptr;
  // The asset field `id` of the level data record and, in *size, the bytes of its
  // asset-table block; null (size 0) when the record or the asset is absent. Empty:
  // null, none.
  void* (*levelDataAsset)(uint32_t id, uint32_t* size) = nullptr;
  // The same for the asset field `id` of the record shared by all levels.
  void* (*commonDataAsset)(uint32_t id, uint32_t* size) = nullptr;
};

extern constinit Services g_services;

// The player tuning through its hook; the defaults when the hook is empty or answers
// false.
PlayerTuning CurrentPlayerTuning();
// Whether a level is being played (its frame loop runs); false when the hook is empty.
bool LevelInPlay();
// The current level as messages name it: "level 2_1", or "the level" when there is
// none.
void CurrentLevelName(char* name, size_t length);

}  // namespace kestrel::game
