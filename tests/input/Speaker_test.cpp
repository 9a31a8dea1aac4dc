// Remote speaker requests are accepted and ignored: the service is never started.

#include <gtest/gtest.h>

#include "input/WiimoteSpeaker.h"

TEST(WiimoteSpeaker, RequestsForAnyRemoteDoNothing) {
  WiimoteSpeaker::Init();
  for (int32_t remote : {-1, 0, 3, 4}) {
    WiimoteSpeaker::PlaySFX(remote, 7);
    WiimoteSpeaker::StopSFX(remote);
  }
  EXPECT_FALSE(WiimoteSpeaker::IsInitialised());
  WiimoteSpeaker::Exit();
}
