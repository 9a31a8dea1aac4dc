#include "scene/CScene.h"

#include "platform/arena/ConsoleAddress.h"

#include "core/Print.h"
#include "objects/LODManager.h"
#include "render/CCamera.h"
#include "scene/CDestructorQueue.h"
#include "effects/CFog.h"
#include "scene/GameObjectFactory.h"
#include "player/PlayerWeaponObject.h"
#include "render/CLight.h"
#include "render/CProjector.h"
#include "render/CShadowManager.h"
#include "render/IRenderNode.h"
#include "render/RenderNodeFactory.h"
#include "world/CSkyBox.h"
#include "world/CWorldObject.h"

constinit CScene CScene::g_scene;

// ---- commands ------------------------------------------------------------------------

CScene::SModCommand* CScene::NewCommand(void* node, SceneNode* parent, void (*handler)(SModCommand&)) {
  // One slot always stays free as the scratch slot of a change made at once.
  if (m_locked && m_queueEnd - m_queue >= kQueueSize - 1) {
    SysPrintMsg("CScene: the modification queue is full (%d changes); the change is dropped\n", kQueueSize - 1);
    return nullptr;
  }
  SModCommand* command = m_queueEnd;
  *command = SModCommand{};
  command->node = node;
  command->parent = parent;
  command->scene = this;
  command->handler = handler;
  return command;
}

void CScene::Issue(SModCommand* command) {
  if (command == nullptr) return;
  if (m_locked) {
    ++m_queueEnd;
    return;
  }
  command->handler(*command);
}

void CScene::Unlock() {
  m_locked = false;
  for (SModCommand* command = m_queue; command < m_queueEnd; ++command) command->handler(*command);
  m_queueEnd = m_queue;
}

void CScene::Add(SceneNode& node, SceneNode* parent) {
  if (&node == &m_rootNode) return;
  Issue(NewCommand(&node, parent, &AddNode_now));
}

void CScene::Attach(SceneNode& node, SceneNode& parent, InheritFromParent::Type inherit, KeepTransform::Type keep,
                    const CMatrix& localToParent) {
  SModCommand* command = NewCommand(&node, &parent, &AttachNode_now);
  if (command == nullptr) return;
  command->matrix = localToParent;
  command->inherit = static_cast<uint8_t>(inherit);
  command->keepTransform = static_cast<uint8_t>(keep);
  Issue(command);
}

void CScene::Remove(SceneNode& node) {
  if (&node == &m_rootNode) return;
  Issue(NewCommand(&node, &m_rootNode, &RemoveNode_now));
}

// A slot command refused, with a message, once the four slots are spoken for (counting
// the commands still queued).
bool CScene::IssueSlotCommand(void* object, int& pending, const char* what, void (*handler)(SModCommand&)) {
  if (object == nullptr) return false;
  if (pending >= kMaxLocalPlayers) {
    SysPrintMsg("CScene::Add%s - all %d %s slots are taken\n", what, kMaxLocalPlayers, what);
    return false;
  }
  SModCommand* command = NewCommand(object, &m_rootNode, handler);
  if (command == nullptr) return false;
  ++pending;
  Issue(command);
  return true;
}

bool CScene::AddAvatar(SceneNode* avatar) { return IssueSlotCommand(avatar, m_pendingAvatars, "Avatar", &AddAvatar_now); }

bool CScene::AddCamera(CCamera* camera) { return IssueSlotCommand(camera, m_pendingCameras, "Camera", &AddCamera_now); }

void CScene::SetWorld(CWorldObject* world) { Issue(NewCommand(world, &m_rootNode, &SetWorld_now)); }

void CScene::SetSkyBox(CSkyBox* skyBox) { Issue(NewCommand(skyBox, &m_rootNode, &SetSkyBox_now)); }

// ---- lists ---------------------------------------------------------------------------

void CScene::AppendToList(SceneNode& node, SceneNode*& head, SceneNode*& tail, int& count) {
  node.m_sceneListPrevious = tail;
  node.m_sceneListNext = nullptr;
  if (tail != nullptr) tail->m_sceneListNext = &node;
  if (head == nullptr) head = &node;
  tail = &node;
  ++count;
}

