// The gesture library's transition tests, machines, sequence editor and definition
// records.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "input/KaltoCallbackManager.h"
#include "input/KaltoDefinitionFile.h"
#include "input/KaltoDefinitions.h"
#include "input/KaltoMachines.h"
#include "input/KaltoSequenceEditor.h"
#include "input/KaltoSerializer.h"
#include "input/KaltoTransitions.h"
#include "tests/input/KaltoFixture.h"

namespace {

using kestrel::test::KaltoChannel;
using kestrel::test::Sample;
using kestrel::test::StartedKalto;
using namespace ZQ::Kalto;

// A transition made by the factory, destroyed with the test.
template <typename T>
struct Made {
  // A temporary T is built only to ask for its run-time type, so the factory picks the kind and
  // the cast back to T matches it. Made owns the result, and its destructor hands it to
  // DeleteTransition.
  Made() : transition(static_cast<T*>(Factory::MakeTransition(T().GetRunTimeType()))) {}
  ~Made() { DeleteTransition(transition); }
  T* operator->() { return transition; }
  T* transition;
};

// The remote's x magnitudes, oldest first, after a still prefix, then the peak test.
int32_t RunPeak(MagnitudePeak& peak, std::initializer_list<int16_t> magnitudes, TransitionRuntimeData& data) {
  // Run is called once, after the last sample, so ages count back from the end of the list: in 10,
  // 20, 12, 5 the 5 has age 0 and the 20 has age 2. The still samples put records ahead of the
  // first magnitude, so the peak test does not start on an empty history.
  KaltoChannel channel(12);
  for (int i = 0; i < 3; ++i) channel.RemoteWithShakenNunchuk(0, 0, 0);
  for (int16_t m : magnitudes) channel.RemoteWithShakenNunchuk(m, 0, 0);
  return peak.Run(channel.Channel(), data);
}

TEST(KaltoTransitions, APeakMustRiseAndFallWithinItsWindow) {
  StartedKalto();
  Made<MagnitudePeak> peak;
  // The 1200 maximum lies far above the cases below and the direction is the +x axis they move
  // along, so only the size and shape of the peak decide their results.
  peak->Set(kDeviceRemote, {1, 0, 0}, 0.0f, 1200.0f, 45.0f, true, false, false, {});
  const struct {
    std::initializer_list<int16_t> magnitudes;
    int32_t result;
  } cases[] = {
      {{10, 20, 12, 5}, kPassed},   // peak at age 2
      {{10, 20, 20, 5}, kPassed},   // the newer of two equal maxima
      {{10, 12, 20, 5}, kPassed},   // peak at age 1
      {{5, 10, 12, 20}, kWait},     // still rising
      {{10, 14, 12, 5}, kWait},     // below 15
      {{10, 20, 8, 12}, kWait},     // does not fall to the newest
      {{20, 20, 20, 20}, kWait},    // flat
  };
  for (const auto& c : cases) {
    // Runtime data remembers when the last peak passed, and a new peak within four samples of it
    // is held back. Each case gets its own data so that an earlier pass cannot turn a later one
    // into a wait.
    TransitionRuntimeData data;
    EXPECT_EQ(RunPeak(*peak.transition, c.magnitudes, data), c.result) << *c.magnitudes.begin();
  }
  TransitionRuntimeData data;
  ASSERT_EQ(RunPeak(*peak.transition, {10, 20, 20, 5}, data), kPassed);
  // The second 20 is one sample older than the closing 5, so the peak is recorded one sample
  // before the pass. Picking the older 20 would make the difference two.
  EXPECT_EQ(data.peakTime, data.lastPeakTime[kDeviceRemote] - 1);
}

TEST(KaltoTransitions, APeakOutOfRangeOrDirectionFailsAndNoPeakRepeatsWithinFourSamples) {
  StartedKalto();
  Made<MagnitudePeak> peak;
  // The list used next has an accepted shape with its peak at 20. A maximum of 15.5 therefore
  // shows that a peak of the right shape but the wrong size fails at once, where a missing peak
  // would only wait.
  peak->Set(kDeviceRemote, {1, 0, 0}, 0.0f, 15.5f, 45.0f, true, false, false, {});
  TransitionRuntimeData data;
  EXPECT_EQ(RunPeak(*peak.transition, {10, 20, 12, 5}, data), kFailed) << "above the maximum";
  peak->Set(kDeviceRemote, {0, 1, 0}, 0.0f, 1200.0f, 45.0f, true, false, false, {});
  EXPECT_EQ(RunPeak(*peak.transition, {10, 20, 12, 5}, data), kFailed) << "90 degrees off";
  peak->Set(kDeviceRemote, {1, 0, 0}, 0.0f, 1200.0f, 45.0f, true, false, false, {});
  // One channel and one data block serve the remaining runs, because the spacing rule compares
  // sample times with the last peak kept in the data. The three zeros stand for the still prefix
  // that RunPeak would feed.
  KaltoChannel channel(12);
  for (int16_t m : {0, 0, 0, 10, 20, 12, 5}) channel.RemoteWithShakenNunchuk(m, 0, 0);
  TransitionRuntimeData shared;
  ASSERT_EQ(peak->Run(channel.Channel(), shared), kPassed);
  // After the third of these samples the newest four are 5, 20, 12, 5, again a peak at age 2 that
  // falls to the newest. Only the pass three samples earlier keeps it waiting.
  for (int16_t m : {20, 12, 5}) {
    channel.RemoteWithShakenNunchuk(m, 0, 0);
    EXPECT_EQ(peak->Run(channel.Channel(), shared), kWait) << "within four samples of the last peak";
  }
  // The field is written directly to get a value no device has. The device also selects an element
  // of lastPeakTime, so a bad one must fail before it is used as an index.
  peak->device = 5;
  EXPECT_EQ(peak->Run(channel.Channel(), shared), kFailed) << "a device outside 0 to 2";
}

// The game's melee test on a remote held level, then swung.
class MeleeThreshold : public testing::Test {
 protected:
  // The remote is held at a magnitude of 100 along its down axis, below the threshold of 200, so
  // each test starts from a history without a match. The 55 degree limits are what the sideways
  // swing in the last fixture test exceeds.
  void SetUp() override {
    melee->Set(kDeviceRemote, {0, -100, 0}, false, false, 200.0f, 55.0f, 55.0f, false, false, false, {});
    for (int i = 0; i < 20; ++i) channel.RemoteWithShakenNunchuk(0, -100, 0);
  }
  int32_t Run() { return melee->Run(channel.Channel(), data); }
  KaltoChannel channel{12};
  Made<MagnitudeThreshold> melee;
  TransitionRuntimeData data;
};

TEST_F(MeleeThreshold, PassesOnTheFirstSampleOfADownwardSwing) {
  EXPECT_EQ(Run(), kWait);
  // The magnitude is the root of 400² + 100², about 412, which is over 200. The angle to the down
  // axis is about 14 degrees, within 55, so the first such sample passes.
  channel.RemoteWithShakenNunchuk(0, -400, -100);
  EXPECT_EQ(Run(), kPassed);
  channel.RemoteWithShakenNunchuk(0, -400, -100);
  EXPECT_EQ(Run(), kWait) << "still matched: no second pass";
  // The result depends on the order of the runs, since data carries the match from one to the
  // next: a new match passes, a continued one waits, and dropping back to 100 ends it as a
  // failure. Fresh data here would lose the match that has to end.
  channel.RemoteWithShakenNunchuk(0, -100, 0);
  EXPECT_EQ(Run(), kFailed) << "a match that ended without passing";
}

TEST_F(MeleeThreshold, FailsOnASwingFarFromTheRemotesDownAxis) {
  // The magnitude is about 316, enough for the threshold, but the vector lies about 72 degrees
  // from the down axis. The direction alone makes the test fail instead of wait.
  channel.RemoteWithShakenNunchuk(300, -100, 0);
  EXPECT_EQ(Run(), kFailed);
}

TEST(KaltoTransitions, AThresholdWaitsWhileTheFiltersRestart) {
  StartedKalto();
  Made<MagnitudeThreshold> threshold;
  // A threshold of 0 with limits of 180 degrees accepts a vector of whatever size and direction.
  // The two waits below can then come only from the filters' restart.
  threshold->Set(kDeviceRemote, {0, -100, 0}, false, true, 0.0f, 180.0f, 180.0f, true, false, false, {});
  KaltoChannel channel(12);
  for (int i = 0; i < 4; ++i) channel.Feed(Sample{});
  // The restart falls on the fifth sample. The assertion pins that down, because the next three
  // results are counted from it: wait on that sample, wait on the one after, then pass.
  ASSERT_TRUE(channel.Feed(Sample{}).remoteAccelFiltersReset);
  TransitionRuntimeData data;
  EXPECT_EQ(threshold->Run(channel.Channel(), data), kWait) << "the sample that restarted them";
  channel.Feed(Sample{});
  EXPECT_EQ(threshold->Run(channel.Channel(), data), kWait) << "the sample after it";
  channel.Feed(Sample{});
  EXPECT_EQ(threshold->Run(channel.Channel(), data), kPassed);
}

TEST(KaltoTransitions, ADualDeviceTransitionNeedsBothDevicesInAnyOrder) {
  StartedKalto();
  Made<AccelerometerAtRest> remote, nunchuk;
  // The last two arguments are passOnMatch and failOnOpposite, here true and false. A device that
  // is not at rest therefore makes its child wait, which the first run below needs; with
  // failOnOpposite set it could fail.
  remote->Set(kDeviceRemote, true, true, false);
  nunchuk->Set(kDeviceNunchuk, true, true, false);
  Made<DualDeviceTransition> dual;
  dual->Set(remote.transition, nunchuk.transition, false, false);
  EXPECT_EQ(dual->GetNumberOfTotalDescendants(), 2);
  KaltoChannel channel(12);
  channel.Feed(Sample{});
  TransitionRuntimeData data;
  dual->Enter(channel.Channel(), data);
  // The rest counts are written by hand, so each device can be put to rest separately without
  // feeding samples.
  data.restCount[kDeviceRemote] = 1;  // the remote rests, the Nunchuk does not
  EXPECT_EQ(dual->Run(channel.Channel(), data), kWait);
  data.restCount[kDeviceNunchuk] = 1;
  // The first run already noted the remote's pass. The remote still rests, so its child passes
  // again in the second run, and that repeat fails the whole transition even though the Nunchuk is
  // now at rest too.
  EXPECT_EQ(dual->Run(channel.Channel(), data), kFailed) << "the remote passed twice without repeats";
  // Enter forgets which children have passed but leaves the rest counts alone. With repeats of the
  // first child allowed, both children pass in the single run that follows.
  dual->Enter(channel.Channel(), data);
  dual->allowRepeatFirst = true;
  EXPECT_EQ(dual->Run(channel.Channel(), data), kPassed);
  // The second child is moved onto the remote. The remote rests and its repeats are allowed, so
  // the failure shows that two passes from the same device do not count as two devices.
  nunchuk->device = kDeviceRemote;
  dual->Enter(channel.Channel(), data);
  EXPECT_EQ(dual->Run(channel.Channel(), data), kFailed) << "both children on one device";
}

TEST(KaltoTransitions, AtRestInThePastWithTheEditorsRunLimitsAlwaysFindsItsRun) {
  StartedKalto();
  Made<AccelerometerAtRestInPast> past;
  // With these run limits an empty run is long enough, so the test passes even on the samples
  // where x jumps to 500 and -500. The second Set raises the shortest run to two.
  past->Set(kDeviceRemote, 100.0f, true, true, true, 0, 3, 0, 1, false, false, false, {});
  KaltoChannel channel(12);
  TransitionRuntimeData data;
  for (int16_t x : {0, 500, -500, 0}) {
    channel.RemoteWithShakenNunchuk(x, -100, 0);
    EXPECT_EQ(past->Run(channel.Channel(), data), kPassed) << x;
  }
  past->Set(kDeviceRemote, 100.0f, true, true, true, 2, 3, 0, 4, false, false, false, {});
  // The x values fed so far are now 0, 500, -500, 0, 500. No value comes twice in a row, so there
  // is no still run of two samples to find.
  channel.RemoteWithShakenNunchuk(500, -100, 0);
  EXPECT_EQ(past->Run(channel.Channel(), data), kFailed) << "a moving remote has no run of two";
}

TEST(KaltoTransitions, AZeroAxisConstrainsNothing) {
  const Math::Coordinate3 v{3, 4, 5};
  EXPECT_EQ(ConstrainVector(v, true, false, {}), v);
  // The first flag keeps only the part along the axis, the second removes that part. The axis has
  // length 2 yet the kept part is 4, not 8 or 16, so its length must not scale the result; a zero
  // axis has no direction and leaves the vector whole.
  EXPECT_EQ(ConstrainVector(v, true, false, {0, 2, 0}), (Math::Coordinate3{0, 4, 0}));
  EXPECT_EQ(ConstrainVector(v, false, true, {0, 2, 0}), (Math::Coordinate3{3, 0, 5}));
}

// --- Machines

std::vector<std::string>& Calls() {
  // The callbacks are plain functions registered with a null user pointer, so they need a shared
  // place to write. The list lives as long as the program, and a test must clear it before
  // counting.
  static std::vector<std::string> calls;
  return calls;
}
void NoteFirst(const KaltoOutput* output, void*) { Calls().push_back("first@" + std::to_string(output->timestamp)); }
void NoteSecond(const KaltoOutput* output, void*) { Calls().push_back("second@" + std::to_string(output->timestamp)); }

// A configuration whose one sequence is a single downward-swing threshold, with two
// callbacks and one never registered.
void BuildSwingProfile() {
  StartedKalto();
  // Definitions stay in the managers after a test ends, and the editor refuses a name that exists.
  // Several tests call this function, so only the first call may build.
  if (MachineDefinitionManager::GetInstance()->FindByName("TestSwingProfile") != nullptr) return;
  SequenceEditor* editor = SequenceEditor::GetInstance();
  ASSERT_TRUE(editor->SequenceNew("TestSwingSequence"));
  // The order matters: the sequence must exist before a transition is added, and the setter below
  // finds that transition by its index and kind.
  ASSERT_TRUE(editor->TransitionNew("TestSwingSequence", kTypeMagnitudeThreshold));
  ASSERT_TRUE(editor->TransitionSetMagnitudeThreshold("TestSwingSequence", 0, kDeviceRemote, {0, -100, 0}, false,
                                                       false, 200.0f, 55.0f, 55.0f, false, false, false, {}));
  ASSERT_TRUE(editor->MachineNew("TestSwingProfile"));
  RegisterCallback("TestSwingFirstCB", NoteFirst, nullptr);
  RegisterCallback("TestSwingSecondCB", NoteSecond, nullptr);
  ASSERT_TRUE(editor->MachineAddSequence("TestSwingProfile", "TestSwingSequence", "TestSwingFirstCB", true));
  // The last argument asks whether the callback must already be registered. With false the unknown
  // name is accepted as the middle entry; with true, as in the last call of this function, it is
  // refused.
  ASSERT_TRUE(editor->MachineAddSequence("TestSwingProfile", "TestSwingSequence", "TestSwingNeverCB", false));
  ASSERT_TRUE(editor->MachineAddSequence("TestSwingProfile", "TestSwingSequence", "TestSwingSecondCB", false));
  EXPECT_FALSE(editor->MachineAddSequence("TestSwingProfile", "TestSwingSequence", "TestSwingNeverCB", true));
}

TEST(KaltoMachines, ACompletedSequenceFiresEveryCallbackNamingItInEntryOrder) {
  BuildSwingProfile();
  KaltoChannel channel(13);
  ASSERT_TRUE(SetActiveConfig(13, "TestSwingProfile"));
  Calls().clear();
  for (int i = 0; i < 20; ++i) channel.RemoteWithShakenNunchuk(0, -100, 0);
  EXPECT_TRUE(Calls().empty());
  const int32_t swing = channel.RemoteWithShakenNunchuk(0, -400, -100).timestamp;
  // The entry between the two has no registered callback, and it must not stop the one after it.
  // Both stamps equal the swing's own, so the callbacks run during the update that completed the
  // sequence.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"first@" + std::to_string(swing), "second@" + std::to_string(swing)}));
  for (int i = 0; i < 5; ++i) channel.RemoteWithShakenNunchuk(0, -100, 0);
  EXPECT_EQ(Calls().size(), 2u) << "one swing, one completion";
  const auto* machine = static_cast<Machine*>(MachineManager::GetInstance()->MachineOf(13));
  EXPECT_LE(machine->GetActiveMotileCount(), 1u);
  SetActiveConfig(13, "");
}

TEST(KaltoMachines, CandidatesAreDroppedWhileBothDevicesRest) {
  BuildSwingProfile();
  KaltoChannel channel(13);
  ASSERT_TRUE(SetActiveConfig(13, "TestSwingProfile"));
  // Identical samples bring both devices to rest well within twelve. The count is read straight
  // after an update, before the next sample can start a new candidate.
  for (int i = 0; i < 12; ++i) channel.Feed(Sample{});
  const auto* machine = static_cast<Machine*>(MachineManager::GetInstance()->MachineOf(13));
  EXPECT_EQ(machine->GetActiveMotileCount(), 0u) << "a fresh candidate starts next sample";
  SetActiveConfig(13, "");
}

// A sequence of a dual-device transition over two at-rest tests, then a peak.
SequenceDefinition* DualSequence() {
  StartedKalto();
  SequenceEditor* editor = SequenceEditor::GetInstance();
  if (SequenceDefinitionManager::GetInstance()->FindByName("TestDualSequence") == nullptr) {
    EXPECT_TRUE(editor->SequenceNew("TestDualSequence"));
    EXPECT_TRUE(editor->TransitionNew("TestDualSequence", kTypeAccelerometerAtRest));
    EXPECT_TRUE(editor->TransitionNew("TestDualSequence", kTypeAccelerometerAtRest));
    // Index 0 puts the dual-device transition in front, and the two at-rest tests move to 1 and 2
    // and become its children. They must therefore be made first. The peak, added without an
    // index, lands at 3.
    EXPECT_TRUE(editor->TransitionNew("TestDualSequence", kTypeDualDeviceTransition, 0));
    EXPECT_TRUE(editor->TransitionNew("TestDualSequence", kTypeMagnitudePeak));
  }
  return SequenceDefinitionManager::GetInstance()->FindByName("TestDualSequence");
}

TEST(KaltoEditor, RefusesWhatItCannotMake) {
  BuildSwingProfile();
  SequenceEditor* editor = SequenceEditor::GetInstance();
  EXPECT_FALSE(editor->TransitionNew("NoSuchSequence", kTypeMagnitudePeak));
  for (int32_t type : {0, 1, 10, -1}) EXPECT_FALSE(editor->TransitionNew("TestSwingSequence", type, 0)) << type;
  EXPECT_FALSE(editor->TransitionNew("TestSwingSequence", kTypeMagnitudePeak, 7)) << "index past the end";
  EXPECT_FALSE(editor->MachineNew("TestSwingProfile"));
  EXPECT_EQ(editor->GetControllerId(), SequenceEditor::kChannel);
  // A dual-device transition takes the two transitions at its index as children.
  const SequenceDefinition* dual = DualSequence();
  ASSERT_EQ(dual->GetTransitionCount(), 4);
  EXPECT_EQ(dual->GetTransition(0)->GetChild(1), dual->GetTransition(2));
  // Index 1 holds an at-rest test. The setter has to compare the kind before it writes, since the
  // threshold's fields do not exist in that object.
  EXPECT_FALSE(editor->TransitionSetMagnitudeThreshold("TestDualSequence", 1, 1, {}, false, false, 1, 1, 1, false,
                                                       false, false, {}))
      << "another kind at that index";
}

// --- Records

std::vector<uint8_t> Write(SequenceDefinition& sequence) {
  // With no buffer the serializer only counts. The second pass writes into a block of exactly that
  // size, so both passes must visit the same fields, or the writer runs out of room and fails.
  Serializer counter(nullptr, 0, true);
  EXPECT_TRUE(sequence.Serialize(counter));
  std::vector<uint8_t> bytes(counter.Offset());
  Serializer writer(bytes.data(), static_cast<uint32_t>(bytes.size()), true);
  EXPECT_TRUE(sequence.Serialize(writer));
  return bytes;
}

TEST(KaltoRecords, EachTransitionKeepsItsRecordSize) {
  StartedKalto();
  const struct {
    int32_t type;
    uint32_t size;
  } sizes[] = {{kTypeMagnitudePeak, 41},       {kTypeMagnitudeThreshold, 43}, {kTypeAccelerometerAtRest, 5},
               {kTypeAccelerometerOrientation, 25}, {kTypeAtRestResetDelay, 5},   {kTypeAtRestSetCriteria, 11},
               {kTypeAccelerometerAtRestInPast, 40}};
  for (const auto& entry : sizes) {
    TransitionDefinition* transition = Factory::MakeTransition(entry.type);
    ASSERT_NE(transition, nullptr);
    Serializer counter(nullptr, 0, true);
    EXPECT_TRUE(transition->Serialize(counter));
    // Fields are read one after another, so a record that grew or shrank by a byte would shift
    // whatever follows it in definitions already stored.
    EXPECT_EQ(counter.Offset(), entry.size) << entry.type;
    DeleteTransition(transition);
  }
}

TEST(KaltoRecords, ASequenceReadsBackAsItWasWrittenChildrenIncluded) {
  SequenceDefinition* original = DualSequence();
  // The values differ between neighbouring flags, passOnMatch false and failOnOpposite true, so
  // swapped or lost fields show up in the copy.
  static_cast<AccelerometerAtRest*>(original->GetTransition(2))->Set(kDeviceNunchuk, true, false, true);
  std::vector<uint8_t> bytes = Write(*original);
  // The name has 16 characters, so its length is stored as 0, 0, 0, 16. In little-endian order the
  // first byte would be 16.
  EXPECT_EQ(bytes[0], 0) << "big-endian length";
  auto* copy = New<SequenceDefinition>();
  Serializer reader(bytes.data(), static_cast<uint32_t>(bytes.size()), false);
  ASSERT_TRUE(copy->Serialize(reader));
  EXPECT_EQ(reader.Offset(), bytes.size());
  EXPECT_STREQ(copy->GetName(), "TestDualSequence");
  ASSERT_EQ(copy->GetTransitionCount(), original->GetTransitionCount());
  // Children are pointers, so the reader has to link them anew to the copy's own transitions.
  // Links to the original's would pass a check of the values but dangle later.
  EXPECT_EQ(copy->GetTransition(0)->GetChild(0), copy->GetTransition(1));
  const auto* child = static_cast<AccelerometerAtRest*>(copy->GetTransition(2));
  EXPECT_EQ(child->device, kDeviceNunchuk);
  EXPECT_TRUE(child->failOnOpposite);
  EXPECT_FALSE(child->passOnMatch);
  const auto* peak = static_cast<MagnitudePeak*>(copy->GetTransition(copy->GetTransitionCount() - 1));
  EXPECT_EQ(peak->maximumPeak, 1200.0f);
  EXPECT_FLOAT_EQ(peak->directionMagnitude, peak->direction.Magnitude());
  Delete(copy);
  // The same record cut anywhere is refused, never read past its end.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    // Each cut gets a new object, since a refused read may already have filled part of it.
    auto* partial = New<SequenceDefinition>();
    Serializer truncated(bytes.data(), static_cast<uint32_t>(cut), false);
    EXPECT_FALSE(partial->Serialize(truncated)) << cut;
    Delete(partial);
  }
}

