#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <vector>

#include "platform/host/HostOptions.h"

using namespace kestrel::host;

TEST(HostOptions, DefaultsAreTheConsoles) {
  HostOptions options;
  std::string error;
  ASSERT_TRUE(ParseHostOptions({}, &options, &error));
  EXPECT_FALSE(options.window);
  EXPECT_EQ(options.frames, -1);
  EXPECT_EQ(options.levelFrames, -1);
  EXPECT_EQ(options.start, 0);
  EXPECT_EQ(options.tv, TvFormat::Ntsc);
  EXPECT_EQ(options.aspect, AspectRatio::Standard4x3);
  EXPECT_EQ(options.sound, SoundMode::Stereo);
  EXPECT_GE(GpuThreadCount(options), 1u);
  EXPECT_LE(GpuThreadCount(options), 8u);
}

// The default follows the cores the thread may run on, as `taskset -c 0,1` limits them.
TEST(HostOptions, DefaultGpuThreadsFollowTheAffinityMask) {
  cpu_set_t original;
  ASSERT_EQ(sched_getaffinity(0, sizeof original, &original), 0);
  std::vector<int> cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &original)) cpus.push_back(cpu);
  }
  const HostOptions defaults;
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
  EXPECT_EQ(options.inputs, std::vector<std::string>{"in.txt"});
  EXPECT_EQ(options.record, "out.txt");
  EXPECT_EQ(options.keys, "k.txt");
  EXPECT_TRUE(options.controller);
  EXPECT_TRUE(options.helpKeys);
  EXPECT_FALSE(options.help);
}

TEST(HostOptions, EveryOptionIsRead) {
  HostOptions options;
  std::string error;
  ASSERT_TRUE(ParseHostOptions({"--disc", "d", "--frames", "300", "--window", "--tv", "pal",
                                "--aspect", "16:9", "--sound", "surround", "--progressive",
                                "--language", "3", "--save", "s", "--dump-frames", "f", "--gpu-threads", "3",
                                "--level-frames", "120", "--start", "1", "--verbose"},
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
  EXPECT_EQ(GpuThreadCount(options), 3u);
  EXPECT_EQ(options.levelFrames, 120);
  EXPECT_EQ(options.start, 1);
  EXPECT_TRUE(options.verbose);
}

TEST(HostOptions, BadInputIsRefusedWithAMessage) {
  const std::vector<std::vector<std::string>> cases = {
      {"--frames"}, {"--frames", "-1"}, {"--frames", "12x"}, {"--tv", "secam"},
      {"--aspect", "21:9"}, {"--bogus"}, {"stray"}, {"--language", "300"},
      {"--gpu-threads", "0"}, {"--gpu-threads", "65"},
      {"--language", "7"}, {"--language=-1"}, {"--hd", "/nonexistent/hd"}, {"--frames="},
      {"--level-frames", "0"}, {"--level-frames", "x"}, {"--start", "16"}, {"--start", "-1"},
      {"--players", "0"}, {"--players", "5"}, {"--players", "two"},
      // The program plays no sound: there is no sound to write to a file.
      {"--wav", "out.wav"},
  };
  for (const auto& arguments : cases) {
    HostOptions options;
    std::string error;
    EXPECT_FALSE(ParseHostOptions(arguments, &options, &error)) << arguments[0];
    EXPECT_FALSE(error.empty());
  }
}

// A split-screen match: the local players, and an input file for each one's remote.
TEST(HostOptions, PlayersAndAnInputFileAPortAreRead) {
  HostOptions options;
  std::string error;
  EXPECT_EQ(options.players, 1);
  ASSERT_TRUE(ParseHostOptions({"--players", "2", "--input", "one.txt", "--input=two.txt"}, &options, &error))
      << error;
  EXPECT_EQ(options.players, 2);
  EXPECT_EQ(options.inputs, (std::vector<std::string>{"one.txt", "two.txt"}));
}

TEST(HostOptions, ValuesMayBeJoinedWithAnEqualsSign) {
  HostOptions options;
  std::string error;
  ASSERT_TRUE(ParseHostOptions({"--frames=5", "--tv=pal", "--hd", testing::TempDir(), "--frames", "0"},
                               &options, &error))
      << error;
  EXPECT_EQ(options.frames, 0);  // the last one given counts
  EXPECT_EQ(options.tv, TvFormat::Pal);
  EXPECT_EQ(options.hd, testing::TempDir());
}

TEST(HostOptions, HelpWinsOverEveryOtherOption) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--frames", "5", "--help"}, {"-h", "--bogus"}, {"--help"}}) {
    HostOptions options;
    std::string error;
    ASSERT_TRUE(ParseHostOptions(arguments, &options, &error)) << error;
    EXPECT_TRUE(options.help);
    EXPECT_EQ(options.frames, -1);
  }
}
