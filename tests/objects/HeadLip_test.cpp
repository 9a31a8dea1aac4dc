// Lip sync of speaking heads: the filter passes samples through and keeps the loudest
// one as a jaw opening, the frame step hands the openings to the speakers and clears
// them, chained filters and departed speakers, full tables and the look-at refresh.

#include <gtest/gtest.h>

#include <vector>

#include "objects/HeadLip.h"

namespace {

// One object plays both parts that InitFilterData asks for: the subject whose destruction is
// observed and the receiver of the jaw values. Every value is appended, so the length of jaws also
// tells how often it was called.
class Speaker : public ISubject, public IJawReceiver {
 public:
  // The tests own their speakers, on the stack, in a vector or by an explicit delete, so nothing
  // is freed here.
  void Destroy() override {}
  void SetJawValue(float jaw) override { jaws.push_back(jaw); }
  std::vector<float> jaws;
};

class HeadLipTest : public ::testing::Test {
 protected:
  // The lip sync tables are static and shared by all heads, so they are reset before and after a
  // test; otherwise handles would not start at 0.
  void SetUp() override { HeadLip::InitClass(); }
  void TearDown() override { HeadLip::InitClass(); }

  // Runs one block through the filter; returns the filter's answer.
  int Block(StreamFilterInstance& instance, std::vector<float> samples, std::vector<float>* out = nullptr) {
    // The output starts as zeros, so a block that the filter does not write can be recognised by
    // its silence.
    std::vector<float> output(samples.size(), 0.0f);
    const int answer = HeadLip::LipSyncFilterUpdate(&instance, static_cast<int>(samples.size()), samples.data(),
                                                    output.data(), 0);
    if (out != nullptr) *out = output;
    return answer;
  }
};

// The peak is taken without its sign and divided by 32768: -16384 gives 0.5. The second block
// peaks at 8192, or 0.25, and does not lower it. Propagating clears the value, so a second step
// without sound delivers 0.
TEST_F(HeadLipTest, LoudestSampleOfTheFrameOpensTheJawAndASilentFrameClosesIt) {
  Speaker speaker;
  HeadLip head;
  head.InitFilterData(&speaker, &speaker);
  const StreamFilterDef& def = head.GetFilterDef();
  EXPECT_EQ(def.handle, 0);
  EXPECT_EQ(def.value0, 32);
  EXPECT_EQ(def.value1, 181);

  StreamFilterInstance stream;
  // Creating the stream ties it to the head's handle, and restore at the end gives the slot back.
  def.create(&stream, def.handle, 0);
  std::vector<float> out;
  // The answer is the number of samples in the block, here 3 and below 2.
  EXPECT_EQ(Block(stream, {100.0f, -16384.0f, 2000.0f}, &out), 3);
  EXPECT_EQ(out, (std::vector<float>{100.0f, -16384.0f, 2000.0f}));
  EXPECT_EQ(Block(stream, {8192.0f, -8192.0f}), 2);  // quieter: the opening stays
  HeadLip::PropagateJawValues();
  HeadLip::PropagateJawValues();  // nothing heard since: closed
  EXPECT_EQ(speaker.jaws, (std::vector<float>{0.5f, 0.0f}));
  def.restore(&stream);
}

TEST_F(HeadLipTest, ChainedFilterRunsFirstAndAZeroAnswerStopsTheBlock) {
  // The lambda must convert to a plain function pointer and so cannot capture; a static variable
  // lets the test change its answer between blocks.
  static int chainedAnswer;
  StreamFilterDef chainedDef;
  chainedDef.update = [](void*, int, void*, void*, int) { return chainedAnswer; };
  Speaker speaker;
  HeadLip head;
  head.InitFilterData(&speaker, &speaker);
  StreamFilterInstance chained;
  StreamFilterInstance stream;
  stream.chained = &chained;
  stream.chainedDef = &chainedDef;
  head.GetFilterDef().create(&stream, head.GetFilterDef().handle, 0);

  // A chained answer of 0 ends the block before it is copied or measured. Had the sample of 32768
  // been heard, the jaw would read 1 below, but it reads 3276.8 / 32768 = 0.1 from the second
  // block.
  chainedAnswer = 0;
  std::vector<float> out;
  EXPECT_EQ(Block(stream, {32768.0f}, &out), 0);
  EXPECT_EQ(out, std::vector<float>{0.0f});
  chainedAnswer = 1;
  EXPECT_EQ(Block(stream, {-3276.8f}, &out), 1);
  HeadLip::PropagateJawValues();
  ASSERT_EQ(speaker.jaws.size(), 1u);
  EXPECT_FLOAT_EQ(speaker.jaws[0], 0.1f);
  head.GetFilterDef().restore(&stream);
}

TEST_F(HeadLipTest, ADepartedSpeakerKeepsItsSlotButGetsNoJaw) {
  // The speaker is on the heap so that it can be destroyed while its stream is still running.
  auto* speaker = new Speaker;
  HeadLip head;
  head.InitFilterData(speaker, speaker);
  StreamFilterInstance stream;
  head.GetFilterDef().create(&stream, head.GetFilterDef().handle, 0);
  Block(stream, {16384.0f});
  delete speaker;  // tells its observers it is destroyed
  // With the receiver gone the value is neither delivered nor cleared, so the slot keeps 0.5 and
  // its handle until the stream is restored, which sets the handle to -1.
  HeadLip::PropagateJawValues();
  EXPECT_EQ(HeadLip::g_setOfLipSyncSoldiers[0].handle.load(), head.GetFilterDef().handle);
  EXPECT_EQ(HeadLip::g_setOfLipSyncSoldiers[0].jaw.load(), 0.5f);
  head.GetFilterDef().restore(&stream);
  EXPECT_EQ(HeadLip::g_setOfLipSyncSoldiers[0].handle.load(), -1);
}

// Two tables can run out: handles, one per head, and slots, one per playing stream. A head without
// a handle gets -1 and no create callback; a stream without a slot gets null private data, still
// passes its sound through and never moves a jaw.
TEST_F(HeadLipTest, FullTablesGoWithoutLipSync) {
  // Both vectors are sized once, because the heads keep hold of speakers by address.
  std::vector<Speaker> speakers(HeadLip::kNumHandles + 1);
  std::vector<HeadLip> heads(speakers.size());
  for (size_t i = 0; i < speakers.size(); ++i) heads[i].InitFilterData(&speakers[i], &speakers[i]);
  EXPECT_EQ(heads[HeadLip::kNumHandles - 1].GetFilterDef().handle, HeadLip::kNumHandles - 1);
  EXPECT_EQ(heads.back().GetFilterDef().handle, -1);
  EXPECT_EQ(heads.back().GetFilterDef().create, nullptr);

  std::vector<StreamFilterInstance> streams(HeadLip::kNumSlots + 1);
  // The streams are created directly with handles 0, 1, 2 and so on, so the stream that finds no
  // slot belongs to speaker kNumSlots.
  for (size_t i = 0; i < streams.size(); ++i) HeadLip::LipSyncFilterCreate(&streams[i], static_cast<int>(i), 0);
  EXPECT_EQ(streams.back().privateData, nullptr);
  std::vector<float> out;
  EXPECT_EQ(Block(streams.back(), {32768.0f}, &out), 1);  // still passes the sound through
  EXPECT_EQ(out, std::vector<float>{32768.0f});
  HeadLip::PropagateJawValues();
  EXPECT_TRUE(speakers[HeadLip::kNumSlots].jaws.empty());
  // Restore is called for the stream without a slot as well, so it has to cope with null private
  // data.
  for (StreamFilterInstance& stream : streams) HeadLip::LipSyncFilterRestore(&stream);
}

// Both followed kinds copy the source's position into the target on Update. Kind none switches the
// look-at off, while an unknown kind such as 7 stays active but leaves the target alone.
TEST_F(HeadLipTest, LookAtFollowsItsSourceAndKindNoneEndsIt) {
  struct Source : HeadLip::ILookAtSource {
    CVector3 GetTrackingTargetPosition() const override { return CVector3(1.0f, 2.0f, 3.0f); }
  } source;
  struct Case {
    int32_t kind;
    bool activeAfter;
    bool follows;
  };
  for (const Case& c : {Case{HeadLip::LOOK_AT_DIALOG_TRIGGER, true, true}, Case{HeadLip::LOOK_AT_ICS_POINT, true, true},
                        Case{HeadLip::LOOK_AT_NONE, false, false}, Case{7, true, false}}) {
    HeadLip head;
    head.m_lookAtSource = &source;
    head.m_lookAtKind = c.kind;
    head.m_lookAtActive = 1;
    head.Update();
    EXPECT_EQ(head.m_lookAtActive != 0, c.activeAfter) << c.kind;
    // The source's x of 1 serves as the mark of a copied target.
    EXPECT_EQ(head.m_lookAtTarget.x == 1.0f, c.follows) << c.kind;
  }
}

}  // namespace
