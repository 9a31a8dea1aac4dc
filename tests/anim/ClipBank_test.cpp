// Clip banks written by the clip-bank writer and restored as the level does: key-list
// timestamps, every codec round the writer and the restore, shared lists and
// channels, bound clips on a skeleton, and images refused whole with a message.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "anim/Animation.h"
#include "anim/data/AnimationData.h"
#include "anim/data/PoseBuffer.h"
#include "core/BigEndian.h"
#include "core/CRC32.h"
#include "core/Serialize.h"
#include "tests/anim/AnimFixture.h"

namespace {

using namespace ORVO::Character;
using anim_test::AnimFixture;

// Two keys a second apart.
constexpr const char* kBank =
    "clip walk 1\nkeys 0 30\n"
    "joint JO_pelvis\npos 0 0 1\npos 0 0.5 1\nturn 0 0 1 0\nturn 0 0 1 90\n"
    "clip @7 0.5\nkeys 0 15\njoint JO_thoracic\npos 0 0 1\nturn 1 0 0 10\n";

class ClipBank : public AnimFixture {};

// The reference: a walk from the first key pair by pair.
void LinearTimestamp(const std::vector<uint16_t>& frames, float t, EvaluatorTimestamp& ts) {
  const uint32_t n = static_cast<uint32_t>(frames.size());
  auto key = [&](uint32_t i) { return static_cast<float>(frames[i]) * KeyList::kSecondsPerFrame; };
  if (n == 1) {
    ts.key0 = ts.key1 = 0;
    ts.fraction = 0.0f;
    return;
  }
  if (t == key(n - 1)) {
    ts.key0 = n - 2;
    ts.key1 = n - 1;
    ts.fraction = 1.0f;
    return;
  }
  uint32_t i = 0;
  while (i + 1 < n - 1 && key(i + 1) < t) ++i;
  ts.key0 = i;
  ts.key1 = i + 1;
  const float f = (t - key(i)) / (key(i + 1) - key(i));
  ts.fraction = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
}

TEST_F(ClipBank, KeyListTimestampsFindTheSamePairAsAWalkFromTheStart) {
  auto list = [](const std::vector<uint16_t>& frames, std::vector<uint8_t>& bytes) {
    bytes.assign(KeyList::Bytes(static_cast<uint32_t>(frames.size())), 0);
    auto* keys = reinterpret_cast<KeyList*>(bytes.data());
    keys->n = static_cast<uint16_t>(frames.size());
    for (size_t i = 0; i < frames.size(); ++i) keys->Frames()[i] = frames[i];
    return keys;
  };
  std::vector<uint8_t> bytes;
  const KeyList* two = list({0, 1}, bytes);
  EvaluatorTimestamp ts;
  two->Get(1.0f / 60.0f, ts);
  EXPECT_EQ(ts.key0, 0u);
  EXPECT_EQ(ts.key1, 1u);
  EXPECT_EQ(ts.fraction, 0.5f);

  const std::vector<std::vector<uint16_t>> lists = {{5},       {0, 1},          {0, 3, 7, 8, 20, 21, 40}, {2, 9, 30},
                                                     {0, 5, 5, 10}, {0, 3, 3, 3, 20}, {0, 10, 10}};
  for (const auto& frames : lists) {
    const KeyList* keys = list(frames, bytes);
    const float last = static_cast<float>(frames.back()) * KeyList::kSecondsPerFrame;
    for (float t : {-1.0f, 0.0f, 0.05f, 0.1f, 0.2334f, 0.25f, 0.5f, last, last + 0.001f, 3.0f}) {
      EvaluatorTimestamp expected;
      LinearTimestamp(frames, t, expected);
      keys->Get(t, ts);
      EXPECT_EQ(ts.time, t);
      EXPECT_EQ(ts.key0, expected.key0) << frames.size() << " at " << t;
      EXPECT_EQ(ts.key1, expected.key1) << frames.size() << " at " << t;
      EXPECT_EQ(ts.fraction, expected.fraction) << frames.size() << " at " << t;
    }
  }
  // On the last key exactly: the last pair at 1; past it the same, clamped.
  const KeyList* keys = list({0, 15, 30}, bytes);
  keys->Get(keys->Get(2), ts);
  EXPECT_EQ(ts.key0, 1u);
  EXPECT_EQ(ts.fraction, 1.0f);
}

TEST_F(ClipBank, EveryCodecSurvivesTheWriterAndTheRestore) {
  // One joint per rotation codec, its translation under each scalar codec.
  const char* const rotations[] = {"auto", "channel", "constant", "singleaxis", "smallest3",
                                   "storexyz", "storeyzw", "storexzw", "storexyw"};
  std::string source = "clip codecs 1\nkeys 0 10 20 30\n";
  auto quaternion = [](int codec, int key, float* q) {
    // A turn whose dominant component suits the codec: about z for the single axis and
    // constant ones, large x, y, z or w for the packing ones.
    const float angle = 0.1f * static_cast<float>(key + 1);
    const int big = codec == 6 ? 0 : codec == 7 ? 1 : codec == 8 ? 2 : 3;
    for (int c = 0; c < 4; ++c) q[c] = c == big ? 1.0f : 0.0f;
    if (codec == 2) return;  // constant
    q[(big + 1) % 4] = codec == 3 ? 0.0f : angle;
    if (codec == 3) q[2] = angle;  // about z only
  };
  for (int codec = 0; codec < 9; ++codec) {
    source += "joint J" + std::to_string(codec) + "\nrotcodec " + rotations[codec] + "\n";
    for (int key = 0; key < 4; ++key) {
      float q[4];
      quaternion(codec, key, q);
      source += "rot " + std::to_string(q[0]) + " " + std::to_string(q[1]) + " " + std::to_string(q[2]) + " " +
                std::to_string(q[3]) + "\n";
    }
  }
  const char* const positions[] = {"auto", "channel", "constant", "linear", "quant8", "quant16"};
  for (int codec = 0; codec < 6; ++codec) {
    source += "joint P" + std::to_string(codec) + "\nposcodec " + positions[codec] + "\n";
    for (int key = 0; key < 4; ++key) {
      const float t = static_cast<float>(10 * key) * KeyList::kSecondsPerFrame;
      const float x = codec == 2 ? 1.0f : (codec == 3 ? 2.0f * t : 0.5f * static_cast<float>(key));
      source += "pos " + std::to_string(x) + " 0 " + std::to_string(codec == 2 ? 3.0f : x) + "\n";
    }
  }
  source += "joint C\npos 0 0 0\nposcubic y 1 2 3 4\n";
  const AnimationBank* bank = InstallBank(source);
  ASSERT_NE(bank, nullptr);
  const AnimationData* clip = bank->Find(ZQ::CRC32::CalcString("codecs"));
  ASSERT_NE(clip, nullptr);
  const JointList& joints = *clip->joints.get();
  EvaluatorTimestamp ts;
  clip->keys->Get(0.5f, ts);
  for (int codec = 0; codec < 9; ++codec) {
    SCOPED_TRACE(rotations[codec]);
    uint32_t at = 0;
    ASSERT_TRUE(joints.Find(ZQ::CRC32::CalcString(("J" + std::to_string(codec)).c_str()), at));
    const Evaluator& channel = clip->Pairs()[at].rotation->base;
    if (codec >= 1) {
      const std::string expected[] = {"", "F4Channel", "F4Constant", "F4SingleAxis", "F4Smallest3",
                                      "F4StoreXYZ", "F4StoreYZW", "F4StoreXZW", "F4StoreXYW"};
      EXPECT_EQ(channel.ClassName(), "ORVO::Character::" + expected[codec]);
    }
    // Between keys 1 and 2 (t = 0.5): close to the normalised blend of the source keys.
    float p[4], q[4], want[4], got[4];
    quaternion(codec, 1, p);
    quaternion(codec, 2, q);
    for (float* v : {p, q}) {
      const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + v[3] * v[3]);
      for (int c = 0; c < 4; ++c) v[c] /= l;
    }
    BlendRotation(p, q, ts.fraction, want);
    channel.Evaluate(ts, got);
    const float dot = got[0] * want[0] + got[1] * want[1] + got[2] * want[2] + got[3] * want[3];
    EXPECT_GT(std::fabs(dot), 0.999f);
  }
  for (int codec = 0; codec < 6; ++codec) {
    SCOPED_TRACE(positions[codec]);
    uint32_t at = 0;
    ASSERT_TRUE(joints.Find(ZQ::CRC32::CalcString(("P" + std::to_string(codec)).c_str()), at));
    float got[4];
    clip->Pairs()[at].translation->base.Evaluate(ts, got);
    const float want = codec == 2 ? 1.0f : (codec == 3 ? 1.0f : 0.5f * (1.0f + ts.fraction));
    EXPECT_NEAR(got[0], want, 0.002f);
    EXPECT_EQ(got[3], 1.0f);
  }
  uint32_t cubic = 0;
  ASSERT_TRUE(joints.Find(ZQ::CRC32::CalcString("C"), cubic));
  float got[4];
  clip->Pairs()[cubic].translation->base.Evaluate(ts, got);
  EXPECT_EQ(got[1], ((1.0f * 0.5f + 2.0f) * 0.5f + 3.0f) * 0.5f + 4.0f);
}

