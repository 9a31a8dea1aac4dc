/*
 * Translates motions into function calls on the debug movie, all passing through Call, which
 * checks for the handler each time. The hooks only report and change no input.
 */
#include "input/GestureDebugHooks.h"

#include "input/InputSteps.h"

namespace {

// The handler is an optional step and may be unset; hooks without an argument pass null on to it.
void Call(const char* function, const char* argument = nullptr) {
  if (kestrel::input::g_steps.callDebugMovie != nullptr) kestrel::input::g_steps.callDebugMovie(function, argument);
}

}  // namespace

void ReloadHack() { Call("_level0.mcFG.ReloadHack"); }
void AboutFaceHack() { Call("_level0.mcFG.AboutFaceHack"); }
void JumpHack() { Call("_level0.mcFG.JumpHack"); }
void CrouchHack() { Call("_level0.mcFG.CrouchHack"); }
void MeleeHack() { Call("_level0.mcFG.MeleeHack"); }

void GrenadeHack(const KPADStatus& sample) {
  const char* motion = sample.acc.z < -0.8f ? "UP" : sample.acc.z > 2.5f ? "SWING" : "NONO";
  Call("_level0.mcFG.GrenadeHack", motion);
}

void ZoomHack(int twist) { Call("_level0.mcFG.ZoomHack", twist > 100 ? "RIGHT" : twist < -100 ? "LEFT" : "UP"); }

// The tests are independent, so one call can report several motions: forward 110 with turn -120
// sends "BACK", then "STLEFT". Exactly 100 sends nothing.
void ParachuteHack(int forward, int turn, int lean, bool upsideDown) {
  const struct {
    bool holds;
    const char* name;
  } tests[] = {{forward < -100, "FORWARD"}, {forward > 100, "BACK"},  {turn > 100, "STRIGHT"},
               {turn < -100, "STLEFT"},     {lean > 100, "SPRIGHT"},   {lean < -100, "SPLEFT"},
               {upsideDown, "UPUP"}};
  for (const auto& test : tests) {
    if (test.holds) Call("_level0.mcFG.ParachuteHack", test.name);
  }
}
