#pragma once
// The input manager over remotes a test sets frame by frame: a source for the four
// channels, and the manager, its ports, key maps and the channels' connections put
// back as the program starts them afterwards.

#include <gtest/gtest.h>

#include "input/CControllerConfigProfile.h"
#include "input/CInputManager.h"
#include "input/ChannelConnection.h"
#include "input/Keymap.h"
#include "platform/wpad/HostInput.h"

namespace kestrel::test {

class TestRemotes : public wpad::InputSource {
 public:
  wpad::RemoteSample Sample(int32_t channel, int64_t) override { return remotes[channel & 3]; }
  void SetMotor(int32_t channel, bool on) override { motor[channel & 3] = on; }
  wpad::RemoteSample remotes[4];
  bool motor[4] = {};
};

class InputTest : public testing::Test {
 protected:
  void SetUp() override {
    for (int32_t channel = 0; channel < 4; ++channel) wpad::SetChannelSource(channel, &source);
    Restore();
  }
  void TearDown() override {
    wpad::SetChannelSource(0, wpad::IdleRemoteSource());
    for (int32_t channel = 1; channel < 4; ++channel) wpad::SetChannelSource(channel, nullptr);
    Restore();
  }
  static void Restore() {
    wpad::ResetChannels();
    ResetChannelConnections();
    for (uint8_t port = 0; port < 4; ++port) {
      g_inputMgr.SetController(port, -1);
      g_inputMgr.SetBlockVibrations(false, port);
      g_inputMgr.SetMasterBlockVibrations(false, port);
      gControllerProfiles[port] = nullptr;
    }
    ResetKeymaps();
    g_inputMgr.SetKeymap(0, g_keymap.data());
    g_inputMgr.SetHook(nullptr);
    g_inputMgr.ResetPointers();
  }
  // Input updates, as the frame loop runs them.
  static void Frames(int count) {
    for (int i = 0; i < count; ++i) g_inputMgr.Update(1.0f);
  }
  // Remotes on the channels connect (eight probes) and take their ports.
  void Connect(std::initializer_list<int> channels) {
    for (int channel : channels) source.remotes[channel] = wpad::IdleRemote();
    Frames(9);
  }
  int32_t Value(uint8_t port, uint16_t event) const { return g_inputMgr.GetValue(port, event, 0, 0); }

  TestRemotes source;
};

}  // namespace kestrel::test
