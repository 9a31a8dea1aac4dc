/*
 * Steps the pause menu through three states: the active menu reads the controller, the alert
 * dialog waits for confirm or cancel, and the options state waits for a flag raised when that
 * screen closes. Init binds the items and the alert box from the pause layer first; objects the
 * layer lacks stay null and are skipped. The display's sm_bPauseHudEnabled is a shared switch:
 * while it is off, Update handles no input. The input memory is static, so it outlives a single
 * menu object.
 */
#include "ui/hud/HudPauseMenu.h"

#include "core/NameCrc.h"
#include "core/StringTable.h"
#include "effects/CFader.h"
#include "game/CGameSettings.h"
#include "game/PauseReasons.h"
#include "game/Services.h"
#include "input/CInputManager.h"
#include "input/SInputState.h"
#include "ui/hud/CFontManager.h"
#include "ui/hud/CHeadsUpDisplay.h"
#include "ui/hud/FontObject.h"
#include "ui/hud/HudColours.h"
#include "ui/hud/HudObjectivesOverlay.h"
#include "ui/hud/HudSounds.h"
#include "ui/hud/HudSteps.h"
#include "ui/hud/RichTextBox.h"

namespace hud {

namespace {

constexpr uint32_t kNavigateSound = NameCrc("MM_Navigate1");
constexpr uint32_t kSelectSound = NameCrc("MM_Select1");
constexpr uint32_t kMenuFont = NameCrc("Futura Std Condensed ExtBd");
constexpr int kMenuFontSize = 20;
// The stick's dead band, as a share of its travel.
constexpr float kStickDeadBand = 0.01f;

// The update's memory, one for all pause menus.
bool s_wasPressed = false;
bool s_lastAnalogLeft = false;
bool s_lastAnalogRight = false;
// Whether a stick push may move the selection in the coming update; UpdateMenu works it out at its
// end for the next one.
bool s_safeForAnalogInput = true;

bool InputOn(uint16_t input) { return g_inputMgr.GetValue(0, input, 0, 0) != 0; }


// The horizontal stick of controller 0: left and right beyond the dead band. A state
// whose stick byte is 0 (no stick) counts as centred.
void ReadStick(bool& left, bool& right) {
  left = right = false;
  const SInputState* state = g_inputMgr.GetDeviceManager().GetDeviceState(0);
  if (state == nullptr || state->analog[kAnalogStickX] == 0) return;
  // Maps the byte range 1 to 255 onto +1 to -1, so left is positive: 1 gives 1, 128 gives 0 and
  // 255 gives -1. Bytes 127 to 129 fall inside the dead band, and 126 (about 0.016) already counts
  // as left.
  const float v = -((static_cast<float>(state->analog[kAnalogStickX]) - 1.0f) / 127.0f - 1.0f);
  left = v > kStickDeadBand;
  right = v < -kStickDeadBand;
}

HudManager* PauseLayer() {
  CHeadsUpDisplay* hud = CHeadsUpDisplay::sm_pActiveHUD;
  return hud != nullptr ? &hud->GetManager(CHeadsUpDisplay::kPauseLayer) : nullptr;
}

void ResetLevelCounts() {
  g_GameSettings.ResetPlayerDeathCount();
  g_GameSettings.ResetHeadshotCount();
  g_GameSettings.RestoreCachedLevelMedals();
}

}  // namespace

void HudPauseMenu::ResetInputMemory() {
  s_wasPressed = s_lastAnalogLeft = s_lastAnalogRight = false;
  s_safeForAnalogInput = true;
}

void HudPauseMenu::Init(unsigned int resume, unsigned int options, unsigned int restart, unsigned int quit,
                        unsigned int alert) {
  HudManager* layer = PauseLayer();
  if (layer == nullptr) return;
  // The order must match the Item enum and MENU_ITEM_STRING_CRCS, as one index serves all three.
  const unsigned int ids[kItemCount] = {resume, options, restart, quit};
  for (int index = 0; index < kItemCount; ++index) {
    HudObject* object = layer->GetObject(static_cast<int>(ids[index]));
    m_items[index] = object != nullptr ? object->AsFontObject() : nullptr;
    if (m_items[index] == nullptr) continue;
    if (const char* text = System::StringTable::Find(MENU_ITEM_STRING_CRCS[index])) {
      m_items[index]->SetText(text);
      m_items[index]->m_color = UnselectedColor;
      m_items[index]->m_bChanged = true;
    } else {
      m_items[index]->SetText("zzz");
    }
  }
  CFont* font = nullptr;
  // Just the scale is kept from this lookup; LookItem uses it as the normal size of an item.
  CFontManager::GetInstance()->FindFont(kMenuFont, kMenuFontSize, &font, &m_itemScale, nullptr);
  m_alertBackground = layer->GetObject(static_cast<int>(alert));
  // Without a background there is no text box either, yet the dialog state still works, as its
  // users test both pointers.
  if (m_alertBackground == nullptr) return;
  RichTextBox* box = new RichTextBox(kAlertTextBoxId, *layer);
  if (box == nullptr) return;
  // The size is copied once here, with fractions cut off; a later change of the background's size
  // does not reach the box.
  box->SetSize(static_cast<int>(m_alertBackground->m_width), static_cast<int>(m_alertBackground->m_height));
  box->SetVisibility(true, kWithChildren);
  layer->Add(box, HudManager::kModeNormal);
  layer->Link(m_alertBackground->m_crc, box->m_crc, kParentLeftIn | kParentTopIn, 0);
  m_alertTextBox = box;
}

void HudPauseMenu::LookItem(int index, float scale, const CColor& colour) {
  FontObject* item = GetItem(index);
  if (item == nullptr) return;
  item->m_scale = scale;
  item->m_color = colour;
  item->m_bChanged = true;
}

// Leaves item 0 looking unselected; the highlight comes at the end of the next UpdateMenu. Needs
// the scale that Init found.
void HudPauseMenu::Reset() {
  SetMenuActiveState();
  for (int index = 0; index < kItemCount; ++index) LookItem(index, m_itemScale, UnselectedColor);
  m_selectedItem = 0;
  SetOverlayVisibility(true);
}

void HudPauseMenu::SetAlertDialogState() {
  if (m_alertBackground != nullptr) m_alertBackground->SetVisibility(true, kWithChildren);
  SetVisibility(false, kWithChildren);
  m_menuState = kAlertDialog;
  SetOverlayVisibility(false);
}

void HudPauseMenu::SetMenuActiveState() {
  if (m_alertBackground != nullptr) m_alertBackground->SetVisibility(false, kWithChildren);
  SetVisibility(true, kWithChildren);
  m_menuState = kMenuActive;
}

void HudPauseMenu::SetOverlayVisibility(bool visible) {
  CHeadsUpDisplay* hud = CHeadsUpDisplay::sm_pActiveHUD;
  if (HudObjectivesOverlay* overlay = hud != nullptr ? hud->GetObjectivesOverlay() : nullptr) {
    overlay->SetVisibility(visible, kThisOnly);
  }
}

// The text follows m_selectedItem, so the selection must be settled before this call and stay put
// until the dialog is answered.
void HudPauseMenu::PostAlertDialogBox() {
  if (m_alertTextBox != nullptr) {
    if (m_selectedItem == kRestart) {
      m_alertTextBox->SetText(System::StringTable::FindWithDefault(kRestartAlertStringId, "zzz PAUSE_RestartAlert"));
    } else if (m_selectedItem == kQuit) {
      m_alertTextBox->SetText(System::StringTable::FindWithDefault(kQuitAlertStringId, "zzz PAUSE_QuitAlert"));
    }
  }
  SetAlertDialogState();
}

void HudPauseMenu::ExecuteSelectedAction() {
  switch (m_selectedItem) {
    case kResume: LevelResumeLevel(); break;
    case kOptions: LaunchOptionsScreen(); break;
    case kRestart: LevelRestartLevel(); break;
    default: break;  // quitting goes through the confirmation
  }
}

void HudPauseMenu::LevelResumeLevel() {
  if (kestrel::hud::g_steps.requestResume != nullptr) kestrel::hud::g_steps.requestResume();
}

// Turning the pause HUD off makes Update skip the menu until ReturningFromFlashOptionsScreen turns
// it on again; the state then tells Update to close the options screen.
void HudPauseMenu::LaunchOptionsScreen() {
  CHeadsUpDisplay::sm_bPauseHudEnabled = false;
  m_menuState = kOptionsScreen;
  if (kestrel::hud::g_steps.showOptionsScreen != nullptr) kestrel::hud::g_steps.showOptionsScreen();
}

// Just raises the flag; closing the screen and showing the items wait for Update, which needs both
// this flag and the options state.
void HudPauseMenu::ReturningFromFlashOptionsScreen() {
  m_returningFromOptions = true;
  CHeadsUpDisplay::sm_bPauseHudEnabled = true;
  if (CHeadsUpDisplay::IsDrawEnabled()) CHeadsUpDisplay::SetDrawEnabled(false);
}

// The single player's restart goes through the level's end (the screen black at once);
// a multiplayer restart replays the current level.
void HudPauseMenu::LevelRestartLevel() {
  const kestrel::game::Services& services = kestrel::game::g_services;
  if (!g_GameSettings.IsMultiplayer()) {
    CFader::CrossFade(CFader::BLACK, CFader::BLACK, 0.0f, true, 0, 1);
    if (services.finishLevel != nullptr) services.finishLevel(true, false);
    ResetLevelCounts();
    return;
  }
  kestrel::game::CurrentLevelInfo level;
  // The tests run left to right, so level.id is read only after currentLevel has reported success;
  // otherwise the restart request is dropped.
  if (services.currentLevel != nullptr && services.currentLevel(&level) && services.requestLevelChange != nullptr) {
    services.requestLevelChange(level.id);
  }
}

// To the front-end shell with the level's counts and medals put back.
void HudPauseMenu::QuitLevel() {
  ResetLevelCounts();
  // The next level is recorded in the settings before the change is requested, so both name the
  // shell by then.
  g_GameSettings.SetNextLevelCrc(kShellLevelId);
  const auto change = kestrel::game::g_services.requestLevelChange;
  if (change != nullptr) change(kShellLevelId);
}

void HudPauseMenu::Update(float dt, IAvatarContext* avatar) {
  // While frozen, even the base class update is skipped, unlike the disabled case below.
  if ((kestrel::game::g_pauseReasons & kFrozenReasons) != 0) return;
  if (!CHeadsUpDisplay::sm_bPauseHudEnabled) {
    HudObject::Update(dt, avatar);
    return;
  }
  if (m_menuState == kAlertDialog) {
    if (InputOn(kConfirmInput)) {
      // Switched off before the action runs, so later updates do not read the menu's input while
      // the level restarts or quits.
      CHeadsUpDisplay::sm_bPauseHudEnabled = false;
      SendPlayerSound(kSelectSound);
      if (m_selectedItem == kQuit) {
        QuitLevel();
      } else {
        ExecuteSelectedAction();
      }
      // Must follow the action, since Reset puts m_selectedItem back to 0 and the action is chosen
      // by it.
      Reset();
      return;
    }
    if (InputOn(kCancelInput)) {
      // Cancelling keeps the selected item, so the player returns to restart or quit rather than
      // to the first item.
      SetMenuActiveState();
      SetOverlayVisibility(true);
      SendPlayerSound(kSelectSound);
    }
  } else if (m_menuState == kMenuActive) {
    UpdateMenu();
  } else if (m_menuState == kOptionsScreen && m_returningFromOptions) {
    if (kestrel::hud::g_steps.closeOptionsScreen != nullptr) kestrel::hud::g_steps.closeOptionsScreen();
    SetMenuActiveState();
    m_returningFromOptions = false;
  }
  HudObject::Update(dt, avatar);
}

void HudPauseMenu::MoveSelection(int step) {
  LookItem(m_selectedItem, m_itemScale, UnselectedColor);
  // Adding kItemCount keeps the sum from going negative: from item 0 a step of -1 gives 3 % 4 = 3,
  // and from item 3 a step of 1 gives 8 % 4 = 0.
  m_selectedItem = (m_selectedItem + step + kItemCount) % kItemCount;
  SendPlayerSound(kNavigateSound);
}

void HudPauseMenu::UpdateMenu() {
  bool left = false, right = false;
  ReadStick(left, right);
  const bool pressed = InputOn(kSelectInput);
  // Acts on release, and a release wins over any movement in the same update. The alert is
  // answered by other inputs, and s_wasPressed is false once it opens, so returning from it does
  // not choose the item again.
  if (s_wasPressed && !pressed) {
    if (m_selectedItem == kRestart || m_selectedItem == kQuit) {
      PostAlertDialogBox();
    } else {
      ExecuteSelectedAction();
    }
    SendPlayerSound(kSelectSound);
  } else if (InputOn(kPreviousInput) || (left && s_safeForAnalogInput)) {
    MoveSelection(-1);
  } else if (InputOn(kNextInput) || (right && s_safeForAnalogInput)) {
    MoveSelection(1);
  }
  s_wasPressed = pressed;
  // One push gives one step: holding left makes this false until the stick centres. A direct flip
  // from left to right also makes it true, because the old sides are the new ones swapped, and the
  // move to the right follows in the next update. It must be computed before the last sides are
  // overwritten below.
  s_safeForAnalogInput = (!left && !right) || (s_lastAnalogLeft == right && s_lastAnalogRight == left);
  s_lastAnalogLeft = left;
  s_lastAnalogRight = right;
  // Set afresh in each menu update, so the highlight also returns after Reset or MoveSelection. An
  // item scale of 0.8 becomes 1.0.
  LookItem(m_selectedItem, kSelectedScale * m_itemScale, SelectedColor);
}

}  // namespace hud
