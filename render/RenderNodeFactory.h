#pragma once
// The four pools of render nodes: rigid, skinned, container and world nodes, built
// empty before start-up, sized at level start, emptied at a restart and freed at level
// end. A full pool, or a kind with no pool, yields no node: owners tolerate a missing
// render node (the object is then not drawn). Main thread, except the sizing in the
// level-load phase of the loading thread.

#include <cstdint>

class CRigidRenderNode;
class GameObjectFactory;
class IRenderNode;

class RenderNodeFactory {
 public:
  // Type ids: CRC-32 of the kind's name.
  static constexpr uint32_t kRigidRenderNode = 0x3B9EB4C8;      // "RigidRenderNode"
  static constexpr uint32_t kSkinnedRenderNode = 0xAAB4AD23;    // "SkinnedRenderNode"
  static constexpr uint32_t kContainerRenderNode = 0xE93FAAB6;  // "ContainerRenderNode"
  static constexpr uint32_t kWorldRenderNode = 0xC150232C;      // "WorldRenderNode"

  // Pool sizes from the level data, in its order.
  struct Counts {
    int32_t rigid = 0;
    int32_t skinned = 0;
    int32_t container = 0;
    int32_t world = 0;
  };

  // Sizes the pools in the order rigid, skinned, container, world.
  static void Init(const Counts& counts);
  // A new node of the kind, outside the scene (its owner binds it), or null.
  static IRenderNode* AllocateRenderNode(uint32_t typeId);
  // Returns the node to its pool, whose destructor takes it out of the scene; null is
  // ignored.
  static void DeallocateRenderNode(IRenderNode* node);
  // Level restart: every live node destroyed, every slot free.
  static void Reset();
  static void Shutdown();

  static GameObjectFactory& GetRigidRenderNodeFactory();
  static GameObjectFactory& GetSkinnedRenderNodeFactory();
  static GameObjectFactory& GetContainerRenderNodeFactory();
};
