/*
 * Pins each random range set here by giving both ends the same value, so the particle's place,
 * velocity, spin and rotation come out alike whatever seed its system is created with.
 */
#include "effects/CBillboardDef.h"

CBillboardDef::CBillboardDef() {
  SetPriority(0);
  SetEmitDelay(59);  // one emission every 118 ticks: only the first is ever shown
  SetEmitRate(1);
  SetPartLifetime(1.0f, 1.0f);
  SetSysLifetime(0.0f);
  const CVector3 zero(0.0f, 0.0f, 0.0f);
  SetLocMin(zero);
  SetLocMax(zero);
  SetAccel(zero);
  SetVelMin(zero);
  SetVelMax(zero);
  SetEndScaleX(1.0f);
  SetEndScaleY(1.0f);
  SetSpinMin(0.0f);
  SetSpinMax(0.0f);
  SetFadeInStop(0.0f);
  SetFadeOutStart(0.0f);
  SetDepthBias(0.0f);
  SetPivotOffsetX(0.0f);
  SetPivotOffsetY(0.0f);
  SetRotOffsetMin(0.0f);
  SetRotOffsetMax(0.0f);
  SetOrientEmitter(false);
}
