/*
 * Empty bodies: each request returns at once with no effect.
 */
#include "input/WiimoteSpeaker.h"

void WiimoteSpeaker::Init() {}

void WiimoteSpeaker::Exit() {}

void WiimoteSpeaker::PlaySFX(int32_t, int32_t) {}

void WiimoteSpeaker::StopSFX(int32_t) {}
