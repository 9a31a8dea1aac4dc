/*
 * Holds the motions that gestures start and per-frame code uses up. do180 arms a turn and
 * process180 pays it out in slices into the caller's yaw change; the stance calls set a flag that
 * the matching process call reads and clears. These share g_motions, where a port outside 0 to 3
 * is ignored or reads as idle. The simulated run differs: its state lives in the player, and
 * processRunning only counts it down.
 */
#include "input/SimulatedInput.h"

#include <algorithm>
#include <cmath>

#include "core/MathFun.h"
#include "core/Print.h"
#include "input/GestureDebugHooks.h"
#include "input/IInputPlayer.h"
#include "input/PortPlayer.h"
#include "input/Tutorials.h"

namespace {

constexpr int kSimulatedPorts = 4;
using kestrel::core::kPi;
constexpr float kTurnStep = kPi / 10.0f;
constexpr float kTurnEnd = 0.005f;

struct PortMotions {
  SimulatedTurn turn;
  bool stanceUp = false;
  bool stanceDown = false;
};
PortMotions g_motions[kSimulatedPorts];

PortMotions* MotionsOf(int port) { return port >= 0 && port < kSimulatedPorts ? &g_motions[port] : nullptr; }

}  // namespace

void resetSimulatedInput() {
  for (PortMotions& motions : g_motions) motions = PortMotions{};
}

void do180(int port, bool direction) {
  PortMotions* motions = MotionsOf(port);
  if (motions == nullptr) return;
  AboutFaceHack();
  RequestTutorial(Tutorials::TUTORIAL_ABOUT_FACE, port);
  const IInputPlayer* player = PlayerOfPort(port).input;
  // With the limit on, remaining keeps what the last turn left: about 0 after a finished one, so
  // the next step closes it. A null player gets the full half turn.
  if (player == nullptr || !player->IsTurnLimitOn()) motions->turn.remaining = direction ? kPi : -kPi;
  motions->turn.direction = direction;
  motions->turn.active = true;
}

void process180(int port, IInputPlayer*, float& yawChange) {
  PortMotions* motions = MotionsOf(port);
  if (motions == nullptr || !motions->turn.active) return;
  SimulatedTurn& turn = motions->turn;
  // The clamp serves both signs: from pi, ten steps of pi/10 bring remaining to about 0, and an
  // eleventh, tiny step ends the turn.
  const float step = std::clamp(turn.remaining, -kTurnStep, kTurnStep);
  turn.remaining -= step;
  yawChange += step;
  PRINT_string(kGestureDebugChannel, "In process180 turning %s", turn.direction ? "left\n" : "right\n");
  PRINT_string(kGestureDebugChannel, "Turning %f radians this frame\n", static_cast<double>(step));
  PRINT_string(kGestureDebugChannel, "%f radians to go\n", static_cast<double>(turn.remaining));
  if (std::fabs(step) < kTurnEnd) turn.active = false;
}

bool simulatedInputDoing180(int port) {
  const PortMotions* motions = MotionsOf(port);
  return motions != nullptr && motions->turn.active;
}

const SimulatedTurn& simulatedTurn(int port) {
  // Static, so the reference returned for a bad port stays valid.
  static const SimulatedTurn kNone;
  const PortMotions* motions = MotionsOf(port);
  return motions != nullptr ? motions->turn : kNone;
}

void doStanceUp(int port, CDeviceManager*) {
  if (PortMotions* motions = MotionsOf(port)) motions->stanceUp = true;
}

void doStanceDown(int port, CDeviceManager*) {
  if (PortMotions* motions = MotionsOf(port)) motions->stanceDown = true;
}

bool processStanceUp(int port) {
  PortMotions* motions = MotionsOf(port);
  if (motions == nullptr || !motions->stanceUp) return false;
  motions->stanceUp = false;
  return true;
}

bool processStanceDown(int port) {
  PortMotions* motions = MotionsOf(port);
  if (motions == nullptr || !motions->stanceDown) return false;
  motions->stanceDown = false;
  return true;
}

bool processRunning(IInputPlayer* player) {
  if (player == nullptr) return false;
  SimulatedRun& run = player->GetSimulatedRun();
  if (!run.active) return false;
  // With frames at 2, two calls return true and the third ends the run.
  if (run.frames > 0) {
    --run.frames;
    return true;
  }
  run.active = false;
  run.motionType = 2;
  return false;
}
