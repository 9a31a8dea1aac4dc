#pragma once
// The player's aiming, owned by the Player: raising the weapon in hand to the sights or
// the scope with the change of the field of view, the scope's zoom steps, the view's
// kick of a shot, the weapon's spread (which an explosion's push widens), and what lies
// under the cross-hair with the sticky aim that lets the view follow a target near it.
// Frames are of 1/59.94 s; angles in radians. Main thread.

#include "scene/SceneNode.h"

class CWeapon;
class Player;

class PlayerAiming {
 public:
  explicit PlayerAiming(Player& player) : m_player(player) {}
  PlayerAiming(const PlayerAiming&) = delete;
  PlayerAiming& operator=(const PlayerAiming&) = delete;

  // ---- aiming and zoom
  // Aiming from the controller's value 0 to 255: above 32 the model in hand is raised
  // to the eye or the scope (its zoom field of view, event 8, its sights, the aiming
  // flag), below 16 it is lowered again (the default field of view, event 9); between,
  // nothing changes. Not on a mounted gun, under a parachute, sprinting, with nothing
  // in hand or with a model that cannot aim. A scope with an overlay snaps the field
  // of view; sights ease it.
  void Aim(int value);
  // Stops aiming without the weapon's script: the view eases back to the default field
  // of view, the model in hand lowers its sights and the aiming flag clears. Nothing
  // while not aiming.
  void Leave();
  // One zoom step of a scope in or out, between the model's limits (the zoom sound
  // loops while steps follow one another).
  void ZoomIn() { StepZoom(true); }
  void ZoomOut() { StepZoom(false); }
  // Each begin-update forgets the last frame's zoom step; once a frame, a frame without
  // a zoom step ends the zoom sound.
  void BeginFrame() { m_zoomActive = false; }
  void EndZoomFrame() {
    if (!m_zoomActive) m_zoomSoundPlaying = false;
  }
  bool IsZoomSoundPlaying() const { return m_zoomSoundPlaying; }
  // The mask of the scope the player looks through: the current model's aim mask
  // texture while he aims with a magnifying scope; null otherwise.
  const void* GetScopeTexture() const;

  // ---- the view's kick of a shot
  // Halved crouched, quartered prone, three quarters of that while aiming; a reduced
  // kick restores 1.25 times as fast.
  void Kick(float kick, float restore);
  float GetKickPending() const { return m_kickPending; }
  float GetKickRestoreRate() const { return m_kickRestoreRate; }
  // The look's pitch step (radians) of `frames`: the kick kept from earlier shots
  // springs back from it and the pending kick joins it; returns the pending kick taken.
  float TakeKick(float& pitchStep, float frames);
  // What of the pending kick the pitch limit did not cut is kept to spring back.
  void KeepKick(float pending, float cut);

  // ---- the weapon's spread
  // Each frame from the post-update: the spread of the weapon in hand eases (8 a second,
  // a third of that while an explosion's long push lasts) towards a target between the
  // weapon's minimum and maximum spread, moved by the stance and the sights and raised
  // by a jump, turning, moving, an explosion's short push, the frame's shot and a hit.
  // Aiming through a scope gives the minimum at once. Nothing without a weapon in hand.
  void UpdateSpread(float frames);
  float GetSpread() const { return m_spread; }  // radians
  float GetSpreadDrawDistance() const;
  // A hit this frame widens the spread once.
  void MarkHit() { m_hitThisFrame = true; }
  bool WasHitThisFrame() const { return m_hitThisFrame; }
  // An explosion's push (the last force is kept): a short push of 0.2 x force seconds
  // that widens the spread and a long one of 2 x force seconds that slows its recovery.
  void Push(float force);
  float GetExplosionForce() const { return m_explosionForce; }
  float GetShortPushTime() const { return m_explosionPush[0]; }
  float GetLongPushTime() const { return m_explosionPush[1]; }

  // ---- the cross-hair and the sticky aim
  // What lies under the cross-hair along the current weapon's aim, within 100 units:
  // a soldier (or, in multiplayer, an avatar body) in clear view, with its horizontal
  // offset from the aim line squared and the distance along it; another node with no
  // offset; null for nothing.
  SceneNode* GetCrossHairTarget(float& offset, float& distance);
  // The cross-hair target, and the sticky target when it is a living enemy.
  void FindBestTargets(SceneNode** sticky, SceneNode** crossHair);
  // Turns the view after the sticky target by the tuning's gains, then takes the
  // target as the new sticky target (null clears it). The frame time is not used.
  void ApplyStickyAim(float frames, SceneNode* target);
  // Each begin-update: the targets found, and the sticky aim run or cleared.
  void UpdateStickyAim(float frames);
  void ClearStickyAim();
  SceneNode* GetStickyTarget() const { return m_stickyTarget.Get(); }
  SceneNode* GetCrossHairNode() const { return m_crossHairTarget.Get(); }
  float GetCrossHairOffset() const { return m_crossHairOffset; }
  float GetCrossHairDistance() const { return m_crossHairDistance; }
  float GetStickyYaw() const { return m_stickyYaw; }
  float GetStickyPitch() const { return m_stickyPitch; }

 private:
  void StepZoom(bool in);
  // The frame's share of the spread range that movement, an explosion, the shot and a
  // hit add to the spread's target (the short push runs down, the hit is used up).
  float SpreadCost(float frames, const CWeapon& weapon);

  Player& m_player;
  bool m_zoomActive = false;         // a zoom step this frame
  bool m_zoomSoundPlaying = false;   // the zoom sound loops
  bool m_restoreFovPending = false;  // aiming ended; the default field of view comes back
  float m_kickRestoreRate = 0.0f;
  float m_kickPending = 0.0f;
  float m_kickAccumulated = 0.0f;
  float m_spread = 0.0f;  // the weapon's spread, radians
  bool m_hitThisFrame = false;
  float m_explosionForce = 0.0f;
  float m_explosionPush[2] = {0.0f, 0.0f};  // short, long (seconds)
  WeakPtr<SceneNode, 12> m_stickyTarget;
  WeakPtr<SceneNode, 12> m_crossHairTarget;
  float m_crossHairOffset = 0.0f;    // squared horizontal distance from the aim line
  float m_crossHairDistance = 0.0f;  // along the aim ray
  float m_stickyYaw = 0.0f;          // 0: unmeasured
  float m_stickyPitch = 0.0f;
};
