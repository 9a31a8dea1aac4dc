#pragma once
// The steps of the rooms above player/ that the player runs at fixed places: the
// level's multiplayer modes, medal triggers, spawn points, slow motion and scripted
// sequences, filled by the script classes with their other hooks
// (script/PlayerScriptSteps.h); the heads-up display of the player's camera and the
// overhead map, filled by the front end with its other hooks (ui/UiServices.h). Each
// entry says what an empty one gives: the player then behaves as in a level without
// that mode, trigger or display. Main thread only.

#include <cstdint>

class BSObject;
class CCamera;
class CStaticObject;
class CVector3;
class IAvatarContext;
class IGagActor;
class IMultiplayerPlayer;
class PlayerWeaponObject;
class SceneNode;

namespace kestrel::player {

struct Steps {
  // ---- the script classes and level services

  // The scripted sequence that asked for a look-at goes on with its next action.
  void (*resumeSequence)(IGagActor& actor) = nullptr;
  // Spawn points: the avatar's spawn point id (empty: 0, none), placing the avatar at
  // its spawn point and putting it back at its restart's place (empty: nothing).
  uint32_t (*spawnPointId)(IAvatarContext* avatar) = nullptr;
  void (*placeAtSpawnPoint)(IAvatarContext& avatar, uint8_t team, bool flag) = nullptr;
  void (*restartAtSpawnPoint)(IAvatarContext& avatar) = nullptr;
  // The weapon expert medal hears of a weapon model in hand and of a weapon type
  // taken (empty: nothing).
  void (*weaponEquipped)(PlayerWeaponObject* model) = nullptr;
  void (*weaponTaken)(uint32_t weaponId) = nullptr;
  // The wings medal hears that the parachutist reached the ground (empty: nothing).
  void (*landedFromDrop)() = nullptr;
  // Global slow motion: ramps and hold in ticks (empty: none).
  void (*startSlowMotion)(float rampIn, float hold, float rampOut, float scale) = nullptr;
  void (*stopSlowMotion)() = nullptr;
  // A sound heard by every player alike, by alias (empty: none).
  void (*playGlobalSound)(uint32_t alias) = nullptr;
  // Shares damage between two team mates by the friendly-fire mode and gives each the
  // feedback of the hit (empty: neither takes a share).
  void (*shareFriendlyFire)(float damage, IAvatarContext* victim, IAvatarContext* attacker, float& victimDamage,
                            float& attackerDamage) = nullptr;
  // The kill told on the views (empty: not told).
  void (*tellKill)(IAvatarContext* victim, IAvatarContext* killer) = nullptr;
  // The match's spawn manager takes the dead player; false without one (empty: none).
  bool (*spawnAfterDeath)(IAvatarContext* avatar) = nullptr;
  // The match's level end has begun (empty: not).
  bool (*matchEnding)() = nullptr;
  // The weapon type the level's bazooka trigger hands out; 0 without one (empty: 0).
  uint32_t (*bazookaWeaponId)() = nullptr;

  // The elimination mode: whether the level has one; the bazooka's rockets when it
  // limits them (false: unlimited or no mode); its general; making the avatar general
  // or giving the title up; a kill in the mode (empty: no mode).
  bool (*eliminationRunning)() = nullptr;
  bool (*eliminationBazookaRockets)(int32_t& rockets) = nullptr;
  IAvatarContext* (*eliminationGeneral)() = nullptr;
  void (*assignGeneral)(IAvatarContext* avatar, bool becomesGeneral) = nullptr;
  void (*eliminationKill)(IMultiplayerPlayer* killer, IMultiplayerPlayer* victim) = nullptr;
  // The level's mode object: its script object, and a player that died in a base
  // (empty: no mode object).
  BSObject* (*modeScriptObject)() = nullptr;
  void (*diedInBase)(IAvatarContext* avatar) = nullptr;
  // The bomb run's site: the bomb picked up (false without a site) and its carrier
  // dead (empty: no site).
  bool (*bombPickedUp)(IAvatarContext* avatar) = nullptr;
  void (*bombCarrierDied)(IAvatarContext* avatar) = nullptr;
  // The flag modes: a flag pickup the mode allows taken, and a flag carrier dead
  // (empty: no flag mode).
  void (*flagTouched)(int32_t powerupType, IAvatarContext* avatar, CStaticObject* object) = nullptr;
  void (*flagCarrierDied)(IAvatarContext* avatar) = nullptr;

  // ---- the heads-up display of the player's camera (empty: nothing shown; a
  // question answers as a display with nothing open)

  void (*updateHud)(CCamera& camera, float frames) = nullptr;
  // The camera's display becomes the active one.
  void (*activateHud)(CCamera& camera) = nullptr;
  void (*setHudDrawEnabled)(CCamera& camera, bool enabled) = nullptr;
  void (*setAimMode)(CCamera& camera, bool on) = nullptr;
  // The weapon statistics shown: 0 a gun, 1 a mounted gun, 2 a thrown weapon.
  void (*setWeaponStats)(CCamera& camera, int kind) = nullptr;
  // The hit indicator of the direction index.
  void (*showHitIndicator)(CCamera& camera, int direction) = nullptr;
  void (*openLetterBox)(CCamera& camera, float seconds) = nullptr;
  void (*closeLetterBox)(CCamera& camera) = nullptr;
  bool (*letterBoxOpen)(CCamera& camera) = nullptr;
  // A text message of the type under the text's id, and a notice (title, body, id,
  // seconds, icon).
  void (*showMessage)(CCamera& camera, int32_t type, const char* text, uint32_t id) = nullptr;
  void (*showNotice)(CCamera& camera, const char* title, const char* body, uint32_t id, float seconds,
                     int32_t icon) = nullptr;
  // The crosshair's place on the camera's display, and on the active display; false
  // without one.
  bool (*crosshairAt)(CCamera& camera, float& x, float& y) = nullptr;
  bool (*activeCrosshairAt)(float& x, float& y) = nullptr;
  void (*showSprite)(CCamera& camera, uint32_t id, bool shown) = nullptr;
  // The display object of the id made visible and faded out once over the seconds.
  void (*flashHudObject)(CCamera& camera, uint32_t id, float seconds) = nullptr;
  // A numbered bead of the team's kind on the compass, and taking it off.
  void (*markTeamOnCompass)(CCamera& camera, uint32_t number, int team, const CVector3& position) = nullptr;
  void (*unmarkOnCompass)(CCamera& camera, uint32_t number) = nullptr;
  // The communicate-intent menu on or off, and a direction (0 to 3) pressed in it for
  // the sender; true when a message went out.
  void (*setIntentMenuEnabled)(CCamera& camera, bool on) = nullptr;
  bool (*sendIntent)(CCamera& camera, int direction, IAvatarContext* sender) = nullptr;
  // The overhead map's point and direction of a world point and direction (empty: the
  // map is the world seen from above, so each is its own).
  void (*mapPoint)(const CVector3& world, CVector3& map) = nullptr;
  void (*mapDirection)(const CVector3& world, CVector3& map) = nullptr;
};

extern constinit Steps g_steps;

}  // namespace kestrel::player
