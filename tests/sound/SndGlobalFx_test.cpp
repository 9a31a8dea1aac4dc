// The global effects bus: the channel map of a graph onto the outputs, the graphs run
// on the wet buffer each slice, the processor's lifecycle, and the definition check.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "sound/SndFxFile.h"
#include "sound/SndGlobalFx.h"
#include "sound/SndGlobalFxProcessor.h"
#include "sound/SndMixer.h"
#include "tests/sound/SoundTestSupport.h"
#include "tools/writers/FxFileWriter.h"

namespace snd_global_fx_test {
namespace {

using namespace sound_test;
using kestrel::tools::FxConnectionSpec;
using kestrel::tools::FxGraphSpec;
using kestrel::tools::FxModuleSpec;

// Graph channel each output channel receives, as the map gives it.
std::vector<int> Receives(int g, int n) {
  std::vector<int> row;
  // Output channels are numbered from 1, so element 0 of the row belongs to output 1.
  for (int c = 1; c <= n; ++c) row.push_back(SNDFX_receives(g, n, c));
  return row;
}

TEST(GlobalFxMap, GraphChannelsSpreadOverTheOutputs) {
  struct Case {
    int g, n;
    std::vector<int> receives;
  };
  // Two graph channels on four outputs give 1, 1, 2, 2: the first feeds outputs 1 and 2, the
  // second outputs 3 and 4. A 0, as in the last place of two on six, marks an output that receives
  // nothing.
  const Case cases[] = {
      {1, 2, {1, 1}},       {2, 4, {1, 1, 2, 2}},       {3, 4, {1, 1, 3, 3}},
      {3, 5, {2, 1, 1, 3, 3}}, {2, 6, {1, 1, 1, 2, 2, 0}}, {4, 4, {1, 2, 3, 4}},
  };
  for (const Case& c : cases) EXPECT_EQ(Receives(c.g, c.n), c.receives) << c.g << " on " << c.n;
  // The remap asks the opposite question, which output a graph channel goes to, and 0 means none.
  // Of three channels on five outputs, channel 1 is received by outputs 2 and 3, and the answer is
  // 2.
  EXPECT_EQ(SNDFX_remap(3, 4, 2), 0) << "a three-channel graph on four outputs loses channel 2";
  EXPECT_EQ(SNDFX_remap(3, 5, 1), 2);
}

// `mapping` names the graph channel the module's output goes to, and 0 keeps it inside the graph.
// The meaning of the three parameters depends on the kind: for an amplifier the first is the gain,
// with 256 as unity.
FxModuleSpec Module(uint8_t kind, uint8_t mapping = 0, int16_t p0 = 0, int16_t p1 = 0, int16_t p2 = 0) {
  FxModuleSpec m;
  m.kind = kind;
  m.mapping = mapping;
  m.parameter[0] = p0;
  m.parameter[1] = p1;
  m.parameter[2] = p2;
  return m;
}

// Modules are counted from 0 in the order of the graph's list, but ports from 1.
FxConnectionSpec Link(int32_t from, int32_t to, uint8_t fromPort = 1, uint8_t toPort = 1) {
  return FxConnectionSpec{from, to, fromPort, toPort};
}

// An amplifier of `gain` / 256 between the source and graph channel `out`.
FxGraphSpec SourceThroughAmplifier(int16_t gain, uint8_t out = 1) {
  return FxGraphSpec{{Module(SNDFX_SOURCE), Module(SNDFX_AMPLIFIER, out, gain)}, {Link(0, 1)}};
}

// The source split three ways, graph channel k getting k times the wet samples.
FxGraphSpec ThreeChannels() {
  // A splitter has two output ports in use here, so three ways take two of them: module 1 feeds
  // amplifier 2 and splitter 3, which feeds amplifiers 4 and 5. Gains of 256, 512 and 768 make the
  // factors 1, 2 and 3, so an output's level tells which channel reached it.
  return FxGraphSpec{{Module(SNDFX_SOURCE), Module(SNDFX_SPLITTER), Module(SNDFX_AMPLIFIER, 1, 256),
                      Module(SNDFX_SPLITTER), Module(SNDFX_AMPLIFIER, 2, 512), Module(SNDFX_AMPLIFIER, 3, 768)},
                     {Link(0, 1), Link(1, 2, 1), Link(1, 3, 2), Link(3, 4, 1), Link(3, 5, 2)}};
}

// There is no SetUp: each test starts the engine itself, since the output mode has to be chosen at
// the start.
class GlobalFx : public ::testing::Test {
 protected:
  void TearDown() override {
    // Processors are released while the engine still runs. A test that creates one without Load
    // must add it to this list itself.
    for (Snd::GlobalFxProcessor* p : processors_) p->Release();
    StopEngine();
  }

