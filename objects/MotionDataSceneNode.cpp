/*
 * Drives a scene node along a recorded motion track. On each update the node first decides whether
 * it is finished, then lets its player advance the time and send events, and finally samples the
 * track at the new time to build its local matrix. The player's mode and rate decide how time
 * moves; the node only reads the result.
 */
#include "objects/MotionDataSceneNode.h"

#include "game/EventReceivers.h"
#include "game/IEvent.h"
#include "render/MotionData.h"

namespace {

// At 2 ticks per frame the rate is 0.5, so one game frame advances the track by half a frame.
float FramesPerTick(const MotionData& motion) { return 1.0f / static_cast<float>(motion.GetTicksPerFrame()); }

// The rotation as a matrix with the position as its position row.
CMatrix FrameMatrix(const CQuaternion& rotation, const CVector3& position) {
  CMatrix m(true);
  rotation.GetMatrix(m);
  m.SetPos(position);
  return m;
}

}  // namespace

void MotionDataPlayer::SetMotion(MotionData* motion) {
  m_motion = motion;
  // Must follow the assignment above, because Stop takes the rate from the new track.
  Stop();
  if (motion != nullptr && motion->HasPivot()) {
    m_pivot = FrameMatrix(motion->GetPivotRotation(), motion->GetPivotPosition());
    m_inversePivot.Inverse(m_pivot);
  }
}

void MotionDataPlayer::Stop() {
  m_time = 0.0f;
  m_rate = m_motion != nullptr ? FramesPerTick(*m_motion) : 1.0f;
}

IEventReceiver* MotionDataPlayer::SetEventReceiver(IEventReceiver* receiver) {
  IEventReceiver* previous = m_receiver;
  m_receiver = receiver;
  return previous;
}

void MotionDataPlayer::SendEvent(uint32_t event) {
  if (m_receiver == nullptr) return;
  SimpleEvent simple(event);
  m_receiver->HandleEventOrMessage(simple);
}

void MotionDataPlayer::Play(float dt) {
  if (m_motion == nullptr) return;
  m_time += m_rate * dt;
  const auto n = static_cast<float>(m_motion->GetNumFrames());
  switch (m_mode) {
    case Loop:
      if (m_time > n) {
        SendEvent(kEventLoop);
        // Subtracting keeps the overshoot: with 30 frames, 30.5 becomes 0.5, not 0.
        m_time -= n;
      }
      break;
    case PingPong:
      if (m_time > n) {
        SendEvent(kEventPingPongEnd);
        // The direction is set outright, not negated, so a further call with the time still past
        // the end cannot turn it forward again.
        m_rate = -FramesPerTick(*m_motion);
      } else if (m_time < 0.0f) {
        SendEvent(kEventPingPongStart);
        m_rate = FramesPerTick(*m_motion);
      }
      break;
    default:
      if (m_time >= n) SendEvent(kEventEnd);
      break;
  }
}

void MotionDataSceneNode::BeginUpdate(float dt) {
  SceneNode::BeginUpdate(dt);
  MotionData* motion = m_player.GetMotion();
  // Tested before the track, so a node without children goes even when it has no motion.
  if (GetFirstChild() == nullptr) {
    MarkForDestruction(1);
    return;
  }
  if (motion == nullptr) return;
  const int32_t mode = m_player.GetMode();
  const bool once = mode != MotionDataPlayer::Loop && mode != MotionDataPlayer::PingPong;
  // Checked before playing: the update that reaches the end still sends its event and applies that
  // pose, and the node is marked on the next one.
  if (once && m_player.GetTime() >= static_cast<float>(motion->GetNumFrames())) {
    MarkForDestruction(1);
    return;
  }
  m_player.Play(dt);
  const float time = m_player.GetTime();
  const CVector3 position = m_player.GetMethod() == MotionDataPlayer::CatmullRom ? motion->GetPositionCatmullRom(time)
                                                                                : motion->GetPositionLinear(time);
  const CMatrix frame = FrameMatrix(motion->GetRotationSlerp(time), position);
  CMatrix local = frame;
  if (motion->GetMotionRelative()) {
    if (motion->HasPivot()) {
      CMatrix a, b;
      // The track's frame acts about the pivot: inverse pivot, frame, pivot, then the starting
      // transform. An identity frame cancels the pivot pair and leaves just the start.
      a.Multiply(m_player.GetInversePivot(), frame);
      b.Multiply(a, m_player.GetPivot());
      local.Multiply(b, m_start);
    } else {
      local.Multiply(frame, m_start);
    }
  }
  // Removes rounding error from the products, along with any scale in the starting matrix.
  local.Orthonormalize();
  SetTMLocalToParent(local);
}
