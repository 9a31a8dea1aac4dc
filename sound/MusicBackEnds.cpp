// The music engine's back ends: the platform's (time and the 50 ms task), the sound
// engine's (the 100 Hz pass), and the stream track that plays a music track's
// segments as requests on a stream channel.

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/ChunkStream.h"
#include "core/MEM2.h"
#include "core/Print.h"
#include "core/SyncTask.h"
#include "sound/MusicPrivate.h"
#include "sound/SndStream.h"
#include "sound/SndSystem.h"
#include "sound/SndVoice.h"

namespace Koru {

namespace {

// The task runs every 5 of the sound engine's 100 Hz ticks, the first 100 ticks after
// it is installed.
constexpr uint32_t kMusicTaskIntervalTicks = 5;
constexpr uint32_t kMusicTaskFirstTicks = 100;
constexpr int32_t kMusicTaskEveryRun = -1;  // the synchronous task list's interval for every run
constexpr uint32_t kMusicStreamMemoryFlags = 0x400;
constexpr int kMusicStreamMaxChannels = 2;
constexpr int kDefaultBytesPerMs = 48;

bool g_vesk5Installed = false;
bool g_sndInstalled = false;

// The music's clock is the sound engine's 100 Hz tick, which the audio frames rendered
// drive (a timer call every third 3 ms frame), and the task falls due on multiples of
// five of it: the music's passes, waits and fades keep the time heard and fall on the
// same samples in every run, however the host's or the game's timer stands against
// the audio output (headless its frames follow the video retraces). The tick starts
// from 0 with the engine, which outlives every music project.
uint32_t KoruEngineTicks() {
  if (sndgs.started == 0) return 0;
  SNDSYS_entercritical();
  const uint32_t tick = sndgs.tick;
  SNDSYS_leavecritical();
  return tick;
}

uint32_t KoruAudioMilliseconds() { return KoruEngineTicks() * kTimerIntervalMs; }

// The tick at or after which the next task pass is due, and the tick the task last
// saw (the task's own state: the synchronous task list never runs it twice at once).
uint32_t g_taskDue = 0;
uint32_t g_taskSeen = 0;

// Asked at every run of the synchronous task list.
uint32_t KoruTaskService(uint32_t, int32_t) {
  const uint32_t now = KoruEngineTicks();
  if (now < g_taskSeen) g_taskDue = now;  // the engine started again
  g_taskSeen = now;
  if (now < g_taskDue) return 0;
  g_taskDue = now - now % kMusicTaskIntervalTicks + kMusicTaskIntervalTicks;
  ServiceTask();
  return 0;
}

class KoruTrackSndStream final : public IKoruTrack {
 public:
  KoruTrackSndStream(const char* file, int requests) : path_(file), requests_(std::clamp(requests, 2, kSndStreamMostRequests)) {
    for (Request& r : history_) r = Request{};
    status_ = KORUSTATUS{};
    status_.currentNode = -1;
    status_.playHandle = -1;
    status_.readyForRequest = 1;
  }
  ~KoruTrackSndStream() override {
    if (channel_ >= 0) SNDSTRM_destroy(channel_);
    if (memory_ != nullptr) MEM2_free(memory_);
  }

  bool Open(uint32_t bytes) {
    memory_ = MEM2_alloc("KoruStreamTrack", static_cast<int32_t>(bytes), kMusicStreamMemoryFlags);
    if (memory_ == nullptr) return false;
    SNDPLAYOPTS options;
    SNDplaysetdef(&options);
    channel_ = SNDSTRM_create(&options, requests_, kMusicStreamMaxChannels, memory_, bytes);
    return channel_ >= 0;
  }
  int Channel() const { return channel_; }