  // Element k of the array is the graph for k + 1 channels. A refused definition fails the test
  // but still returns the processor, so a non-null result alone doesn't show that the graph was
  // loaded.
  Snd::GlobalFxProcessor* Load(const std::array<FxGraphSpec, 6>& graphs) {
    Snd::GlobalFxProcessor* p = nullptr;
    EXPECT_EQ(Snd::GlobalFxProcessor::CreateInstance(0, 0, &p), 0);
    if (p == nullptr) return nullptr;
    // Listed before the definition is loaded, so TearDown releases the processor even if loading
    // fails.
    processors_.push_back(p);
    const std::vector<uint8_t> image = kestrel::tools::WriteFxFile(graphs);
    char why[160] = {};
    EXPECT_EQ(p->SetCustom(image.data(), static_cast<uint32_t>(image.size()), why, sizeof(why)), 0) << why;
    return p;
  }

  // One slice of the effects pass over a wet buffer of 1, 2, 3 ...: what each output
  // channel received, as multiples of the wet samples (-1 when not a multiple).
  std::vector<float> RunSlice() {
    EngineLock lock;
    float* wet = MIX_getwetbuffer(0);
    // Without an instance on the bus there is no wet buffer. The empty result then differs from
    // any expected list of gains.
    if (wet == nullptr) return {};
    // A rising ramp shows more than the level: samples that are repeated, skipped or out of order
    // no longer form one multiple of it.
    for (int i = 0; i < kSndSliceSamples; ++i) wet[i] = static_cast<float>(i + 1);
    // The pass adds to the dry buffers, so what an earlier slice left there would count as gain.
    for (int ch = 0; ch < sndmix.settings.outputChannels; ++ch) std::fill_n(sndmix.dry[ch], kSndSliceSamples, 0.0f);
    SNDMIXI_modlapifxadd(kSndSliceSamples);
    std::vector<float> gains;
    for (int ch = 0; ch < sndmix.settings.outputChannels; ++ch) {
      // The first wet sample is 1, so the first dry sample is the gain itself. The values are
      // small whole numbers, which floats hold exactly, so the comparison below needs no
      // tolerance.
      const float k = sndmix.dry[ch][0];
      for (int i = 0; i < kSndSliceSamples; ++i) {
        if (sndmix.dry[ch][i] != k * static_cast<float>(i + 1)) {
          gains.push_back(-1.0f);
          break;
        }
        // Reached at the last sample only if no sample broke the loop, so each channel adds
        // exactly one entry, either its gain or -1.
        if (i == kSndSliceSamples - 1) gains.push_back(k);
      }
    }
    EXPECT_EQ(wet[0], 0.0f) << "the wet buffer is cleared after the pass";
    return gains;
  }

