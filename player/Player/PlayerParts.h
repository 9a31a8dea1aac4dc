#pragma once
// What the rooms above the player class make and run for a player: its event state
// machine, the controller a player on foot gets back, what that controller tells of
// its stick, the cinematic look-at's step and the in-context scene that moves him. The
// player calls them only through this table; player/level/PlayerParts.cpp fills it in
// when the program is linked, so every program that links the player has it whole.
// Main thread.

#include <cstdint>

class IControlContext;
class IEvent;
class Player;
namespace AI::RuntimeRig {
class IRigInstance;
}
namespace CinematicTools {
class PlayerICSPoint;
struct PICSFlexProperties;
}  // namespace CinematicTools
namespace ESM {
class CState;
}

namespace kestrel::player {

struct Parts {
  // A new event state machine, set up and waiting for event 1 to name its player;
  // null when none can be made.
  ESM::CState* (*makeStateMachine)();
  // The controller of controller id 0 a player gets when he has none (leaving a
  // vehicle); null when none can be made.
  IControlContext* (*makeDefaultController)();
  // How long (seconds) the controller's stick has been held at its edge; 0 for none
  // and for a controller that is not a player's own.
  float (*fullDeflectionTime)(const IControlContext* controller);
  // The cinematic look-at's step in the look-at view (frames of 1/59.94 s).
  void (*stepLookAt)(float frames);

  // The in-context scene of a rig point: started for the player (replacing one he
  // has), sent an event (false while he has none), whether it plays, its frame step
  // in place of his own post-update, and its end.
  void (*startScene)(Player& player, AI::RuntimeRig::IRigInstance* rig, uint32_t startMessage,
                     const CinematicTools::PICSFlexProperties& properties, CinematicTools::PlayerICSPoint* point);
  bool (*sendToScene)(Player& player, IEvent& event);
  bool (*scenePlaying)(const Player& player);
  void (*stepScene)(Player& player, float frames);
  void (*endScene)(Player& player);
};

extern const Parts g_parts;

}  // namespace kestrel::player
