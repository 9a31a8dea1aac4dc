// The disc services: drive states mapped and shown as message screens drawn with the
// built-in font, the safe read through drive trouble and failed reads, the request
// for the other disc, and the fatal screen.

#include "core/DiscServices.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "core/Pad.h"
#include "core/RomFontText.h"
#include "platform/arena/ConsoleAddress.h"
#include "core/Services.h"
#include "core/VOP.h"
#include "platform/dvd/DVD.h"
#include "platform/gx/CommandProcessor.h"
#include "platform/gx/GX.h"
#include "platform/gx/GpuPipeline.h"
#include "platform/os/OSFont.h"
#include "platform/vi/VI.h"
#include "tools/writers/RomFontWriter.h"

namespace {

using namespace DiscServices;
namespace fs = std::filesystem;
using kestrel::core::g_services;

// Reads from the source tree through a path fixed at build time, so the working directory does not
// matter. A file that cannot be opened gives an empty string.
std::string ShippedFontSource() {
  std::ifstream in(KESTREL_SOURCE_DIR "/tools/romfont/RomFont.txt");
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Lit pixels of the last frame shown through the screen hook, and frames shown.
int g_litPixels = 0;
int g_frames = 0;
// The hooks are captureless lambdas and cannot reach the fixture's members, so SetUp publishes its
// frame buffer here.
kestrel::gx::EmbeddedFrameBuffer* g_efb = nullptr;
// Polls left until the forced drive state is lifted (-1: never).
int g_pollsUntilClear = -1;

// Runs the disc services with a graphics pipeline of its own, a temporary disc folder and two
// hooks in place of the game's. Each waitScreen call counts a frame and its lit pixels; each poll
// brings a forced drive state nearer to its end. The hooks, the drive state and the disc folders
// are global, so TearDown has to put them back or they would reach the next test.
class DiscServicesTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    VOP_startmemory();
    // SafeReadTest inherits this function and runs it again for its own suite. The static pointer
    // keeps that to one allocation, and the block is not freed because GX goes on using it between
    // tests.
    static uint8_t* fifo = static_cast<uint8_t*>(VOP_allocalign("disc test fifo", 64 * 1024, 32, 0));
    ASSERT_NE(GXInit(fifo, 64 * 1024), nullptr);
    kestrel::tools::RomFontSource font;
    std::string error;
    ASSERT_TRUE(kestrel::tools::ParseRomFontSource(ShippedFontSource(), font, error)) << error;
    const std::vector<uint8_t> bytes = kestrel::tools::WriteRomFontFile(font);
    // The stream is a temporary, closed at the end of this statement, so the font file is complete
    // before SetUp hands its path to OSSetFontFile.
    std::ofstream(FontPath(), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                      static_cast<std::streamsize>(bytes.size()));
  }
  static std::string FontPath() { return fs::temp_directory_path() / "kestrel-disc-test.krf"; }

  void SetUp() override {
    // Finishes commands still queued before the sink changes, so that they do not end up in this
    // test's pipeline.
    GXDrawDone();
    kestrel::gx::SetCommandSink(&pipeline_);
    g_efb = &efb_;
    g_litPixels = g_frames = 0;
    g_pollsUntilClear = -1;
    OSSetFontFile(FontPath().c_str());
    g_services.waitScreen = [] {
      // Drawing has to be finished before the pixels are read, or the count would describe an
      // incomplete frame.
      GXDrawDone();
      ++g_frames;
      g_litPixels = 0;
      for (uint32_t y = 0; y < 480; ++y)
        for (uint32_t x = 0; x < 640; ++x) g_litPixels += g_efb->ReadColor(x, y).r > 128;
    };
    g_services.pollResetAndPower = [] {
      // A count of 3 goes to 2, 1 and 0, and the third poll lifts the state. A count that starts
      // at 0 or -1 is left alone, so the state stays.
      if (g_pollsUntilClear > 0 && --g_pollsUntilClear == 0) DVDClearDriveStatusForTest();
    };
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/kestrel-disc-XXXXXX";
    root_ = mkdtemp(pattern);
    fs::create_directories(root_ / "one/data");
    // Folder one gets an empty data directory and folder two the level, so the level is missing
    // until the second disc is in.
    fs::create_directories(root_ / "two/data/3/3_2");
    std::ofstream(root_ / "two/data/3/3_2/asyncstr.rez") << "stream";
    DVDSetDiscFolderForTest((root_ / "one").c_str());
  }
  void TearDown() override {
    DVDClearDriveStatusForTest();
    DVDFailNextReadsForTest(0);
    DVDSetSecondDiscFolderForTest(nullptr);
    DVDSetDiscFolderForTest(nullptr);
    // The pipeline and its frame buffer are members that die with the fixture, so drawing is
    // finished before the sink is taken away.
    GXDrawDone();
    kestrel::gx::SetCommandSink(nullptr);
    g_services.waitScreen = nullptr;
    g_services.pollResetAndPower = nullptr;
    OSSetFontFile(nullptr);
    fs::remove_all(root_);
  }