TEST_F(ClipBank, EqualListsAndChannelsAreStoredOnceAndLookupsMissBetweenIds) {
  const std::string two = "clip a 1\nkeys 0 30\njoint JO_pelvis\npos 0 0 1\nturn 0 0 1 30\n"
                          "clip b 1\nkeys 0 30\njoint JO_pelvis\npos 0 0 1\nturn 0 0 1 30\n";
  const AnimationBank* bank = InstallBank(two);
  ASSERT_NE(bank, nullptr);
  ASSERT_EQ(static_cast<uint16_t>(bank->n), 2u);
  const AnimationData* a = bank->Find(ZQ::CRC32::CalcString("a"));
  const AnimationData* b = bank->Find(ZQ::CRC32::CalcString("b"));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->keys.get(), b->keys.get());
  EXPECT_EQ(a->joints.get(), b->joints.get());
  EXPECT_EQ(a->Pairs()[0].rotation.get(), b->Pairs()[0].rotation.get());
  // Ids between and beyond the entries find nothing.
  const uint32_t low = std::min(ZQ::CRC32::CalcString("a"), ZQ::CRC32::CalcString("b"));
  EXPECT_EQ(bank->Find(low + 1), nullptr);
  EXPECT_EQ(bank->Find(0), nullptr);
  EXPECT_EQ(bank->Find(0xFFFFFFFFu), nullptr);
}