  void CheckStatus() override {
    if (channel_ < 0) return;
    SNDSYS_entercritical();
    int outstanding = 0;
    int total = 0;
    int buffered = 0;
    const Request* head = nullptr;
    for (int i = 0; i < requests_; ++i) {
      Request& r = history_[i];
      if (r.id < 0) continue;
      SNDSTREAMREQUESTSTATUS rs{};
      SNDSTRM_requeststatus(r.id, &rs);
      if (rs.state == SNDSTRM_REQ_UNKNOWN) {
        r.id = -1;
        r.node = -1;
        r.remaining = -1;
        continue;
      }
      r.remaining = rs.playedMs == 0 ? r.length : std::min(r.length, rs.remainingMs);
      buffered += std::max(0, rs.submittedMs - rs.playedMs);
      total += r.remaining;
      ++outstanding;
      head = &r;  // the oldest still outstanding
    }
    SNDSYS_leavecritical();
    // One request ahead of the one playing at most: the next segment is asked for
    // only once the queue holds nothing but the playing one.
    ready_ = outstanding <= 1 && outstanding < requests_;
    total_ = total;
    status_.currentNode = head ? head->node : -1;
    status_.currentBeat = head ? head->beat : 0;
    status_.segmentLength = head ? Scaled(head->length) : 0;
    status_.timeRemaining = head ? Scaled(head->remaining) : 0;
    status_.timeBuffered = Scaled(buffered);
    status_.readyForRequest = ready_ ? 1 : 0;
    status_.playHandle = head ? head->id : -1;
  }
  const KORUSTATUS& GetKoruStatus() const override { return status_; }
  bool ReadyForNewRequest() const override { return ready_; }
  int TimeRemaining(int i) const override {
    if (i < 0) return total_;
    if (i >= requests_ || history_[i].id < 0) return kBadArgument;
    return history_[i].remaining;
  }
  int TimeBuffered() const override { return status_.timeBuffered; }

  int Play(int node, uint32_t location, int beat, int hold, int lengthMs) override {
    if (channel_ < 0) return kNoBackEnd;
    const uint64_t offset = static_cast<uint64_t>(location) * 128u;
    if (offset > 0x7FFFFFFFu) return kBadArgument;
    const int id = SNDSTRM_queuefile(channel_, hold, path_.c_str(), static_cast<int32_t>(offset));
    if (id < 0) return id;
    for (int i = requests_ - 1; i > 0; --i) history_[i] = history_[i - 1];
    history_[0] = Request{lengthMs, id, lengthMs, node, beat};
    ready_ = false;
    return id;
  }
  void Stop() override {
    if (channel_ < 0) return;
    SNDSTRM_purge(channel_);
    for (Request& r : history_) r = Request{};
    ready_ = true;
    total_ = 0;
    status_.currentNode = -1;
    status_.timeRemaining = 0;
  }
  void Pause(bool on) override {
    if (on && !pausedNow_) {
      pausedPitch_ = pitch_;
      SetPitchMult(0);
    } else if (!on && pausedNow_) {
      SetPitchMult(pausedPitch_);
    }
    pausedNow_ = on;
  }
  int GetVolume() const override { return volume_; }
  int SetVolume(int volume) override {
    if (volume < 0 || volume > 127) return kBadArgument;
    volume_ = volume;
    Locked([&] { SNDSTRM_setvol(channel_, -1, static_cast<float>(volume) / 127.0f); });
    return 0;
  }
  int GetDryLevel() const override { return dry_; }
  int SetDryLevel(int level) override {
    if (level < 0 || level > 127) return kBadArgument;
    dry_ = level;
    Locked([&] { SNDSTRM_drylevel(channel_, level); });
    return 0;
  }
  int GetFXSendLevel() const override { return send_; }
  int SetFXSendLevel(int bus, int level) override {
    if (level < 0 || level > 127) return kBadArgument;
    send_ = level;
    Locked([&] { SNDSTRM_fxlevel(channel_, bus, level); });
    return 0;
  }
  int GetPitchMult() const override { return pitch_; }
  int SetPitchMult(int multiplier) override {
    if (multiplier < 0 || multiplier > kPitchMost) return kBadArgument;
    pitch_ = multiplier;
    Locked([&] { SNDSTRM_pitchmult(channel_, multiplier); });
    return 0;
  }
  int GetStretchMult() const override { return stretch_; }
  int SetStretchMult(int multiplier) override {
    if (multiplier < kStretchLeast || multiplier > kStretchMost) return kBadArgument;
    stretch_ = multiplier;
    Locked([&] { SNDSTRM_timemult(channel_, multiplier); });
    return 0;
  }