void CScene::TakeFromList(SceneNode& node, SceneNode*& head, SceneNode*& tail, int& count) {
  const bool listed = head == &node || node.m_sceneListPrevious != nullptr;
  if (!listed) return;
  if (node.m_sceneListPrevious != nullptr) node.m_sceneListPrevious->m_sceneListNext = node.m_sceneListNext;
  else head = node.m_sceneListNext;
  if (node.m_sceneListNext != nullptr) node.m_sceneListNext->m_sceneListPrevious = node.m_sceneListPrevious;
  else tail = node.m_sceneListPrevious;
  node.m_sceneListPrevious = nullptr;
  node.m_sceneListNext = nullptr;
  --count;
}

// Moves each child, first to last, to the front of the new parent's children.
void CScene::MoveChildrenTo(SceneNode& node, SceneNode& newParent) {
  SceneNode* child = node.m_firstChild;
  while (child != nullptr) {
    SceneNode* next = child->m_nextSibling;
    child->LinkAsFirstChild(newParent);
    child = next;
  }
  node.m_firstChild = nullptr;
}

// ---- executors -----------------------------------------------------------------------

void CScene::AddNode_now(SModCommand& command) {
  CScene& scene = *command.scene;
  auto& node = *static_cast<SceneNode*>(command.node);
  SceneNode& parent = command.parent != nullptr ? *command.parent : scene.m_rootNode;
  if (node.m_parent != nullptr) {
    // Already in a tree: leave it first so that no list is left pointing at it.
    node.UnlinkFromSiblings();
  }
  node.LinkAsFirstChild(parent);
  if (node.AsLight() != nullptr) {
    scene.AppendToList(node, scene.m_lightHead, scene.m_lightTail, scene.m_numLights);
  } else if (node.AsProjector() != nullptr) {
    scene.AppendToList(node, scene.m_projectorHead, scene.m_projectorTail, scene.m_numProjectors);
  }
}

void CScene::AttachNode_now(SModCommand& command) {
  CScene& scene = *command.scene;
  auto& node = *static_cast<SceneNode*>(command.node);
  node.Observe(command.parent);
  SceneNode& parent = command.parent != nullptr ? *command.parent : scene.m_rootNode;
  if (node.m_parent != &parent) {
    node.UnlinkFromSiblings();
    node.LinkAsFirstChild(parent);
  }
  node.m_inheritType = static_cast<InheritFromParent::Type>(command.inherit);
  if (command.keepTransform == KeepTransform::Local) {
    node.SetTMLocalToParent(command.matrix);
  } else {
    const CMatrix world = node.m_localToWorld;
    node.SetTMLocalToWorld(world);
  }
}

void CScene::RemoveNode_now(SModCommand& command) {
  CScene& scene = *command.scene;
  auto& node = *static_cast<SceneNode*>(command.node);
  if (!scene.IsNodeInScene(node)) return;
  SceneNode* parent = node.m_parent != nullptr ? node.m_parent : &scene.m_rootNode;
  node.UnlinkFromSiblings();
  scene.MoveChildrenTo(node, *parent);
  node.m_parent = nullptr;
  if (node.AsLight() != nullptr) {
    scene.TakeFromList(node, scene.m_lightHead, scene.m_lightTail, scene.m_numLights);
  } else if (node.AsProjector() != nullptr) {
    scene.TakeFromList(node, scene.m_projectorHead, scene.m_projectorTail, scene.m_numProjectors);
  }
}

void CScene::AddAvatar_now(SModCommand& command) {
  CScene& scene = *command.scene;
  auto& avatar = *static_cast<SceneNode*>(command.node);
  if (scene.m_numAvatars >= kMaxLocalPlayers) return;
  scene.m_avatars[scene.m_numAvatars++] = &avatar;
  if (avatar.m_parent != nullptr) avatar.UnlinkFromSiblings();
  avatar.LinkAsFirstChild(command.parent != nullptr ? *command.parent : scene.m_rootNode);
}