TEST_F(ClipBank, BadImagesAreRefusedWithAMessageNamingThem) {
  const std::vector<uint8_t> good = anim_test::BankBytes(kBank);
  ASSERT_FALSE(good.empty());
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"no header", {0, 0, 0}});
  cases.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.end() - 8)});
  cases.push_back({"entries past the image", good});
  kestrel::StoreBE16(&cases.back().bytes[8], 400);
  // Swapping the two entries' ids leaves them out of order.
  cases.push_back({"ids out of order", good});
  {
    std::vector<uint8_t>& b = cases.back().bytes;
    std::swap_ranges(b.begin() + 12, b.begin() + 16, b.begin() + 20);
  }
  cases.push_back({"an entry without clip data", good});
  kestrel::StoreBE32(&cases.back().bytes[16], 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::ConsoleImage image(c.bytes);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(AnimationBank::Restore(image.data(), image.size(), "bad bank"), nullptr);
    const std::string printed = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("bad bank"), std::string::npos) << printed;
  }
}

TEST_F(ClipBank, ZeroKeyListsShortChannelsAndUnorderedListsAreRefused) {
  // The writer lays the records out in restore order: the bank, the clip data, its key
  // list, its joint list, then its channels.
  const std::string one = "clip a 1\nkeys 0 15 30\njoint JO_pelvis\nrotcodec channel\n"
                          "turn 0 0 1 0\nturn 0 0 1 10\nturn 0 0 1 30\njoint JO_thoracic\npos 0 0 1\n";
  const std::vector<uint8_t> good = anim_test::BankBytes(one);
  const uint32_t clip = AnimationBank::Sizing(1);
  const uint32_t keys = clip + AnimationData::Bytes(2);
  const uint32_t joints = keys + ((KeyList::Bytes(3) + 3) & ~3u);
  // The raw rotation channel: found by its class word.
  uint32_t rotation = 0;
  const uint32_t hash = static_cast<uint32_t>(Serialize::ClassHash("ORVO::Character::F4Channel"));
  for (uint32_t at = 0; at + 4 <= good.size(); at += 4) {
    if (kestrel::LoadBE32(&good[at]) == hash) rotation = at;
  }
  ASSERT_NE(rotation, 0u);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool restores;
  };
  std::vector<Case> cases;
  cases.push_back({"as written", good, true});
  cases.push_back({"a key list of no key", good, false});
  kestrel::StoreBE16(&cases.back().bytes[keys + 4], 0);
  cases.push_back({"a key frame going back", good, false});
  kestrel::StoreBE16(&cases.back().bytes[keys + 10], 10);
  cases.push_back({"a key frame repeated", good, true});
  kestrel::StoreBE16(&cases.back().bytes[keys + 10], 15);
  cases.push_back({"a channel of fewer keys than the clip's", good, false});
  kestrel::StoreBE16(&cases.back().bytes[rotation + 4], 2);
  cases.push_back({"joint ids not ascending", good, false});
  {
    std::vector<uint8_t>& b = cases.back().bytes;
    std::swap_ranges(b.begin() + joints + 8, b.begin() + joints + 12, b.begin() + joints + 12);
  }
  cases.push_back({"a negative duration", good, false});
  kestrel::StoreBEFloat(&cases.back().bytes[clip + 8], -1.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::ConsoleImage image(c.bytes);
    EXPECT_EQ(AnimationBank::Restore(image.data(), image.size(), c.what) != nullptr, c.restores);
  }
}

