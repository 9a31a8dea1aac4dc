#include "player/PlayerRegistrations.h"

#include "core/ProgramObject.h"
#include "player/DropZoneFields.h"
#include "player/PlayerTuning.h"
#include "script/PropertyCreationCallbackObject.h"

namespace PlayerRegistrations {
namespace {

bool s_startedUp = false;
constinit ProgramObject<PropertyCreationCallbackObject> s_tuningProperty;
constinit ProgramObject<PropertyCreationCallbackObject> s_windVolumeProperty;

// A parachute drop's wind volumes stay placed properties without a script object: the
// controlled fall reads them when free fall ends.
void KeepWindVolume(TriggerObject*) {}

}  // namespace

void StartUp() {
  if (s_startedUp) return;
  s_startedUp = true;
  g_playerTuning = PlayerTuning{};
  s_tuningProperty.Construct("PlayerTuning", &BuildTuningVariables);
  s_windVolumeProperty.Construct(AirDrop::DropZoneField::kWindVolumeClass, &KeepWindVolume);
}

void Shutdown() {
  if (!s_startedUp) return;
  s_startedUp = false;
  s_tuningProperty.Destroy();
  s_windVolumeProperty.Destroy();
}

bool HasStartedUp() { return s_startedUp; }

}  // namespace PlayerRegistrations
