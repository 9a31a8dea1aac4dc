/*
 * Keeps the scene's tree, player slots and light and projector lists, which the public calls
 * change through commands. A call fills an SModCommand from NewCommand and hands it to Issue,
 * which runs its handler at once or, while locked, leaves it queued for Unlock. The static _now
 * handlers do the linking, so they act on the tree as it stands when they run, not when the call
 * was made. Reset needs the scene unlocked, because it empties the queue at its end.
 */
#include "scene/CScene.h"

#include "core/Print.h"
#include "platform/arena/ConsoleAddress.h"
#include "scene/CDestructorQueue.h"
#include "scene/SceneSteps.h"

constinit CScene CScene::g_scene;

// ---- commands ------------------------------------------------------------------------

CScene::SModCommand* CScene::NewCommand(void* node, SceneNode* parent, void (*handler)(SModCommand&)) {
  // One slot always stays free as the scratch slot of a change made at once.
  if (m_locked && m_queueEnd - m_queue >= kQueueSize - 1) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "CScene: the modification queue is full (%d changes); the change is dropped\n", kQueueSize - 1);
    return nullptr;
  }
  // Unlocked, this slot is scratch space that the next command overwrites; locked, it joins the
  // queue only when Issue advances m_queueEnd. At most 511 of the 512 slots are queued, so a
  // handler that makes a change during Unlock still finds a slot past the queued ones.
  SModCommand* command = m_queueEnd;
  *command = SModCommand{};
  command->node = node;
  command->parent = parent;
  command->scene = this;
  command->handler = handler;
  return command;
}

void CScene::Issue(SModCommand* command) {
  // NewCommand gives null when the queue is full, so callers can pass its result straight on.
  if (command == nullptr) return;
  if (m_locked) {
    ++m_queueEnd;
    return;
  }
  command->handler(*command);
}

void CScene::Unlock() {
  // Cleared first, so that a change requested by a handler runs at once instead of growing the
  // queue being walked.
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
  // The extra fields must be filled before Issue, which may run the handler straight away.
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
    PRINT_string(PRINT_CHANNEL_ALERT, "CScene::Add%s - all %d %s slots are taken\n", what, kMaxLocalPlayers, what);
    return false;
  }
  SModCommand* command = NewCommand(object, &m_rootNode, handler);
  if (command == nullptr) return false;
  // Counted when issued, not when run: with 3 cameras in place and 1 queued, pending is 4 and
  // another is refused although m_numCameras is still 3. A command dropped by a full queue is not
  // counted.
  ++pending;
  Issue(command);
  return true;
}

bool CScene::AddAvatar(SceneNode* avatar) { return IssueSlotCommand(avatar, m_pendingAvatars, "Avatar", &AddAvatar_now); }

bool CScene::AddCamera(SceneNode* camera) { return IssueSlotCommand(camera, m_pendingCameras, "Camera", &AddCamera_now); }

void CScene::SetWorld(SceneNode* world) { Issue(NewCommand(world, &m_rootNode, &SetWorld_now)); }

void CScene::SetSkyBox(SceneNode* skyBox) { Issue(NewCommand(skyBox, &m_rootNode, &SetSkyBox_now)); }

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
  // The head is the one listed node without a previous node, so a node that is neither the head
  // nor has a previous one is in no list, and the count stays as it is.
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
    // Read before the child is relinked, which changes its sibling link. Children A, B, C end up
    // as C, B, A at the front of the new parent.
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
  if (node.GetSceneList() == SceneList::Lights) {
    scene.AppendToList(node, scene.m_lightHead, scene.m_lightTail, scene.m_numLights);
  } else if (node.GetSceneList() == SceneList::Projectors) {
    scene.AppendToList(node, scene.m_projectorHead, scene.m_projectorTail, scene.m_numProjectors);
  }
}

