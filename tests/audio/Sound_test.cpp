// Without a level to take its sound folder from, start-up disables sound and says so;
// the audio entries the game loop waits on or reads then say so plainly: nothing is
// loading or busy, nothing is paused, and a master fade is over at once.

#include <gtest/gtest.h>

#include "audio/AsyncSoundBankMan.h"
#include "audio/AudioServices.h"
#include "audio/Sound.h"
#include "audio/SoundPause.h"
#include "audio/TLT.h"
#include "core/Services.h"
#include "game/Services.h"
#include "tests/support/SavedHooks.h"

namespace {

TEST(Sound, StartUpWithoutALevelDisablesSoundUntilEnabledAgain) {
  kestrel::test::SavedHooks coreHooks(kestrel::core::g_services);
  kestrel::core::g_services.currentLevelDataPath = nullptr;
  SoundInitMem();
  EXPECT_EQ(SoundInit(1), -1);
  EXPECT_TRUE(IsSoundDisabled());
  EXPECT_EQ(SoundInit(1), kSoundDisabled);
  EXPECT_EQ(SoundClose(), kSoundDisabled);
  SoundDisable(false);
  EXPECT_FALSE(IsSoundDisabled());
}

TEST(Sound, MasterFadeIsFinishedAtOnce) {
  SoundFadeMasterVolume(0, 2000);
  EXPECT_TRUE(SoundFadeMasterVolumeFinished());
}

TEST(Sound, LevelSoundLoadingWithoutASoundFolderGoesThroughItsStatesAndNamesNoFile) {
  SoundDisable(false);
  TLT_Init();
  TLT_Async_Start();
  int steps = 1;
  while (TLT_Async_Load()) {
    ASSERT_LT(++steps, 11);
    EXPECT_STREQ(TLT_Async_CurrentFilename(), "");
  }
  EXPECT_EQ(steps, 10) << "states 2 and 3 three times each, for the three bank steps";
  EXPECT_FALSE(TLT_Async_Load());
  LoadAsyncSoundBank(1);
  EXPECT_FALSE(AsyncSoundBankMan::IsBusy());
}

TEST(Sound, PauseStatesGoThroughTheFilledHooks) {
  kestrel::test::SavedHooks coreHooks(kestrel::core::g_services);
  kestrel::test::SavedHooks gameHooks(kestrel::game::g_services);
  FillAudioServices();
  kestrel::core::Services& core = kestrel::core::g_services;
  ASSERT_NE(core.soundPauseStates, nullptr);
  ASSERT_NE(core.setSoundPauseStates, nullptr);
  core.setSoundPauseStates(7);
  EXPECT_EQ(core.soundPauseStates(), 7) << "effects, streams and music pause";
  EXPECT_TRUE(SOUND_IsSfxPaused());
  EXPECT_TRUE(MUSIC_IsPaused()) << "the flag holds even in a level without music";
  SOUND_PauseAll(false);
  EXPECT_EQ(core.soundPauseStates(), 0);
}

}  // namespace
