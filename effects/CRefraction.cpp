/*
 * Empty definitions, so calls to these entry points change nothing.
 */
#include "effects/CRefraction.h"

void CRefraction::InitClass() {}
void CRefraction::Update(float) {}
void CRefraction::GetScreenThisFrame(CDrawContext&) {}
void CRefraction::SetupDistortionParticlesThisFrame(CDrawContext&) {}
