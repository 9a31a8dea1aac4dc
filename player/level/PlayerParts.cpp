// The parts of a player that rooms above the player class make and run, filled in for
// the player class (player/Player/PlayerParts.h).
#include "player/Player/PlayerParts.h"

#include "player/control/CPlayerController.h"
#include "player/control/LookAtController.h"
#include "player/control/PlayerICSController.h"
#include "player/state/PlayerState.h"

namespace kestrel::player {
namespace {

// Setup runs before the pointer is handed out, so whoever asked for the machine gets one already
// set up under its name.
ESM::CState* MakeStateMachine() {
  auto* machine = new PlayerState;
  if (machine != nullptr) machine->Setup("PlayerState");
  return machine;
}

IControlContext* MakeDefaultController() { return new CPlayerController(0); }

// Only a CPlayerController has a deflection time to give; a null pointer or another kind of
// control context fails the cast and reads as 0.
float FullDeflectionTime(const IControlContext* controller) {
  const auto* own = dynamic_cast<const CPlayerController*>(controller);
  return own != nullptr ? own->GetFullDeflectionTime() : 0.0f;
}

// The look-at controller is optional: while none exists the step does nothing.
void StepLookAt(float frames) {
  if (CinematicTools::LookAtController* lookAt = CinematicTools::LookAtController::m_pLookAtController) {
    lookAt->UpdateView(frames);
  }
}

}  // namespace

// constinit has the table filled at compile time, so code run by other static constructors finds
// it complete. The designated initializers must keep the order in which Parts declares its fields.
constinit const Parts g_parts{
    .makeStateMachine = &MakeStateMachine,
    .makeDefaultController = &MakeDefaultController,
    .fullDeflectionTime = &FullDeflectionTime,
    .stepLookAt = &StepLookAt,
    .startScene = &CinematicTools::PlayerICSController::StartFor,
    .sendToScene = &CinematicTools::PlayerICSController::SendTo,
    .scenePlaying = &CinematicTools::PlayerICSController::IsPlayingFor,
    .stepScene = &CinematicTools::PlayerICSController::StepFor,
    .endScene = &CinematicTools::PlayerICSController::EndFor,
};

}  // namespace kestrel::player