  std::vector<Snd::GlobalFxProcessor*> processors_;
};

TEST_F(GlobalFx, AOneChannelGraphFeedsBothStereoOutputs) {
  ASSERT_TRUE(StartEngine());
  std::array<FxGraphSpec, 6> graphs;
  // The amplifiers are in series, 256/256 times 512/256 = 2. The first maps to channel 0, so only
  // the second is heard, on both outputs.
  graphs[0] = FxGraphSpec{{Module(SNDFX_SOURCE), Module(SNDFX_AMPLIFIER, 0, 256), Module(SNDFX_AMPLIFIER, 1, 512)},
                          {Link(0, 1), Link(1, 2)}};
  ASSERT_NE(Load(graphs), nullptr);
  EXPECT_EQ(RunSlice(), (std::vector<float>{2.0f, 2.0f}));
}

TEST_F(GlobalFx, GraphsMapOntoFourOutputs) {
  EngineOptions options;
  options.outputMode = Snd::kOutputSurround;
  ASSERT_TRUE(StartEngine(options));
  ASSERT_EQ(sndmix.settings.outputChannels, 4);
  struct Case {
    const char* name;
    int channels;
    FxGraphSpec graph;
    std::vector<float> expected;
  };
  // A splitter named as the output of two graph channels is pulled twice a slice: the
  // second pull is served from its cache, so the source reads its 96 samples once.
  const FxGraphSpec splitterOut{{Module(SNDFX_SOURCE), Module(SNDFX_SPLITTER, 0x21)}, {Link(0, 1)}};
  const Case cases[] = {
      {"two channels", 2, splitterOut, {1.0f, 1.0f, 1.0f, 1.0f}},
      {"three channels lose channel 2", 3, ThreeChannels(), {1.0f, 1.0f, 3.0f, 3.0f}},
  };
  for (const Case& c : cases) {
    std::array<FxGraphSpec, 6> graphs;
    // A file needs its one-channel graph, so it is filled in even though the larger graph is the
    // one expected to run on four outputs.
    graphs[0] = SourceThroughAmplifier(256);
    graphs[static_cast<size_t>(c.channels - 1)] = c.graph;
    Snd::GlobalFxProcessor* p = Load(graphs);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->instance->graphChannels, c.channels) << c.name;
    EXPECT_EQ(RunSlice(), c.expected) << c.name;
    // Instances on a bus add up, so this one has to go before the next case measures its own
    // gains.
    p->Reset();
  }
}

TEST_F(GlobalFx, ProcessorsLoadReplaceAndReset) {
  ASSERT_TRUE(StartEngine());
  std::array<FxGraphSpec, 6> graphs;
  graphs[0] = SourceThroughAmplifier(256);
  Snd::GlobalFxProcessor* first = Load(graphs);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Snd::System::ReInit(), SNDERR_UNSUPPORTED) << "no output change while a processor exists";
  // Loading again through the same processor replaces its instance.
  graphs[0] = SourceThroughAmplifier(768);
  const std::vector<uint8_t> image = kestrel::tools::WriteFxFile(graphs);
  EXPECT_EQ(first->SetCustom(image.data(), static_cast<uint32_t>(image.size())), 0);
  EXPECT_EQ(SNDFX_instances(0), first->instance);
  EXPECT_EQ(SNDFX_instances(0)->next, nullptr);
  // A gain of 768/256 = 3 shows the replacement. Had the old instance stayed on the bus, its 1
  // would have made the sum 4.
  EXPECT_EQ(RunSlice(), (std::vector<float>{3.0f, 3.0f}));
  // A second processor on the bus adds a second instance; both run.
  graphs[0] = SourceThroughAmplifier(256);
  ASSERT_NE(Load(graphs), nullptr);
  // The replaced graph gives 3 and the new one 1, which sum to 4 on each output.
  EXPECT_EQ(RunSlice(), (std::vector<float>{4.0f, 4.0f}));
  EXPECT_EQ(first->Reset(), 0);
  EXPECT_EQ(first->idle, 1);
  EXPECT_EQ(first->Reset(), 0) << "a reset of an idle processor does nothing";
  // Only the second processor still runs, so its gain of 1 is left.
  EXPECT_EQ(RunSlice(), (std::vector<float>{1.0f, 1.0f}));
  processors_.back()->Reset();
  // The wet buffer belongs to the bus and not to one processor: it outlived the first reset and
  // goes with the second.
  EXPECT_EQ(MIX_getwetbuffer(0), nullptr) << "the last instance's reset frees the wet buffer";
  EXPECT_EQ(sndmix.busActive[0], 0);
}

TEST_F(GlobalFx, ARefusedDefinitionLeavesTheProcessorIdle) {
  ASSERT_TRUE(StartEngine());
  Snd::GlobalFxProcessor* p = nullptr;
  // Created directly because Load expects its definition to be accepted.
  ASSERT_EQ(Snd::GlobalFxProcessor::CreateInstance(0, 0, &p), 0);
  processors_.push_back(p);
  std::array<FxGraphSpec, 6> graphs;
  // The link feeds only port 1 of the mixer, and its second input stays open.
  graphs[0] = FxGraphSpec{{Module(SNDFX_SOURCE), Module(SNDFX_MIXER, 1)}, {Link(0, 1)}};
  const std::vector<uint8_t> image = kestrel::tools::WriteFxFile(graphs);
  char why[160] = {};
  EXPECT_EQ(p->SetCustom(image.data(), static_cast<uint32_t>(image.size()), why, sizeof(why)), SNDERR_HANDLE);
  EXPECT_NE(std::string(why).find("input nothing feeds"), std::string::npos) << why;
  EXPECT_EQ(p->idle, 1);
  EXPECT_EQ(SNDFX_instances(0), nullptr);
}

