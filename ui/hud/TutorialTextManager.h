#pragma once
// The tutorial pop-ups the level's tutorial-text objects (and the health meter's
// medical-kit tutorial) ask for: a translucent box over the top of the active view
// with a title, an icon, a wrapped body text and two button prompts ("to continue",
// "to skip all"), built from HUD objects in the active display's main layer. A request
// pauses the game for the tutorial reason; each body shows at most once per level.
// Requests are refused until a level's tutorial-text object allows them, for a body id
// of 0, and while the first player is missing or dead. While one tutorial shows, up to
// four more wait; the rest are dropped.
//
// The pause logic ends a tutorial's pause when the player presses the continue button
// (or the skip button): the box hides and the oldest waiting tutorial shows (skipping
// drops the waiting ones). Main thread only.

#include <cstdint>
#include <vector>

#include "core/CVector3.h"
#include "core/ClassAllocation.h"
#include "core/NameCrc.h"
#include "render/CColor.h"
#include "ui/hud/HudLayoutIds.h"

class CSprite;
class FontObject;
class RichTextObject;
class SpriteObject;

namespace hud {
class RichTextBox;
}

namespace TutorialConstants {
inline constexpr CColor TutorialBackdropColor{255, 255, 255, 192};
inline constexpr CColor TUTORIAL_TEXT_COLOR{255, 255, 255, 128};
inline constexpr CVector3 IconOffset{0.0f, 0.0f, 0.0f};
inline constexpr CVector3 TutorialTitleOffset{10.0f, 10.0f, 0.0f};
inline constexpr CVector3 TitleOffset{0.0f, 4.0f, 0.0f};
inline constexpr CVector3 AcceptOffset{10.0f, 0.0f, 0.0f};
inline constexpr CVector3 SkipOffset{-10.0f, 0.0f, 0.0f};
inline constexpr const char* TUTORIAL_SPRITE = "tutorial_icons";

// A cell of the icon sheet, in pixels.
struct IconCell {
  const char* name;
  int left, top, right, bottom;
};
inline constexpr IconCell elements[14] = {
    {"tutorialicon_swapweapon", 0, 0, 65, 65},       {"tutorialicon_primaryobj", 64, 0, 129, 65},
    {"tutorialicon_secondaryobj", 128, 0, 193, 65},  {"tutorialicon_stance", 192, 0, 256, 65},
    {"tutorialicon_headshot", 0, 64, 65, 128},       {"tutorialicon_medkit", 64, 64, 129, 128},
    {"tutorialicon_rally", 128, 64, 193, 128},       {"tutorialicon_stopwatch", 192, 64, 256, 128},
    {"tutorialicon_squadmarker", 0, 128, 65, 192},   {"tutorialicon_squadicon", 64, 128, 129, 192},
    {"tutorialicon_grenade", 192, 128, 256, 192},    {"tutorialicon_pausemap", 0, 192, 65, 256},
    {"tutorialicon_aiming", 64, 192, 129, 256},      {"tutorialicon_walkietalkie", 192, 192, 256, 256},
};

// Tutorials game code asks for: {body, title, icon}.
struct CodeTutorial {
  uint32_t body, title, icon;
};
inline constexpr CodeTutorial codeTutorials[4] = {
    {0x5875E741, 0x3E3984E9, 0x4AE5CC70},
    {0x5BF4E0C3, 0x895CE79D, 0xF72FE338},
    {0xFE8907E1, 0xA1F6D03E, 0x71E03C49},
    {0x8F05459D, 0x7E6BFBE8, 0x6FE4F009},
};
}  // namespace TutorialConstants

class TutorialTextManager {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  enum TutorialRequestTYpe : int32_t { kShowOnce = 1 };
  using TutorialRequestType = TutorialRequestTYpe;