  // Declared before pipeline_, which is built from it: members are constructed in the order of
  // their declaration.
  kestrel::gx::EmbeddedFrameBuffer efb_;
  kestrel::gx::GpuPipeline pipeline_{efb_};
  fs::path root_;
};

// A word of -1 leaves the choice to the console, and the two number the languages differently:
// word 2 is French, console 2 is German. Word 1 with console 2 gives English, so there the word
// wins.
TEST(DiscMessages, LanguageComesFromTheSettingsWordOrElseTheConsole) {
  const struct {
    int word, console;
    DiscLanguage expected;
  } cases[] = {{0, 3, kEnglish}, {2, 1, kFrench},   {3, 1, kGerman},  {4, 1, kItalian},
               {5, 1, kSpanish}, {7, 1, kDutch},    {1, 2, kEnglish}, {9, 1, kEnglish},
               {-1, 5, kItalian}, {-1, 2, kGerman}, {-1, 3, kFrench}, {-1, 6, kDutch},
               {-1, 4, kSpanish}, {-1, 9, kEnglish}};
  for (const auto& c : cases) EXPECT_EQ(ChooseDiscLanguage(c.word, c.console), c.expected) << c.word;
  // The two letters f are written as \x66 because a hex escape takes in every hex digit that
  // follows; a plain f would become part of \xF6.
  EXPECT_STREQ(DiscErrorMessage(kGerman, kDriveCoverOpen)[0], "Der Disc-Deckel ist ge\xF6\x66\x66net.");
  EXPECT_STREQ(DiscErrorMessage(kItalian, kDriveInsertDiscZero)[2], "Brasshelm Valdren\x99.");
  // Dutch has no fatal text of its own: the English one stands in.
  EXPECT_STREQ(DiscErrorMessage(kDutch, kDriveFatal)[0], DiscErrorMessage(kEnglish, kDriveFatal)[0]);
}

TEST(DiscMessages, EveryCharacterOfEveryTextHasAGlyphOfItsOwn) {
  kestrel::tools::RomFontSource font;
  std::string error;
  ASSERT_TRUE(kestrel::tools::ParseRomFontSource(ShippedFontSource(), font, error)) << error;
  // A line break needs no glyph, so it is allowed from the start.
  std::set<int> codes{'\n'};
  for (const auto& glyph : font.glyphs) codes.insert(glyph.code);
  for (int language = kEnglish; language <= kDutch; ++language) {
    std::vector<const char*> texts{DiscLoadingMessage(DiscLanguage(language))};
    for (int state = 0; state <= kDriveFatal; ++state)
      for (int line = 0; line < 4; ++line) texts.push_back(DiscErrorMessage(DiscLanguage(language), state)[line]);
    // Characters are looked up as unsigned bytes. Where char is signed, 0xF6 would otherwise be
    // -10 and miss the glyph with code 246.
    for (const char* text : texts)
      for (const char* c = text; *c; ++c)
        EXPECT_TRUE(codes.count(static_cast<uint8_t>(*c))) << "0x" << std::hex << int(uint8_t(*c)) << " in " << text;
  }
}

