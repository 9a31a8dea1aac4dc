// The game's music bridge without a level's music files: event codes, and what a
// checkpoint stores.

#include <gtest/gtest.h>

#include "audio/Music.h"

namespace {

TEST(Music, CheckpointStoresNoEventWithoutMusic) {
  int event = 12;
  float volume = 0.5f;
  MUSIC_GetParametersForCheckpoint(event, volume);
  EXPECT_EQ(event, -1);
  EXPECT_FLOAT_EQ(volume, 0.0f);
  EXPECT_EQ(MUSIC_SendEvent(3), -1) << "no music files";
  EXPECT_EQ(MUSIC_GetLastSentEvent(), 3);
  EXPECT_EQ(MUSIC_GetLatency(), -1);
}

TEST(Music, GameEventsMapToTheMapsEventCodes) {
  const struct {
    int event;
    unsigned code;
  } cases[] = {{0, 0x01D54876u}, {5, 0x01BFBC73u}, {17, 0x019B6BBAu}, {50, 0x01933CE9u},
               {51, 0x01D54876u}, {-3, 0x01D54876u}};
  for (const auto& c : cases) EXPECT_EQ(MUSIC_EventCode(c.event), c.code) << c.event;
}

}  // namespace
