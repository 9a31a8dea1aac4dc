// Input files: the parser on good and bad lines, playing them frame by frame, and the
// recorder writing what it plays back.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/wpad/InputFile.h"

namespace {

using namespace kestrel::wpad;

// Takes input text through the parser, the player and the recorder, and back again. Parse and
// ParseError run ParseInputFile under the name in.txt, which is why expected messages begin with
// it and a line number. The list of changes feeds an InputFileSource, which answers Sample and
// Retraces for a frame and Seed for the run. The recording tests observe samples, retraces or a
// seed in frame order, write a file in the temporary folder and check its text or load it again.
// Their recorder sits in an inner block so that it is gone before the file is read.
std::vector<InputChange> Parse(const std::string& text) {
  std::vector<InputChange> changes;
  std::string error;
  EXPECT_TRUE(ParseInputFile(text, "in.txt", &changes, &error)) << error;
  return changes;
}

// gtest's fatal checks need a function returning void, so a text wrongly accepted is reported here
// and the caller still goes on to compare the message.
std::string ParseError(const std::string& text) {
  std::vector<InputChange> changes;
  std::string error;
  EXPECT_FALSE(ParseInputFile(text, "in.txt", &changes, &error));
  return error;
}

TEST(WpadInputFile, ChangesHoldFromTheirFrameAndFieldsLeftOutKeepTheirValues) {
  // The text mixes forms the parser must let through: a comment and a blank line before the
  // header, a line ending in CR LF, a comment after the fields, and two remotes changing on one
  // frame.
  InputFileSource source(Parse("# a comment\n\nkestrel-input 1\n"
                               "0 0 pointer=100,50 stick=10,-20\r\n"
                               "5 0 buttons=A+B+C accel=1,2,3  # held\n"
                               "5 1 connected=yes extension=none nunchuk-accel=-4,-5,-6\n"
                               "9 0 buttons=none pointer=none\n"));
  RemoteSample s = source.Sample(0, 0);
  EXPECT_TRUE(s.connected);
  EXPECT_EQ(s.pointer, (PointerAim{true, 100, 50}));
  EXPECT_EQ(s.stickX, 10);
  EXPECT_EQ(s.stickY, -20);
  EXPECT_EQ(s.buttons, 0);
  // Remote 1 has no line before frame 5 and starts unplugged, while remote 0 starts connected
  // without being told so.
  EXPECT_FALSE(source.Sample(1, 0).connected);
  // Frame 7 has no line of its own: what frame 5 set holds until frame 9, just as frame 9 still
  // holds at frame 100 below.
  s = source.Sample(0, 7);
  EXPECT_EQ(s.buttons, WPAD_BUTTON_A | WPAD_BUTTON_B | WPAD_BUTTON_C);
  EXPECT_EQ(s.remote, (Acceleration{1, 2, 3}));
  EXPECT_EQ(s.stickX, 10);  // kept
  const RemoteSample one = source.Sample(1, 7);
  EXPECT_TRUE(one.connected);
  EXPECT_EQ(one.extension, Extension::None);
  EXPECT_EQ(one.nunchuk, (Acceleration{-4, -5, -6}));
  s = source.Sample(0, 100);
  EXPECT_EQ(s.buttons, 0);
  EXPECT_FALSE(s.pointer.onScreen);
  EXPECT_EQ(source.Sample(0, 2).buttons, 0);  // an earlier frame plays again from the start
  EXPECT_EQ(source.Sample(0, 5).buttons, WPAD_BUTTON_A | WPAD_BUTTON_B | WPAD_BUTTON_C);
}

// One file a port: the file's remote 0 plays on the channel the source feeds, its
// other remotes are not heard.
TEST(WpadInputFile, ASourceGivenARemotePlaysItOnEveryChannel) {
  // The trailing 0 picks which of the file's remotes is played. By frame 5 both of its lines have
  // taken effect, so the channels asked show A and a stick of 58, and the B of remote 1 shows on
  // none of them.
  InputFileSource port(Parse("kestrel-input 1\n0 0 buttons=A\n0 1 connected=yes buttons=B\n4 0 stick=0,58\n"), 0);
  for (int32_t channel : {0, 1, 3}) {
    const RemoteSample s = port.Sample(channel, 5);
    EXPECT_TRUE(s.connected) << channel;
    EXPECT_EQ(s.buttons, WPAD_BUTTON_A) << channel;
    EXPECT_EQ(s.stickY, 58) << channel;
  }
}

TEST(WpadInputFile, EveryButtonNameAndTheClassicHomeAreRead) {
  const auto changes = Parse("kestrel-input 1\n0 2 buttons=A+B+1+2+minus+plus+home+up+down+left+right+C+Z+classic-home\n");
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].remote, 2);
  // classic-home has a flag of its own, so the mask holds one bit for each of the other thirteen
  // names: eight in FF and five in 1F.
  EXPECT_EQ(changes[0].values.buttons, 0xFF1F);
  EXPECT_TRUE(changes[0].values.classicHome);
}

