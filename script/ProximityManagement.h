#pragma once
// Proximity triggers (triggers that fire when something comes near). None is placed:
// resetting their state finds nothing.

void ResetProximityManagement();
