/*
 * Defines the shared fog settings and two empty update hooks.
 */
#include "effects/CFog.h"

constinit CFog g_fog;

void CFog::InitClass() {}
void CFog::UpdateSettings(float) {}
