#pragma once
// The animation bank manager, for the banks of "animbank.rez" during a level. The
// program streams no bank: no manager is made (s_pBankManager stays null), no acquire
// request is ever pending and waiting for a bank returns at once.

#include <cstdint>

#include "scene/SceneNode.h"

namespace ORVO::Character {
struct AnimationData;
}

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

  // The clip data of an id in the streamed banks: none is streamed.
  static const ORVO::Character::AnimationData* Find(uint32_t id);

  // The one manager during a level, or null.
  static BankManager* s_pBankManager;
};

}  // namespace AnimStream