// A channel's stored value that is no finite number (or beyond the channels' bound)
// would carry NaN into every pose that plays the clip: the bank is refused, the
// message naming the bank, the channel's class and its offset.
TEST_F(ClipBank, ChannelValuesThatAreNoFiniteNumberAreRefusedByChannel) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* codec;     // the translation codec the writer is made to use
    const char* channel;   // the class whose first stored float is damaged
    uint32_t firstFloat;   // its offset in the channel
    float value;
  } cases[] = {
      {"channel", "ORVO::Character::F1Channel", 8, nan},
      {"constant", "ORVO::Character::F3Constant", 4, std::numeric_limits<float>::infinity()},
      {"linear", "ORVO::Character::F1Linear", 4, nan},
      {"quant8", "ORVO::Character::F1Quant8", 8, -nan},
      {"quant16", "ORVO::Character::F1Quant16", 8, 1.0e20f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codec);
    // A constant translation holds one value for every key; the others move.
    const bool constant = std::string(c.codec) == "constant";
    const std::string source = std::string("clip a 1\nkeys 0 15 30\njoint JO_pelvis\nposcodec ") + c.codec +
                               (constant ? "\npos 0 0 1\n" : "\npos 0 0 1\npos 0 0.5 1\npos 0 1 1\n");
    std::vector<uint8_t> bytes = anim_test::BankBytes(source);
    ASSERT_FALSE(bytes.empty());
    const uint32_t hash = static_cast<uint32_t>(Serialize::ClassHash(c.channel));
    uint32_t channel = 0;
    for (uint32_t at = 0; at + 4 <= bytes.size() && channel == 0; at += 4) {
      if (kestrel::LoadBE32(&bytes[at]) == hash) channel = at;
    }
    ASSERT_NE(channel, 0u) << c.channel;
    {
      testsupport::ConsoleImage whole(bytes);
      EXPECT_NE(AnimationBank::Restore(whole.data(), whole.size(), "whole bank"), nullptr);
    }
    kestrel::StoreBEFloat(&bytes[channel + c.firstFloat], c.value);
    testsupport::ConsoleImage image(bytes);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(AnimationBank::Restore(image.data(), image.size(), "damaged bank"), nullptr);
    const std::string printed = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("damaged bank"), std::string::npos) << printed;
    EXPECT_NE(printed.find(std::string(c.channel) + " at offset " + std::to_string(channel)), std::string::npos)
        << printed;
  }
}

TEST_F(ClipBank, ABoundClipIsSharedPerSkeletonAndShowsTheStillPoseWhereTheClipIsSilent) {
  const SkeletonData* skeleton = BindSkeleton(anim_test::kChain);
  InstallBank(kBank);
  const int before = Animation::LiveCount();
  {
    AnimationPointer first = Animation::Alloc(ZQ::CRC32::CalcString("walk"), nullptr, skeleton);
    AnimationPointer second = Animation::Alloc(ZQ::CRC32::CalcString("walk"), nullptr, skeleton);
    ASSERT_TRUE(first);
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_EQ(first->GetReferenceCount(), 2);
    EXPECT_EQ(Animation::LiveCount(), before + 1);
    EXPECT_FALSE(Animation::Alloc(12345u, nullptr, skeleton));
    EXPECT_TRUE(Animation::Exists(7u, nullptr, skeleton));
    EXPECT_FALSE(Animation::Exists(8u, nullptr, skeleton));

    PoseBuffer pose;
    first->EvalSQT(0.5f, pose.data, nullptr);
    // The pelvis halfway; the chest, silent, in its still pose one up from the pelvis.
    EXPECT_NEAR(PoseJoint(pose.data, 1)[kPoseTranslation + 1], 0.25f, 1e-3f);
    EXPECT_NEAR(PoseJoint(pose.data, 2)[kPoseTranslation + 2], 1.0f, 1e-6f);
    EXPECT_EQ(PoseJoint(pose.data, 2)[kPoseRotation + 3], 1.0f);
    EXPECT_EQ(PoseJoint(pose.data, 0)[kPoseScale], 1.0f);
    EXPECT_EQ(PoseJoint(pose.data, 1)[kPoseTranslation + 3], 1.0f);
    // Past the duration: at the duration.
    PoseBuffer end;
    first->EvalSQT(1.0f, end.data, nullptr);
    first->EvalSQT(7.0f, pose.data, nullptr);
    EXPECT_EQ(PoseJoint(pose.data, 1)[kPoseTranslation + 1], PoseJoint(end.data, 1)[kPoseTranslation + 1]);
  }
  EXPECT_EQ(Animation::LiveCount(), before);  // the last pointer let it go
}

