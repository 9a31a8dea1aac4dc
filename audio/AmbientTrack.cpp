/*
 * Stores the latest request for the ambient track in one record, which readers see through a
 * reference to it, so later changes show there too.
 */
#include "audio/AmbientTrack.h"

#include <algorithm>

namespace {

AmbientTrackState s_track;

}  // namespace

void AmbientTrack_Select(const char* alias, int fadeInTicks, int fadeOutTicks) {
  // Null is kept as the empty alias, since a std::string cannot be assigned from a null pointer.
  s_track.alias = alias != nullptr ? alias : "";
  s_track.fadeInTicks = std::max(0, fadeInTicks);
  s_track.fadeOutTicks = std::max(0, fadeOutTicks);
  ++s_track.selections;
}

void AmbientTrack_Volume(float volume) {
  s_track.volume = volume >= 0.0f ? std::min(volume, 1.0f) : 0.0f;  // NaN gives silence
}

void AmbientTrack_SetLocation(const CVector3* position) {
  s_track.positioned = position != nullptr;
  s_track.position = position != nullptr ? *position : CVector3(0.0f, 0.0f, 0.0f);
}

const AmbientTrackState& AmbientTrack_GetState() { return s_track; }

void AmbientTrack_Reset() { s_track = AmbientTrackState{}; }