TEST(WpadInputFile, BadLinesAreRefusedWithTheFileAndLine) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"", "in.txt:1: not an input file: it is empty"},
      {"# only a comment\n", "in.txt:1: not an input file: it is empty"},
      {"kestrel-input 2\n", "in.txt:1: not an input file"},
      {"kestrel-input 1\n0 0 stick=0\n", "in.txt:2: bad value for stick: \"0\""},
      {"kestrel-input 1\n0 0 stick=0,128\n", "in.txt:2: bad value for stick"},
      {"kestrel-input 1\n0 0 stick=0,1,2\n", "in.txt:2: bad value for stick"},
      {"kestrel-input 1\n0 0 pointer=640,0\n", "in.txt:2: bad value for pointer"},
      {"kestrel-input 1\n0 0 pointer=0,480\n", "in.txt:2: bad value for pointer"},
      {"kestrel-input 1\n0 0 mouse=10001,0\n", "in.txt:2: bad value for mouse"},
      {"kestrel-input 1\n0 0 mouse=5\n", "in.txt:2: bad value for mouse"},
      {"kestrel-input 1\n0 0 accel=0,0,512\n", "in.txt:2: bad value for accel"},
      {"kestrel-input 1\n0 0 buttons=A+\n", "in.txt:2: bad value for buttons"},
      {"kestrel-input 1\n0 0 buttons=X\n", "in.txt:2: bad value for buttons"},
      {"kestrel-input 1\n0 0 connected=maybe\n", "in.txt:2: bad value for connected"},
      {"kestrel-input 1\n0 0 extension=gun\n", "in.txt:2: bad value for extension"},
      {"kestrel-input 1\n0 0 other-key=1\n", "in.txt:2: bad value for other-key"},
      {"kestrel-input 1\n0 0 other-key=yes other-key=no\n", "in.txt:2: other-key is given twice"},
      {"kestrel-input 1\n0 0 colour=red\n", "in.txt:2: no field is named \"colour\""},
      {"kestrel-input 1\n0 0 stick\n", "in.txt:2: \"stick\" is not FIELD=VALUE"},
      {"kestrel-input 1\n0 0 buttons=A buttons=B\n", "in.txt:2: buttons is given twice"},
      {"kestrel-input 1\n0 4 buttons=A\n", "in.txt:2: a change is FRAME REMOTE"},
      {"kestrel-input 1\n0\n", "in.txt:2: a change is FRAME REMOTE"},
      {"kestrel-input 1\n-1 0\n", "in.txt:2: \"-1\" is not a frame number"},
      {"kestrel-input 1\n99999999999999999999 0\n", "in.txt:2: \"99999999999999999999\" is not a frame"},
      {"kestrel-input 1\n\n5 0\n# gap\n4 0\n", "in.txt:5: frame 4 comes after frame 5"},
      {"kestrel-input 1\n0 0\ns3 0\n", "in.txt:3: frame s3 comes after frame 0"},
      {"kestrel-input 1\ns9 0\ns3 0\n", "in.txt:3: frame s3 comes after frame s9"},
      {"kestrel-input 1\ns 0\n", "in.txt:2: \"s\" is not a frame number"},
      {"kestrel-input 1\ns-1 0\n", "in.txt:2: \"s-1\" is not a frame number"},
      {"kestrel-input 1\ns1099511627776 0\n", "in.txt:2: \"s1099511627776\" is not a frame number"},
      {"kestrel-input 1\n0 clock\n", "in.txt:2: a clock line is FRAME clock retraces=N, with N 1 to 3600"},
      {"kestrel-input 1\n0 clock retraces=0\n", "in.txt:2: a clock line is"},
      {"kestrel-input 1\n0 clock retraces=3601\n", "in.txt:2: a clock line is"},
      {"kestrel-input 1\n0 clock ticks=2\n", "in.txt:2: a clock line is"},
      {"kestrel-input 1\n0 clock retraces=2 retraces=3\n", "in.txt:2: a clock line is"},
      {"kestrel-input 1\n5 clock retraces=2\n4 0\n", "in.txt:3: frame 4 comes after frame 5"},
      {"kestrel-input 1\ns0 seed\n", "in.txt:2: a seed line is FRAME seed value=N, with N 0 to 4294967295"},
      {"kestrel-input 1\ns0 seed value=4294967296\n", "in.txt:2: a seed line is"},
      {"kestrel-input 1\ns0 seed value=-1\n", "in.txt:2: a seed line is"},
      {"kestrel-input 1\ns0 seed ticks=5\n", "in.txt:2: a seed line is"},
  };
  for (const Case& c : cases) {
    const std::string error = ParseError(c.text);
    // rfind from position 0 can match only at the very start, so this is a prefix test and a row
    // may give just the opening of its message.
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << c.text << " gave " << error;
  }
}