void CScene::AttachNode_now(SModCommand& command) {
  CScene& scene = *command.scene;
  auto& node = *static_cast<SceneNode*>(command.node);
  node.Observe(command.parent);
  SceneNode& parent = command.parent != nullptr ? *command.parent : scene.m_rootNode;
  // A node already under this parent keeps its place among its siblings; its inherit type and
  // transform are still updated.
  if (node.m_parent != &parent) {
    node.UnlinkFromSiblings();
    node.LinkAsFirstChild(parent);
  }
  node.m_inheritType = static_cast<InheritFromParent::Type>(command.inherit);
  if (command.keepTransform == KeepTransform::Local) {
    node.SetTMLocalToParent(command.matrix);
  } else {
    // Copied so that the argument is not the node's own member, which the setter may write to.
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
  // The children stay in the scene under the removed node's parent: a removal takes out one node,
  // not its subtree.
  scene.MoveChildrenTo(node, *parent);
  node.m_parent = nullptr;
  if (node.GetSceneList() == SceneList::Lights) {
    scene.TakeFromList(node, scene.m_lightHead, scene.m_lightTail, scene.m_numLights);
  } else if (node.GetSceneList() == SceneList::Projectors) {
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
  auto* world = static_cast<SceneNode*>(command.node);
  if (world == scene.m_worldNode) return;
  if (scene.m_worldNode != nullptr) {
    SceneNode& old = *scene.m_worldNode;
    SceneNode* parent = old.m_parent != nullptr ? old.m_parent : &scene.m_rootNode;
    if (old.m_parent != nullptr) old.UnlinkFromSiblings();
    // As in RemoveNode_now, the old world's children stay in the tree, moved up to its parent.
    scene.MoveChildrenTo(old, *parent);
    old.m_parent = nullptr;
  }
  if (world != nullptr) {
    SceneNode& node = *world;
    if (node.m_parent != nullptr) node.UnlinkFromSiblings();
    node.LinkAsFirstChild(command.parent != nullptr ? *command.parent : scene.m_rootNode);
  }
  scene.m_worldNode = world;
}

void CScene::AddCamera_now(SModCommand& command) {
  CScene& scene = *command.scene;
  if (scene.m_numCameras >= kMaxLocalPlayers) return;
  // The camera is recorded here but not linked into the tree; Update visits such cameras
  // separately.
  scene.m_cameras[scene.m_numCameras++] = static_cast<SceneNode*>(command.node);
}

void CScene::SetSkyBox_now(SModCommand& command) {
  CScene& scene = *command.scene;
  auto* skyBox = static_cast<SceneNode*>(command.node);
  if (skyBox == scene.m_skyBoxNode) return;
  scene.m_skyBoxNode = skyBox;
}

// ---- queries -------------------------------------------------------------------------

SceneNode* CScene::FindNodeAt(uint32_t address) {
  if (address == 0) return nullptr;
  // A linear walk over the tree, so a miss costs a visit to each node. A node held only in a slot,
  // such as the sky box, is not found.
  for (CSceneTreeNodeIter node(&m_rootNode); node; ++node) {
    if (kestrel::IsConsoleAddressable(node.Get()) && kestrel::ToConsole(node.Get()) == address) return node.Get();
  }
  return nullptr;
}

SceneNode* CScene::GetAvatar(int index) const {
  // The cast turns a negative index into a huge one, so the upper bounds reject it too.
  const auto slot = static_cast<unsigned>(index);
  if (slot > static_cast<unsigned>(m_numAvatars) || slot >= kMaxLocalPlayers) return nullptr;
  return m_avatars[slot];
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
  // Climbs the parent links, so the cost is the node's depth; the root itself counts as in the
  // scene.
  for (const SceneNode* walk = &node; walk != nullptr; walk = walk->m_parent) {
    if (walk == &m_rootNode) return true;
  }
  return false;
}

// ---- life cycle ----------------------------------------------------------------------

// Every node leaves after all of its descendants and all of its later siblings.
void CScene::EmptyGraphTree(SceneNode* node) {
  if (node == nullptr) return;
  // The recursion comes first because Remove, when unlocked, unlinks the node at once and moves
  // its children up. With root children A (holding X) and B, the order is X, B, A, so each node
  // has no children left when it goes.
  EmptyGraphTree(node->m_firstChild);
  EmptyGraphTree(node->m_nextSibling);
  Remove(*node);
}

void CScene::Reset() {
  m_lastNormalizeTime = 0.0f;
  // Runs before the lists are cleared, since removing a light or projector also takes it out of
  // its list.
  EmptyGraphTree(m_rootNode.m_firstChild);
  if (kestrel::scene::g_steps.removeRenderNodes != nullptr) kestrel::scene::g_steps.removeRenderNodes(*this);
  m_worldNode = nullptr;
  // Whatever is still listed gets its links cleared, because TakeFromList reads a leftover
  // previous link as membership.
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
  // Reset has zeroed the counts but left the slot pointers, so all four slots are checked,
  // including occupants from before a restart.
  for (int slot = 0; slot < kMaxLocalPlayers; ++slot) {
    if (m_cameras[slot] != nullptr) m_cameras[slot]->MarkForDestruction(1);
    if (m_avatars[slot] != nullptr) m_avatars[slot]->MarkForDestruction(1);
    m_cameras[slot] = nullptr;
    m_avatars[slot] = nullptr;
  }
  // Destroys what is still waiting without its frame delay; by now the slots no longer point at
  // those objects.
  CDestructorQueue::Reset();
}