void CScene::SetWorld_now(SModCommand& command) {
  CScene& scene = *command.scene;
  auto* world = static_cast<CWorldObject*>(command.node);
  if (world == scene.m_world) return;
  if (scene.m_world != nullptr) {
    SceneNode& old = *scene.m_world;
    SceneNode* parent = old.m_parent != nullptr ? old.m_parent : &scene.m_rootNode;
    if (old.m_parent != nullptr) old.UnlinkFromSiblings();
    scene.MoveChildrenTo(old, *parent);
    old.m_parent = nullptr;
  }
  if (world != nullptr) {
    SceneNode& node = *world;
    if (node.m_parent != nullptr) node.UnlinkFromSiblings();
    node.LinkAsFirstChild(command.parent != nullptr ? *command.parent : scene.m_rootNode);
  }
  scene.m_world = world;
}

void CScene::AddCamera_now(SModCommand& command) {
  CScene& scene = *command.scene;
  if (scene.m_numCameras >= kMaxLocalPlayers) return;
  scene.m_cameras[scene.m_numCameras++] = static_cast<CCamera*>(command.node);
}

void CScene::SetSkyBox_now(SModCommand& command) {
  CScene& scene = *command.scene;
  auto* skyBox = static_cast<CSkyBox*>(command.node);
  if (skyBox != scene.m_skyBox) scene.m_skyBox = skyBox;
}

// ---- queries -------------------------------------------------------------------------

SceneNode* CScene::FindNodeAt(uint32_t address) {
  if (address == 0) return nullptr;
  for (CSceneTreeNodeIter node(&m_rootNode); node; ++node) {
    if (kestrel::IsConsoleAddressable(node.Get()) && kestrel::ToConsole(node.Get()) == address) return node.Get();
  }
  return nullptr;
}

SceneNode* CScene::GetAvatar(int index) const {
  const auto slot = static_cast<unsigned>(index);
  if (slot > static_cast<unsigned>(m_numAvatars) || slot >= kMaxLocalPlayers) return nullptr;
  return m_avatars[slot];
}

CCamera* CScene::GetCamera(int index) const {
  return index >= 0 && index < kMaxLocalPlayers ? m_cameras[index] : nullptr;
}

SceneNode* CScene::FindClosestAvatar(const CVector3& point) const {
  if (m_numAvatars == 0) return nullptr;
  if (m_numAvatars == 1) return m_avatars[0];
  SceneNode* best = nullptr;
  float bestDistance = 0.0f;
  for (int i = 0; i < m_numAvatars; ++i) {
    const float distance = m_avatars[i]->GetPosition().DistanceSquared(point);
    if (best == nullptr || distance < bestDistance) {
      best = m_avatars[i];
      bestDistance = distance;
    }
  }
  return best;
}

bool CScene::IsNodeInScene(const SceneNode& node) const {
  for (const SceneNode* walk = &node; walk != nullptr; walk = walk->m_parent) {
    if (walk == &m_rootNode) return true;
  }
  return false;
}

// ---- life cycle ----------------------------------------------------------------------

// Every node leaves after all of its descendants and all of its later siblings.
void CScene::EmptyGraphTree(SceneNode* node) {
  if (node == nullptr) return;
  EmptyGraphTree(node->m_firstChild);
  EmptyGraphTree(node->m_nextSibling);
  Remove(*node);
}

void CScene::Reset() {
  m_lastNormalizeTime = 0.0f;
  EmptyGraphTree(m_rootNode.m_firstChild);
  while (m_renderNodeHead != nullptr) Remove(*m_renderNodeHead);
  m_world = nullptr;
  for (SceneNode* node = m_lightHead; node != nullptr;) {
    SceneNode* next = node->m_sceneListNext;
    node->m_sceneListPrevious = node->m_sceneListNext = nullptr;
    node = next;
  }
  for (SceneNode* node = m_projectorHead; node != nullptr;) {
    SceneNode* next = node->m_sceneListNext;
    node->m_sceneListPrevious = node->m_sceneListNext = nullptr;
    node = next;
  }
  m_lightHead = m_lightTail = nullptr;
  m_projectorHead = m_projectorTail = nullptr;
  m_numLights = m_numProjectors = 0;
  m_renderNodeHead = m_renderNodeTail = nullptr;
  m_numRenderNodes = 0;
  m_numVisibleLights = m_numVisibleProjectors = 0;
  m_numCameras = m_numAvatars = 0;
  m_pendingCameras = m_pendingAvatars = 0;
  m_queueEnd = m_queue;
}

