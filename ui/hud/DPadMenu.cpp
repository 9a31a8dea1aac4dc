/*
 * Runs the d-pad phrase menu: it labels the four directions with the current node's transitions,
 * moves through the phrase tree with each press and sends the phrase once a leaf is reached.
 * Initialize must come first, as it finds the labels and sets the root. Sending writes a chat line
 * to each reader's HUD, plays the audio and flashes the sender's bead on his local teammates'
 * compasses, after which the menu closes.
 */
#include "ui/hud/DPadMenu.h"

#include <algorithm>
#include <cstdio>

#include "game/CGameSettings.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "scene/SceneNode.h"
#include "ui/hud/CHeadsUpDisplay.h"
#include "ui/hud/CHudCamera.h"
#include "ui/hud/Compass.h"
#include "ui/hud/HudManager.h"
#include "ui/hud/FontObject.h"

namespace hud {

namespace {

constexpr CColor kWhite{255, 255, 255, 255};

// The name the sender's phrase goes out under: his multiplayer player's name.
const char* SenderName(IAvatarContext& sender) {
  const IAvatarContext* player = MultiplayerPlayerContextOf(sender.GetAvatarNode());
  // Falls back to an empty name, because snprintf must not be given a null string.
  const char* name = player != nullptr ? player->GetMultiplayerName() : nullptr;
  return name != nullptr ? name : "";
}

}  // namespace

void DPadMenu::Initialize(HudManager& layer) {
  for (int direction = 0; direction < CommIntent::Direction::kCount; ++direction) {
    HudObject* label = layer.GetObject(static_cast<int>(kLabelIds[direction]));
    // A label missing from the layout, or one that isn't a font object, stays null and Update
    // skips it.
    m_labels[direction] = label != nullptr ? label->AsFontObject() : nullptr;
  }
  m_navigator.root = CommIntent::BuildCommunicateIntentMenu();
  m_navigator.current = m_navigator.root;
  Disable();
}

void DPadMenu::Disable() {
  m_enabled = false;
  // Goes back to the root so that the next opening starts from the top level.
  m_navigator.current = m_navigator.root;
}

void DPadMenu::Update(float dt, IAvatarContext* avatar) {
  if (m_enabled && m_navigator.current != nullptr) {
    for (int direction = 0; direction < CommIntent::Direction::kCount; ++direction) {
      if (m_labels[direction] == nullptr) continue;
      const char* name = m_navigator.current->GetTransitionName(direction);
      m_labels[direction]->SetText(name != nullptr ? name : "");
    }
  }
  SpriteObject::Update(dt, avatar);
}

void DPadMenu::Draw() {
  // The menu's sprite depends on both flags, but the base draw below runs even while the menu is
  // closed.
  if (m_enabled && m_bVisible) DrawSprite(CurrentElement());
  HudObject::Draw();
}

void DPadMenu::SendDirectionPressed(CommIntent::Direction::Type direction, IAvatarContext* sender, bool& sent) {
  sent = false;
  if (!m_enabled || m_navigator.current == nullptr) return;
  // A direction without an item leaves the position unchanged. Up then left, for example, goes
  // through requests1 to the "Cover Me" leaf, whose data ends the walk.
  if (CommIntent::MenuItem* next = m_navigator.current->GetMenuItem(direction)) m_navigator.current = next;
  const CommIntent::CSM* data = m_navigator.current->GetData();
  if (data == nullptr) return;  // a sub-menu opened, or nothing lies that way
  // Without a sender nothing goes out, yet the menu still closes and `sent` becomes true. Outside
  // multiplayer only the bead flashes.
  if (sender != nullptr) {
    if (g_GameSettings.IsMultiplayer()) SendMessage(data->GetMessage(), *sender);
    FlashSenderBead(*sender);
  }
  Disable();
  sent = true;
}

void DPadMenu::SendMessage(TextMessageHandler::MHMessageID message, IAvatarContext& sender) {
  const int team = sender.GetTeamEnum();
  const char* name = SenderName(sender);
  char line[TextMessageHandler::kMessageTextBytes];
  for (int index = 0; index < CScene::g_scene.GetNumAvatars(); ++index) {
    SceneNode* avatar = CScene::g_scene.GetAvatar(index);
    IAvatarContext* reader = avatar != nullptr ? SceneNodeCast<IAvatarContext>(avatar) : nullptr;
    if (reader == nullptr) continue;
    // The text is looked up per reader, from both teams; a null text skips that reader. The sender
    // isn't excluded from the loop.
    const char* text = TextMessageHandler::GetCommTextByID(message, team, reader->GetTeamEnum());
    CHeadsUpDisplay* hud = HudOf(reader->GetCamera());
    if (text == nullptr || hud == nullptr) continue;
    // A line too long for the buffer is cut short but still terminated.
    std::snprintf(line, sizeof line, "%s: %s", name, text);
    hud->GetTextMessageHandler().AppendMessage(line, kWhite, 0);
  }
  // Outside the loop, so the audio is requested once per phrase, not once per reader.
  TextMessageHandler::PlayCommAudioByID(message, &sender);
}

void DPadMenu::FlashSenderBead(IAvatarContext& sender) {
  // Other players' beads carry the avatar object's own address as id.
  const void* bead = dynamic_cast<const void*>(&sender);
  const int team = sender.GetTeamEnum();
  // The local players that have an avatar in the scene.
  const int players = std::min(g_GameSettings.GetLocalPlayerCount(), CScene::g_scene.GetNumAvatars());
  // Takes the first avatars in the scene's list as the local players; with 4 local players but 3
  // avatars, it visits 3.
  for (int index = 0; index < players; ++index) {
    SceneNode* avatar = CScene::g_scene.GetAvatar(index);
    IAvatarContext* mate = avatar != nullptr ? SceneNodeCast<IAvatarContext>(avatar) : nullptr;
    if (mate == nullptr || mate == &sender || mate->GetTeamEnum() != team) continue;
    CHeadsUpDisplay* hud = HudOf(mate->GetCamera());
    if (Compass* compass = hud != nullptr ? hud->GetCompass() : nullptr) {
      // Does nothing when this compass has no bead for the sender. Length and period are already
      // in frames here.
      compass->FlashBeadFrames(bead, kBeadFlashFrames, kBeadFlashPeriodFrames, kWhite);
    }
  }
}

}  // namespace hud
