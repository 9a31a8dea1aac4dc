/*
 * Keeps short HUD messages in a fixed ring of slots, each with a colour, an id and a lifetime in
 * frames. AddMessage refuses an id that is still showing, AppendMessage fills the next slot, and
 * UpdateMessages retires slots as their time runs out. The static functions find the handler of
 * one player's display, or of the shared one, and add the message there.
 */
#include "ui/hud/TextMessageHandler.h"

#include <cstdio>
#include <cstring>

#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "scene/SceneNode.h"
#include "ui/hud/CHeadsUpDisplay.h"
#include "ui/hud/CHudCamera.h"

void TextMessageHandler::AddMessage(int32_t type, const char* text, uint32_t id) {
  ++m_added;
  // The count and the last message are recorded even when the message is then refused as a repeat
  // or has null text.
  m_lastType = type;
  std::snprintf(m_lastText, sizeof m_lastText, "%s", text != nullptr ? text : "");
  m_lastId = id;
  if (!IsMessageActive(id)) AppendMessage(text, GetTypeColour(type), id);
}

CColor TextMessageHandler::GetTypeColour(int32_t type) {
  return type == 4 ? CColor{0x80, 0x40, 0x40, 0xFF} : CColor{0xFF, 0xFF, 0xFF, 0xFF};
}

void TextMessageHandler::AppendMessage(const char* text, CColor colour, uint32_t id) {
  if (text == nullptr) return;
  // The slot is taken in ring order without looking whether it is active, so when the ring is full
  // the oldest message gives way. Longer text is cut to the slot's size.
  Message& message = m_messages[m_nextMessage];
  std::snprintf(message.text, sizeof message.text, "%s", text);
  message.active = true;
  message.timeLeft = kMessageLifetime;
  message.colour = colour;
  message.id = id;
  m_nextMessage = (m_nextMessage + 1) % kNumMessages;
}

void TextMessageHandler::UpdateMessages(float frames) {
  for (Message& message : m_messages) {
    if (!message.active) continue;
    message.timeLeft -= frames;
    if (message.timeLeft <= 0.0f) message.active = false;
  }
}

bool TextMessageHandler::IsMessageActive(uint32_t id) const {
  // Id 0 stands for no id and never matches, so messages sent with it can show several times at
  // once.
  if (id == 0) return false;
  for (const Message& message : m_messages) {
    if (message.active && message.id == id) return true;
  }
  return false;
}

void TextMessageHandler::AddPlayerMessage(IAvatarContext* avatar, int32_t type, const char* text) {
  CHeadsUpDisplay* hud = avatar != nullptr ? HudOf(avatar->GetCamera()) : nullptr;
  if (text == nullptr || hud == nullptr) return;
  hud->GetTextMessageHandler().AddMessage(type, text, 0u);
}

void TextMessageHandler::AddAllPlayersMessage(int32_t type, const char* text, IAvatarContext* excluded) {
  if (text == nullptr) return;
  for (int index = 0; index < CScene::g_scene.GetNumAvatars(); ++index) {
    SceneNode* node = CScene::g_scene.GetAvatar(index);
    IAvatarContext* avatar = node != nullptr ? SceneNodeCast<IAvatarContext>(node) : nullptr;
    // A null excluded avatar leaves nobody out. An avatar without a display is passed over inside
    // AddPlayerMessage.
    if (avatar != nullptr && avatar != excluded) AddPlayerMessage(avatar, type, text);
  }
}

void TextMessageHandler::AddTeamMessage(int team, int32_t type, const char* text, IAvatarContext* excluded) {
  if (text == nullptr) return;
  for (int index = 0; index < CScene::g_scene.GetNumAvatars(); ++index) {
    SceneNode* node = CScene::g_scene.GetAvatar(index);
    IAvatarContext* avatar = node != nullptr ? SceneNodeCast<IAvatarContext>(node) : nullptr;
    if (avatar != nullptr && avatar != excluded && avatar->GetTeamEnum() == team) AddPlayerMessage(avatar, type, text);
  }
}

void TextMessageHandler::AddStaticCamMessage(const char* text) {
  if (CHeadsUpDisplay* global = CHeadsUpDisplay::sm_pMPGlobalHUD) {
    // Goes straight to AppendMessage, so the handler's count and last-message record don't change.
    global->GetTextMessageHandler().AppendMessage(text, CColor{0xFF, 0xFF, 0xFF, 0xFF}, 0);
  }
}