 private:
  struct Request {
    int length = 0;
    int id = -1;
    int remaining = -1;
    int node = -1;
    int beat = -1;
  };

  template <typename Fn>
  void Locked(Fn fn) {
    if (channel_ < 0) return;
    SNDSYS_entercritical();
    fn();
    SNDSYS_leavecritical();
  }
  // Times as heard: slower with a lower pitch, longer with a larger stretch.
  int Scaled(int ms) const {
    if (pitch_ == 0 || stretch_ == 0) return 0x7FFFFFFF;
    return static_cast<int>(static_cast<int64_t>(ms) * stretch_ / pitch_);
  }

  std::string path_;
  int requests_;
  int channel_ = -1;
  void* memory_ = nullptr;
  Request history_[kSndStreamMostRequests];
  KORUSTATUS status_;
  bool ready_ = true;
  int total_ = 0;
  int volume_ = 127;
  int dry_ = 127;
  int send_ = 0;
  int pitch_ = kPitchUnity;
  int stretch_ = kPitchUnity;
  int pausedPitch_ = kPitchUnity;
  bool pausedNow_ = false;
};

}  // namespace

IKoruTrack* CreateStreamTrack(const char* file, const char* name, float seconds, int bytesPerMs) {
  if (!(seconds > 0.0f) || seconds > 60.0f) return nullptr;
  const int requests = static_cast<int>(15.0f * seconds) + 1;
  const int rate = bytesPerMs > 0 ? bytesPerMs : kDefaultBytesPerMs;
  const int data = std::max(static_cast<int>(1000.0f * seconds * static_cast<float>(rate)), kStreamMinimumData);
  const uint32_t bytes = static_cast<uint32_t>(data + SNDSTRM_overhead(requests, kMusicStreamMaxChannels));
  auto* track = new KoruTrackSndStream(file, requests);
  if (!track->Open(bytes)) {
    PRINT_string(PRINT_CHANNEL_ALERT, "( %.8s )  music stream track on %s: no stream channel (%d)\n", name, file,
                 track->Channel());
    delete track;
    return nullptr;
  }
  return track;
}

std::string SubBankFileName(const char* trackFile, int n) {
  const std::string file = trackFile ? trackFile : "";
  const size_t keep = file.size() > 4 ? file.size() - 4 : 0;
  char number[16];
  std::snprintf(number, sizeof number, "%d.mus", n);
  return file.substr(0, keep) + number;
}

}  // namespace Koru

using namespace Koru;

void KORU_vectortovesk5() {
  if (g_vesk5Installed) SYNCTASK_del(KoruTaskService);
  SetClock(KoruAudioMilliseconds);
  g_taskSeen = KoruEngineTicks();
  g_taskDue = g_taskSeen + kMusicTaskFirstTicks;
  SYNCTASK_add(KoruTaskService, kMusicTaskEveryRun, 0);
  g_vesk5Installed = true;
}

void KORU_vectortosnd() {
  if (g_sndInstalled) SNDSYS_remove100hzclient(ServiceTimer);
  SNDSYS_add100hzclient(ServiceTimer);
  g_sndInstalled = true;
}

void Koru::KORUI_removebackends() {
  if (g_vesk5Installed) SYNCTASK_del(KoruTaskService);
  if (g_sndInstalled) SNDSYS_remove100hzclient(ServiceTimer);
  g_vesk5Installed = false;
  g_sndInstalled = false;
}
