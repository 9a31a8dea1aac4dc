#pragma once
// The animation bank manager, for the banks of "animbank.rez" during a level. The
// program streams no bank: no manager is made (s_pBankManager stays null), no acquire
// request is ever pending and waiting for a bank returns at once.

#include <cstdint>

#include "scene/SceneNode.h"

namespace AnimStream {

// A scene node: the scene updates it each frame.
class BankManager : public SceneNode {
 public:
  static void InitClass();
  static void Reset();
  static void ShutdownClass();
  // Non-zero while bank loads are queued.
  static int GetNumPendingAcquireRequests() { return 0; }
  // Blocks until the current bank is resident again.
  static void WaitForBankToReload();

  // The one manager during a level, or null.
  // Installs the level's resident bank, a serialised image held in the level data.
  // No bank class is registered: a level that carries a bank is told it was not
  // installed (false, with a message); a level without one needs nothing.
  static bool InstallResidentBank(void* image, uint32_t size);

  static BankManager* s_pBankManager;
};

}  // namespace AnimStream
