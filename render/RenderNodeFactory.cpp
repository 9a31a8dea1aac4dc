/*
 * Hands out and takes back render nodes of four kinds, each from its own pool. Init must give the
 * pools their slot sizes and counts before nodes are allocated; a type id then selects the pool.
 * The way back needs no type id, because the node itself tells its kind and is destroyed through
 * its game-object interface. The pools are shared static state, reached through GetPools.
 */
#include "render/RenderNodeFactory.h"

#include <new>

#include "scene/GameObjectFactory.h"
#include "render/CContainerRenderNode.h"
#include "render/CRigidRenderNode.h"
#include "render/CSkinnedRenderNode.h"
#include "render/CWorldRenderNode.h"

namespace {

struct Pools {
  GameObjectFactory rigid;
  GameObjectFactory skinned;
  GameObjectFactory container;
  GameObjectFactory world;
};

// Built on first use, before the first level; never destroyed: the program may end in
// the middle of a level, after the memory library that holds the slots has stopped.
Pools& GetPools() {
  alignas(Pools) static unsigned char storage[sizeof(Pools)];
  // The static pointer makes the construction happen once, on the first call; later calls return
  // the same pools.
  static Pools* const pools = new (storage) Pools;
  return *pools;
}

// The conversion to IGameObject goes through the concrete class, since that is where the node's
// two interfaces meet. Each cast is tried in turn, and a node of no known kind gives null, which
// DeallocateRenderNode ignores.
IGameObject* GameObjectOf(IRenderNode* node) {
  if (CRigidRenderNode* rigid = node->AsRigidRenderNode()) return rigid;
  if (CSkinnedRenderNode* skinned = node->AsSkinnedRenderNode()) return skinned;
  if (CContainerRenderNode* container = node->AsContainerRenderNode()) return container;
  if (CWorldRenderNode* world = node->AsWorldRenderNode()) return world;
  return nullptr;
}

}  // namespace

void RenderNodeFactory::Init(const Counts& counts) {
  Pools& pools = GetPools();
  pools.rigid.Init("RigidRenderNodes", sizeof(CRigidRenderNode), counts.rigid, 0.0f);
  pools.skinned.Init("SkinnedRenderNodes", sizeof(CSkinnedRenderNode), counts.skinned, 0.0f);
  pools.container.Init("ContainerRenderNodes", sizeof(CContainerRenderNode), counts.container, 0.0f);
  pools.world.Init("WorldRenderNodes", sizeof(CWorldRenderNode), counts.world, 0.0f);
}

IRenderNode* RenderNodeFactory::AllocateRenderNode(uint32_t typeId) {
  if (typeId == kContainerRenderNode) {
    // Starts null, so an allocation that fills in nothing makes the caller receive null.
    CContainerRenderNode* container = nullptr;
    AllocGameObject(GetPools().container, container);
    return container;
  }
  if (typeId == kWorldRenderNode) {
    CWorldRenderNode* world = nullptr;
    AllocGameObject(GetPools().world, world);
    return world;
  }
  if (typeId == kSkinnedRenderNode) {
    CSkinnedRenderNode* skinned = nullptr;
    AllocGameObject(GetPools().skinned, skinned);
    return skinned;
  }
  if (typeId != kRigidRenderNode) return nullptr;
  CRigidRenderNode* node = nullptr;
  AllocGameObject(GetPools().rigid, node);
  return node;
}

void RenderNodeFactory::DeallocateRenderNode(IRenderNode* node) {
  if (node == nullptr) return;
  if (IGameObject* gameObject = GameObjectOf(node)) gameObject->IGO_Destroy();
}

void RenderNodeFactory::Reset() {
  Pools& pools = GetPools();
  pools.rigid.Reset();
  pools.skinned.Reset();
  pools.world.Reset();
  // Containers go last, here and in Shutdown, after the nodes of the other three pools; Init uses
  // a different order.
  pools.container.Reset();
}

void RenderNodeFactory::Shutdown() {
  Pools& pools = GetPools();
  pools.rigid.Shutdown();
  pools.skinned.Shutdown();
  pools.world.Shutdown();
  pools.container.Shutdown();
}

GameObjectFactory& RenderNodeFactory::GetRigidRenderNodeFactory() { return GetPools().rigid; }
GameObjectFactory& RenderNodeFactory::GetSkinnedRenderNodeFactory() { return GetPools().skinned; }
GameObjectFactory& RenderNodeFactory::GetContainerRenderNodeFactory() { return GetPools().container; }
