#pragma once
// The tutorial pop-ups the level's tutorial-text objects ask for: a body text, a
// title and an icon, each tutorial shown at most once per level. Requests are refused
// until a level's tutorial-text object allows them, for a body id of 0, and while
// the first player is missing or dead. While one tutorial shows, up to four more
// wait; the rest are dropped. The pop-up keeps the texts it shows (string-table texts,
// or placeholders naming what is missing). Main thread only.
//
// The pop-up stays up until the level restarts (RestartClass forgets it and the ids
// shown); it does not pause the game, since nothing here ends such a pause.

#include <cstdint>

#include "core/ClassAllocation.h"

class TutorialTextManager {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  enum TutorialRequestType : int32_t { kShowOnce = 1 };

  static constexpr int kMaxShownIds = 64;
  static constexpr int kMaxPending = 4;
  static constexpr int kMaxTextBytes = 255;

  // The one manager, made on first use; null only without memory for it.
  static TutorialTextManager* GetSingleton();
  // Deletes the manager (the HUD's shut-down, and tests).
  static void ShutdownClass();
  // A new level: the pop-up and the ids shown are forgotten.
  static void RestartClass();

  void ShowTutorialMessage(uint32_t bodyId, uint32_t titleId, uint32_t iconId, TutorialRequestType type);
  // Requests are refused while disabled, as at creation.
  void SetDisabled(bool disabled) { m_disabled = disabled; }
  bool IsDisabled() const { return m_disabled; }

  bool IsShowing() const { return m_showing; }
  const char* GetTitleText() const { return m_titleText; }
  const char* GetBodyText() const { return m_bodyText; }
  uint32_t GetIconId() const { return m_iconId; }
  int GetPendingCount() const { return m_pendingTop + 1; }

 private:
  struct Pending {
    uint32_t body = 0;
    uint32_t title = 0;
    uint32_t icon = 0;
  };

  TutorialTextManager() = default;
  bool WasShown(uint32_t bodyId) const;
  void Show(uint32_t bodyId, uint32_t titleId, uint32_t iconId);

  bool m_showing = false;
  bool m_disabled = true;
  int32_t m_numShown = 0;
  uint32_t m_shownIds[kMaxShownIds] = {};
  Pending m_pending[kMaxPending] = {};
  int32_t m_pendingTop = -1;
  uint32_t m_iconId = 0;
  char m_titleText[kMaxTextBytes + 1] = {};
  char m_bodyText[kMaxTextBytes + 1] = {};
};
