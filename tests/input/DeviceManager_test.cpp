// The device manager and ports: connections debounced over eight probes, remotes
// without a Nunchuk, resets on (re)connection, port assignment and the device count.

#include <gtest/gtest.h>

#include "tests/input/InputFixture.h"

namespace {

using kestrel::test::InputTest;

// The manager belongs to the global g_inputMgr, so changes made through either are seen by both.
const CDeviceManager& Devices() { return g_inputMgr.GetDeviceManager(); }

// Seven probes leave the channel at state 0 with no device counted; the eighth makes it state 2
// and puts the remote on port 0.
TEST_F(InputTest, ARemoteConnectsAfterEightProbesAndTakesPortZero) {
  source.remotes[0] = kestrel::wpad::IdleRemote();
  Frames(7);
  EXPECT_EQ(CDeviceManager::GetCurrentState(0), 0);
  EXPECT_EQ(Devices().GetNumDevices(), 0);
  Frames(1);
  EXPECT_EQ(CDeviceManager::GetCurrentState(0), 2);
  EXPECT_EQ(Devices().GetNumDevices(), 1);
  EXPECT_EQ(Devices().GetPortNum(0), 0);
  EXPECT_TRUE(g_inputMgr.IsAnyControllerAttached());
  // Channel 4 reads -1, which differs from the 0 of a channel that merely has no remote yet.
  EXPECT_EQ(CDeviceManager::GetCurrentState(4), -1);
  EXPECT_FALSE(CDeviceManager::IsActive(4));
}

// While it is away the port has no device state, so its events read 0.
TEST_F(InputTest, ARemoteThatDropsOutForFewerThanEightFramesKeepsItsPort) {
  Connect({0});
  source.remotes[0].buttons = WPAD_BUTTON_B;
  Frames(1);
  source.remotes[0].connected = false;
  // Seven missed probes are one short of a loss, so the state and the port stay while the event
  // already reads 0.
  Frames(7);
  EXPECT_EQ(CDeviceManager::GetCurrentState(0), 2);
  EXPECT_EQ(Devices().GetPortNum(0), 0);
  EXPECT_EQ(Value(0, 15), 0);
  source.remotes[0].connected = true;
  // A single frame is enough to bring the held button back, because the remote never counted as
  // lost and needs no eight new probes.
  Frames(1);
  EXPECT_EQ(Value(0, 15), 1) << "B is held again";
  source.remotes[0].connected = false;
  Frames(8);
  EXPECT_EQ(CDeviceManager::GetCurrentState(0), 0);
  EXPECT_EQ(Devices().GetNumDevices(), 0) << "the lost remote leaves its port";
  EXPECT_FALSE(g_inputMgr.IsReady(0));
}

// A missing Nunchuk is a state of its own, 3 instead of 2, and the port stays ready in it.
TEST_F(InputTest, ARemoteWithoutItsNunchukReadsStateThreeUntilItIsPluggedIn) {
  source.remotes[0] = kestrel::wpad::IdleRemote();
  source.remotes[0].extension = kestrel::wpad::Extension::None;
  Frames(9);
  EXPECT_EQ(CDeviceManager::GetCurrentState(0), 3);
  EXPECT_TRUE(CRevDevice::IsMissingNunchuk(0));
  EXPECT_TRUE(g_inputMgr.IsReady(0)) << "a remote without its Nunchuk still plays";
  source.remotes[0].extension = kestrel::wpad::Extension::Nunchuk;
  // The Nunchuk is not debounced like the connection: one frame after it is plugged in, the state
  // is 2.
  Frames(1);
  EXPECT_EQ(CDeviceManager::GetCurrentState(0), 2);
  EXPECT_FALSE(CRevDevice::IsMissingNunchuk(0));
}

// The channels swapped between the ports: channel 1 on port 0, channel 0 on port 1.
// When channel 1 connects again, the device of port 0 (which holds it) is reset; port
// 1's device, at position 1, keeps its events.
TEST_F(InputTest, ANewlyConnectedRemoteResetsThePortHoldingItsChannel) {
  Connect({0, 1});
  // Automatic assignment is switched off so that the swap made by hand stays. It is switched on
  // again at the end because g_inputMgr is shared with other tests.
  g_inputMgr.SetAutoAssign(false);
  g_inputMgr.SetController(0, 1);
  g_inputMgr.SetController(1, 0);
  source.remotes[0].buttons = WPAD_BUTTON_B;
  // B is held on channel 0, which now feeds port 1, so event 73 is held there before channel 1
  // goes away.
  Frames(2);
  const EVENT_ENTRY* port1 = g_inputMgr.GetDeviceManager().GetEventTable(1);
  ASSERT_NE(port1, nullptr);
  ASSERT_EQ(port1[73].held, 1);
  source.remotes[1].connected = false;
  // Eight frames make the loss count and eight more make the return count; with fewer there would
  // be no new connection and no reset to look at.
  Frames(8);
  source.remotes[1].connected = true;
  Frames(8);
  EXPECT_EQ(CDeviceManager::GetCurrentState(1), 2);
  EXPECT_EQ(port1[73].held, 1) << "port 1 was not reset";
  EXPECT_EQ(Value(1, 73), 0) << "and B is no new press on it";
  g_inputMgr.SetAutoAssign(true);
}

// The count stops at the first empty port. With port 1 cleared it falls from 3 to 1, not to 2, and
// port 2 gives -1 as its device although its remote is still connected.
TEST_F(InputTest, AnEmptyPortEndsTheCountOfDevices) {
  Connect({0, 1, 2});
  ASSERT_EQ(Devices().GetNumDevices(), 3);
  g_inputMgr.SetController(1, -1);
  EXPECT_EQ(Devices().GetNumDevices(), 1) << "port 2 is no longer counted";
  EXPECT_EQ(Devices().GetDeviceFromPort(2), -1);
  EXPECT_EQ(Devices().GetDeviceFromPort(0), 0);
}

// GetPortNum takes a port and gives the channel on it. Locked to channel 1, port 0 holds that
// channel and port 1 is left empty with -1, so one device is counted although two remotes are
// connected.
TEST_F(InputTest, TheSinglePlayerLockHoldsPortZero) {
  Connect({0, 1});
  g_inputMgr.SetSPLockedPort(1);
  EXPECT_EQ(Devices().GetPortNum(0), 1);
  EXPECT_EQ(Devices().GetPortNum(1), -1);
  EXPECT_EQ(Devices().GetNumDevices(), 1);
}

// Naming a bad port starts a wait only if its remote is really gone. The first call comes while
// channel 0 is connected and has no effect; the second comes after eight missed probes, and the
// wait ends by itself once the remote has been back for eight.
TEST_F(InputTest, ALostControllerIsWaitedForUntilItIsBack) {
  Connect({0});
  g_inputMgr.SetBadControllerPort(0);
  EXPECT_FALSE(g_inputMgr.IsWaitingForController()) << "channel 0 is connected";
  source.remotes[0].connected = false;
  Frames(8);
  g_inputMgr.SetBadControllerPort(0);
  EXPECT_TRUE(g_inputMgr.IsWaitingForController());
  source.remotes[0].connected = true;
  Frames(8);
  EXPECT_FALSE(g_inputMgr.IsWaitingForController());
}

// A request reaches the motor with the next frame, which is why a frame follows each one.
TEST_F(InputTest, RumbleRequestsReachTheRemoteUnlessBlocked) {
  Connect({0});
  g_inputMgr.SetFeedback(0, 11, 0, 0.0f, 1.0f);
  Frames(1);
  EXPECT_TRUE(source.motor[0]);
  // Stopping works without a frame: the motor is checked right after the call.
  g_inputMgr.StopAllVibrations();
  EXPECT_FALSE(source.motor[0]);
  g_inputMgr.SetBlockVibrations(true, 0);
  g_inputMgr.SetFeedback(0, 11, 0, 0.0f, 1.0f);
  Frames(1);
  EXPECT_FALSE(source.motor[0]);
  g_inputMgr.SetBlockVibrations(false, 0);
  // The request is made again after the block is lifted, so this shows that new requests pass, not
  // that a blocked one was kept.
  g_inputMgr.SetFeedback(0, 11, 0, 0.0f, 1.0f);
  Frames(1);
  EXPECT_TRUE(source.motor[0]);
  g_inputMgr.SetMasterBlockVibrations(true, 0);  // stops at once
  Frames(1);
  EXPECT_FALSE(source.motor[0]);
}

}  // namespace
