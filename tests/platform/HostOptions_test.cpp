/*
 * Turns lists of command-line words into HostOptions through ParseHostOptions and checks the
 * fields, the refusals and the values that GpuThreadCount, LevelFrameLimit and HostOptionsUsage
 * derive. The parser fills the options it is handed and returns true, or returns false and puts a
 * message in the error string. Refusals are compared as whole strings, so a change to a message's
 * wording or to a range it states has to be made here as well. The thread count test also narrows
 * the CPU affinity of the running thread, which it has to put back for the tests that follow.
 */
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <vector>

#include "platform/host/HostOptions.h"

using namespace kestrel::host;

// An empty list of words is valid and leaves the defaults. The -1 in frames can stand for "not
// given" because --frames refuses negative numbers, while 0 is a count the user may ask for.
TEST(HostOptions, DefaultsAreTheConsoles) {
  HostOptions options;
  std::string error;
  ASSERT_TRUE(ParseHostOptions({}, &options, &error));
  EXPECT_FALSE(options.window);
  EXPECT_EQ(options.frames, -1);
  EXPECT_TRUE(options.levelFrames.empty());
  EXPECT_EQ(options.dumpEvery, 1);
  EXPECT_EQ(options.start, 0);
  EXPECT_EQ(options.tv, TvFormat::Ntsc);
  EXPECT_EQ(options.aspect, AspectRatio::Standard4x3);
  EXPECT_EQ(options.sound, SoundMode::Stereo);
  // The default count depends on the machine, so only its bounds are checked here. The cap of 8
  // belongs to the default alone; --gpu-threads itself takes 1 to 64.
  EXPECT_GE(GpuThreadCount(options), 1u);
  EXPECT_LE(GpuThreadCount(options), 8u);
}

// The default follows the cores the thread may run on, as `taskset -c 0,1` limits them.
TEST(HostOptions, DefaultGpuThreadsFollowTheAffinityMask) {
  // Kept for the last line of the test: the change of affinity outlasts the test body, and later
  // tests on this thread would run under the narrowed mask.
  cpu_set_t original;
  ASSERT_EQ(sched_getaffinity(0, sizeof original, &original), 0);
  std::vector<int> cpus;
  // The allowed CPUs need not start at 0 or be neighbours. Under `taskset -c 2,5` the list is {2,
  // 5}, and a set of one is then CPU 2, not CPU 0.
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &original)) cpus.push_back(cpu);
  }
  // Made once, before the mask changes, and used for each size: the count has to be worked out
  // when GpuThreadCount is called, not stored when the options are made.
  const HostOptions defaults;
  // Sizes larger than the machine offers are skipped, so four CPUs check 1, 2 and 3 only. The 12
  // is there for the cap, where min(12, 8) gives 8 threads.
  for (size_t allowed : {size_t{1}, size_t{2}, size_t{3}, size_t{12}}) {
    if (allowed > cpus.size()) continue;
    cpu_set_t set;
    CPU_ZERO(&set);
    for (size_t i = 0; i < allowed; ++i) CPU_SET(cpus[i], &set);
    ASSERT_EQ(sched_setaffinity(0, sizeof set, &set), 0);
    EXPECT_EQ(GpuThreadCount(defaults), std::min<size_t>(allowed, 8)) << allowed << " CPUs allowed";
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof original, &original), 0);
}

TEST(HostOptions, TheRemotesOptionsAreRead) {
  HostOptions options;
  std::string error;
  ASSERT_TRUE(ParseHostOptions({"--input", "in.txt", "--record=out.txt", "--keys", "k.txt", "--controller",
                                "--help-keys"},
                               &options, &error))
      << error;
  // A list, because --input may be given again for another player's remote; record and keys hold
  // one name each.
  EXPECT_EQ(options.inputs, std::vector<std::string>{"in.txt"});
  EXPECT_EQ(options.record, "out.txt");
  EXPECT_EQ(options.keys, "k.txt");
  EXPECT_TRUE(options.controller);
  EXPECT_TRUE(options.helpKeys);
  // --help-keys begins with the letters of --help, so matching options by their beginning would
  // set both.
  EXPECT_FALSE(options.help);
}

