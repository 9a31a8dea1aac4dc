#include "render/RenderNodeFactory.h"

#include "objects/GameObjectFactory.h"
#include "render/CRigidRenderNode.h"

namespace {

struct Pools {
  GameObjectFactory rigid;
  GameObjectFactory skinned;
  GameObjectFactory container;
  GameObjectFactory world;
};

// Built on first use, before the first level; destroyed at exit.
Pools& GetPools() {
  static Pools pools;
  return pools;
}

IGameObject* GameObjectOf(IRenderNode* node) {
  if (CRigidRenderNode* rigid = node->AsRigidRenderNode()) return rigid;
  return nullptr;
}

}  // namespace

void RenderNodeFactory::Init(const Counts& counts) {
  Pools& pools = GetPools();
  pools.rigid.Init("RigidRenderNodes", sizeof(CRigidRenderNode), counts.rigid, 0.0f);
  // Skinned, container and world nodes are not made by this program: their pools get
  // no slots, so every request for them yields null.
  pools.skinned.Init("SkinnedRenderNodes", 0, 0, 0.0f);
  pools.container.Init("ContainerRenderNodes", 0, 0, 0.0f);
  pools.world.Init("WorldRenderNodes", 0, 0, 0.0f);
}

IRenderNode* RenderNodeFactory::AllocateRenderNode(uint32_t typeId) {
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
