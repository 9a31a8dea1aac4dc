#pragma once
// The one scene of the program (CScene::g_scene): the root of the scene-node tree,
// the local players' avatars and cameras, the level's world object and sky box, the
// light, projector and render-node lists, and a modification queue that defers every tree change
// while the scene is locked (during its update and its draw). Nodes are added,
// removed and re-parented only through it. Main thread only.
//
// The scene knows the rooms above it only as scene nodes and through the steps they
// install (scene/SceneSteps.h). Its members live by concern: the tree, the slots and
// the lists in CScene.cpp, the update in CSceneUpdate.cpp, and the draw with the
// render-node list and the cameras in render/CSceneDraw.cpp, since render/ draws what
// the scene holds.

#include <cstdint>

#include "core/CMatrix.h"
#include "core/CVector3.h"
#include "scene/SceneNode.h"

class CCamera;
class CDrawContext;
class CFog;
class CLight;
class CProjector;
class IRenderNode;

// The glow bins' hooks (bins 28 and 29): nothing to set up or undo.
void GlowRenderbinInitFunc(void* argument);
void GlowRenderbinCleanup(void* argument);

class CScene {
 public:
  static constexpr int kMaxLocalPlayers = 4;
  static constexpr int kMaxVisible = 128;
  static constexpr int kQueueSize = 512;

  // One tree change, run at once or when the scene unlocks.
  struct SModCommand {
    CMatrix matrix{true};
    void* node = nullptr;
    SceneNode* parent = nullptr;
    CScene* scene = nullptr;
    void (*handler)(SModCommand&) = nullptr;
    uint8_t inherit = 0;
    uint8_t keepTransform = 0;
  };

  constexpr CScene() = default;
  CScene(const CScene&) = delete;
  CScene& operator=(const CScene&) = delete;

  // The per-frame step (dt in frames): the level of detail, the hooks in pre-order,
  // the global AI, the physics sub-steps and the bullets' flight (CBullet::UpdateFlight).
  void Update(float dt);
  // Draws one view into the draw context's bins and runs them: the game loop calls it
  // once per local player's view with that view's context and fog. Lights and
  // projectors in view are gathered first; the scene is locked while drawables file
  // their commands.
  void Draw(CDrawContext& drawContext, CFog& fog);
  // Points the context at the first view's fog and the scene's visible lists, and
  // empties the shadow casters.
  void SetUpShadows(CDrawContext& drawContext);
  // Empties the tree for a restart; the camera and avatar slots and the sky box keep
  // their values, the counts start again from 0. Only while unlocked.
  void Reset();
  // Level end: Reset, then the cameras and avatars of the four slots are destroyed.
  void Shutdown();

  // Tree changes (queued while locked). A null parent means the root.
  void Add(SceneNode& node, SceneNode* parent);
  void Attach(SceneNode& node, SceneNode& parent, InheritFromParent::Type inherit, KeepTransform::Type keep,
              const CMatrix& localToParent);
  void Remove(SceneNode& node);
  // Appends a local player's avatar (also put in the tree) or camera (a CCamera);
  // false, with a message, when all four slots are taken.
  bool AddAvatar(SceneNode* avatar);
  bool AddCamera(SceneNode* camera);
  // The level's world object and sky box nodes; null: none. The draw runs their steps
  // (scene/SceneSteps.h).
  void SetWorld(SceneNode* world);
  void SetSkyBox(SceneNode* skyBox);

  void Lock() { m_locked = true; }
  // Runs the queued changes in order.
  void Unlock();
  bool IsLocked() const { return m_locked; }

  // The avatar in a slot: null above the count or beyond the table; the index equal
  // to the count gives the slot's previous occupant (a restart re-adds it).
  SceneNode* GetAvatar(int index) const;
  CCamera* GetCamera(int index) const;
  int GetNumAvatars() const { return m_numAvatars; }
  int GetNumCameras() const { return m_numCameras; }
  // The avatar nearest the point (the lower slot on a tie); with one avatar, that one.
  SceneNode* FindClosestAvatar(const CVector3& point) const;
  bool IsNodeInScene(const SceneNode& node) const;

  // Render nodes take effect at once, also while the scene is locked. Add sets the
  // node's in-scene flag; pooled rigid and skinned nodes are drawn from their pools,
  // every other node is appended to the render-node list. Remove clears the flag and
  // unlinks a listed node.
  void Add(IRenderNode& node);
  void Remove(IRenderNode& node);
  // True when the node is in the render-node list.
  bool IsNodeInScene(const IRenderNode& node) const;
  IRenderNode* GetRenderNodeList() const { return m_renderNodeHead; }
  int GetNumRenderNodes() const { return m_numRenderNodes; }

