#pragma once
// The HOME-button menu. Main thread; the game flow's loops open it when a HOME input is
// down, update and draw it while it is open, and switch it between menu mode (0) and
// icon mode (1) around what it must not interrupt.
//
// The platform has no HOME menu: the menu shows nothing, and an
// open menu closes on its next update as if the player had returned to the game, so
// no loop that waits for it to close can hang. It is never open unless Activate is
// called.

#include <cstdint>

class CHomeMenu {
 public:
  enum Mode : int32_t { MODE_MENU = 0, MODE_ICON = 1 };

  // Created on first use; never null.
  static CHomeMenu* GetInstance();

  void Init();
  void Reset();
  // Opens the menu; nothing while it is open.
  void Activate();
  // One step of the open menu (time step in ticks).
  void Update(float dt);
  void Draw();
  // The mode set while open (applied when it closes), else the mode.
  Mode GetMode() const;
  void SetMode(Mode mode);
  bool IsActive() const { return m_active; }

 private:
  void Close();

  bool m_active = false;
  Mode m_mode = MODE_MENU;
  int32_t m_pendingMode = -1;  // -1: none
};