TEST(WpadInputFile, AFileThatCannotBeReadNamesItself) {
  std::vector<InputChange> changes;
  std::string error;
  EXPECT_FALSE(LoadInputFile("/no/such/input.txt", &changes, &error));
  EXPECT_EQ(error.rfind("/no/such/input.txt: ", 0), 0u) << error;
  // Linux lets a folder be opened for reading and refuses only the read, so checking the open
  // alone would not catch this.
  EXPECT_FALSE(LoadInputFile("/tmp", &changes, &error));  // a folder
  EXPECT_EQ(error.rfind("/tmp: ", 0), 0u) << error;
}

TEST(WpadInputFile, TheRecorderWritesWhatPlaysBackTheSameSamples) {
  const std::string path = (std::filesystem::temp_directory_path() / "kestrel_recorded_input.txt").string();
  InputFileSource played(Parse("kestrel-input 1\n0 0 pointer=1,2\n3 0 buttons=Z stick=-58,58\n3 1 connected=yes\n"
                               "5 1 other-key=yes\n6 0 connected=no pointer=none\n7 1 other-key=no\n"));
  {
    InputRecorder recorder;
    std::string error;
    ASSERT_TRUE(recorder.Open(path, &error)) << error;
    // Frames form the outer loop because the file must not go back in time: the parser refuses a
    // frame lower than the one before it.
    for (int64_t frame = 0; frame < 8; ++frame) {
      for (int32_t remote = 0; remote < kInputRemotes; ++remote) {
        recorder.Observe(remote, frame, played.Sample(remote, frame));
        recorder.Observe(remote, frame, played.Sample(remote, frame));  // a second read writes nothing
      }
    }
  }
  std::vector<InputChange> changes;
  std::string error;
  ASSERT_TRUE(LoadInputFile(path, &changes, &error)) << error;
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  // A line appears only on a frame where a remote changed, and names only the fields that did.
  // Remote 0 starts connected, so frame 0 writes its pointer and nothing about the connection. The
  // second line is a comment to the parser.
  EXPECT_EQ(text.str(),
            "kestrel-input 1\n# Recorded by kestrel --record: FRAME REMOTE FIELD=VALUE ...\n"
            "0 0 pointer=1,2\n3 0 buttons=Z stick=-58,58\n3 1 connected=yes\n5 1 other-key=yes\n"
            "6 0 connected=no pointer=none\n7 1 other-key=no\n");
  InputFileSource replayed(changes);
  // played has already reached frame 7, so asking it for frame 0 also makes it start over.
  for (int64_t frame = 0; frame < 8; ++frame) {
    for (int32_t remote = 0; remote < kInputRemotes; ++remote) {
      EXPECT_EQ(replayed.Sample(remote, frame), played.Sample(remote, frame)) << frame << " " << remote;
    }
  }
  std::filesystem::remove(path);
}

