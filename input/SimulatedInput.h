#pragma once
// The motions that gestures start and the player consumes: the quick turn-around
// (half a turn at most pi/10 a frame), pending stance changes and the simulated run.
// Per port; cleared at the player fix-up of a level load and at a restart. Main
// thread.

class CDeviceManager;
class IInputPlayer;

// The turn-around of a port.
struct SimulatedTurn {
  float remaining = 0.0f;  // radians still to turn
  bool direction = false;  // true: positive (left)
  bool active = false;
};

void resetSimulatedInput();
// Starts a turn-around and asks for the about-face tutorial: half a turn in the
// direction, none when the player has its turn limit on (the turn then ends on the
// next step).
void do180(int port, bool direction);
// This frame's share of the port's turn-around, added to the yaw change; the turn
// ends once a step falls below 0.005 radians.
void process180(int port, IInputPlayer* player, float& yawChange);
bool simulatedInputDoing180(int port);
const SimulatedTurn& simulatedTurn(int port);
void doStanceUp(int port, CDeviceManager* devices);
void doStanceDown(int port, CDeviceManager* devices);
// The pending stance change, once: true and cleared, else false.
bool processStanceUp(int port);
bool processStanceDown(int port);
// Counts down the player's simulated run: true while it runs, false (and the run
// cleared, its motion type back to 2) once its frames are spent.
bool processRunning(IInputPlayer* player);
