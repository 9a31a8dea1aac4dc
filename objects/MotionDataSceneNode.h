#pragma once
// Recorded motion played on the scene: a MotionDataSceneNode is a scene node whose
// local transform follows a motion track (render/MotionData.h), carrying whatever is
// attached beneath it. Timing, looping and the end notifications live in its
// MotionDataPlayer. Time is in track frames; update steps in game frames. Main
// thread only.

#include <cstdint>

#include "core/CMatrix.h"
#include "core/ClassAllocation.h"
#include "scene/SceneNode.h"

class IEventReceiver;
class MotionData;

class MotionDataPlayer {
 public:
  enum Mode : int32_t { Once = 0, Loop = 1, PingPong = 2 };  // other values play once
  enum Method : int32_t { Linear = 0, CatmullRom = 1 };      // other values are linear
  // Ids of the events sent to the receiver.
  enum Event : uint32_t {
    kEventEnd = 0xB3567E62,           // the end reached in mode once
    kEventLoop = 0x0889579E,          // a loop wrapped
    kEventPingPongEnd = 0x3CB6D6EB,   // a ping-pong reached the end
    kEventPingPongStart = 0xFAD9DF6C  // a ping-pong reached the start
  };

  // Stores the track (not owned; null plays nothing) and stops. A track with a pivot
  // sets the pivot matrix and its inverse; otherwise both stay.
  void SetMotion(MotionData* motion);
  // Time 0, rate +1 / ticks per frame.
  void Stop();
  void SetMode(int32_t mode) { m_mode = mode; }
  void SetMethod(int32_t method) { m_method = method; }
  // Returns the previous receiver.
  IEventReceiver* SetEventReceiver(IEventReceiver* receiver);
  // Hands a SimpleEvent with the id to the receiver, if there is one.
  void SendEvent(uint32_t event);
  // Advances by dt game frames, wrapping, reversing and notifying as the mode says.
  void Play(float dt);

  MotionData* GetMotion() const { return m_motion; }
  float GetTime() const { return m_time; }
  // Moves the play position (a checkpoint's); the next Play goes on from there.
  void SetTime(float time) { m_time = time; }
  float GetRate() const { return m_rate; }
  int32_t GetMode() const { return m_mode; }
  int32_t GetMethod() const { return m_method; }
  const CMatrix& GetPivot() const { return m_pivot; }
  const CMatrix& GetInversePivot() const { return m_inversePivot; }

 private:
  MotionData* m_motion = nullptr;
  float m_time = 0.0f;
  float m_rate = 1.0f;
  int32_t m_mode = Once;
  int32_t m_method = Linear;
  IEventReceiver* m_receiver = nullptr;
  CMatrix m_pivot{true};
  CMatrix m_inversePivot{true};
};

class MotionDataSceneNode : public SceneNode {
  CORE_CLASS_ALLOCATION(0)

 public:
  MotionDataSceneNode() = default;
  // The scene's deferred destruction ends the node.
  void Destroy() override { delete this; }
  // Goes when its children have gone or a once-track has ended; otherwise plays and
  // sets the local transform from the track.
  void BeginUpdate(float dt) override;

  MotionDataPlayer& GetMotionPlayer() { return m_player; }
  void SetStartingLocalToParent(const CMatrix& matrix) { m_start = matrix; }

 private:
  MotionDataPlayer m_player;
  CMatrix m_start{true};
};
