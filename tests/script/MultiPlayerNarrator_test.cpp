// The announcer plays each message's alias for everybody: an alias event on no
// emitter at the alias's own pitch; a message with no line or out of its kind's range
// plays nothing.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "audio/GameSoundEvents.h"
#include "script/match/MultiPlayerNarrator.h"

namespace {

// Runs a table of announcer calls and checks what each one does to the sound alias events. A row
// pairs a closure that sends one message with the alias it must raise, and alias 0 marks a row
// that must raise no event. The event count and the last event's values are static, so the loop
// notes the count before sending and compares the difference instead of expecting a fixed total.
struct Broadcast {
  const char* what;
  std::function<void()> send;
  uint32_t alias;  // 0: nothing plays
};

TEST(MultiPlayerNarrator, EachBroadcastPlaysItsAliasOnNoEmitterAtItsOwnPitch) {
  const Broadcast cases[] = {
      {"the Allies win the round", [] { MultiPlayerNarrator::BroadcastTeamSpecificMessage(16, 1); }, 0x074A79C8},
      {"the Axis (any other team) win", [] { MultiPlayerNarrator::BroadcastTeamSpecificMessage(16, 0); }, 0xD35DBD16},
      {"player 2 wins the round", [] { MultiPlayerNarrator::BroadcastPlayerSpecificMessage(8, 2); }, 0xA148511C},
      {"hill 4 taken by the Axis", [] { MultiPlayerNarrator::BroadcastBlitzkriegSpecificMessage(0, 4, 2); }, 0x04D69FBF},
      {"one minute left", [] { MultiPlayerNarrator::BroadcastGeneralMessage(4); }, 0x66CBCE26},
      {"general message 1 has no line", [] { MultiPlayerNarrator::BroadcastGeneralMessage(1); }, 0},
      {"player index 4", [] { MultiPlayerNarrator::BroadcastPlayerSpecificMessage(8, 4); }, 0},
      {"team message 22", [] { MultiPlayerNarrator::BroadcastTeamSpecificMessage(22, 1); }, 0},
      {"general message 10", [] { MultiPlayerNarrator::BroadcastGeneralMessage(10); }, 0},
  };
  for (const Broadcast& c : cases) {
    SCOPED_TRACE(c.what);
    const int sent = SoundAliasEvent::GetNumSent();
    c.send();
    if (c.alias == 0) {
      EXPECT_EQ(SoundAliasEvent::GetNumSent(), sent);
      // The last-event getters would still describe an earlier row here, so the checks below make
      // sense only after a new event.
      continue;
    }
    EXPECT_EQ(SoundAliasEvent::GetNumSent(), sent + 1);
    EXPECT_EQ(SoundAliasEvent::GetLastAlias(), c.alias);
    EXPECT_EQ(SoundAliasEvent::GetLastSceneNode(), nullptr);
    EXPECT_EQ(SoundAliasEvent::GetLastPitchScale(), 1.0f);
  }
  MultiPlayerNarrator::ClearAnnounced();
}

}  // namespace