// The frames, window, tv, aspect, sound, level frames, dump and start values all differ from the
// defaults checked above, so an option that is accepted but not stored fails here.
TEST(HostOptions, EveryOptionIsRead) {
  HostOptions options;
  std::string error;
  ASSERT_TRUE(ParseHostOptions({"--disc", "d", "--frames", "300", "--window", "--tv", "pal",
                                "--aspect", "16:9", "--sound", "surround", "--progressive",
                                "--language", "3", "--save", "s", "--dump-frames", "f", "--gpu-threads", "3",
                                "--level-frames", "120", "--start", "1", "--verbose", "--dump-every", "60", "--wav", "w.wav",
                                "--audio", "none"},
                               &options, &error))
      << error;
  EXPECT_EQ(options.disc, "d");
  EXPECT_EQ(options.frames, 300);
  EXPECT_TRUE(options.window);
  EXPECT_TRUE(options.progressive);
  EXPECT_EQ(options.tv, TvFormat::Pal);
  EXPECT_EQ(options.aspect, AspectRatio::Wide16x9);
  EXPECT_EQ(options.sound, SoundMode::Surround);
  EXPECT_EQ(options.language, 3);
  EXPECT_EQ(options.save, "s");
  EXPECT_EQ(options.dumpFrames, "f");
  EXPECT_EQ(options.wav, "w.wav");
  EXPECT_EQ(options.audio, AudioOutput::None);
  // A count that was asked for is returned as it is, even on a machine with fewer than three CPUs.
  EXPECT_EQ(GpuThreadCount(options), 3u);
  EXPECT_EQ(options.levelFrames, std::vector<int64_t>{120});
  EXPECT_EQ(options.dumpEvery, 60);
  EXPECT_EQ(options.start, 1);
  EXPECT_TRUE(options.verbose);
}

// Each level plays its own count of frames; the levels after the list play the last.
TEST(HostOptions, EachLevelPlaysItsOwnCountOfFrames) {
  HostOptions options;
  std::string error;
  // Without a list the answer is -1, which no list can contain since its entries are 1 or more.
  EXPECT_EQ(LevelFrameLimit(options, 0), -1);
  ASSERT_TRUE(ParseHostOptions({"--level-frames", "3600,300"}, &options, &error)) << error;
  // Levels count from 0. With the list 3600,300, level 0 plays 3600 frames, level 1 plays 300, and
  // level 2 lies past the end and falls back to the last entry. The largest level guards the
  // arithmetic: adding 1 to it before the comparison would wrap to 0 and pick 3600.
  const struct {
    uint64_t level;
    int64_t frames;
  } cases[] = {{0, 3600}, {1, 300}, {2, 300}, {UINT64_MAX, 300}};
  for (const auto& c : cases) EXPECT_EQ(LevelFrameLimit(options, c.level), c.frames) << c.level;
}