  static constexpr int kMaxPending = 4;
  static constexpr int kShownIdsCapacity = 64;
  // The box's objects and the reference object the box reaches down to; the backdrop
  // is the HUD's box sprite (CUnplugged::kBoxSpriteId).
  static constexpr uint32_t kBoxId = 0x1FA86198;
  static constexpr uint32_t kIconId = NameCrc("TutorialIcon");
  static constexpr uint32_t kTitleId = 0x7B6AEBCC;
  static constexpr uint32_t kBodyBoxId = 0x042229FF;
  static constexpr uint32_t kAcceptId = 0xFBC287EC;
  static constexpr uint32_t kSkipId = 0xA194CE0D;
  static constexpr uint32_t kBoxBottomReferenceId = hud::kCompassCentreId;
  static constexpr uint32_t kBoxAnchorId = 0xEC20599C;
  static constexpr int kTitleFontSize = 24;
  static constexpr int kPromptFontSize = 16;
  static constexpr int kPromptIconSize = 24;
  static constexpr int kIconSize = 64;
  // The box's depth below the reference object, and the separator strip above the
  // prompts (design units).
  static constexpr float kBoxBelowReference = 10.0f;
  static constexpr float kSeparatorAbove = 28.0f;
  static constexpr float kSeparatorThickness = 4.0f;
  static constexpr int kMaxTextBytes = 255;

  static void InitClass() {}
  // The one manager, made on first use; null only without memory for it.
  static TutorialTextManager* GetSingleton();
  // The manager when one exists; never makes it.
  static TutorialTextManager* GetExisting();
  // Deletes the manager (the HUD's shut-down).
  static void ShutdownClass();
  // A new object tree of the display: the box is forgotten (its objects went with the
  // old tree), and so are the ids shown and the tutorial showing.
  static void RestartClass();
  // A tutorial is on screen.
  static bool IsTutorialShowing();

  void ShowTutorialMessage(uint32_t bodyId, uint32_t titleId, uint32_t iconId, TutorialRequestTYpe type);
  // Builds the box in the active display when it is not built.
  void Init();
  // The backdrop of a tutorial that shows.
  void Draw();
  // The tutorial's pause ended (the player continued or skipped): the box hides, and
  // the oldest waiting tutorial shows, unless the player skipped them all.
  void OnTutorialPauseEnded(bool skipAll);

  void SetDisabled(bool disabled) { m_disabled = disabled; }
  bool IsDisabled() const { return m_disabled; }
  bool IsShowing() const { return m_showing; }
  bool IsBuilt() const { return m_built; }
  const char* GetTitleText() const { return m_titleText; }
  const char* GetBodyText() const { return m_bodyText; }
  uint32_t GetIconId() const { return m_iconId; }
  int GetPendingCount() const { return m_pendingTop + 1; }
  SpriteObject* GetBox() const { return m_box; }
  hud::RichTextBox* GetBodyBox() const { return m_bodyBox; }

 private:
  struct Pending {
    uint32_t body = 0;
    uint32_t title = 0;
    uint32_t icon = 0;
  };

  TutorialTextManager() = default;
  bool WasShown(uint32_t bodyId) const;
  void Show(uint32_t bodyId, uint32_t titleId, uint32_t iconId);
  void BuildBox();
  void LoadIconSheet();

  bool m_built = false;
  bool m_showing = false;
  bool m_disabled = true;
  hud::RichTextBox* m_bodyBox = nullptr;
  std::vector<uint32_t> m_shownIds;
  Pending m_pending[kMaxPending] = {};
  int32_t m_pendingTop = -1;
  SpriteObject* m_box = nullptr;
  CSprite* m_backdropSprite = nullptr;
  SpriteObject* m_icon = nullptr;
  FontObject* m_title = nullptr;
  RichTextObject* m_accept = nullptr;
  RichTextObject* m_skip = nullptr;
  uint32_t m_iconId = 0;
  char m_titleText[kMaxTextBytes + 1] = {};
  char m_bodyText[kMaxTextBytes + 1] = {};
};

extern TutorialTextManager* g_pTutorialTextManager;
