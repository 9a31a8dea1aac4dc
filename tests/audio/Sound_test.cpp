// With sound disabled, the audio entries the game loop waits on or reads say so
// plainly: start-up reports it, nothing is loading or busy, nothing is paused, and a
// master fade is over at once.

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

TEST(Sound, StartUpAndShutdownReportSoundDisabled) {
  EXPECT_TRUE(IsSoundDisabled());
  SoundInitMem();
  EXPECT_EQ(SoundInit(1), kSoundDisabled);
  EXPECT_EQ(SoundClose(), kSoundDisabled);
}

TEST(Sound, MasterFadeIsFinishedAtOnce) {
  SoundFadeMasterVolume(0, 2000);
  EXPECT_TRUE(SoundFadeMasterVolumeFinished());
}

TEST(Sound, LevelSoundLoadingIsDoneOnTheFirstStepAndNamesNoFile) {
  TLT_Init();
  TLT_Async_Start();
  EXPECT_FALSE(TLT_Async_Load());
  ASSERT_NE(TLT_Async_CurrentFilename(), nullptr);
  EXPECT_STREQ(TLT_Async_CurrentFilename(), "");
  LoadAsyncSoundBank(1);
  EXPECT_FALSE(AsyncSoundBankMan::IsBusy());
}

TEST(Sound, NothingIsPausedEvenAfterPausingAll) {
  SOUND_PauseAll(true);
  EXPECT_FALSE(SOUND_IsSfxPaused());
  EXPECT_FALSE(SOUND_IsStreamPaused());
  EXPECT_FALSE(MUSIC_IsPaused());
}

TEST(Sound, FilledHooksReportNoPauseStates) {
  kestrel::test::SavedHooks coreHooks(kestrel::core::g_services);
  kestrel::test::SavedHooks gameHooks(kestrel::game::g_services);
  FillAudioServices();
  kestrel::core::Services& core = kestrel::core::g_services;
  ASSERT_NE(core.soundPauseStates, nullptr);
  ASSERT_NE(core.setSoundPauseStates, nullptr);
  core.setSoundPauseStates(7);
  EXPECT_EQ(core.soundPauseStates(), 0);
}

}  // namespace
