#pragma once
// The music engine as its tests drive it: maps built from sources by the writer, a
// clock the test moves, and a back end that plays segments back to back on that clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "sound/MusicBackEnd.h"
#include "sound/MusicEngine.h"
#include "tools/writers/MusicMapWriter.h"

namespace music_test {

inline uint32_t g_now = 1000;
inline uint32_t Now() { return g_now; }

// Segments play back to back from the first request; each request is heard from the
// moment the one before ends.
class FakeMusicTrack final : public Koru::IKoruTrack {
 public:
  struct Played {
    int node;
    uint32_t start;
    int length;
  };
  std::vector<Played> plays;
  int pitch = Koru::kPitchUnity;
  int stretch = Koru::kPitchUnity;
  int volume = 127;
  bool paused = false;

  void CheckStatus() override {
    status_ = KORUSTATUS{};
    status_.currentNode = -1;
    for (const Played& p : plays) {
      if (p.start <= g_now && g_now < p.start + static_cast<uint32_t>(p.length)) {
        status_.currentNode = p.node;
        status_.segmentLength = p.length;
        status_.timeRemaining = static_cast<int>(p.start + p.length - g_now);
      }
    }
    status_.readyForRequest = ReadyForNewRequest() ? 1 : 0;
  }
  const KORUSTATUS& GetKoruStatus() const override { return status_; }
  bool ReadyForNewRequest() const override {
    int waiting = 0;
    for (const Played& p : plays) waiting += p.start + static_cast<uint32_t>(p.length) > g_now;
    return waiting <= 1;
  }
  int TimeRemaining(int i) const override {
    const int total = End() > g_now ? static_cast<int>(End() - g_now) : 0;
    return i <= 0 ? total : -1;
  }
  int TimeBuffered() const override { return TimeRemaining(-1); }
  int Play(int node, uint32_t, int, int, int length) override {
    plays.push_back({node, std::max(g_now, End()), length});
    return static_cast<int>(plays.size());
  }
  void Stop() override {
    for (Played& p : plays) p.length = std::min<int>(p.length, g_now > p.start ? static_cast<int>(g_now - p.start) : 0);
  }
  void Pause(bool on) override { paused = on; }
  int GetVolume() const override { return volume; }
  int SetVolume(int v) override { return volume = v, 0; }
  int GetDryLevel() const override { return 127; }
  int SetDryLevel(int) override { return 0; }
  int GetFXSendLevel() const override { return 0; }
  int SetFXSendLevel(int, int) override { return 0; }
  int GetPitchMult() const override { return paused ? 0 : pitch; }
  int SetPitchMult(int m) override { return pitch = m, 0; }
  int GetStretchMult() const override { return stretch; }
  int SetStretchMult(int m) override { return stretch = m, 0; }

  // The nodes requested, in order.
  std::vector<int> Nodes() const {
    std::vector<int> nodes;
    for (const Played& p : plays) nodes.push_back(p.node);
    return nodes;
  }

 private:
  uint32_t End() const { return plays.empty() ? 0 : plays.back().start + static_cast<uint32_t>(plays.back().length); }
  KORUSTATUS status_{};
};

inline std::vector<uint8_t> BuildMap(const std::string& source) {
  kestrel::tools::MusicBuild build;
  std::string error;
  EXPECT_TRUE(kestrel::tools::BuildMusic(source, build, error)) << error;
  return build.map;
}

// Each test starts with no project, the clock at 1000 ms and the engine unpaused.
class MusicEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_now = 1000;
    Koru::SetClock(Now);
    KORU_destroy(Koru::kMaskAll);
    KORU_pause(Koru::kMaskAll, false);
    KORU_volume(Koru::kMaskAll, 100);
  }
  void TearDown() override { KORU_destroy(Koru::kMaskAll); }

  // Loads a map and gives track 0 of its first instance a fake back end.
  FakeMusicTrack* LoadWithTrack(std::vector<uint8_t>& image, uint32_t mask = 0x11000001u) {
    if (KORU_addmapfile(image.data(), static_cast<uint32_t>(image.size()), "test.mpf") < 0) return nullptr;
    if (KORU_createstreamtrack(mask, "music.str", 750) != 0) return nullptr;
    auto* track = new FakeMusicTrack();
    return Koru::AttachBackEnd(mask, track) ? track : nullptr;
  }
  // Runs task passes every 50 ms up to `until`.
  static void RunUntil(uint32_t until) {
    while (g_now < until) {
      g_now += 50;
      Koru::ServiceTask();
    }
  }
};

}  // namespace music_test
