// The first level's streamed sounds as the program plays them: the level start splits
// the stream buffer into the stream manager's two channels and mounts the level stream
// archive Str.ast; a streamed alias sent between frames plays its archive entry on one
// of them, heard in the run's WAV from the frame whose sound update submits its first
// chunk (read from the disc by then), and not before; a looping one plays its start once and then queues its body again and
// again; the level's end stops both and lets the channels go.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/AmbientTrack.h"
#include "audio/GameSoundEvents.h"
#include "audio/SoundEntry.h"
#include "audio/SoundMan.h"
#include "audio/SoundSchedule.h"
#include "core/CRC32.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/GameLoop.h"
#include "platform/ai/AI.h"
#include "platform/host/HostOptions.h"
#include "sound/SndStream.h"
#include "sound/SndSystem.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/app/WavOutput.h"
#include "ui/CStaticScreen.h"

namespace demo_stream_sounds_test {
namespace {

constexpr size_t kFrame = 96;  // samples of an audio frame

void RunStreamFrames(int frames) {
  for (int i = 0; i < frames; ++i) Gameloop_Update(&g_StaticScreen);
}

// The scheduled stream entry of an alias; null when none.
const Vantor::SoundEntry* ScheduledStream(const char* alias) {
  for (const Vantor::SoundEntry* entry : Vantor::SoundMan::m_pScheduler->GetScheduled()) {
    if (entry->GetTypeID() == 1 && entry->GetAliasCRC() == ZQ::CRC32::CalcString(alias)) return entry;
  }
  return nullptr;
}

// The state of the request an entry plays, as the stream layer reports it.
int RequestState(const Vantor::SoundEntry& entry) {
  SNDSTREAMREQUESTSTATUS status{};
  SNDSYS_entercritical();
  const int found = SNDSTRM_requeststatus(entry.GetPlayHandle(), &status);
  SNDSYS_leavecritical();
  return found < 0 ? SNDSTRM_REQ_UNKNOWN : status.state;
}

bool StreamSilent(const std::vector<int16_t>& s, size_t from, size_t to) {
  return std::all_of(s.begin() + static_cast<std::ptrdiff_t>(from), s.begin() + static_cast<std::ptrdiff_t>(to),
                     [](int16_t x) { return x == 0; });
}

TEST(DemoStreamSounds, StreamedAliasesPlayTheLevelStreamArchiveFromTheFrameAfterTheirFirstChunk) {
  kestrel::test::StartProgramOnDemoDisc();
  const std::string path =
      (std::filesystem::temp_directory_path() / ("demo_stream_sounds_" + std::to_string(getpid()) + ".wav")).string();
  kestrel::host::HostOptions options = kestrel::host::GetHostOptions();
  options.wav = path;
  kestrel::host::SetHostOptions(options);
  AIStopOutput();  // the level's start opens the file

  Gameloop_BeginLevel();
  Vantor::SoundMan* manager = Vantor::SoundMan::Instance();
  manager->SetSfxVol(1.0f);
  ASSERT_NE(manager->GetStreamBigFilePointer(), nullptr) << "Str.ast is mounted";
  EXPECT_EQ(manager->IsFreeStream(6), 1) << "the stream channels are there";
  // The ambient track is stopped and its effects tail left to die away, so that the
  // streams are heard alone.
  RunStreamFrames(6);
  AmbientTrack_Select("", 0, 0);
  RunStreamFrames(120);

  const uint64_t sent = AIGetFrameCount();
  ASSERT_NE(SoundAliasEvent(ZQ::CRC32::CalcString("Exit_Chime"), PositionSoundEmitter(CVector3(0.0f, 2.0f, 1.0f)))
                .SendEvent(),
            0u);
  ASSERT_NE(ScheduledStream("Exit_Chime"), nullptr);
  // The frame whose sound update submits the first chunk, once it has arrived: the
  // audio made before it, and by its end.
  uint64_t arrived = 0;
  uint64_t next = 0;
  for (int frame = 0; frame < 30 && arrived == 0; ++frame) {
    const uint64_t before = AIGetFrameCount();
    RunStreamFrames(1);
    const Vantor::SoundEntry* chime = ScheduledStream("Exit_Chime");
    ASSERT_NE(chime, nullptr) << "frame " << frame;
    EXPECT_GE(chime->GetStreamHandle(), 0) << "it took a channel";
    if (RequestState(*chime) != SNDSTRM_REQ_WAITING) {
      arrived = before;
      next = AIGetFrameCount();
    }
  }
  ASSERT_GT(next, 0u) << "the chime's first chunk arrived";
  RunStreamFrames(30);  // the chime (0.2 s) ends and its entry goes
  EXPECT_EQ(ScheduledStream("Exit_Chime"), nullptr);
  EXPECT_EQ(manager->IsFreeStream(6), 1);

  // The hum: its start (the 0.3 s tone) once, then its body queued on and on.
  ASSERT_NE(SoundAliasEvent(ZQ::CRC32::CalcString("Exit_Hum"), PositionSoundEmitter(CVector3(0.0f, 2.0f, 1.0f)))
                .SendEvent(),
            0u);
  RunStreamFrames(90);
  const Vantor::SoundEntry* hum = ScheduledStream("Exit_Hum");
  ASSERT_NE(hum, nullptr) << "the loop plays on past its start and its body";
  SNDSTREAMSTATUS status{};
  SNDSYS_entercritical();
  ASSERT_EQ(SNDSTRM_status(hum->GetStreamHandle(), &status), 0);
  SNDSYS_leavecritical();
  EXPECT_GE(status.queuedRequests, 1);
  const uint64_t humming = AIGetFrameCount();

  AIFlushOutput();
  const kestrel::test::WavChannels wav = kestrel::test::ReadWavOutput(path);
  ASSERT_GE(wav.left.size(), humming * kFrame);
  EXPECT_TRUE(StreamSilent(wav.left, sent * kFrame, arrived * kFrame)) << "nothing before the first chunk";
  EXPECT_TRUE(StreamSilent(wav.right, sent * kFrame, arrived * kFrame));
  EXPECT_GT(kestrel::test::WavRms(wav.left, arrived * kFrame, (next - arrived) * kFrame), 100.0)
      << "heard in the frame that submits it";
  EXPECT_GT(kestrel::test::WavRms(wav.left, (humming - 11) * kFrame, 11 * kFrame), 100.0) << "the hum's body";

  kestrel::test::EndLevelByChangeRequest();
  EXPECT_EQ(Vantor::SoundMan::m_pScheduler->GetScheduled().size(), 0u);
  EXPECT_EQ(manager->IsFreeStream(6), 0) << "the channels went with the level";
  EXPECT_EQ(manager->GetStreamBigFilePointer(), nullptr);
  AIStopOutput();
  options.wav.clear();
  kestrel::host::SetHostOptions(options);
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace demo_stream_sounds_test
