#pragma once
// The hooks that mirror recognised motions in a debug movie playing on movie level 0:
// each calls a function of that movie, and does nothing while none plays.

#include "platform/wpad/KPAD.h"

// The debug console's print channel of the motions' progress lines (off unless a
// developer enables it).
inline constexpr int kGestureDebugChannel = 37;

void ReloadHack();
void AboutFaceHack();
void JumpHack();
void CrouchHack();
void MeleeHack();
// "UP" when the sample's z acceleration is below -0.8 g, "SWING" above 2.5 g, else "NONO".
void GrenadeHack(const KPADStatus& sample);
// "RIGHT" above 100, "LEFT" below -100, else "UP".
void ZoomHack(int twist);
// One call per test that holds: "FORWARD", "BACK", "STRIGHT", "STLEFT", "SPRIGHT",
// "SPLEFT", "UPUP".
void ParachuteHack(int forward, int turn, int lean, bool upsideDown);
