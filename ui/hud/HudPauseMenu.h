#pragma once
// The in-game pause menu of a game with one local player, drawn in the pause layer of
// the heads-up display: four items (resume, options, restart, quit) moved through with
// the controller's previous and next inputs or the stick, chosen when the select input
// is released, and a confirmation box for restart and quit. The game's pause logic
// resets it when such a game pauses; resuming, the options screen, restarting and
// quitting go through the steps the pause logic and the front end fill in
// (ui/hud/HudSteps.h). The layout builds it. Main thread.

#include <cstdint>

#include "ui/hud/HudObject.h"

namespace hud {

class RichTextBox;

class HudPauseMenu : public HudObject {
 public:
  enum MenuState : int32_t { kMenuActive = 0, kAlertDialog = 1, kOptionsScreen = 2 };
  enum Item : int32_t { kResume = 0, kOptions = 1, kRestart = 2, kQuit = 3, kItemCount = 4 };
  static constexpr uint32_t MENU_ITEM_STRING_CRCS[kItemCount] = {0x26C54B11, 0x6C157D06, 0x5BD9A586, 0xBB869380};
  static constexpr uint32_t kRestartAlertStringId = 0x49384FE0;
  static constexpr uint32_t kQuitAlertStringId = 0x2AA6875C;
  static constexpr uint32_t kAlertTextBoxId = 0x5FA507A9;
  // The controller inputs (game port 0's events).
  static constexpr uint16_t kPreviousInput = 0x42;
  static constexpr uint16_t kNextInput = 0x43;
  static constexpr uint16_t kSelectInput = 0x11;
  static constexpr uint16_t kConfirmInput = 0x45;
  static constexpr uint16_t kCancelInput = 0x49;
  // The pause reasons while which the menu neither reacts nor updates.
  static constexpr uint16_t kFrozenReasons = 0x792;
  static constexpr float kSelectedScale = 1.25f;
  // The level quitting goes to: the front-end shell ("1_99").
  static constexpr uint32_t kShellLevelId = 0x5FB22CE7;

  explicit HudPauseMenu(int crc) : HudObject(crc, kHudElement) {}

  // (the object ids of items 0 to 3 and of the alert background) in the active
  // display's pause layer; the items take their texts and the alert gets its text box.
  void Init(unsigned int resume, unsigned int options, unsigned int restart, unsigned int quit, unsigned int alert);
  // The menu shows with item 0 selected, every item unselected-looking, and the
  // objectives overlay beside it.
  void Reset();
  void Update(float dt, IAvatarContext* avatar) override;
  void Draw() override { HudObject::Draw(); }

  void SetAlertDialogState();
  void SetMenuActiveState();
  void SetOverlayVisibility(bool visible);
  void PostAlertDialogBox();
  void ExecuteSelectedAction();
  void LevelResumeLevel();
  void LaunchOptionsScreen();
  // The front end's options screen closed: the next update shows the menu again.
  void ReturningFromFlashOptionsScreen();
  void LevelRestartLevel();
  // The quit steps: the level's counts and medals put back, then the shell level. Sound
  // is disabled in this program, so the confirmation does not wait for its sound's end.
  static void QuitLevel();

  int32_t GetSelectedItem() const { return m_selectedItem; }
  int32_t GetMenuState() const { return m_menuState; }
  FontObject* GetItem(int index) const { return index >= 0 && index < kItemCount ? m_items[index] : nullptr; }
  HudObject* GetAlertBackground() const { return m_alertBackground; }
  RichTextBox* GetAlertTextBox() const { return m_alertTextBox; }
  // The update's statics back to their start (a new level's menu starts afresh).
  static void ResetInputMemory();

 private:
  void UpdateAlertDialog();
  void UpdateMenu();
  // The item gets the scale and the colour, marked changed.
  void LookItem(int index, float scale, const CColor& colour);
  void MoveSelection(int step);

  FontObject* m_items[kItemCount] = {};
  HudObject* m_alertBackground = nullptr;
  RichTextBox* m_alertTextBox = nullptr;
  int32_t m_selectedItem = 0;
  float m_itemScale = 1.0f;
  int32_t m_menuState = kMenuActive;
  bool m_returningFromOptions = false;
};

}  // namespace hud
