#pragma once
// The d-pad communication menu of a multiplayer view's HUD. While the player holds it
// open, its four labels name the choices of the current menu level; a direction either
// opens the sub-menu under it or sends the phrase under it: every player whose side may
// read the phrase gets "name: phrase" in his view's message lines, worded for his side,
// the phrase is spoken, and the sender's team mates' compasses flash his bead. A sent
// phrase closes the menu and takes it back to its root. The layout builds the menu; its
// labels are the layout's text objects of the four directions (those it lacks are
// skipped), and it draws its sprite while open. Main thread.

#include <cstdint>

#include "core/GameTicks.h"
#include "ui/hud/CommIntent.h"
#include "ui/hud/SpriteObject.h"

class HudManager;
class IAvatarContext;

namespace hud {

class DPadMenu : public SpriteObject {
 public:
  explicit DPadMenu(int crc) : SpriteObject(crc) {}
  // The layout's text objects of the four directions' labels.
  static constexpr uint32_t kLabelIds[CommIntent::Direction::kCount] = {0x9F8A841C, 0xE3472D52, 0x462FE7D2,
                                                                         0xF912F34F};
  // A team mate's compass flashes the sender's bead for 2.5 seconds in pulses of 0.2,
  // in frames of 1/59.94 s.
  static constexpr float kBeadFlashFrames = 2.5f * kTicksPerSecond;
  static constexpr float kBeadFlashPeriodFrames = 0.2f * kTicksPerSecond;

  // Finds the labels in the layer, sets the menu at the root of the communication menu
  // and closes it.
  void Initialize(HudManager& layer);
  void Enable() { m_enabled = true; }
  // Closed, and back at the root.
  void Disable();
  bool IsEnabled() const { return m_enabled; }
  // A press of `direction` by the sending avatar: `sent` tells whether a phrase went
  // out. A direction with neither a sub-menu nor a phrase leaves the menu as it is.
  void SendDirectionPressed(CommIntent::Direction::Type direction, IAvatarContext* sender, bool& sent);
  // While open, each label shows its direction's choice of the current level (the empty
  // text for none); then the base update. dt in frames.
  void Update(float dt, IAvatarContext* avatar) override;
  // The menu's sprite while it is open; its children always.
  void Draw() override;

  // The current level of the menu; null before Initialize.
  CommIntent::MenuItem* GetCurrentItem() const { return m_navigator.current; }
  // The label of a direction; null when the layout has none.
  FontObject* GetLabel(int direction) const { return m_labels[direction]; }

 private:
  // Sends the phrase of `message` from `sender` to every view that may read it, and
  // speaks it.
  static void SendMessage(TextMessageHandler::MHMessageID message, IAvatarContext& sender);
  // Flashes the sender's bead on his team mates' compasses.
  static void FlashSenderBead(IAvatarContext& sender);

  struct Navigator {
    CommIntent::MenuItem* current = nullptr;
    CommIntent::MenuItem* root = nullptr;
  };
  bool m_enabled = false;
  FontObject* m_labels[CommIntent::Direction::kCount] = {};
  Navigator m_navigator;
};

}  // namespace hud