TEST(HostOptions, BadInputIsRefusedWithAMessage) {
  struct Case {
    std::vector<std::string> arguments;
    // The whole message, not a part of it.
    std::string message;
  };
  // A missing value and a bad one read differently: a lone --frames needs a value, while --frames=
  // has one that is refused. Numbers must be used up entirely, so 12x is not read as 12. An
  // unknown option is named without its =3, and its control bytes are escaped so that the message
  // cannot drive the terminal. The options for split-screen matches need two players, whether
  // --players is absent or gives 1. The nan row matters because nan compares false with both
  // bounds, so a test for "too small or too large" would let it through.
  const Case cases[] = {
      {{"--frames"}, "option --frames needs a value: N (a count of frames, 0 or more)"},
      {{"--frames", "-1"}, "bad value \"-1\" for --frames (a count of frames, 0 or more)"},
      {{"--frames", "12x"}, "bad value \"12x\" for --frames (a count of frames, 0 or more)"},
      {{"--frames="}, "bad value \"\" for --frames (a count of frames, 0 or more)"},
      {{"--tv", "secam"}, "bad value \"secam\" for --tv (ntsc, pal or eurgb60)"},
      {{"--aspect", "21:9"}, "bad value \"21:9\" for --aspect (4:3 or 16:9)"},
      {{"--bogus"}, "unknown option \"--bogus\""},
      {{"--bogus=3"}, "unknown option \"--bogus\""},
      {{"--window", "--bogus", "x"}, "unknown option \"--bogus\""},
      {{"stray"}, "\"stray\" is not an option (options start with --)"},
      {{"--window=yes"}, "option --window takes no value"},
      {{"--language", "300"}, "bad value \"300\" for --language (a console language, 0 to 6)"},
      {{"--language", "7"}, "bad value \"7\" for --language (a console language, 0 to 6)"},
      {{"--language=-1"}, "bad value \"-1\" for --language (a console language, 0 to 6)"},
      {{"--gpu-threads", "0"}, "bad value \"0\" for --gpu-threads (a count of threads, 1 to 64)"},
      {{"--gpu-threads", "65"}, "bad value \"65\" for --gpu-threads (a count of threads, 1 to 64)"},
      {{"--hd", "/nonexistent/hd"}, "bad value \"/nonexistent/hd\" for --hd (a folder that exists)"},
      {{"--level-frames", "0"}, "bad value \"0\" for --level-frames (counts of frames, 1 or more each, split by commas)"},
      {{"--level-frames", "x"}, "bad value \"x\" for --level-frames (counts of frames, 1 or more each, split by commas)"},
      {{"--level-frames", "300,"}, "bad value \"300,\" for --level-frames (counts of frames, 1 or more each, split by commas)"},
      {{"--level-frames", "300,0"}, "bad value \"300,0\" for --level-frames (counts of frames, 1 or more each, split by commas)"},
      {{"--level-frames", ",300"}, "bad value \",300\" for --level-frames (counts of frames, 1 or more each, split by commas)"},
      {{"--dump-every", "0"}, "bad value \"0\" for --dump-every (a count of frames, 1 or more)"},
      {{"--start", "16"}, "bad value \"16\" for --start (a player start, 0 to 15)"},
      {{"--start", "-1"}, "bad value \"-1\" for --start (a player start, 0 to 15)"},
      {{"--players", "0"}, "bad value \"0\" for --players (local players, 1 to 4)"},
      {{"--players", "5"}, "bad value \"5\" for --players (local players, 1 to 4)"},
      {{"--players", "two"}, "bad value \"two\" for --players (local players, 1 to 4)"},
      {{"--players", "2", "--rotation", "one"}, "bad value \"one\" for --rotation (a rotation file number, 0 or more)"},
      {{"--players", "2", "--rotation=-1"}, "bad value \"-1\" for --rotation (a rotation file number, 0 or more)"},
      {{"--rotation", "3"}, "option --rotation plays a split-screen match: give --players 2 or more with it"},
      {{"--rotation", "3", "--players", "1"},
       "option --rotation plays a split-screen match: give --players 2 or more with it"},
      {{"--variation", "8"}, "option --variation plays a split-screen match: give --players 2 or more with it"},
      {{"--time-limit", "5"}, "option --time-limit plays a split-screen match: give --players 2 or more with it"},
      {{"--score-limit", "3"}, "option --score-limit plays a split-screen match: give --players 2 or more with it"},
      {{"--players", "2", "--variation", "16"}, "bad value \"16\" for --variation (a map variation, 0 to 15)"},
      {{"--players", "2", "--time-limit", "0"}, "bad value \"0\" for --time-limit (minutes, 1 to 99)"},
      {{"--players", "2", "--time-limit", "100"}, "bad value \"100\" for --time-limit (minutes, 1 to 99)"},
      {{"--players", "2", "--score-limit", "256"}, "bad value \"256\" for --score-limit (a score, 1 to 255)"},
      {{"--scale", "0"}, "bad value \"0\" for --scale (a whole number, 1 to 8)"},
      {{"--scale", "9"}, "bad value \"9\" for --scale (a whole number, 1 to 8)"},
      {{"--mouse-sensitivity", "0"}, "bad value \"0\" for --mouse-sensitivity (a number from 0.05 to 20)"},
      {{"--mouse-sensitivity", "nan"}, "bad value \"nan\" for --mouse-sensitivity (a number from 0.05 to 20)"},
      {{"--mouse", "aim"}, "bad value \"aim\" for --mouse (look or pointer)"},
      {{"--input", ""}, "bad value \"\" for --input (a file)"},
      {{"--\x1b[2J"}, "unknown option \"--\\x1B[2J\""},
      {{"--wav", ""}, "bad value \"\" for --wav (a file)"},
      {{"--audio", "speakers"}, "bad value \"speakers\" for --audio (device or none)"},
  };
  for (const Case& c : cases) {
    // Fresh for each row, so a message left by the row before cannot satisfy the comparison.
    HostOptions options;
    std::string error;
    EXPECT_FALSE(ParseHostOptions(c.arguments, &options, &error)) << c.message;
    EXPECT_EQ(error, c.message);
  }
}

// Fullscreen and scale make sense only in a window, so either one turns it on without --window. A
// scale not given stays 1, as the first row shows.
TEST(HostOptions, TheWindowOptionsAreReadAndAskForAWindow) {
  struct Case {
    std::vector<std::string> arguments;
    bool fullscreen;
    int scale;
  };
  const Case cases[] = {
      {{"--fullscreen"}, true, 1},
      {{"--scale", "3"}, false, 3},
      {{"--scale=2", "--fullscreen"}, true, 2},
  };
  for (const Case& c : cases) {
    HostOptions options;
    std::string error;
    ASSERT_TRUE(ParseHostOptions(c.arguments, &options, &error)) << error;
    EXPECT_TRUE(options.window);
    EXPECT_EQ(options.fullscreen, c.fullscreen);
    EXPECT_EQ(options.scale, c.scale);
  }
  // Mouse sensitivity is a setting for a window but does not ask for one, so a run without a
  // window stays without.
  HostOptions options;
  std::string error;
  ASSERT_TRUE(ParseHostOptions({"--mouse-sensitivity", "2.5"}, &options, &error)) << error;
  EXPECT_FLOAT_EQ(options.mouseSensitivity, 2.5f);
  EXPECT_FALSE(options.window);
}