TEST(KaltoRecords, ALongNameKeepsSixtyThreeCharactersAndTheNextFieldItsPlace) {
  StartedKalto();
  // The bytes are a name length of 70 and the name, an entry count of 1, then the lengths and
  // letters of "s" and "cb". The reader keeps 63 letters but must step over 70, or it would take
  // the leftover letters for the count.
  std::vector<uint8_t> bytes = {0, 0, 0, 70};
  bytes.insert(bytes.end(), 70, 'm');
  for (int b : {0, 0, 0, 1, 0, 0, 0, 1, int{'s'}, 0, 0, 0, 2, int{'c'}, int{'b'}}) bytes.push_back(static_cast<uint8_t>(b));
  MachineDefinition definition;
  Serializer reader(bytes.data(), static_cast<uint32_t>(bytes.size()), false);
  ASSERT_TRUE(definition.Serialize(reader));
  EXPECT_EQ(std::string(definition.GetName()), std::string(63, 'm'));
  ASSERT_EQ(definition.GetEntryCount(), 1);
  EXPECT_STREQ(definition.GetEntry(0).sequenceName, "s");
  EXPECT_STREQ(definition.GetEntry(0).callbackName, "cb");
  // A count or a length beyond the bytes is refused.
  bytes[4 + 70 + 3] = 200;
  MachineDefinition damaged;
  Serializer again(bytes.data(), static_cast<uint32_t>(bytes.size()), false);
  EXPECT_FALSE(damaged.Serialize(again));
  // As a signed number these bytes are -16. A check that looks only for lengths that are too large
  // would let it through.
  const uint8_t negative[] = {0xFF, 0xFF, 0xFF, 0xF0};
  Serializer broken(const_cast<uint8_t*>(negative), sizeof negative, false);
  EXPECT_FALSE(damaged.Serialize(broken));
}

}  // namespace

