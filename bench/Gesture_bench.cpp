// One sample through the gesture library on a channel running the game's whole
// configuration ("MainProfile" with its melee sequence, built as the input manager
// builds it): the history's filters, both dot-pair trackers, the machine's candidates
// and the callbacks. The goal is under 0.1 ms a channel.

#include <benchmark/benchmark.h>

#include <array>

#include "core/VOP.h"
#include "input/CQORAKaltoPlatform.h"
#include "input/GestureUtil.h"
#include "input/Kalto.h"

namespace {

void StartGestures() {
  static CQORAKaltoPlatform platform;
  static const bool started = [] {
    VOP_startmemory();
    ZQ::Kalto::Initialize(&platform);
    const char* const names[] = {CGestureUtil::kMainProfile};
    CGestureUtil::NgcKaltoFakeLoadFiles(names, 1);
    for (int32_t channel = 0; channel < 4; ++channel) ZQ::Kalto::SetActiveConfig(channel, names[0]);
    return true;
  }();
  (void)started;
}

// A swing of the remote and back to rest, the Nunchuk swaying, the bar in view.
ZQ::Kalto::Input SampleAt(int step) {
  static constexpr std::array<int16_t, 12> kRemoteY = {-100, -100, -250, -400, -400, -250, -100, 0, -50, -100,
                                                       -100, -100};
  ZQ::Kalto::Input input;
  input.sensors[2] = static_cast<int16_t>(step % 7);
  input.sensors[3] = kRemoteY[static_cast<size_t>(step) % kRemoteY.size()];
  input.sensors[5] = static_cast<int16_t>((step % 5) * 20);
  input.sensors[6] = -100;
  input.pointCount = 2;
  input.points[0] = {400 + step % 9, 380};
  input.points[1] = {600 + step % 9, 384};
  return input;
}

void BM_GestureUpdatePerChannel(benchmark::State& state) {
  StartGestures();
  int step = 0;
  for (auto _ : state) {
    ZQ::Kalto::Input input = SampleAt(step++);
    benchmark::DoNotOptimize(ZQ::Kalto::Update(0, input));
  }
}
BENCHMARK(BM_GestureUpdatePerChannel);

// A frame's four channels.
void BM_GestureUpdateFourChannels(benchmark::State& state) {
  StartGestures();
  int step = 0;
  for (auto _ : state) {
    for (int32_t channel = 0; channel < 4; ++channel) {
      ZQ::Kalto::Input input = SampleAt(step + channel);
      benchmark::DoNotOptimize(ZQ::Kalto::Update(channel, input));
    }
    ++step;
  }
}
BENCHMARK(BM_GestureUpdateFourChannels);

}  // namespace