void CScene::Shutdown() {
  Reset();
  for (int slot = 0; slot < kMaxLocalPlayers; ++slot) {
    if (m_cameras[slot] != nullptr) m_cameras[slot]->MarkForDestruction(1);
    if (m_avatars[slot] != nullptr) m_avatars[slot]->MarkForDestruction(1);
    m_cameras[slot] = nullptr;
    m_avatars[slot] = nullptr;
  }
  CDestructorQueue::Reset();
}

void CScene::Add(IRenderNode& node) {
  node.m_inScene = 1;
  if (node.AsRigidRenderNode() != nullptr || node.AsSkinnedRenderNode() != nullptr) return;
  // A listed node is not appended twice: that would tie the list into a loop.
  if (IsNodeInScene(node)) return;
  AddRenderNode_now(node);
}

void CScene::Remove(IRenderNode& node) {
  node.m_inScene = 0;
  if (node.AsRigidRenderNode() != nullptr || node.AsSkinnedRenderNode() != nullptr) return;
  RemoveRenderNode_now(node);
}

bool CScene::IsNodeInScene(const IRenderNode& node) const {
  return &node == m_renderNodeHead || &node == m_renderNodeTail || node.m_next != nullptr ||
         node.m_previous != nullptr;
}

void CScene::AddRenderNode_now(IRenderNode& node) {
  node.m_previous = m_renderNodeTail;
  node.m_next = nullptr;
  if (m_renderNodeTail != nullptr) {
    m_renderNodeTail->m_next = &node;
  } else {
    m_renderNodeHead = &node;
  }
  m_renderNodeTail = &node;
  ++m_numRenderNodes;
}

void CScene::RemoveRenderNode_now(IRenderNode& node) {
  if (!IsNodeInScene(node)) return;
  if (node.m_previous != nullptr) {
    node.m_previous->m_next = node.m_next;
  } else {
    m_renderNodeHead = node.m_next;
  }
  if (node.m_next != nullptr) {
    node.m_next->m_previous = node.m_previous;
  } else {
    m_renderNodeTail = node.m_previous;
  }
  node.m_next = node.m_previous = nullptr;
  --m_numRenderNodes;
}

// ---- draw ----------------------------------------------------------------------------

void GlowRenderbinInitFunc(void*) {}
void GlowRenderbinCleanup(void*) {}

namespace {

constexpr ERenderBins kGlowBin = static_cast<ERenderBins>(28);
constexpr ERenderBins kGlowOverlayBin = static_cast<ERenderBins>(29);
constexpr ERenderBins kPlayerWeaponBin = static_cast<ERenderBins>(34);
constexpr ERenderBins kPlayerWeaponCardBin = static_cast<ERenderBins>(35);

// Appends to a visible list, which holds at most CScene::kMaxVisible entries and ends
// at a null entry when it holds fewer; what does not fit is left out with a message.
template <typename T>
void AppendVisible(T* entry, T** list, int& count, const char* what) {
  if (count >= CScene::kMaxVisible) {
    if (count == CScene::kMaxVisible) SysPrintMsg("CScene::Draw - more than %d %s in view\n", CScene::kMaxVisible, what);
    return;
  }
  list[count++] = entry;
  if (count < CScene::kMaxVisible) list[count] = nullptr;
}

// The pooled render nodes the scene holds, drawn slot by slot; the walk ends at the
// pool's last live node (a pool that was shut down has none).
void DrawPooledRenderNodes(const GameObjectFactory& pool, CDrawContext& drawContext) {
  GameObjectFactory::Cursor cursor = pool.Begin();
  int32_t live = pool.GetUsed();
  for (int32_t slot = 0; live > 0 && slot < pool.GetCapacity(); ++slot, cursor.Next()) {
    IGameObject* object = cursor.Header()->object;
    if (object == nullptr) continue;
    --live;
    auto* node = dynamic_cast<IRenderNode*>(object);
    if (node != nullptr && node->m_inScene != 0) node->Draw(drawContext);
  }
}

}  // namespace

