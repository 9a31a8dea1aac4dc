// The music engine's service with four projects of 16 tracks each: a second of play is
// 20 main-thread task passes (every 50 ms) and 100 timer passes (every 10 ms). Every
// track walks a loop of one-bar segments of a second, and an event in each project
// fades all its tracks up and down for ever. The figure to hold: the second's passes
// divided over its game frames stay under 0.2 ms a frame.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/GameTicks.h"
#include "sound/MusicBackEnd.h"
#include "sound/MusicEngine.h"
#include "tests/support/SilentMusicTrack.h"
#include "tools/writers/MusicMapWriter.h"

namespace {

uint32_t g_benchNow = 0;
uint32_t MusicBenchNow() { return g_benchNow; }

// Sixteen tracks, each a section with two one-second segments that loop.
std::string MusicBenchSource(int project) {
  std::string text = "map " + std::to_string(project) + " 1\ntracks 16\nsegment seg 250 sine 220 330 440 330\n";
  for (int t = 0; t < 16; ++t) {
    const std::string n = std::to_string(t);
    text += "section s" + n + " " + n + " sync=1 track=" + n + "\nnode a" + n + " seg s" + n + " 4 1\nnode b" + n +
            " seg s" + n + " 4 1\nbranch a" + n + " 0 63 b" + n + "\nbranch a" + n + " 64 127 a" + n + "\nbranch b" + n +
            " 0 127 a" + n + "\n";
  }
  std::string start = "event 1\n";
  for (int t = 0; t < 16; ++t) start += "action branch " + std::to_string(1 << t) + " a" + std::to_string(t) + "\n";
  return text + start +
         "event 2\naction while 65535 value 1 eq value 1\naction fade 65535 100 300 1\naction wait 65535 400\n"
         "action fade 65535 127 300 2\naction wait 65535 400\naction end 65535\n";
}

void MusicService_SecondOfPlay(benchmark::State& state) {
  g_benchNow = 1000;
  Koru::SetClock(MusicBenchNow);
  std::vector<std::vector<uint8_t>> maps;
  for (int p = 0; p < 4; ++p) {
    kestrel::tools::MusicBuild build;
    std::string error;
    if (!kestrel::tools::BuildMusic(MusicBenchSource(p), build, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    maps.push_back(build.map);
  }
  for (int p = 0; p < 4; ++p) {
    KORU_addmapfile(maps[p].data(), static_cast<uint32_t>(maps[p].size()), "bench.mpf");
    for (int t = 0; t < 16; ++t) {
      const uint32_t mask = 0x10000000u | (0x01000000u << p) | (1u << t);
      KORU_createstreamtrack(mask, "bench.str", 750);
      Koru::AttachBackEnd(mask, new kestrel::test::SilentMusicTrack(&g_benchNow, 1000));
    }
    KORU_event(0x1F000000u, (0x01000000u << p) | 1u);
    KORU_event(0x1F000000u, (0x01000000u << p) | 2u);
  }
  for (auto _ : state) {
    for (int tick = 0; tick < 100; ++tick) {
      g_benchNow += 10;
      if (tick % 5 == 0) Koru::ServiceTask();
      Koru::ServiceTimer();
    }
  }
  state.counters["tracks"] = KORU_numtracks(Koru::kMaskAll);
  state.counters["us_per_game_frame"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kTicksPerSecond, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  KORU_destroy(Koru::kMaskAll);
}
BENCHMARK(MusicService_SecondOfPlay)->Unit(benchmark::kMillisecond);

}  // namespace
