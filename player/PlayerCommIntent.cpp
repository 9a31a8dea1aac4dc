// While a static camera shows a multiplayer player's view his controllers do not run,
// but the communication-intent menu still takes their input.
#include "player/CPlayerController.h"
#include "player/Player.h"
#include "player/PlayerMP.h"

void Player::UpdateCommIntent() {
  PlayerMP* player = AsPlayerMP();
  if (player == nullptr) return;
  const int count = GetNumControllers();
  for (int index = 0; index < count; ++index) {
    if (auto* controller = dynamic_cast<CPlayerController*>(GetController(index))) {
      controller->PreUpdateCommIntent(*player);
    }
    if (GetNumControllers() != count) break;
  }
}