// Clock lines give every frame from theirs on its retraces, leave the remotes' lines
// as they are, and a recording keeps each change of the count and plays it back.
TEST(WpadInputFile, ClockLinesGiveFramesTheirRetracesAndARecordingKeepsThem) {
  InputFileSource played(Parse("kestrel-input 1\ns2 clock retraces=1\n0 0 buttons=A\n0 clock retraces=2\n"
                               "4 clock retraces=5\n4 0 buttons=none\n5 clock retraces=2\n"));
  EXPECT_EQ(played.Retraces(StartUpFrame(1)), 0);  // before the first clock line: the run's own clock
  EXPECT_EQ(played.Retraces(StartUpFrame(2)), 1);
  // Frames 0 to 3 keep the 2 given at frame 0, frame 4 alone has 5, and the 2 given at frame 5
  // holds from there on.
  const int32_t expected[] = {2, 2, 2, 2, 5, 2, 2};
  for (int64_t frame = 0; frame < 7; ++frame) EXPECT_EQ(played.Retraces(frame), expected[frame]) << frame;
  // Clock lines share frames 0 and 4 with lines for remote 0, and must neither replace nor delay
  // its buttons.
  EXPECT_EQ(played.Sample(0, 3).buttons, WPAD_BUTTON_A);
  EXPECT_EQ(played.Sample(0, 4).buttons, 0u);

  const std::string path = (std::filesystem::temp_directory_path() / "kestrel_recorded_clock.txt").string();
  {
    InputRecorder recorder;
    std::string error;
    ASSERT_TRUE(recorder.Open(path, &error)) << error;
    // The count is offered on every frame, as a run would do it; leaving out the repeats is the
    // recorder's work, checked by the number of changes below.
    for (int64_t frame = 0; frame < 7; ++frame) recorder.ObserveRetraces(frame, played.Retraces(frame));
  }
  std::vector<InputChange> changes;
  std::string error;
  ASSERT_TRUE(LoadInputFile(path, &changes, &error)) << error;
  const InputFileSource replayed(changes);
  for (int64_t frame = 0; frame < 7; ++frame) EXPECT_EQ(replayed.Retraces(frame), expected[frame]) << frame;
  EXPECT_EQ(changes.size(), 3u);  // 0, 4 and 5: a count written once until it changes
  std::filesystem::remove(path);
}

// A seed line gives a replay the seed its recording kept; a file without one leaves
// the run its own, and the line leaves the remotes' lines as they are.
TEST(WpadInputFile, ASeedLineGivesTheReplayTheRecordedSeed) {
  // 7 is a marker: without a seed line, Seed must return false and leave the caller's value alone.
  uint32_t seed = 7;
  EXPECT_FALSE(InputFileSource(Parse("kestrel-input 1\n0 0 buttons=A\n")).Seed(&seed));
  EXPECT_EQ(seed, 7u);

  const std::string path = (std::filesystem::temp_directory_path() / "kestrel_recorded_seed.txt").string();
  {
    InputRecorder recorder;
    std::string error;
    ASSERT_TRUE(recorder.Open(path, &error)) << error;
    // The largest 32-bit value, which a trip through a signed 32-bit number would spoil. It is
    // observed first because its line belongs to a start-up frame, and those come before frame 0.
    recorder.ObserveSeed(StartUpFrame(0), 4294967295u);
    recorder.Observe(0, 0, InputStartState(0));
  }
  std::vector<InputChange> changes;
  std::string error;
  ASSERT_TRUE(LoadInputFile(path, &changes, &error)) << error;
  InputFileSource replayed(changes);
  ASSERT_TRUE(replayed.Seed(&seed));
  EXPECT_EQ(seed, 4294967295u);
  EXPECT_EQ(FormatSeedLine(StartUpFrame(0), 4294967295u), "s0 seed value=4294967295");
  EXPECT_EQ(replayed.Sample(0, 0).buttons, 0u);
  std::filesystem::remove(path);
}

