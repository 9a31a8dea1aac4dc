#pragma once
// A collection of rigs that move together (the rigs of a smart object or vehicle),
// made from a collection template by the rig manager (ai/rigs/RigManager.h). Its scene node
// carries it: the collection follows the node every frame. Main thread only.

#include <cstdint>

#include "core/CMatrix.h"
#include "core/CVector3.h"

class IEventReceiver;
class SceneNode;

namespace AI::RuntimeRig {

class IRigInstance;

class IRigCollection {
 public:
  // While set, the rigs re-register with the path finder when the collection moves.
  static constexpr uint32_t kReregisterOnMove = 0x40;
  static constexpr uint32_t kLevelCollectionFlag = 0x2;

  // Places the collection; each rig follows from its template.
  virtual void SetLocalToWorld(const CMatrix& matrix) = 0;
  // Change the collection's flags and the same bits of every rig.
  virtual void SetFlags(uint32_t flags) = 0;
  virtual void RemoveFlags(uint32_t flags) = 0;
  virtual uint32_t GetFlags() const = 0;
  // Every rig's receiver.
  virtual void SetEventReceiver(IEventReceiver* receiver) = 0;
  virtual void DebugDraw() const {}
  virtual IRigInstance* GetFirstRig() const = 0;
  virtual IRigInstance* GetNextRig(const IRigInstance* rig) const = 0;
  virtual SceneNode* GetSceneNode() const = 0;
  virtual CVector3 GetPosition() const = 0;
  virtual ~IRigCollection() = default;
};

}  // namespace AI::RuntimeRig
