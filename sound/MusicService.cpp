// The music engine's service: the 50 ms main-thread task and the 100 Hz timer pass,
// each a pass over every project's tracks (fades, delayed pauses, next segments) and,
// on the task pass, the event queue.

#include <algorithm>
#include <cstdlib>

#include "sound/MusicPrivate.h"

namespace Koru {

namespace {

// Moves the projects' tracks forward one pass at a time, under the engine lock. ServiceTask and
// ServiceTimer try the lock and call KORUI_service, which stores the pass kind in bankservice and
// the time in milliseconds before the steps that read them. It then picks a project's master track
// and serves the tracks whose timerServiced matches the pass. KORUI_rampfunc only records a fade;
// KORUI_calcfade sends its values to the back end on later passes. Both take the time from
// milliseconds, so fades advance in steps of a pass.
int KoruBackEndValue(const KORUTRACK* track, int what) {
  const IKoruTrack* b = track->backEnd;
  switch (what) {
    case kFadeVolume: return b->GetVolume();
    case kFadeSend: return b->GetFXSendLevel();
    case kFadeDry: return b->GetDryLevel();
    case kFadePitch: return b->GetPitchMult();
    default: return b->GetStretchMult();
  }
}

// The volume scale is applied only on the way out: 127 at a scale of 50 is sent as 63.
// KORUI_calcfade repeats this formula to see whether the back end already has the value, so the
// two must change together.
void KoruApplyValue(KORUTRACK* track, int what, int value) {
  IKoruTrack* b = track->backEnd;
  switch (what) {
    case kFadeVolume: b->SetVolume(static_cast<int>(static_cast<float>(value) * track->volumeScale / 100.0f)); break;
    case kFadeSend: b->SetFXSendLevel(track->fxBus, value); break;
    case kFadeDry: b->SetDryLevel(value); break;
    case kFadePitch: b->SetPitchMult(value); break;
    default: b->SetStretchMult(value); break;
  }
}

bool KoruPlaying(const KORUTRACK* track) { return track->currentNode >= 0 && track->sectionNode >= 0; }

void KORUI_checkstatus(bool timerPass) {
  for (KWSTATE* p : kwstates) {
    if (p == nullptr) continue;
    for (KORUTRACK* t : p->tracks) {
      if (t && t->backEnd && t->timerServiced == timerPass) t->backEnd->CheckStatus();
    }
  }
}

}  // namespace

void KORUI_rampfunc(KORUTRACK* track, int what, int target, int duration, int curve) {
  KORUFADESTATS& fade = track->fades[what];
  fade.start = milliseconds;
  // The mask wraps long fades: 70000 ms becomes 4464.
  fade.duration = static_cast<uint32_t>(duration) & 0xFFFFu;
  fade.startValue = static_cast<int16_t>(track->backEnd ? KoruBackEndValue(track, what) : 0);
  if (what == kFadePitch) {
    target = std::clamp(target, 0, kPitchMost);
  } else if (what == kFadeStretch) {
    target = std::clamp(target, kStretchLeast, kStretchMost);
  } else {
    // Levels are narrowed to a signed byte, so a target must already fit: 200 would become -56.
    target = static_cast<int8_t>(target);
  }
  fade.target = static_cast<int16_t>(target);
  // A negative curve keeps the one already set. With no fade running that is -1, so nothing is
  // sent to the back end, though track->volume below still changes.
  if (curve >= 0) fade.curve = static_cast<int16_t>(curve);
  if (what == kFadeVolume) track->volume = static_cast<int8_t>(target);
}

void KORUI_calcfade(KORUTRACK* track, int what) {
  KORUFADESTATS& fade = track->fades[what];
  if (fade.curve < 0 || track->backEnd == nullptr) return;
  const uint32_t elapsed = milliseconds - fade.start;
  // A fade of no duration ends on its first pass.
  const float p = fade.duration == 0 ? 1.0f : static_cast<float>(elapsed) / static_cast<float>(fade.duration);
  int value;
  if (p >= 1.0f) {
    value = fade.target;
    fade = KORUFADESTATS{};
  } else {
    const int d = std::abs(fade.target - fade.startValue);
    const int low = std::min<int>(fade.startValue, fade.target);
    // q runs from 1 to 0 on a rising fade and from 0 to 1 on a falling one, so one formula serves
    // both. Rising from 0 to 100 at p = 0.25, q is 0.75: curve 1 gives 25 and curve 2 gives 43.
    const float q = fade.target > fade.startValue ? 1.0f - p : p;
    float f;
    switch (fade.curve) {
      case 1: f = 1.0f - q; break;
      case 2: f = 1.0f - q * q; break;
      case 3:
        // With q below 0.04 the result passes 1 and is dropped by the range test, so the back end
        // keeps its last value for that stretch.
        if (q <= 0.0f) return;
        f = (1.0f / q) / 25.0f;
        break;
      default: return;
    }
    if (f < 0.0f || f > 1.0f) return;
    value = low + static_cast<int>(static_cast<float>(d) * f);
  }
  const int sent = what == kFadeVolume ? static_cast<int>(static_cast<float>(value) * track->volumeScale / 100.0f) : value;
  if (sent != KoruBackEndValue(track, what)) KoruApplyValue(track, what, value);
}

// The first test that matches wins, so a paused track reports 3 even while its volume fade is
// still set.
int KORUI_trackstatus(KORUTRACK* track) {
  int status;
  if (track == nullptr) {
    status = 0;
  } else if (track->currentNode < 0) {
    status = 1;
  } else if (track->paused) {
    status = 3;
  } else if (track->fades[kFadeVolume].curve >= 0) {
    status = 6;
  } else if (track->backEnd == nullptr) {
    status = 5;
  } else if (track->backEnd->ReadyForNewRequest() && KORUI_timeremaining(track) <= track->latency) {
    status = 4;
  } else if (track->backEnd->TimeBuffered() < track->backEnd->TimeRemaining(-1)) {
    status = 2;
  } else {
    status = 5;
  }
  if (track) track->status = status;
  return status;
}

void KORUI_findmaster(KWSTATE* project) {
  project->masterTrack = -1;
  project->masterLatency = 0;
  for (int t = 0; t < kMostTracks; ++t) {
    const KORUTRACK* track = project->tracks[t];
    if (track == nullptr || track->paused || !KoruPlaying(track)) continue;
    // The strict comparison leaves a tie with the lowest index: latencies 40, 60, 60 make the
    // second track master.
    if (project->masterTrack < 0 || track->latency > project->masterLatency) {
      MapNode section;
      project->masterTrack = t;
      project->masterLatency = track->latency;
      project->masterSection = project->map.Node(track->sectionNode, &section) ? section.sectionId : 0;
    }
  }
}

void KORUI_serviceproject(KWSTATE* project) {
  const bool timerPass = bankservice == 'B';
  const uint32_t interval = timerPass ? kTimerIntervalMs : kTaskIntervalMs;
  // Events go first, so that a track change they make is seen by the loop below in the same pass.
  if (!timerPass) KORUI_serviceeventqueue(project);
  for (KORUTRACK* track : project->tracks) {
    // A pass serves only its own tracks: the stream tracks' sound-engine calls take
    // the engine's lock, which the timer pass already holds on the engine thread.
    if (track == nullptr || track->backEnd == nullptr || track->timerServiced != timerPass) continue;
    const bool playing = KoruPlaying(track);
    if (playing) {
      for (int what = 0; what < kFadeKinds; ++what) KORUI_calcfade(track, what);
    }
    // Rounds to the nearest pass: at 1000 on the 50 ms task, a pause set for 1020 happens now and
    // one for 1030 waits. With a resume due as well, the track ends up running, because the resume
    // is tested second.
    if (track->pauseAt != 0 && track->pauseAt <= milliseconds + interval / 2) {
      track->backEnd->Pause(true);
      track->paused = true;
      track->pauseAt = 0;
    }
    if (track->resumeAt != 0 && track->resumeAt <= milliseconds + interval / 2) {
      track->backEnd->Pause(false);
      track->paused = false;
      track->resumeAt = 0;
    }
    if (!playing || track->paused || !track->backEnd->ReadyForNewRequest()) continue;
    // A pending start outranks a start time, and a start time that is not yet due holds back the
    // latency test. Otherwise the next segment is requested once less than the track's latency is
    // left to play.
    if (track->startPending) {
      track->startPending = false;
      KORUI_queuenode(track);
    } else if (track->startTime != 0) {
      if (track->startTime <= milliseconds) KORUI_seeknextnode(track);
    } else if (KORUI_timeremaining(track) < track->latency) {
      KORUI_seeknextnode(track);
    }
  }
  if (!timerPass) {
    while (KORUI_serviceeventqueue(project) > 0) {
    }
  }
}

void KORUI_service(char kind) {
  if (paused || !inited) return;
  bankservice = kind;
  milliseconds = KORUI_now();
  KORUI_checkstatus(kind == 'B');
  for (KWSTATE* p : kwstates) {
    if (p == nullptr || (p->handle & kMaskInstances) == 0 || (p->handle & kMaskProjects) == 0) continue;
    kwstate = p;
    KORUI_findmaster(p);
    KORUI_serviceproject(p);
  }
  KORUI_checkstatus(kind == 'B');
}

void ServiceTask() {
  // Tries the lock once and skips the pass if it is held. Start, pause and fade times are
  // absolute, so the next pass catches up.
  if (!KORUI_lock(0)) return;
  KORUI_service(' ');
  KORUI_unlock();
}

void ServiceTimer() {
  if (!KORUI_lock(0)) return;
  lasttimercb = KORUI_now() / 10 * 10;
  KORUI_service('B');
  KORUI_unlock();
}

}  // namespace Koru