// Frames presented during the start-up are numbered apart, before every frame of play:
// a press and release there is recorded on the frames it happened and plays back on
// them, not piled up on the first frame of play.
TEST(WpadInputFile, StartUpFramesKeepTheirOwnNumbersThroughARecording) {
  // Start-up frames are negative numbers rising towards 0, so plain integer comparison puts them
  // ahead of play.
  EXPECT_LT(StartUpFrame(0), StartUpFrame(1));
  EXPECT_LT(StartUpFrame(kStartUpFrames + 5), 0);  // a longer start-up keeps its last number
  EXPECT_EQ(FrameText(StartUpFrame(42)), "s42");
  EXPECT_EQ(FrameText(7), "7");
  const std::string path = (std::filesystem::temp_directory_path() / "kestrel_start_up_input.txt").string();
  InputFileSource played(Parse("kestrel-input 1\ns100 0 buttons=A\ns102 0 buttons=none\n0 0 buttons=B\n"));
  std::vector<int64_t> frames;
  // s98 to s104 take in the press at s100 and the release at s102 with unchanged frames on either
  // side; two frames of play follow.
  for (int64_t presented = 98; presented < 105; ++presented) frames.push_back(StartUpFrame(presented));
  frames.push_back(0);
  frames.push_back(1);
  {
    InputRecorder recorder;
    std::string error;
    ASSERT_TRUE(recorder.Open(path, &error)) << error;
    for (const int64_t frame : frames) recorder.Observe(0, frame, played.Sample(0, frame));
  }
  // The source now stands at frame 1, so s99 sends it back to the start. s101 has no line and
  // still holds the A from s100.
  EXPECT_EQ(played.Sample(0, StartUpFrame(99)).buttons, 0);
  EXPECT_EQ(played.Sample(0, StartUpFrame(101)).buttons, WPAD_BUTTON_A);
  EXPECT_EQ(played.Sample(0, StartUpFrame(102)).buttons, 0);
  EXPECT_EQ(played.Sample(0, 0).buttons, WPAD_BUTTON_B);
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_EQ(text.str(),
            "kestrel-input 1\n# Recorded by kestrel --record: FRAME REMOTE FIELD=VALUE ...\n"
            "s100 0 buttons=A\ns102 0 buttons=none\n0 0 buttons=B\n");
  std::filesystem::remove(path);
}

TEST(WpadInputFile, ARecordingThatCannotBeCreatedIsRefused) {
  InputRecorder recorder;
  std::string error;
  EXPECT_FALSE(recorder.Open("/no/such/folder/record.txt", &error));
  // The text in brackets is the system's own for a missing folder, so the path must not exist on
  // the machine running the test.
  EXPECT_EQ(error, "/no/such/folder/record.txt: cannot be created for the recording (No such file or directory)");
}

// RecordFailure receives only the message, so the list it adds to lives here as a static. It
// outlasts the test, which therefore clears it before use and again at the end.
std::vector<std::string>& RecordingFailures() {
  static std::vector<std::string> failures;
  return failures;
}
void RecordFailure(const std::string& message) { RecordingFailures().push_back(message); }

