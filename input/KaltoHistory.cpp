#include "input/KaltoHistory.h"

namespace ZQ::Kalto {
namespace {

KaltoHistory* s_history = nullptr;

Math::Coordinate3 Vector(const int16_t* sensors) {
  return Math::Coordinate3{static_cast<float>(sensors[0]), static_cast<float>(sensors[1]),
                           static_cast<float>(sensors[2])};
}

}  // namespace

KaltoHistory* KaltoHistory::GetInstance() {
  if (s_history == nullptr) {
    s_history = New<KaltoHistory>();
    if (s_history != nullptr) s_history->Reset();
  }
  return s_history;
}

void KaltoHistory::Reset() {
  for (auto& channel : m_channels) channel.Clear();
}

int KaltoHistory::Count(int32_t channel) const {
  return channel >= 0 && channel < kNumChannels ? m_channels[channel].Count() : 0;
}

KaltoOutput* KaltoHistory::Record(int32_t channel, int age) {
  if (channel < 0 || channel >= kNumChannels || age < 0 || age >= m_channels[channel].Count()) return nullptr;
  return &m_channels[channel][age];
}

KaltoOutput* KaltoHistory::Append(int32_t channel, const Input& input) {
  const KaltoOutput* previous = Newest(channel);
  bool previousButtons[kNumButtons] = {};
  const bool hadPrevious = previous != nullptr;
  if (hadPrevious) std::memcpy(previousButtons, previous->buttons, sizeof previousButtons);
  KaltoOutput record;
  record.timestamp = input.timestamp;
  record.channel = channel;
  record.stick = Math::Coordinate2{static_cast<float>(input.sensors[0]), static_cast<float>(input.sensors[1])};
  record.remoteRawAccel = Vector(&input.sensors[2]);
  record.nunchukRawAccel = Vector(&input.sensors[5]);
  for (int i = 0; i < kNumButtons; ++i) {
    record.buttons[i] = input.buttons[i];
    record.buttonsUnchanged[i] = hadPrevious && previousButtons[i] == input.buttons[i];
  }
  m_channels[channel].Push(record);
  return Newest(channel);
}

}  // namespace ZQ::Kalto
