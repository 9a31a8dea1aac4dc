#pragma once
// Game sound events: a sound played by alias at an emitter, and the gameplay sounds
// named from numbers (gunshots, impacts, foley, reloads, collisions). Each plays through
// the sound manager's schedule; a handle of 0 is a sound that did not start. Main thread.

#include <cstdint>

#include "audio/SoundEmitter.h"
#include "audio/SoundEvent.h"
#include "core/CVector3.h"

class CMatrix;
class SceneNode;

// A sound played by alias CRC at an emitter (a node or a point; a node-less emitter
// plays on the player). The event keeps its own copy of the emitter, so it may be
// built from a temporary; every scheduled entry clones it again.
class SoundAliasEvent : public Vantor::SoundEvent {
 public:
  SoundAliasEvent(uint32_t alias, const PositionSoundEmitter& emitter);
  // At a node's emitter, with a pitch scale (1.0 the alias's own pitch).
  SoundAliasEvent(uint32_t alias, const SceneNodeSoundEmitter& emitter, float pitchScale);
  SoundAliasEvent(const SoundAliasEvent&) = delete;
  SoundAliasEvent& operator=(const SoundAliasEvent&) = delete;

  // The handle of the scheduled sound; 0: none (no alias, no entries, or refused).
  uint32_t SendEvent() override;
  // Stops every entry of a handle at once (no end callback); 0 is ignored.
  static void EndEvent(uint32_t handle);
  void SetVocal(bool vocal) { m_vocal = vocal; }
  void SetPitchScale(float scale) { m_pitchScale = scale; }

  uint32_t GetAlias() const { return m_alias; }
  // Alias events sent since start-up.
  static int GetNumSent();
  // The last alias event sent: its alias, the node of its emitter (null for a
  // position emitter) and its pitch scale.
  static uint32_t GetLastAlias();
  static const SceneNode* GetLastSceneNode();
  static float GetLastPitchScale();

 private:
  uint32_t m_alias;
  float m_pitchScale = 1.0f;
  bool m_vocal = false;
  PositionSoundEmitter m_position;
  SceneNodeSoundEmitter m_node;
  bool m_onPlayer = false;
};

// Empties the scratch pool alias events share.
void SoundAliasEventClearStaticEntries();

// The base of the gameplay sound events: numbers (a gun, a projectile, a surface, a
// movement) become an alias name by fixed tables, tried in the current sound zone's
// variant first. The fields are filled by the sender; the emitter (SetEmitter) is the
// sender's and only needs to live through the send.
class Qor3SoundEvent : public Vantor::SoundEvent {
 public:
  uint32_t SendEvent() override { return 0; }
  // Stops a handle's sound (no end callback); 0 is ignored.
  static void EndEvent(uint32_t handle);

  // Empties every static list of the game sound events (the bullets' impact counts
  // among them) and clears the pause: at sound start-up, each level's set-up and a
  // quick restart.
  static void InitStaticData();
  // Empties the scratch pool, the soldiers' voice lists (opening their gates) and the
  // vehicle sounds.
  static void InitStaticSoundEntries();
  // While paused, impacts and collisions do not play and whiz-bys and vehicles hold
  // still; the soldiers' voices pause with them.
  static void Pause(bool paused);
  static bool IsPaused();

  int azimuth = 0;            // 16-bit, as the listener hears it
  float distance = 0.0f;      // from the listener
  int surface = 1;            // 1-based surface sound
  int opcode = 0;             // 0-based movement code
  float volumeScale = 1.0f;   // multiplies the alias's volume (sets it, for collisions)
  int player = 1;             // nonzero: the player's own sound, not a soldier's
  float pitchScale = 1.0f;    // multiplies the alias's pitch

 protected:
  // Gives each pooled entry the event's azimuth, distance and emitter.
  void PlaceEntries() const;
};

// A movement's foley: "Mvmt_<movement>_<surface>" for the player ("NPC_..." for a
// soldier) in the zone's variant, then without the surface.
class OpCodesSoundEvent : public Qor3SoundEvent {
 public:
  uint32_t SendEvent() override;
  // Foley events sent since start-up, and the last one sent.
  static int GetNumSent();
  static const OpCodesSoundEvent& GetLastSent();
};

// A shot: "WpnFire_<PC|NPC>_<gun>" (or "WpnDryFire_..."), with "_IRON", "_LP" and "_END"
// as flagged and the zone's suffix; when the zone has no variant, "WpnFire_<gun>" alone.
// Concurrent shots are limited: 20 soldier one-shots and 10 loops (the farthest gives
// way), 2 of each for the player (the oldest gives way).
class GunshotSoundEvent : public Qor3SoundEvent {
 public:
  GunshotSoundEvent() { player = 0; }  // a soldier's shot unless the weapon says the player's
  uint32_t SendEvent() override;
  // Ends a shot (a loop) by its handle: 0 when it was held and is stopped, 1 otherwise.
  static int EndEvent(uint32_t handle);
  // Drops a handle from the limit lists; false when no list holds it.
  static bool RemoveEvent(uint32_t handle);
  static void NotifyCallback(Vantor::SoundEntry* entry, Vantor::SoundCBEventCode code);
  static void InitStaticData();
  // Handles held in the limit lists, all four together.
  static int GetNumHeld();
  // Gunshot events sent since start-up.
  static int GetNumSent();

  int gunType = 0;            // 0-based
  PositionSoundEmitter emitter;  // where a soldier's shot is heard; the player's is on him
  int32_t bulletAzimuth = 0;   // of the shot's last bullet, for the weapon's own use
  int32_t bulletDistance = 0;
  int16_t clipCount = 0;
  int16_t clipSize = 0;
  bool looping = false;
  bool loopEnd = false;
  bool ironSights = false;
  bool dryFire = false;
};

// A projectile's impact on a surface: "ProjType_<projectile>_<surface>" in the zone's
// variant, then "ProjType_<projectile>"; with the player prefix, "PC_" forms first. The
// last three impacts are held; a fourth stops the oldest.
class ProjImpactSoundEvent : public Qor3SoundEvent {
 public:
  uint32_t SendEvent() override;
  static void InitStaticData();
  int projectileType = 1;     // 1-based
  bool playerPrefix = false;
};

// A soldier's reload step: "WpnReload_NPC_<gun>_Sound<step>" in the zone's variant.
class NPCReloadSoundEvent : public Qor3SoundEvent {
 public:
  uint32_t SendEvent() override;
  int step = 1;               // 1 to 5
  int gunType = 0;
};

// A smart object's collision: its alias as given, every entry at the volume scale.
class SOBCollisionSoundEvent : public Qor3SoundEvent {
 public:
  uint32_t SendEvent() override;
  uint32_t alias = 0;
};

// The direction of a position as a listener (its world matrix) hears it: the
// horizontal angle from the listener's front toward its right, 65536 to a full turn
// (0 ahead, 16384 to the right, 32768 behind).
int32_t GetAzimuth(const CVector3& position, const CMatrix& listener);

// Impact-sound surfaces of bodies and the projectile kind of a bullet.
inline constexpr int kImpactSurfaceFlesh = 42;
inline constexpr int kImpactSurfaceHelmet = 43;
inline constexpr int kImpactProjectileBullet = 1;

// The impact of a projectile type on a surface sound at a position: heard from the
// listener (the nearest avatar) or, on the listener, without direction or distance;
// `player` tries the player's own impact aliases first. The handle, 0 when none plays.
uint32_t PlayImpactSound(int surface, int projectileType, const CVector3& position, bool player, bool onListener);
int GetNumImpactSoundsPlayed();
int GetLastImpactSoundIndex();
