#pragma once
// Game sound events: a sound played by alias at an emitter, a gunshot with its
// weapon's details, and impact sounds of surfaces. Main thread.
//
// Alias events play through the sound manager's schedule; a gunshot plays its
// weapon's "WpnFire" alias and movement foley its movement's alias ("Mvmt_<name>" for
// the player, "NPC_<name>" for soldiers, without the surface's variants). Impacts are
// counted and dropped. A handle of 0 is a sound that did not start.

#include <cstdint>

#include "audio/SoundEmitter.h"
#include "audio/SoundEvent.h"
#include "core/CVector3.h"

class CMatrix;
class SceneNode;

// A sound played by alias CRC at an emitter (a node or a point; a node-less emitter
// plays on the player). The event keeps its own copy of the emitter, so it may be
// built from a temporary; every scheduled entry clones it again.
class SoundAliasEvent final : public Vantor::SoundEvent {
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

// A foley sound: the alias comes from the movement kind (0-based movement code); the
// volume scale multiplies each entry's volume and the pitch scale its pitch.
struct OpCodesSoundEvent {
  int16_t surfaceType = 0;
  int32_t movementKind = 0;
  float volumeScale = 1.0f;
  float pitchScale = 1.0f;
  int32_t flag = 1;  // set by the player's own foley
  // The handle of the started sound; 0: none started.
  uint32_t SendEvent() const;
  // Foley events sent since start-up, and the last one sent.
  static int GetNumSent();
  static const OpCodesSoundEvent& GetLastSent();
};

class GunshotSoundEvent {
 public:
  // Plays "WpnFire_<PC|NPC>_<gun>" (or "WpnDryFire_..."), with "_IRON", "_LP" and
  // "_END" as flagged: the handle, 0 when the gun type is unknown or nothing plays.
  uint32_t SendEvent();
  // Ends a looping gunshot by its handle; 0 is ignored.
  static void EndEvent(uint32_t handle);
  // Gunshot events sent since start-up.
  static int GetNumSent();

  int16_t gunType = 0;  // the weapon's sound index
  bool playerFlag = false;
  float pitchMultiplier = 1.0f;
  PositionSoundEmitter emitter;
  float azimuth = 0.0f;
  float distance = 0.0f;
  int32_t bulletAzimuth = 0;
  int32_t bulletDistance = 0;
  int16_t clipCount = 0;
  int16_t clipSize = 0;
  bool looping = false;
  bool loopEnd = false;
  bool ironSights = false;
  bool dryFire = false;
};

// The direction of a position as a listener (its world matrix) hears it: the
// horizontal angle from the listener's front toward its right, 65536 to a full turn
// (0 ahead, 16384 to the right, 32768 behind).
int32_t GetAzimuth(const CVector3& position, const CMatrix& listener);

// Impact-sound surfaces of bodies and the projectile kind of a bullet.
inline constexpr int kImpactSurfaceFlesh = 42;
inline constexpr int kImpactSurfaceHelmet = 43;
inline constexpr int kImpactProjectileBullet = 1;

// The impact sound of a surface's sound index at a position.
void PlayImpactSound(int soundIndex, int kind, const CVector3& position, bool a, bool b);
// Impact sounds played since start-up, and the surface sound index of the last one
// (-1 before the first).
int GetNumImpactSoundsPlayed();
int GetLastImpactSoundIndex();