// A full disk: the first line that cannot be written closes the recording and is
// told once, naming the file and why.
TEST(WpadInputFile, ARecordingThatCannotBeWrittenIsToldAndClosed) {
  RecordingFailures().clear();
  InputRecorder recorder(RecordFailure);
  std::string error;
  // The header fits the stream's buffer; the flush after it is refused.
  EXPECT_FALSE(recorder.Open("/dev/full", &error));
  // /dev/full is a Linux device that can be opened but refuses writes as a full disk would, so the
  // failure comes from writing and not from creating the file.
  EXPECT_EQ(error, "/dev/full: the recording cannot be written (No space left on device)");
  EXPECT_FALSE(recorder.IsOpen());
  RemoteSample held = IdleRemote();
  held.buttons = WPAD_BUTTON_B;
  recorder.Observe(0, 5, held);
  // Open hands its failure back through error, not the callback, so the list is still empty even
  // after an Observe on the closed recorder.
  EXPECT_TRUE(RecordingFailures().empty()) << "nothing open, nothing told";

  // A disk that fills during the run: the file may grow no further than its header.
  const std::string path = (std::filesystem::temp_directory_path() / "kestrel_full_recording.txt").string();
  // The same recorder is opened again, so an earlier failure must not keep it shut.
  ASSERT_TRUE(recorder.Open(path, &error)) << error;
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // A write past the file size limit raises SIGXFSZ, which by default ends the process. With the
  // signal ignored the write fails with an error instead, the one that reads "File too large"
  // below.
  const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
  rlimit full = saved;
  // The limit equals the header already on disk, so the next byte is refused. Only the soft limit
  // is lowered, which lets the process raise it again without privileges.
  full.rlim_cur = std::filesystem::file_size(path);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
  recorder.Observe(0, 5, held);
  // The buttons change again, so a second line would be due. The first failure has closed the
  // recording by now, which is why a single message is expected.
  recorder.Observe(0, 6, IdleRemote());
  // The limit covers every file the process writes, so it goes back before any check that could
  // leave the test early. It also goes back before the signal, since a write over the limit with
  // the default handling would end the process.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, savedSignal);
  EXPECT_FALSE(recorder.IsOpen());
  ASSERT_EQ(RecordingFailures().size(), 1u);
  EXPECT_EQ(RecordingFailures()[0], path + ": the recording cannot be written (File too large)");
  RecordingFailures().clear();
  std::filesystem::remove(path);
}

// Text from the file is quoted in messages at most 80 bytes long, control bytes
// escaped, so a huge or hostile line neither floods nor drives the terminal; empty
// values and NUL bytes are refused.
TEST(WpadInputFile, OutsideTextInMessagesIsShortAndEscapedAndEmptyValuesAreRefused) {
  struct Case {
    // A std::string and not a C string, because one row holds a NUL byte. That row gives its
    // length by hand: twelve bytes up to the equals sign, then A, NUL, B and the newline make 16.
    std::string text;
    std::string message;
  };
  const std::string header = "kestrel-input 1\n";
  // In the row with control bytes, each 1B or 07 comes back as four printable characters. The last
  // row's field name is 10 << 20, or 10485760, bytes long; the message keeps 80 of them and marks
  // the cut with dots after the closing quote.
  const Case cases[] = {
      {header + "0 0 buttons=\n", "in.txt:2: \"buttons\" has no value (FIELD=VALUE)"},
      {header + "0 0 stick=\n", "in.txt:2: \"stick\" has no value (FIELD=VALUE)"},
      {header + std::string("0 0 buttons=A\0B\n", 16), "in.txt:2: the line holds a NUL byte"},
      {header + "0 0 buttons=\x1b[2J\x1b]0;owned\x07\n",
       "in.txt:2: bad value for buttons: \"\\x1B[2J\\x1B]0;owned\\x07\""},
      {header + "0 0 " + std::string(10 << 20, 'y') + "=1\n",
       "in.txt:2: no field is named \"" + std::string(80, 'y') + "\"..."},
  };
  for (const Case& c : cases) {
    const std::string error = ParseError(c.text);
    // The whole message is compared here, not just its opening, so extra text after the quoted
    // part would fail the test.
    EXPECT_EQ(error, c.message);
  }
}

}  // namespace