  // The lights and projectors the draw found in view, with their counts.
  CLight** GetVisibleLights() { return m_visibleLights; }
  CProjector** GetVisibleProjectors() { return m_visibleProjectors; }
  int GetNumVisibleLights() const { return m_numVisibleLights; }
  int GetNumVisibleProjectors() const { return m_numVisibleProjectors; }

  SceneNode* GetSkyBox() const { return m_skyBoxNode; }
  SceneNode& GetRoot() { return m_rootNode; }
  // The node of the tree whose console address the word is (an event's data word),
  // else null; a word that names no node is never followed.
  SceneNode* FindNodeAt(uint32_t address);
  SceneNode* GetLightList() const { return m_lightHead; }
  SceneNode* GetProjectorList() const { return m_projectorHead; }
  int GetNumLights() const { return m_numLights; }
  int GetNumProjectors() const { return m_numProjectors; }
  int GetNumQueuedCommands() const { return static_cast<int>(m_queueEnd - m_queue); }

  // The game clock the update reads (seconds); the game flow sets it at start-up.
  // Without one the time stands at 0.
  // The game frame counter that frame-stamped animations read (none: 0).
  static void SetFrameCountSource(int32_t (*source)());
  static int32_t GetGameFrameCount();
  static void SetGameTimeSource(float (*source)());
  // The game time in seconds from that source; 0 without one.
  static float GetGameTime();

  // Physics sub-steps for a frame of dt frames (dt capped at 6): 1 below 2, up to 4.
  static int GetNumPhysicsSteps(float dt);

  static CScene g_scene;

 private:
  SModCommand* NewCommand(void* node, SceneNode* parent, void (*handler)(SModCommand&));
  void Issue(SModCommand* command);
  bool IssueSlotCommand(void* object, int& pending, const char* what, void (*handler)(SModCommand&));
  void MoveChildrenTo(SceneNode& node, SceneNode& newParent);
  void AppendToList(SceneNode& node, SceneNode*& head, SceneNode*& tail, int& count);
  void TakeFromList(SceneNode& node, SceneNode*& head, SceneNode*& tail, int& count);
  void EmptyGraphTree(SceneNode* node);
  // Takes every node off the scene's render-node list (the reset's step, which render/
  // installs: scene/SceneSteps.h).
  static void RemoveRenderNodes(CScene& scene);
  void WalkPreOrder(void (*visit)(SceneNode&, float), float dt);
  // The local players' cameras live in the camera slots, not always in the tree; those
  // outside it get the same begin- and end-of-frame updates as the tree's nodes.
  void VisitCamerasOutsideTree(void (*visit)(SceneNode&, float), float dt);

  static void AddNode_now(SModCommand& command);
  static void AttachNode_now(SModCommand& command);
  static void RemoveNode_now(SModCommand& command);
  static void AddAvatar_now(SModCommand& command);
  static void SetWorld_now(SModCommand& command);
  static void AddCamera_now(SModCommand& command);
  static void SetSkyBox_now(SModCommand& command);
  void AddRenderNode_now(IRenderNode& node);
  void RemoveRenderNode_now(IRenderNode& node);

  RootNode m_rootNode;
  SceneNode* m_worldNode = nullptr;
  SceneNode* m_cameras[kMaxLocalPlayers] = {};
  SceneNode* m_avatars[kMaxLocalPlayers] = {};
  SceneNode* m_skyBoxNode = nullptr;
  SceneNode* m_lightHead = nullptr;
  SceneNode* m_lightTail = nullptr;
  SceneNode* m_projectorHead = nullptr;
  SceneNode* m_projectorTail = nullptr;
  IRenderNode* m_renderNodeHead = nullptr;
  IRenderNode* m_renderNodeTail = nullptr;
  int m_numLights = 0;
  int m_numProjectors = 0;
  int m_numRenderNodes = 0;
  CLight* m_visibleLights[kMaxVisible] = {};
  int m_numVisibleLights = 0;
  CProjector* m_visibleProjectors[kMaxVisible] = {};
  int m_numVisibleProjectors = 0;
  bool m_locked = false;
  int m_numCameras = 0;
  int m_numAvatars = 0;
  // Commands issued for the slots: the tables refuse an overflow when the command is
  // made, queued or not.
  int m_pendingCameras = 0;
  int m_pendingAvatars = 0;
  float m_lastNormalizeTime = 0.0f;
  SModCommand* m_queueEnd = m_queue;
  SModCommand m_queue[kQueueSize] = {};
};
