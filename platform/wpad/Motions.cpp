/*
 * Keeps each motion as a fixed table of accelerations and looks it up by step. Trace picks the
 * table, and both the length and the value at a step come from it, so they cannot disagree.
 */
#include "platform/wpad/Motions.h"

#include <array>
#include <span>

namespace kestrel::wpad {
namespace {

constexpr int16_t kRest = -kWpadCountsPerG;  // gravity along -y

// At 100 counts to one g, the peak {0, -400, -100} is about 4.1 g long.
constexpr std::array<Acceleration, 7> kSwing = {{{0, -250, -50},
                                                 {0, -400, -100},
                                                 {0, -400, -100},
                                                 {0, -250, -50},
                                                 {0, -100, 0},
                                                 {0, 0, 0},
                                                 {0, -50, 0}}};
constexpr std::array<Acceleration, 5> kTurn = {{{-150, kRest, 0},
                                                {-300, kRest, 0},
                                                {-300, kRest, 0},
                                                {-150, kRest, 0},
                                                {50, kRest, 0}}};
constexpr std::array<Acceleration, 5> kStanceUp = {{{0, -250, 0}, {0, -400, 0}, {0, -400, 0}, {0, -250, 0}, {0, -50, 0}}};
// 2.007 g: (0, -1, -1.74) g.
constexpr Acceleration kThrowStep = {0, kRest, -174};
// All twenty steps are written out, since entries left off the end would take Acceleration's
// default, level and still.
constexpr std::array<Acceleration, 20> kThrow = {{kThrowStep, kThrowStep, kThrowStep, kThrowStep, kThrowStep,
                                                  kThrowStep, kThrowStep, kThrowStep, kThrowStep, kThrowStep,
                                                  kThrowStep, kThrowStep, kThrowStep, kThrowStep, kThrowStep,
                                                  kThrowStep, kThrowStep, kThrowStep, kThrowStep, kThrowStep}};
constexpr std::array<Acceleration, 5> kStanceDown = {{{0, 50, 0}, {0, 250, 0}, {0, 250, 0}, {0, 50, 0}, {0, -150, 0}}};

std::span<const Acceleration> Trace(Motion motion) {
  switch (motion) {
    case Motion::Swing: return kSwing;
    case Motion::Turn: return kTurn;
    case Motion::StanceUp: return kStanceUp;
    case Motion::StanceDown: return kStanceDown;
    case Motion::Throw: return kThrow;
  }
  // A value outside the enum gets an empty trace: length 0, and a level reading at every step.
  return {};
}

}  // namespace

int32_t MotionLength(Motion motion) { return static_cast<int32_t>(Trace(motion).size()); }

bool MotionMovesRemote(Motion motion) { return motion == Motion::Swing || motion == Motion::Throw; }

Acceleration MotionAcceleration(Motion motion, int64_t step) {
  const std::span<const Acceleration> trace = Trace(motion);
  // Checked before the cast, which would turn a negative step into a huge index. Step 7 of the
  // seven-step swing reads as level.
  if (step < 0 || step >= static_cast<int64_t>(trace.size())) return Acceleration{};
  return trace[static_cast<size_t>(step)];
}

}  // namespace kestrel::wpad