TEST(GCScreenText, LinesOfA456LineFrameBuffer) {
  GXRenderModeObj mode;
  mode.efbHeight = mode.xfbHeight = 456;
  GCScreenText text;
  text.SetRenderModeObj(&mode);
  EXPECT_EQ(text.NumberOfLines(), 12);
  EXPECT_EQ(text.TopMargin(), 12);
  // Four lines centred among twelve leave (12 - 4) / 2 = 4 lines above them.
  EXPECT_EQ(text.DetermineFirstLine(4), 4);
  // A line past the end is held at the last one, so 40 becomes 12.
  text.SetCurrLine(40);
  EXPECT_EQ(text.CurrentLine(), 12);
}

TEST_F(DiscServicesTest, DriveStatesMapToScreenStatesAndShowTheirMessage) {
  const struct {
    int32_t drive;
    int expected;
  } cases[] = {{DVD_STATE_END, kDriveReady},         {DVD_STATE_BUSY, kDriveBusy},
               {DVD_STATE_WAITING, kDriveBusy},      {DVD_STATE_MOTOR_STOPPED, kDriveBusy},
               {DVD_STATE_PAUSING, kDriveBusy},      {DVD_STATE_NO_DISK, kDriveInsertDisc},
               {DVD_STATE_WRONG_DISK, kDriveInsertDisc}, {DVD_STATE_RETRY, kDriveCannotRead},
               {DVD_STATE_COVER_OPEN, kDriveReady}};
  for (const auto& c : cases) {
    // Cleared for each case, so that pixels counted for an earlier message cannot pass for this
    // one.
    g_frames = g_litPixels = 0;
    DVDForceDriveStatusForTest(c.drive);
    EXPECT_EQ(CheckDiscDriveStatus(), c.expected) << c.drive;
    // Relies on the order of the screen states: ready and busy come before kDriveCoverOpen and
    // show nothing, while the insert-disc and cannot-read states come after it and show one frame
    // per check.
    const bool shown = c.expected >= kDriveCoverOpen;
    EXPECT_EQ(g_frames, shown ? 1 : 0) << c.drive;
    if (shown) {
      EXPECT_GT(g_litPixels, 200) << "text drawn for " << c.drive;
    }
    DVDClearDriveStatusForTest();
    CheckDiscDriveStatus();  // forget the state before the next case
    DiscErrorCleared();
  }
}

// Busy alone gives kDriveBusy and no message, as the table above has it. After an insert-disc
// state the same drive state keeps that message, so the result depends on the check before it.
TEST_F(DiscServicesTest, BusyKeepsTheInsertDiscMessageUp) {
  DVDForceDriveStatusForTest(DVD_STATE_NO_DISK);
  EXPECT_EQ(CheckDiscDriveStatus(), kDriveInsertDisc);
  DVDForceDriveStatusForTest(DVD_STATE_BUSY);
  EXPECT_EQ(CheckDiscDriveStatus(), kDriveInsertDisc);
  EXPECT_GT(g_litPixels, 200);
  // The remembered state has to be cleared through a check and DiscErrorCleared, or it would
  // colour the first check of the next test.
  DVDClearDriveStatusForTest();
  EXPECT_EQ(CheckDiscDriveStatus(), kDriveReady);
  DiscErrorCleared();
}

TEST_F(DiscServicesTest, TheSyncTaskHoldsTheGameUntilTheDriveRecovers) {
  DVDForceDriveStatusForTest(DVD_STATE_RETRY);
  // The task polls once per message frame, so the third poll ends the trouble after three frames.
  // Left at -1, the forced state would hold the task forever.
  g_pollsUntilClear = 3;
  EXPECT_EQ(CheckDiscDriveSyncTask(0, 0), 0u);
  EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_END);
  // Three message frames, then two cleared frames ending the episode.
  EXPECT_EQ(g_frames, 3 + 2);
  // The count belongs to the last frame, which is one of the cleared ones.
  EXPECT_EQ(g_litPixels, 0);
}

TEST_F(DiscServicesTest, WithoutAScreenTheMessageIsShownInTheVideoOutput) {
  // With no hook to present the frame, the message has to be looked for in the buffer that the
  // video interface shows.
  g_services.waitScreen = nullptr;
  DVDForceDriveStatusForTest(DVD_STATE_RETRY);
  CheckDiscDriveStatus();
  const auto* xfb = kestrel::ToHost<const uint8_t>(VIGetCurrentFrameBuffer());
  ASSERT_NE(xfb, nullptr);
  int bright = 0;
  // The buffer holds two bytes for each pixel with luma at the even offsets, so steps of two skip
  // the chroma.
  for (uint32_t i = 0; i < 640 * 480 * 2; i += 2) bright += xfb[i] > 128;  // luma bytes
  EXPECT_GT(bright, 200);
  DVDClearDriveStatusForTest();
  CheckDiscDriveStatus();
  DiscErrorCleared();
}

