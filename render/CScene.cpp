/*
 * Keeps the local players' avatars and cameras in fixed arrays filled from the front, and passes
 * each frame's update on to them. The counts bound the update loops and the lookups, and null is
 * refused on entry, so those loops need no null test. The pointers are not owned: Reset drops them
 * without deleting.
 */
#include "render/CScene.h"

#include "render/CCamera.h"
#include "render/SceneNode.h"

constinit CScene CScene::g_scene;

void CScene::Update(float dt) {
  for (int i = 0; i < m_numAvatars; ++i) m_avatars[i]->BeginUpdate(dt);
  for (int i = 0; i < m_numCameras; ++i) m_cameras[i]->BeginUpdate(dt);
  // Starts only after every BeginUpdate has run; cameras come last, so their PostUpdate sees
  // avatars that are finished for the frame.
  for (int i = 0; i < m_numAvatars; ++i) m_avatars[i]->PostUpdate(dt);
  for (int i = 0; i < m_numCameras; ++i) m_cameras[i]->PostUpdate(dt);
}

void CScene::Draw(CDrawContext&, CFog&) {}

void CScene::Reset() {
  for (auto& avatar : m_avatars) avatar = nullptr;
  for (auto& camera : m_cameras) camera = nullptr;
  m_numAvatars = 0;
  m_numCameras = 0;
  m_world = nullptr;
  m_skyBox = nullptr;
}

void CScene::Shutdown() { Reset(); }

void CScene::Add(SceneNode&, SceneNode*) {}
void CScene::Remove(SceneNode&) {}

bool CScene::AddAvatar(SceneNode* avatar) {
  if (avatar == nullptr || m_numAvatars == kMaxLocalPlayers) return false;
  m_avatars[m_numAvatars++] = avatar;
  return true;
}

bool CScene::AddCamera(CCamera* camera) {
  if (camera == nullptr || m_numCameras == kMaxLocalPlayers) return false;
  m_cameras[m_numCameras++] = camera;
  return true;
}

SceneNode* CScene::GetAvatar(int index) const {
  return index >= 0 && index < m_numAvatars ? m_avatars[index] : nullptr;
}

CCamera* CScene::GetCamera(int index) const {
  return index >= 0 && index < m_numCameras ? m_cameras[index] : nullptr;
}