TEST_F(ClipBank, AClipHeldPastTheLevelsEndIsCutOffAndPosesNothing) {
  const SkeletonData* skeleton = BindSkeleton(anim_test::kChain);
  InstallBank(kBank);
  const uint32_t walk = ZQ::CRC32::CalcString("walk");
  const int before = Animation::LiveCount();
  AnimationPointer held = Animation::Alloc(walk, nullptr, skeleton);
  ASSERT_TRUE(held);

  testing::internal::CaptureStdout();
  Animation::Shutdown();
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("1 bound clips outlived the level's banks"), std::string::npos) << printed;
  EXPECT_EQ(g_pBank, nullptr);
  EXPECT_EQ(Animation::LiveCount(), before);

  // The next level's bank: its clips bind afresh, never to the cut-off one.
  InstallBank(kBank);
  AnimationPointer fresh = Animation::Alloc(walk, nullptr, skeleton);
  ASSERT_TRUE(fresh);
  EXPECT_NE(fresh.Get(), held.Get());

  PoseBuffer pose;
  for (float& value : std::span(pose.data, kPoseFloatsPerJoint * 3)) value = -7.0f;
  held->EvalSQT(0.5f, pose.data, nullptr);
  EXPECT_EQ(PoseJoint(pose.data, 1)[kPoseTranslation + 1], -7.0f);  // nothing written
  held->EvalRootSQT(0.5f, pose.data);
  const float still[kPoseFloatsPerJoint] = {1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (int i = 0; i < kPoseFloatsPerJoint; ++i) EXPECT_EQ(pose.data[i], still[i]) << i;
  held = AnimationPointer();  // letting it go touches no list
  EXPECT_EQ(Animation::LiveCount(), before + 1);
}

TEST_F(ClipBank, TheWritersSourceErrorsNameTheirLine) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"keys 0 1\n", "line 1: keys before any clip"},
      {"clip a 1\nkeys 0 15 10\n", "line 2: key frames must not go back"},
      {"clip a -1\n", "line 1: clip needs NAME"},
      {"clip a 1\nkeys 0 30\njoint J\nrot 0 0 0 0\n", "line 4: a rotation of no length"},
      {"clip a 1\nkeys 0 30\njoint J\nrotcodec zip\n", "line 4: rotcodec is"},
      {"clip a 1\nkeys 0 15 30\njoint J\npos 0 0 0\npos 0 0 1\n", "line 3: joint J needs one pos line"},
      {"clip a 1\nkeys 0 30\njoint J\nrotcodec constant\nturn 0 0 1 0\nturn 0 0 1 90\n",
       "line 3: joint J's rotation cannot be stored as constant"},
      {"clip a 1\n", "line 1: clip a has no key"},
      {"clip a 1\nkeys 0\nclip a 1\nkeys 0\n", "line 3: a second clip"},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> image;
    std::string error;
    EXPECT_FALSE(kestrel::tools::BuildClipBank(c.text, image, error)) << c.text;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}