// Adds an open 64-byte file in which byte i holds the value i, so a missing or misplaced byte
// shows. The buffer is 32-byte aligned and 64 is two units of 32, as disc reads require.
class SafeReadTest : public DiscServicesTest {
 protected:
  void SetUp() override {
    // Comes first, because it makes the folder written to below and points the disc at it.
    DiscServicesTest::SetUp();
    std::ofstream out(root_ / "one/data/file.bin", std::ios::binary);
    for (int i = 0; i < 64; ++i) out.put(static_cast<char>(i));
    // Flushes the bytes to the file before DVDOpen looks at it.
    out.close();
    ASSERT_TRUE(DVDOpen("data/file.bin", &file_));
    buffer_ = static_cast<uint8_t*>(VOP_allocalign("safe read", 64, 32, 0));
  }
  void TearDown() override {
    // The file is closed and the buffer freed before the base class takes the disc folder away.
    DVDClose(&file_);
    VOP_free(buffer_);
    DiscServicesTest::TearDown();
  }
  bool HoldsTheFile() const {
    for (int i = 0; i < 64; ++i)
      if (buffer_[i] != i) return false;
    return true;
  }
  DVDFileInfo file_{};
  uint8_t* buffer_ = nullptr;
};

TEST_F(SafeReadTest, ReadsThroughFailedReads) {
  // The first two attempts fail and the third succeeds; the caller sees just the full count of 64.
  DVDFailNextReadsForTest(2);
  EXPECT_EQ(DVDSafeRead(&file_, buffer_, 64, 0), 64);
  EXPECT_TRUE(HoldsTheFile());
  EXPECT_GE(g_frames, 2);  // the cannot-read message was shown for the failures
}

TEST_F(SafeReadTest, WaitsOutADriveProblemWithItsMessage) {
  DVDForceDriveStatusForTest(DVD_STATE_NO_DISK);
  // The fourth poll lifts the forced state and lets the read go on.
  g_pollsUntilClear = 4;
  EXPECT_EQ(DVDSafeRead(&file_, buffer_, 64, 0), 64);
  EXPECT_TRUE(HoldsTheFile());
  EXPECT_GE(g_frames, 3);
}

TEST_F(SafeReadTest, ARequestTheDiscRefusesFailsInsteadOfReportingSuccess) {
  EXPECT_EQ(DVDSafeRead(&file_, buffer_, 30, 0), -1);  // not a whole 32-byte unit
}

TEST_F(DiscServicesTest, SwapDiscsChangesToTheSecondDisc) {
  EXPECT_FALSE(LevelExistsOnCurrentDisc("data\\3\\3_2"));
  EXPECT_TRUE(LevelExistsOnCurrentDisc(nullptr));
  DVDSetSecondDiscFolderForTest((root_ / "two").c_str());
  // False means that the wait ended with the disc in place; a cancelled wait returns true. Disk
  // numbers count from 0, so 1 below is the second disc.
  EXPECT_FALSE(SwapDiscs(kSwapNoCancel));
  EXPECT_EQ(DVDGetCurrentDiskID()->diskNumber, 1);
  EXPECT_TRUE(LevelExistsOnCurrentDisc("data\\3\\3_2"));
}

