#include "player/PlayerRegistrations.h"

#include "core/ProgramObject.h"
#include "player/PlayerTuning.h"
#include "script/PropertyCreationCallbackObject.h"

namespace PlayerRegistrations {
namespace {

bool s_startedUp = false;
constinit ProgramObject<PropertyCreationCallbackObject> s_tuningProperty;

}  // namespace

void StartUp() {
  if (s_startedUp) return;
  s_startedUp = true;
  g_playerTuning = PlayerTuning{};
  s_tuningProperty.Construct("PlayerTuning", &BuildTuningVariables);
}

void Shutdown() {
  if (!s_startedUp) return;
  s_startedUp = false;
  s_tuningProperty.Destroy();
}

bool HasStartedUp() { return s_startedUp; }

}  // namespace PlayerRegistrations
