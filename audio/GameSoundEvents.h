#pragma once
// Game sound events: a sound played by alias at an emitter, a gunshot with its
// weapon's details, and impact sounds of surfaces. Main thread.
//
// Sound is disabled in this program (audio/Sound.h): an event is counted and then
// dropped, and the handle it answers is 0 (no sound started), which callers treat as
// a sound that did not start.

#include <cstdint>

#include "core/CVector3.h"

class CMatrix;
class SceneNode;

// An emitter fixed at a world position.
struct PositionSoundEmitter {
  CVector3 position{0.0f, 0.0f, 0.0f};
};

// An emitter that follows a scene node (null: none bound).
class SceneNodeSoundEmitter {
 public:
  void SetSceneNode(SceneNode* node) { m_node = node; }
  SceneNode* GetSceneNode() const { return m_node; }

 private:
  SceneNode* m_node = nullptr;
};

class SoundAliasEvent {
 public:
  SoundAliasEvent(uint32_t alias, const PositionSoundEmitter& emitter) : m_alias(alias), m_emitter(emitter) {}
  // At a node's emitter, with a pitch scale (1.0 the alias's own pitch).
  SoundAliasEvent(uint32_t alias, const SceneNodeSoundEmitter& emitter, float pitchScale)
      : m_alias(alias), m_node(emitter.GetSceneNode()), m_pitchScale(pitchScale) {}
  // The handle of the started sound; 0: none started.
  uint32_t SendEvent();
  // Stops the sound of a handle; 0 is ignored.
  static void EndEvent(uint32_t handle);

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
  PositionSoundEmitter m_emitter;
  const SceneNode* m_node = nullptr;
  float m_pitchScale = 1.0f;
};

// A foley sound: the sound data builds the alias from the movement kind and the
// surface type under the mover.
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
