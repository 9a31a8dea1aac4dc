#include "player/LookAtController.h"

namespace CinematicTools {

void LookAtController::InitClass() {}
void LookAtController::Restart() {}

}  // namespace CinematicTools