// A clip whose key frames repeat a frame steps there: up to the repeated frame it
// moves from the first key to the second, after it from the third to the fourth. The
// timestamp never divides by the step's zero width, even where a list starts or ends
// with one; the clip is taken with the rest of its bank.
TEST_F(ClipBank, ARepeatedKeyFrameIsAStepAndItsClipIsTaken) {
  const SkeletonData* skeleton = BindSkeleton(anim_test::kChain);
  InstallBank(std::string(kBank) +
              "clip step 1\nkeys 0 5 5 10\njoint JO_pelvis\npos 0 0 0\npos 0 0 1\npos 0 0 2\npos 0 0 3\n");
  ASSERT_NE(g_pBank, nullptr);
  EXPECT_NE(g_pBank->Find(ZQ::CRC32::CalcString("walk")), nullptr);
  AnimationPointer step = Animation::Alloc(ZQ::CRC32::CalcString("step"), nullptr, skeleton);
  ASSERT_TRUE(step);
  const float frame = KeyList::kSecondsPerFrame;
  const struct {
    float t;
    float height;
  } cases[] = {{0.0f, 0.0f}, {2.5f * frame, 0.5f}, {5.0f * frame, 1.0f}, {6.0f * frame, 2.2f}, {10.0f * frame, 3.0f}};
  for (const auto& c : cases) {
    PoseBuffer pose;
    step->EvalSQT(c.t, pose.data, nullptr);
    EXPECT_NEAR(PoseJoint(pose.data, 1)[kPoseTranslation + 2], c.height, 2e-3f) << c.t;
  }

  std::vector<uint8_t> bytes;
  auto list = [&](const std::vector<uint16_t>& frames) {
    bytes.assign(KeyList::Bytes(static_cast<uint32_t>(frames.size())), 0);
    auto* keys = reinterpret_cast<KeyList*>(bytes.data());
    keys->n = static_cast<uint16_t>(frames.size());
    for (size_t i = 0; i < frames.size(); ++i) keys->Frames()[i] = frames[i];
    return keys;
  };
  const struct {
    std::vector<uint16_t> frames;
    float t;  // in frames
    uint32_t key0;
    float fraction;
  } edges[] = {
      {{5, 5, 10}, 4.0f, 0, 0.0f}, {{5, 5, 10}, 5.0f, 0, 0.0f}, {{5, 5, 10}, 6.0f, 1, 0.2f},
      {{5, 5}, 4.0f, 0, 0.0f},     {{5, 5}, 5.0f, 0, 1.0f},     {{0, 5, 5}, 6.0f, 1, 1.0f},
  };
  for (const auto& e : edges) {
    EvaluatorTimestamp ts;
    list(e.frames)->Get(e.t * frame, ts);
    EXPECT_EQ(ts.key0, e.key0) << e.frames.size() << " at " << e.t;
    EXPECT_EQ(ts.key1, e.key0 + 1) << e.frames.size() << " at " << e.t;
    EXPECT_NEAR(ts.fraction, e.fraction, 1e-6f) << e.frames.size() << " at " << e.t;
  }
}

// A joint id or a clip id given twice is refused with the bank, and the refusal names
// the id that repeats.
TEST_F(ClipBank, AnIdGivenTwiceIsRefusedByName) {
  const std::string one = "clip a 1\nkeys 0 30\njoint JO_pelvis\npos 0 0 1\njoint JO_thoracic\npos 0 0 2\n";
  const std::vector<uint8_t> joints = anim_test::BankBytes(one);
  const std::vector<uint8_t> clips = anim_test::BankBytes(kBank);
  const uint32_t pelvis = ZQ::CRC32::CalcString("JO_pelvis");
  const uint32_t thoracic = ZQ::CRC32::CalcString("JO_thoracic");
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::string named;
  };
  std::vector<Case> cases;
  // The joint list holds both ids in ascending order: the larger becomes the smaller.
  cases.push_back({"a joint listed twice", joints, ""});
  {
    std::vector<uint8_t>& b = cases.back().bytes;
    const uint32_t low = std::min(pelvis, thoracic), high = std::max(pelvis, thoracic);
    for (uint32_t at = 0; at + 8 <= b.size(); at += 4) {
      if (kestrel::LoadBE32(&b[at]) == low && kestrel::LoadBE32(&b[at + 4]) == high) kestrel::StoreBE32(&b[at + 4], low);
    }
    char name[16];
    std::snprintf(name, sizeof name, "%08X", low);
    cases.back().named = std::string("joint id ") + name + " is listed twice";
  }
  // The bank's two entries (ids 7 and walk's) at 12 and 20: the second takes the first's id.
  cases.push_back({"a clip given twice", clips, "clip id 00000007 is in the bank twice"});
  kestrel::StoreBE32(&cases.back().bytes[20], kestrel::LoadBE32(&cases.back().bytes[12]));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::ConsoleImage image(c.bytes);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(AnimationBank::Restore(image.data(), image.size(), "twice"), nullptr);
    const std::string printed = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find(c.named), std::string::npos) << printed;
  }
}

}  // namespace
