#pragma once
// The cinematic look-at of the player's view. A scripted sequence pitches a request
// naming a script group; the controller finds the first thing of that group that can
// be looked at (soldiers first, then the registered targets), hides the player's
// weapon, switches the player to the look-at view, opens the camera's letterbox and
// turns the player's yaw and pitch towards the target by a tenth of the remaining angle
// each update; once both are aligned and the hold time has passed the request is done,
// and a catch gives the view back. Look-at targets (objects/LookAtTargets.h) are small
// adapters owned by what they describe; an owner removes its target from the
// controller, the targets' holder, before deleting it.
// Start-up and level restarts make the controller (InitClass); restarts and shutdown
// empty it (Restart). The player acted on is the scene's first avatar. Main thread.

#include <cstdint>

#include "core/CMatrix.h"
#include "core/CVector3.h"
#include "objects/LookAtTargets.h"
#include "scriptobjects/FlexPropDatabase.h"

class BSObject;
class IGagActor;
class Player;
class TriggerObject;

namespace CinematicTools {

// A placed look-at trigger as a target: the trigger's script object and position; it
// has no matrices, is always valid, and marks the trigger's used flag (the owner's).
class LookAtTriggerTarget : public ILookAtTarget {
 public:
  LookAtTriggerTarget(const TriggerObject& trigger, bool& used) : m_trigger(trigger), m_used(used) {}
  BSObject* GetBSObject() const override;
  void GetPosition(CVector3& out) const override;
  void GetLocalToWorldMatrix(CMatrix&) const override {}
  bool GetAttachPointMatrix(uint32_t, CMatrix&) const override { return false; }
  bool IsValid() const override { return true; }
  void SetLookAtTargetUsed() override { m_used = true; }

 private:
  const TriggerObject& m_trigger;
  bool& m_used;
};

// A look-at request, as the sequence action that starts a look-at builds it.
struct PitchProperties {
  uint8_t flag = 0;                        // no behaviour depends on it
  propertydata::FlexPropList groups;  // served only when it holds exactly one group
  float firstDuration = 0.0f;              // ticks; carried with the request
  float holdDuration = 0.0f;               // ticks on the target once aligned; 0: done when aligned
  bool wait = false;                       // the end gives the view back and advances the actor
  IGagActor* actor = nullptr;              // the asking sequence
  uint32_t attachPointId = 0;              // 0: the target's position, else this attach point
};

class LookAtController : public ILookAtTargetHolder {
 public:
  static constexpr int kMaxTargets = 10;
  // The turn closes this share of the remaining angle each update; an angle within
  // the tolerance (radians) counts as aligned.
  static constexpr float kTurnStep = 0.1f;
  static constexpr float kAlignedTolerance = 0.0001f;
  static constexpr float kLetterBoxTime = 2.0f;

  // The controller; null before the first InitClass.
  static LookAtController* m_pLookAtController;

  // Makes the controller, or empties the target list of the one there is.
  static void InitClass();
  // Ends the request (the player and the letterbox are left as they are) and empties
  // the target list.
  static void Restart();

  // Empties the target list.
  void Reset();
  // Registers the target at the back of the list: refused (false) when a registered
  // target lists one of its groups already (the first registration of a group wins),
  // when it is registered already, or when the ten places are taken (with a message).
  bool Add(ILookAtTarget& target);
  // Forgets the target: a registered one leaves the list and any turn stops; the
  // current unlisted target ends its look-at (with the wait flag the view is given
  // back and the sequence advances). The controller never touches it again.
  void Remove(ILookAtTarget& target) override;
  // Starts a look-at at the first target of the request's group.
  void Pitch(const PitchProperties& request);
  // Ends the look-at: the view goes back under the player facing where the camera
  // looks, the weapon comes back and the letterbox closes. Nothing for the player when
  // no look-at has started since the last catch.
  void Catch();
  // The per-frame step (frames, ticks), run by the player's post-update in the
  // look-at view.
  void UpdateView(float dt);

  int GetNumTargets() const { return m_numTargets; }
  ILookAtTarget* GetTarget(int index) const { return index >= 0 && index < m_numTargets ? m_targets[index] : nullptr; }
  ILookAtTarget* GetCurrentTarget() const { return m_target; }
  bool IsDone() const { return m_done; }
  bool IsTurning() const { return m_stepping; }
  float GetYaw() const { return m_yaw; }
  float GetPitch() const { return m_pitch; }
  float GetHoldTimer() const { return m_holdTimer; }
  const CVector3& GetTargetPoint() const { return m_targetPoint; }

 private:
  // The search's answer: whether an owner of the group was found, and its target
  // (null when that owner has none).
  struct Found {
    bool found = false;
    ILookAtTarget* target = nullptr;
  };
  Found FindNPCLookAtTarget(uint32_t group) const;
  // The first smart object of the group that is a look-at target.
  Found FindSOBLookAtTarget(uint32_t group) const;
  Found FindListedTarget(uint32_t group) const;
  bool SetActionParameters(const PitchProperties& request, ILookAtTarget* target);
  void SetActionOrientation(Player& player);
  void UpdateLookAtTargetPosition();
  void UpdateTargetView(float dt);
  // The request ends; with the wait flag the view is given back and the sequence
  // advances.
  void EndRequest();
  void ClearRequest();
  int IndexOf(const ILookAtTarget& target) const;

  ILookAtTarget* m_targets[kMaxTargets] = {};
  int m_numTargets = 0;

  PitchProperties m_request;
  ILookAtTarget* m_target = nullptr;
  bool m_started = false;  // a look-at took the view and no catch has given it back
  int m_savedViewMode = 0;
  bool m_done = true;
  CVector3 m_targetPoint{0.0f, 0.0f, 0.0f};
  CMatrix m_startCamera{true};
  float m_holdTimer = 0.0f;  // ticks
  float m_yaw = 0.0f;
  float m_pitch = 0.0f;
  bool m_stepping = false;  // the per-frame step is the turn
};

}  // namespace CinematicTools