namespace {

// The swing configuration as bytes, its two names given a last character of their own.
std::vector<uint8_t> SwingDefinitionsNamed(char last) {
  BuildSwingProfile();
  SequenceDefinition* sequence = SequenceDefinitionManager::GetInstance()->FindByName("TestSwingSequence");
  MachineDefinition* machine = MachineDefinitionManager::GetInstance()->FindByName("TestSwingProfile");
  std::vector<uint8_t> bytes(WriteDefinitions(&sequence, 1, &machine, 1, nullptr, 0));
  EXPECT_EQ(WriteDefinitions(&sequence, 1, &machine, 1, bytes.data(), static_cast<uint32_t>(bytes.size())),
            bytes.size());
  // The sequence's name stands in its own record and again in each machine entry, so the search
  // goes on after a match. Replacing one character keeps the stored lengths right, and the entries
  // still name the renamed sequence.
  for (const std::string name : {"TestSwingSequence", "TestSwingProfile"}) {
    for (auto at = std::search(bytes.begin(), bytes.end(), name.begin(), name.end()); at != bytes.end();
         at = std::search(at + 1, bytes.end(), name.begin(), name.end())) {
      *(at + static_cast<std::ptrdiff_t>(name.size()) - 1) = static_cast<uint8_t>(last);
    }
  }
  return bytes;
}

TEST(KaltoDefinitionFile, DefinitionsReadFromDataJoinTheLibrary) {
  // The library keeps what it has read and refuses a name twice. The static letter moves on with
  // each run, so repeating the test in one process still brings new names.
  static char last = 'A';
  const char mine = last++;
  std::vector<uint8_t> bytes = SwingDefinitionsNamed(mine);
  char message[160] = {};
  ASSERT_TRUE(ReadDefinitions(bytes.data(), static_cast<uint32_t>(bytes.size()), "swing.kgd", message, sizeof message))
      << message;
  const std::string profile = std::string("TestSwingProfil") + mine;
  const MachineDefinition* machine = MachineDefinitionManager::GetInstance()->FindByName(profile.c_str());
  ASSERT_NE(machine, nullptr);
  EXPECT_EQ(machine->GetEntryCount(), 3);
  EXPECT_EQ(SequenceDefinitionManager::GetInstance()->FindByName((std::string("TestSwingSequenc") + mine).c_str())
                ->GetTransitionCount(),
            1);
  EXPECT_FALSE(ReadDefinitions(bytes.data(), static_cast<uint32_t>(bytes.size()), "swing.kgd", message, sizeof message));
  EXPECT_NE(std::string(message).find("swing.kgd: record 0"), std::string::npos) << message;
  EXPECT_NE(std::string(message).find("exists"), std::string::npos) << message;
}

TEST(KaltoDefinitionFile, DamagedDataIsRefusedWithAMessageAndNothingKept) {
  std::vector<uint8_t> bytes = SwingDefinitionsNamed('#');
  const int32_t machines = MachineDefinitionManager::GetInstance()->GetCount();
  const int32_t sequences = SequenceDefinitionManager::GetInstance()->GetCount();
  char message[160] = {};
  // Some cuts fall after the sequence record, inside the machine's. The sequence is complete by
  // then, yet the counts at the end require that it was not kept either, so nothing may join the
  // library before the whole data has been read.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    EXPECT_FALSE(ReadDefinitions(bytes.data(), static_cast<uint32_t>(cut), "cut.kgd", message, sizeof message)) << cut;
    EXPECT_EQ(std::string(message).rfind("cut.kgd: record ", 0), 0u) << message;
  }
  std::vector<uint8_t> longer = bytes;
  longer.push_back(0);
  EXPECT_FALSE(ReadDefinitions(longer.data(), static_cast<uint32_t>(longer.size()), "long.kgd", message, sizeof message));
  EXPECT_NE(std::string(message).find("bytes follow"), std::string::npos) << message;
  std::vector<uint8_t> wrongType = bytes;
  // The data opens with a four-byte record count, then the type of the first record. Byte 7 is the
  // low byte of that big-endian type.
  wrongType[7] = 9;  // the first record's type
  EXPECT_FALSE(ReadDefinitions(wrongType.data(), static_cast<uint32_t>(wrongType.size()), "type.kgd", message,
                               sizeof message));
  // The count is 2147483647, the largest signed value, and no record follows it. It has to be
  // refused for want of bytes, not trusted as a size.
  const uint8_t hugeCount[] = {0x7F, 0xFF, 0xFF, 0xFF};
  EXPECT_FALSE(ReadDefinitions(hugeCount, sizeof hugeCount, "count.kgd", message, sizeof message));
  EXPECT_EQ(MachineDefinitionManager::GetInstance()->GetCount(), machines);
  EXPECT_EQ(SequenceDefinitionManager::GetInstance()->GetCount(), sequences);
}

}  // namespace