// Definitions the engine cannot build safely, each refused with its reason.
TEST(GlobalFxCheck, InconsistentDefinitionsAreRefusedWithTheReason) {
  struct Case {
    const char* name;
    std::vector<uint8_t> image;
    const char* reason;
  };
  // Puts the graph in the one-channel place and leaves the other five empty, which the check
  // allows.
  auto one = [](FxGraphSpec graph) {
    std::array<FxGraphSpec, 6> graphs;
    graphs[0] = std::move(graph);
    return kestrel::tools::WriteFxFile(graphs);
  };
  std::vector<uint8_t> good = one(SourceThroughAmplifier(256));
  std::vector<uint8_t> negative = good;
  // The third big-endian word counted from byte 8, at byte 16, becomes -1 when read as signed.
  kestrel::StoreBE32(negative.data() + 8 + 4 * 2, 0xFFFFFFFFu);
  std::vector<uint8_t> cut = good;
  // The header stays whole and still promises the full records, but the last of them is now 3
  // bytes short.
  cut.resize(cut.size() - 3);
  std::vector<uint8_t> unknownKind = good;
  // Byte 60 lies in the first module record, which starts right after the 56-byte header, and
  // holds the module's kind.
  unknownKind[56 + 4] = 12;
  std::array<FxGraphSpec, 6> stereoOnly;
  stereoOnly[1] = SourceThroughAmplifier(256);
  // Each graph is otherwise sound, so that its one fault is the one reported. In the loop case the
  // two amplifiers feed each other, so no input is open and only following the links finds it. In
  // the case of the source read twice, its readers are the amplifier and graph channel 1.
  const Case cases[] = {
      {"short header", std::vector<uint8_t>(good.begin(), good.begin() + 40), "56-byte header"},
      {"negative count", negative, "gives -1 modules"},
      {"records cut short", cut, "run past the end"},
      {"unknown module kind", unknownKind, "no known kind"},
      {"connection past the modules", one({{Module(SNDFX_SOURCE), Module(SNDFX_AMPLIFIER, 1, 256)}, {Link(0, 2)}}),
       "joins modules 0 and 2"},
      {"no source", one({{Module(SNDFX_AMPLIFIER, 1, 256)}, {}}), "0 source modules"},
      {"two sources", one({{Module(SNDFX_SOURCE), Module(SNDFX_SOURCE), Module(SNDFX_MIXER, 1)}, {Link(0, 2, 1, 1), Link(1, 2, 1, 2)}}),
       "2 source modules"},
      {"unfed amplifier", one({{Module(SNDFX_SOURCE, 1), Module(SNDFX_AMPLIFIER, 2, 256)}, {}}), "input nothing feeds"},
      {"source read twice", one({{Module(SNDFX_SOURCE, 1), Module(SNDFX_AMPLIFIER, 2, 256)}, {Link(0, 1)}}),
       "read 2 times"},
      {"a loop", one({{Module(SNDFX_SOURCE, 1), Module(SNDFX_AMPLIFIER, 0, 256), Module(SNDFX_AMPLIFIER, 0, 256)},
                      {Link(1, 2), Link(2, 1)}}),
       "feeds itself"},
      {"port 2 of an amplifier", one({{Module(SNDFX_SOURCE), Module(SNDFX_AMPLIFIER, 1, 256)}, {Link(0, 1, 1, 2)}}),
       "uses ports"},
      {"channel beyond six", one({{Module(SNDFX_SOURCE), Module(SNDFX_AMPLIFIER, 7, 256)}, {Link(0, 1)}}),
       "maps to channel 7"},
      {"negative cutoff", one({{Module(SNDFX_SOURCE), Module(SNDFX_LOWPASS, 1, -5)}, {Link(0, 1)}}),
       "negative frequency"},
      {"no one-channel graph", kestrel::tools::WriteFxFile(stereoOnly), "one-channel graph has no modules"},
  };
  char why[160];
  // The unspoiled image has to pass first, or the refusals below would prove nothing about the
  // edits.
  EXPECT_EQ(SNDFX_check(good.data(), static_cast<uint32_t>(good.size()), why, sizeof(why)), 0) << why;
  for (const Case& c : cases) {
    // Cleared for each case, so a reason left from the one before can't match.
    why[0] = '\0';
    EXPECT_EQ(SNDFX_check(c.image.data(), static_cast<uint32_t>(c.image.size()), why, sizeof(why)), -8) << c.name;
    EXPECT_NE(std::string(why).find(c.reason), std::string::npos) << c.name << ": " << why;
  }
}

TEST(GlobalFxWriter, TheReadableSourceNamesModulesAndPorts) {
  // A port left out of a connection is port 1, and `split:2` names the second. The mixer `sum`
  // stays unconnected and the build still succeeds, so building a file doesn't stand in for
  // SNDFX_check.
  const std::string source =
      "graph 1\n"
      "module wet source\n"
      "module split splitter\n"
      "module a amplifier gain=256 out=1\n"
      "module b lowpass1 cutoff=4000 gain=128\n"
      "module sum mixer out=0\n"
      "connect wet split\n"
      "connect split:1 a\n"
      "connect split:2 b\n";
  std::vector<uint8_t> image;
  std::string error;
  ASSERT_TRUE(kestrel::tools::BuildFxFile(source, image, error)) << error;
  // Asks for two channels, but the source defines only the one-channel graph, so the search falls
  // back to that one.
  const SndFxGraph graph = SNDFX_findgraph(image.data(), 2);
  EXPECT_EQ(graph.channels, 1);
  EXPECT_EQ(graph.modules, 5);
  EXPECT_EQ(graph.connections, 3);
  // `reverb` is no module kind, and the error must name the line that holds it, counted from 1.
  EXPECT_FALSE(kestrel::tools::BuildFxFile("graph 1\nmodule x reverb\n", image, error));
  EXPECT_NE(error.find("line 2"), std::string::npos);
}

}  // namespace
}  // namespace snd_global_fx_test
