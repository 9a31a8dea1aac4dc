#pragma once
// Where a sound plays: an emitter the game builds on the stack and every scheduled
// entry clones into a slot of the emitter pool, so the sound outlives the caller.
// Distances and azimuths are to the nearest listener (the scene's closest avatar).
// Main thread.

#include <cstdint>
#include <new>

#include "core/CMatrix.h"
#include "core/CVector3.h"
#include "scene/ISubject.h"
#include "scene/SceneNode.h"

namespace Vantor {

class SoundEmitter {
 public:
  SoundEmitter() = default;
  SoundEmitter(const SoundEmitter&) : m_occluded(false) {}
  SoundEmitter& operator=(const SoundEmitter&) = delete;
  virtual ~SoundEmitter() = default;
  // Constructs a copy in `memory` (an emitter-pool slot); its occluded flag starts false.
  virtual SoundEmitter* Clone(void* memory) const = 0;
  virtual float GetDistance() = 0;
  virtual uint16_t GetAzimuth() const = 0;
  virtual SceneNode* GetObjRef() const = 0;
  // 0 scene-node emitter, 1 position emitter.
  virtual int GetType() const = 0;
  // The lip-sync filter of the speaker; none here.
  virtual const void* GetFilterDef() const { return nullptr; }

  bool IsOccluded() const { return m_occluded; }

 protected:
  // Sets the occluded flag from the occlusion volume for a source at `position`.
  void TestOcclusion(const CVector3& position);

 private:
  bool m_occluded = false;
};

}  // namespace Vantor

// Follows a scene node; reports no object once the node is destroyed.
class SceneNodeSoundEmitter final : public Vantor::SoundEmitter {
 public:
  SceneNodeSoundEmitter() = default;
  explicit SceneNodeSoundEmitter(SceneNode* node) { SetSceneNode(node); }
  SceneNodeSoundEmitter(const SceneNodeSoundEmitter& other) : Vantor::SoundEmitter(other) { SetSceneNode(other.GetObjRef()); }
  void SetSceneNode(SceneNode* node) { m_node.Set(node); }
  SceneNode* GetSceneNode() const { return m_node.Get(); }

  Vantor::SoundEmitter* Clone(void* memory) const override { return new (memory) SceneNodeSoundEmitter(*this); }
  float GetDistance() override;
  uint16_t GetAzimuth() const override;
  SceneNode* GetObjRef() const override { return m_node.Get(); }
  int GetType() const override { return 0; }

 private:
  WeakPtr<SceneNode, 8> m_node;
};

// A fixed world point.
class PositionSoundEmitter final : public Vantor::SoundEmitter {
 public:
  PositionSoundEmitter() = default;
  PositionSoundEmitter(const CVector3& at) : position(at) {}  // NOLINT: built in place by callers
  PositionSoundEmitter(const PositionSoundEmitter& other) : Vantor::SoundEmitter(other), position(other.position) {}
  void SetPosition(const CVector3& at) { position = at; }

  Vantor::SoundEmitter* Clone(void* memory) const override { return new (memory) PositionSoundEmitter(*this); }
  float GetDistance() override;
  uint16_t GetAzimuth() const override;
  SceneNode* GetObjRef() const override { return nullptr; }
  int GetType() const override { return 1; }

  CVector3 position{0.0f, 0.0f, 0.0f};
};

namespace Vantor {

// The volume inside which sounds are heard unoccluded (kind 0 sphere, 1 vertical
// cylinder, other values an oriented box), filled by occlusion triggers.
struct SoundOcclusionVolume {
  int kind = 0;
  CVector3 centre{0.0f, 0.0f, 0.0f};
  CMatrix boxFrame{true};  // rows right, front, up, origin
  float radius = 0.0f;
  float top = 0.0f;     // cylinder: highest height above the centre
  float bottom = 0.0f;  // cylinder: lowest height above the centre
  float halfExtents[3] = {0.0f, 0.0f, 0.0f};
  bool active = false;
};
SoundOcclusionVolume& GetSoundOcclusionVol();

// The direction of `position` as `listener` hears it: 0 ahead, 16384 right, -16384
// left, +-32768 behind; 0 straight above or below.
int CalculateAzimuth(const CVector3& position, const SceneNode* listener);
bool IsEmitterInOcclusionBox(const CVector3& position);

// Bytes an emitter-pool slot needs for the largest emitter kind.
inline constexpr int kLargestSoundEmitter =
    sizeof(SceneNodeSoundEmitter) > sizeof(PositionSoundEmitter) ? sizeof(SceneNodeSoundEmitter)
                                                                 : sizeof(PositionSoundEmitter);

}  // namespace Vantor