void CScene::SetUpShadows(CDrawContext& drawContext) {
  drawContext.SetFog(&g_fog[0]);
  drawContext.SetVisibleLights(m_visibleLights);
  drawContext.SetVisibleProjectors(m_visibleProjectors);
  CShadowManager::GetSingleton()->Clear();
}

// One view: levels of detail, the lights and projectors in view, then every drawable
// files its commands into the context's bins, which run in order at the end. The
// scene stays locked meanwhile, so tree changes made by drawables wait for the end.
void CScene::Draw(CDrawContext& drawContext, CFog& fog) {
  drawContext.SetFog(&fog);
  drawContext.SetVisibleLights(m_visibleLights);
  drawContext.SetVisibleProjectors(m_visibleProjectors);
  m_numVisibleLights = 0;
  m_numVisibleProjectors = 0;
  m_visibleLights[0] = nullptr;
  m_visibleProjectors[0] = nullptr;
  LODManager::Draw(drawContext);
  SetUpShadows(drawContext);
  drawContext.SetFog(&fog);

  for (SceneNode* node = m_lightHead; node != nullptr; node = node->m_sceneListNext) {
    CLight* light = node->AsLight();
    if (light != nullptr && light->IsVisible(drawContext)) {
      AppendVisible(light, m_visibleLights, m_numVisibleLights, "lights");
    }
  }
  for (SceneNode* node = m_projectorHead; node != nullptr; node = node->m_sceneListNext) {
    CProjector* projector = node->AsProjector();
    if (projector == nullptr) continue;
    projector->SetShadowTexture(nullptr);
    if (projector->IsVisible(drawContext)) {
      AppendVisible(projector, m_visibleProjectors, m_numVisibleProjectors, "projectors");
    }
  }

  Lock();
  drawContext.InitCommands(CDrawContext::COMMANDS_ALL_BINS);
  drawContext.SetBinCallbacks(kGlowBin, {&GlowRenderbinInitFunc, &GlowRenderbinCleanup, nullptr, nullptr});
  drawContext.SetBinCallbacks(kGlowOverlayBin, {&GlowRenderbinInitFunc, &GlowRenderbinCleanup, nullptr, nullptr});
  drawContext.SetBinCallbacks(kPlayerWeaponBin, {&PlayerWeaponObject::InitPlayerWeaponRenderBin,
                                                 &PlayerWeaponObject::CleanupPlayerWeaponRenderBin, nullptr, nullptr});
  drawContext.SetBinCallbacks(kPlayerWeaponCardBin,
                              {&PlayerWeaponObject::InitPlayerWeaponCardRenderBin,
                               &PlayerWeaponObject::CleanupPlayerWeaponCardRenderBin, nullptr, nullptr});
  if (m_skyBox != nullptr) m_skyBox->Draw(drawContext);
  DrawPooledRenderNodes(RenderNodeFactory::GetRigidRenderNodeFactory(), drawContext);
  DrawPooledRenderNodes(RenderNodeFactory::GetSkinnedRenderNodeFactory(), drawContext);
  // A node may leave the list while it draws: its successor is read first.
  for (IRenderNode* node = m_renderNodeHead; node != nullptr;) {
    IRenderNode* next = node->m_next;
    node->Draw(drawContext);
    node = next;
  }
  CShadowManager::GetSingleton()->DrawShadows(drawContext);
  if (m_world != nullptr) m_world->DrawProjectors(drawContext);
  drawContext.ExecCommands(CDrawContext::COMMANDS_ALL_BINS);
  Unlock();
}
