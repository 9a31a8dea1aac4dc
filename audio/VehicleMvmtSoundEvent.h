#pragma once
// A vehicle's movement sounds: a loop chosen by its movement state ("<header>_Move_LP",
// "<header>_Idle_LP", ...) and one-shots ("_Start", "_Stop", pass-bys), all following the
// vehicle's node. A sent event registers a copy of itself under a small id; from then on
// the copy's loop follows the vehicle by itself in the schedule's update notifications:
// the engine's revolutions (or the speed) drive the pitch, and a vehicle at rest long
// enough drops from the moving loop to the idle loop. The vehicle ends its id and sends
// a new event when its engine's sound mode changes. Main thread.

#include <cstdint>

#include "audio/GameSoundEvents.h"
#include "scene/SceneNode.h"

// What the movement sounds read of a vehicle, through its scene node.
namespace Vantor {
class SoundEntryPool;
}

class IVehicleSoundSource {
 public:
  static constexpr SceneNodeKind kSceneNodeKind{"IVehicleSoundSource"};
  virtual float GetRpm() const = 0;
  virtual float GetIdleRpm() const = 0;
  // Pitch units (4096 = the sample's own pitch) per revolution above idle.
  virtual float GetRevPitchFactor() const = 0;

 protected:
  ~IVehicleSoundSource() = default;
};

class VehicleMvmtSoundEvent : public Qor3SoundEvent {
 public:
  enum VehicleType : int { kTank = 0, kJeep = 1, kRevolutionDriven = 9 };
  enum State : int {
    kStart = 0, kStop = 1, kMoveLoop = 2, kMoveAccelLoop = 3, kMoveDeccelLoop = 4,
    kIdleLoop = 5, kSkid = 6, kSqueak = 7, kDestroy = 8,
  };
  static constexpr int kNumVehicleTypes = 10;
  static constexpr int kNumStates = 9;
  static constexpr int kMostRegistered = 64;
  // Callback ticks at rest in Move_LP after which the idle loop takes over.
  static constexpr float kIdleAfterTicks = 15.0f;
  enum UpdateMask : int { kUpdateState = 1, kUpdateType = 2, kUpdateDetail = 4 };

  VehicleMvmtSoundEvent() = default;
  VehicleMvmtSoundEvent(const VehicleMvmtSoundEvent& other) : Qor3SoundEvent(other) { *this = other; }
  VehicleMvmtSoundEvent& operator=(const VehicleMvmtSoundEvent& other);

  void SetVehicleTypeId(int type);
  void SetSoundAliasHeader(const char* text);
  const char* GetSoundAliasHeader() const { return m_header; }
  // The event follows the node of the given scene-node emitter.
  void SetEmitter(Vantor::SoundEmitter* emitter) override;
  void SetSceneNode(SceneNode* node);
  SceneNode* GetSceneNode() const { return m_node.GetSceneNode(); }
  // Ends the id when it is registered for that node (ids restart at every level).
  static void EndEventOf(uint32_t id, const SceneNode* node);

  // The registration id (from 1), or 0 when refused.
  uint32_t SendEvent() override;
  // Applies this event's masked fields to the registered copy: 0, or 1 when the id is
  // unknown or its vehicle is gone.
  int UpdateEvent(uint32_t id) override;
  // Stops the copy's sound and unregisters it: 0, or 1 when unknown.
  static int EndEvent(uint32_t id);
  static void NotifyCallback(Vantor::SoundEntry* entry, Vantor::SoundCBEventCode code);
  static void InitStaticData();
  // Unregisters every copy and restarts the ids at 1.
  static void ClearRegistered();
  // The registered copy of an id; null when none.
  static const VehicleMvmtSoundEvent* Find(uint32_t id);
  static int GetNumRegistered();

  int state = kStop;
  int vehicleType = 0;
  int detail = 2;             // types other than 9: 0 loops and one-shots, 1 loops only, 2 nothing
  bool oneShot = false;
  bool noDoppler = false;
  int updateMask = 0;
  int basePitch = 4096;
  float speed = 0.0f;
  float rpm = 0.0f;
  float idleRpm = 0.0f;
  uint32_t id = 0;
  uint32_t soundHandle = 0;
  float idleTimer = 0.0f;
  bool oneShotPlaying = false;

  // The loop's pitch for a speed, by the type's row of the pitch table: the base pitch at
  // the type's reference speed, 0.6 of it at 0.6 of that speed and below, 1.4 at 1.4 and
  // above.
  static int SpeedPitch(int type, int basePitch, float speed);

 private:
  SceneNode* Node() const { return m_node.GetSceneNode(); }
  void ReadInputs();
  // Bit 0 stops the loop, bit 1 starts the state's loop.
  void UpdateVehicleSound(int flags);
  void PlayOneshotSound();
  bool LookUpState(int zone) const;
  void FollowNode(Vantor::SoundEntryPool& pool, uint32_t mask) const;

  char m_header[35] = {};
  SceneNodeSoundEmitter m_node;
};
