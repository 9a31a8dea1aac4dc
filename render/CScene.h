#pragma once
// The one scene of the program (CScene::g_scene): the local players' avatars and
// cameras, the level's world object and sky box. Main thread.
//
// The node tree, its update and its drawing come with the scene graph: until then
// Add and Remove keep nothing, Update updates the avatars and cameras only and
// Draw draws nothing. Avatars and cameras are real: GetAvatar and GetCamera return what was
// added, or null.

class CCamera;
class CDrawContext;
class CFog;
class CSkyBox;
class CWorldObject;
class SceneNode;

class CScene {
 public:
  static constexpr int kMaxLocalPlayers = 4;

  // Updates the scene's nodes for one frame (dt in ticks).
  void Update(float dt);
  // Draws the current view into the draw context's bins.
  void Draw(CDrawContext& drawContext, CFog& fog);
  // Empties the scene for a restart: avatars, cameras, world and sky box are dropped.
  void Reset();
  // Frees the scene at the end of a level; same as Reset.
  void Shutdown();

  void Add(SceneNode& node, SceneNode* parent);
  void Remove(SceneNode& node);

  // Appends a local player's avatar or camera; false when all four slots are taken.
  bool AddAvatar(SceneNode* avatar);
  bool AddCamera(CCamera* camera);
  // The avatar or camera with that local index, or null.
  SceneNode* GetAvatar(int index) const;
  CCamera* GetCamera(int index) const;
  int GetNumAvatars() const { return m_numAvatars; }
  int GetNumCameras() const { return m_numCameras; }

  void SetWorld(CWorldObject* world) { m_world = world; }
  CWorldObject* GetWorld() const { return m_world; }
  void SetSkyBox(CSkyBox* skyBox) { m_skyBox = skyBox; }
  CSkyBox* GetSkyBox() const { return m_skyBox; }

  static CScene g_scene;

 private:
  SceneNode* m_avatars[kMaxLocalPlayers] = {};
  CCamera* m_cameras[kMaxLocalPlayers] = {};
  int m_numAvatars = 0;
  int m_numCameras = 0;
  CWorldObject* m_world = nullptr;
  CSkyBox* m_skyBox = nullptr;
};
