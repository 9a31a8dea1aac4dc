// With no music playing a checkpoint stores no event.

#include <gtest/gtest.h>

#include "audio/Music.h"

namespace {

TEST(Music, CheckpointStoresNoEvent) {
  int event = 12;
  float volume = 0.5f;
  MUSIC_GetParametersForCheckpoint(event, volume);
  EXPECT_EQ(event, -1);
  EXPECT_FLOAT_EQ(volume, 0.0f);
}

}  // namespace
