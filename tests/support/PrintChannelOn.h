#pragma once
// Turns one print channel on for a scope (a test that reads a developer line), and
// leaves it as it was found.

#include "core/Print.h"

class PrintChannelOn {
 public:
  explicit PrintChannelOn(int channel)
      : m_channel(channel), m_wasOn((PRINT_channel(channel).flags & PRINT_ENABLED) != 0) {
    PRINT_setchannelstate(channel, true);
  }
  ~PrintChannelOn() { PRINT_setchannelstate(m_channel, m_wasOn); }
  PrintChannelOn(const PrintChannelOn&) = delete;
  PrintChannelOn& operator=(const PrintChannelOn&) = delete;

 private:
  int m_channel;
  bool m_wasOn;
};