// A level on the other disc is absent from this one; a path no disc can hold is refused
// with its reason, so the level load need not wait for a disc that cannot help.
TEST_F(DiscServicesTest, ALevelPathTheDiscRefusesIsToldApartFromOneOnTheOtherDisc) {
  // The link leads to a folder that really holds the level, so a refusal comes from the way the
  // path leaves the disc folder and not from a missing file.
  fs::create_directory_symlink(root_ / "two/data", root_ / "one/data/out");
  // An empty reason means that some disc could hold the path, even though this one lacks it. The
  // path through the link to 9_9 exists nowhere and is still refused for the link. The last path
  // has 5 + 80 = 85 characters, over the limit of 80.
  const struct {
    std::string path;
    const char* refusal;
  } paths[] = {
      {"data\\3\\3_2", ""},
      {"data\\..\\..\\two\\data\\3\\3_2", "leads out through \"..\""},
      {"\\data\\3\\3_2", "is an absolute path"},
      {(root_ / "two/data/3/3_2").string(), "is an absolute path"},
      {"data\\out\\3\\3_2", "leads out of the folder through a symbolic link"},
      {"data\\out\\9\\9_9", "leads out of the folder through a symbolic link"},
      {"data\\" + std::string(80, 'x'), "is longer than the 80 characters the disc check reads"},
  };
  for (const auto& [path, refusal] : paths) EXPECT_EQ(LevelPathRefusal(path.c_str()), refusal) << path;
  EXPECT_EQ(LevelPathRefusal(nullptr), "");
}

TEST_F(DiscServicesTest, SwapDiscsAsksForTheDiscUntilCancelled) {
  // Pressed before the call, since nothing else would end the wait: there is no second folder to
  // change to.
  gPadStatus[2].button = 0x0200;
  gPadStatus[2].err = 0;
  EXPECT_TRUE(SwapDiscs(kSwapCancelWithButton));  // no second disc: the message stays up
  gPadStatus[2].button = 0;
  EXPECT_EQ(DVDGetCurrentDiskID()->diskNumber, 0);
  EXPECT_GT(g_frames, 0);
  EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_END);  // the change was withdrawn
}

// Headless there is no one to insert a disc: the wait says what it looked for and
// what it waits for, and counts its frames towards --frames (here the count presses
// cancel after three, where the game's count would end the run).
TEST_F(DiscServicesTest, AMissingLevelSaysWhatItWaitsForAndTheWaitCountsAsFrames) {
  // Static for the captureless hook, and set to 0 separately so that a repeated run of the test
  // starts afresh.
  static int counted;
  counted = 0;
  g_services.countWaitFrame = [] {
    if (++counted == 3) {
      gPadStatus[2] = {};
      gPadStatus[2].button = 0x0200;
    }
  };
  // Capturing starts before the level check, because that call prints the first of the two
  // messages and SwapDiscs the second.
  testing::internal::CaptureStdout();
  EXPECT_FALSE(LevelExistsOnCurrentDisc("data\\3\\3_2"));
  EXPECT_TRUE(SwapDiscs(kSwapCancelWithButton));
  const std::string output = testing::internal::GetCapturedStdout();
  // Releases the button, or the next cancellable wait would end at once.
  gPadStatus[2] = {};
  g_services.countWaitFrame = nullptr;
  EXPECT_EQ(counted, 3);
  EXPECT_NE(output.find("data/3/3_2/asyncstr.rez is not on the disc in " + (root_ / "one").string()),
            std::string::npos) << output;
  EXPECT_NE(output.find("waiting for disc 2 of the game to be inserted; no folder for it was given"),
            std::string::npos) << output;
}

TEST_F(DiscServicesTest, TheFatalStateEndsTheProgramWithTheFatalText) {
  // This style runs the test again in a newly started process instead of only forking, which
  // matters when other threads exist. The exit happens in that child, and its error output is
  // matched against the text.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  DVDForceDriveStatusForTest(DVD_STATE_FATAL_ERROR);
  EXPECT_EXIT(CheckDiscDriveStatus(), testing::ExitedWithCode(1), "An error has occurred");
}

TEST(ChangeEndian, ReversesTheBytesInPlace) {
  uint32_t word = 0x11223344;
  int16_t half = 0x1122;
  float number = 1.0f;  // 0x3F800000
  ChangeEndian(word);
  ChangeEndian(half);
  ChangeEndian(number);
  EXPECT_EQ(word, 0x44332211u);
  EXPECT_EQ(half, 0x2211);
  // The float is compared by its bits: 3F 80 00 00 reversed is 00 00 80 3F, a tiny denormal number
  // that would say little as a value.
  uint32_t bits;
  std::memcpy(&bits, &number, 4);
  EXPECT_EQ(bits, 0x803Fu);
}

}  // namespace
