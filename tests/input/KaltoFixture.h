#pragma once
// The gesture library started once for a test program on the game's platform, and a
// channel fed sample by sample.

#include <gtest/gtest.h>

#include "core/VOP.h"
#include "input/CQORAKaltoPlatform.h"
#include "input/Kalto.h"
#include "input/KaltoHistory.h"

namespace kestrel::test {

inline CQORAKaltoPlatform& StartedKalto() {
  static CQORAKaltoPlatform platform;
  static const bool started = (VOP_startmemory(), ZQ::Kalto::Initialize(&platform), true);
  (void)started;
  return platform;
}

// One sample: the remote's and the Nunchuk's accelerations (counts), optional dots.
struct Sample {
  int16_t remote[3] = {0, -100, 0};
  int16_t nunchuk[3] = {0, -100, 0};
  int32_t dots = 0;
  ZQ::Kalto::Input::Point points[4];
};

// A channel of its own, empty, with no configuration: samples only fill the history.
class KaltoChannel {
 public:
  explicit KaltoChannel(int32_t channel) : m_channel(channel) {
    StartedKalto();
    ZQ::Kalto::SetActiveConfig(channel, "");
    ZQ::Kalto::KaltoHistory::GetInstance()->ResetController(channel);
  }
  ~KaltoChannel() { ZQ::Kalto::KaltoHistory::GetInstance()->ResetController(m_channel); }

  const ZQ::Kalto::KaltoOutput& Feed(const Sample& sample) {
    ZQ::Kalto::Input input;
    for (int i = 0; i < 3; ++i) {
      input.sensors[2 + i] = sample.remote[i];
      input.sensors[5 + i] = sample.nunchuk[i];
    }
    input.pointCount = sample.dots;
    for (int i = 0; i < 4; ++i) input.points[i] = sample.points[i];
    ZQ::Kalto::Update(m_channel, input);
    return *Newest();
  }
  // The remote's acceleration, the Nunchuk still.
  const ZQ::Kalto::KaltoOutput& Remote(int16_t x, int16_t y, int16_t z) {
    Sample sample;
    sample.remote[0] = x;
    sample.remote[1] = y;
    sample.remote[2] = z;
    return Feed(sample);
  }
  // Samples that keep the Nunchuk shaking, so that the channel never comes to rest.
  const ZQ::Kalto::KaltoOutput& RemoteWithShakenNunchuk(int16_t x, int16_t y, int16_t z) {
    Sample sample;
    sample.remote[0] = x;
    sample.remote[1] = y;
    sample.remote[2] = z;
    sample.nunchuk[0] = (m_shake = !m_shake) ? 100 : -100;
    return Feed(sample);
  }
  const ZQ::Kalto::KaltoOutput& Dots(std::initializer_list<std::pair<int, int>> dots) {
    Sample sample;
    for (const auto& [x, y] : dots) sample.points[sample.dots++] = {x, y};
    return Feed(sample);
  }
  ZQ::Kalto::KaltoOutput* Newest() { return ZQ::Kalto::KaltoHistory::GetInstance()->Newest(m_channel); }
  ZQ::Kalto::KaltoOutput* Record(int age) {
    return ZQ::Kalto::KaltoHistory::GetInstance()->GetHistoryOutput(m_channel, age);
  }
  int32_t Channel() const { return m_channel; }

 private:
  int32_t m_channel;
  bool m_shake = false;
};

}  // namespace kestrel::test
