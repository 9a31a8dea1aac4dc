#pragma once
// A music track back end that plays nothing: each requested segment runs out on a
// clock the caller moves, one after another, so that the engine's node walk, waits and
// fades run as they would with sound. For the fuzz target and the benchmark.

#include <cstdint>

#include "sound/MusicBackEnd.h"

namespace kestrel::test {

class SilentMusicTrack final : public Koru::IKoruTrack {
 public:
  // `now` is the clock in ms; a new segment is asked for once at most `ahead` ms are
  // left queued.
  SilentMusicTrack(const uint32_t* now, uint32_t ahead) : now_(now), ahead_(ahead) {}

  void CheckStatus() override {
    status_.currentNode = end_ > *now_ ? node_ : -1;
    status_.timeRemaining = end_ > *now_ ? static_cast<int>(end_ - *now_) : 0;
    status_.segmentLength = length_;
    status_.readyForRequest = ReadyForNewRequest() ? 1 : 0;
  }
  const KORUSTATUS& GetKoruStatus() const override { return status_; }
  bool ReadyForNewRequest() const override { return end_ <= *now_ + ahead_; }
  int TimeRemaining(int i) const override { return i <= 0 && end_ > *now_ ? static_cast<int>(end_ - *now_) : -1; }
  int TimeBuffered() const override { return 0; }
  int Play(int node, uint32_t, int, int, int length) override {
    node_ = node;
    length_ = length < 0 ? 0 : length > kLongestSegmentMs ? kLongestSegmentMs : length;
    end_ = (end_ > *now_ ? end_ : *now_) + static_cast<uint32_t>(length_);
    return 1;
  }
  void Stop() override { end_ = *now_; }
  void Pause(bool) override {}
  int GetVolume() const override { return volume_; }
  int SetVolume(int v) override { return volume_ = v, 0; }
  int GetDryLevel() const override { return 127; }
  int SetDryLevel(int) override { return 0; }
  int GetFXSendLevel() const override { return 0; }
  int SetFXSendLevel(int, int) override { return 0; }
  int GetPitchMult() const override { return Koru::kPitchUnity; }
  int SetPitchMult(int) override { return 0; }
  int GetStretchMult() const override { return Koru::kPitchUnity; }
  int SetStretchMult(int) override { return 0; }

 private:
  static constexpr int kLongestSegmentMs = 100000;
  const uint32_t* now_;
  uint32_t ahead_;
  KORUSTATUS status_{};
  int node_ = -1;
  int length_ = 0;
  int volume_ = 127;
  uint32_t end_ = 0;
};

}  // namespace kestrel::test