// --help gives every option a line of its own that says what it does.
TEST(HostOptions, TheUsageGivesEveryOptionALine) {
  const std::string usage = HostOptionsUsage();
  for (const char* option : {"--disc DIR", "--disc2 DIR", "--hd DIR", "--save DIR", "--window", "--fullscreen",
                             "--scale N", "--controller", "--keys FILE", "--mouse look|pointer", "--mouse-sensitivity X", "--input FILE",
                             "--record FILE", "--players N", "--rotation N", "--variation N",
                             "--time-limit MINUTES", "--score-limit N", "--frames N", "--level-frames N[,N...]", "--start N",
                             "--dump-frames DIR", "--dump-every N", "--resume FILE", "--language N", "--aspect 4:3|16:9",
                             "--progressive", "--sound mono|stereo|surround", "--tv ntsc|pal|eurgb60",
                             "--gpu-threads N", "--wav FILE", "--audio device|none", "--help-keys", "--help"}) {
    // The line break and two blanks tie the match to the start of a line, and the blank after it
    // keeps "--help" from being found in "--help-keys".
    const size_t at = usage.find(std::string("\n  ") + option + " ");
    ASSERT_NE(at, std::string::npos) << option;
    // `at` is the line break before the option, so the search starts one past it. If the text ends
    // without a line break, `end` is npos and substr takes the rest.
    const size_t end = usage.find('\n', at + 1);
    const std::string line = usage.substr(at + 1, end - at - 1);
    // The two blanks of indent count too: for --help, 6 characters long, the line must be longer
    // than 26.
    EXPECT_GT(line.size(), std::string(option).size() + 20) << line;
  }
}

// A split-screen match: the local players, and an input file for each one's remote.
TEST(HostOptions, PlayersAndAnInputFileAPortAreRead) {
  // One object takes four parses in a row. Each parse that follows the first names its own
  // --players, so the checks do not depend on what the earlier ones left.
  HostOptions options;
  std::string error;
  EXPECT_EQ(options.players, 1);
  ASSERT_TRUE(ParseHostOptions({"--players", "2", "--input", "one.txt", "--input=two.txt"}, &options, &error))
      << error;
  EXPECT_EQ(options.players, 2);
  // The order on the command line is kept, since it decides which player gets which file, and both
  // spellings add to the same list.
  EXPECT_EQ(options.inputs, (std::vector<std::string>{"one.txt", "two.txt"}));
  EXPECT_EQ(options.rotation, -1) << "without --rotation the match plays the start level alone";
  // The rotation may come before the players it needs.
  ASSERT_TRUE(ParseHostOptions({"--rotation", "0", "--players=3"}, &options, &error)) << error;
  // Rotation 0 is a real file number, which is why -1 stands for none. The need for two players
  // can be judged only once all the words are read.
  EXPECT_EQ(options.rotation, 0);
  EXPECT_EQ(options.players, 3);
  ASSERT_TRUE(ParseHostOptions({"--variation=8", "--time-limit", "5", "--score-limit", "3", "--players", "2"}, &options,
                               &error))
      << error;
  EXPECT_EQ(options.variation, 8);
  EXPECT_EQ(options.timeLimit, 5);
  EXPECT_EQ(options.scoreLimit, 3);
  // Which numbers name a rotation file is the game's to say.
  ASSERT_TRUE(ParseHostOptions({"--players", "2", "--rotation", "6"}, &options, &error)) << error;
  EXPECT_EQ(options.rotation, 6);
}

TEST(HostOptions, ValuesMayBeJoinedWithAnEqualsSign) {
  HostOptions options;
  std::string error;
  // --hd gets the test's temporary folder because it accepts only a folder that exists. --frames
  // comes twice, once in each spelling, to show that both set the same field.
  ASSERT_TRUE(ParseHostOptions({"--frames=5", "--tv=pal", "--hd", testing::TempDir(), "--frames", "0"},
                               &options, &error))
      << error;
  EXPECT_EQ(options.frames, 0);  // the last one given counts
  EXPECT_EQ(options.tv, TvFormat::Pal);
  EXPECT_EQ(options.hd, testing::TempDir());
}

// Help is given even beside words that would be refused alone, such as --bogus, and -h is its
// short form.
TEST(HostOptions, HelpWinsOverEveryOtherOption) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--frames", "5", "--help"}, {"-h", "--bogus"}, {"--help"}}) {
    HostOptions options;
    std::string error;
    ASSERT_TRUE(ParseHostOptions(arguments, &options, &error)) << error;
    EXPECT_TRUE(options.help);
    // Holds for the first row too, where --frames 5 comes before --help: the options read on the
    // way must not show in the result.
    EXPECT_EQ(options.frames, -1);
  }
}
