/*
 * Records the latest message and counts additions. The two static calls find the handler through
 * an avatar's camera, and the broadcast goes through the single-avatar call, so both share its
 * camera check.
 */
#include "ui/TextMessageHandler.h"

#include <cstdio>

#include "player/IAvatarContext.h"
#include "render/CCamera.h"
#include "scene/CScene.h"
#include "scene/SceneNode.h"

void TextMessageHandler::AddMessage(int32_t type, const char* text, uint32_t id) {
  ++m_added;
  m_lastType = type;
  // Keeps at most 127 characters and the terminator; a null text is stored as an empty one.
  std::snprintf(m_lastText, sizeof m_lastText, "%s", text != nullptr ? text : "");
  m_lastId = id;
}

void TextMessageHandler::AddPlayerMessage(IAvatarContext* avatar, int32_t type, const char* text) {
  CCamera* camera = avatar != nullptr ? avatar->GetCamera() : nullptr;
  if (text == nullptr || camera == nullptr) return;
  camera->GetHUD().GetTextMessageHandler().AddMessage(type, text, 0u);
}

void TextMessageHandler::AddAllPlayersMessage(int32_t type, const char* text, IAvatarContext* excluded) {
  if (text == nullptr) return;
  for (int index = 0; index < CScene::g_scene.GetNumAvatars(); ++index) {
    SceneNode* node = CScene::g_scene.GetAvatar(index);
    IAvatarContext* avatar = node != nullptr ? node->AsAvatarContext() : nullptr;
    if (avatar != nullptr && avatar != excluded) AddPlayerMessage(avatar, type, text);
  }
}
