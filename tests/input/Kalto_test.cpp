// The gesture library's interface and callback table: start-up on the game's platform,
// per-sample stamping and history, configurations and callbacks.

#include <gtest/gtest.h>

#include <string>

#include "input/CQORAKaltoPlatform.h"
#include "input/Kalto.h"
#include "input/KaltoCallbackManager.h"
#include "input/KaltoHistory.h"
#include "input/KaltoMachines.h"
#include "core/VOP.h"
#include "tests/input/KaltoFixture.h"

namespace {

using namespace ZQ::Kalto;

CQORAKaltoPlatform& StartedLibrary() { return kestrel::test::StartedKalto(); }

// Newest is dereferenced unchecked, so the channel needs at least one update before this is
// called.
int32_t NewestTimestamp(int32_t channel) { return KaltoHistory::GetInstance()->Newest(channel)->timestamp; }

TEST(Kalto, SamplesAreStampedFromZeroOnTheirChannel) {
  StartedLibrary();
  // Stamps count on from the channel's history, which outlives a test. Without the reset the first
  // stamp would depend on which tests ran before.
  KaltoHistory::GetInstance()->Reset();
  Input input;
  input.timestamp = 1234;  // overwritten
  EXPECT_EQ(Update(5, input), 1);
  EXPECT_EQ(input.timestamp, 0);
  EXPECT_EQ(Update(5, input), 1);
  EXPECT_EQ(input.timestamp, 1);
  EXPECT_EQ(NewestTimestamp(5), 1);
  EXPECT_EQ(Update(6, input), 1);
  EXPECT_EQ(input.timestamp, 0) << "each channel counts its own";
  // Channels run from 0 to 16, so these two lie just outside either end. Update reports the
  // refusal by returning 0.
  EXPECT_EQ(Update(17, input), 0);
  EXPECT_EQ(Update(-1, input), 0);
}

TEST(Kalto, ARecordCarriesTheSampleAndWhichButtonsHeld) {
  StartedLibrary();
  KaltoHistory::GetInstance()->Reset();
  Input input;
  input.buttons[7] = true;
  // The three sensor values differ, so a slot copied to the wrong field is noticed: slot 0 is the
  // stick's x, slot 4 the remote's z and slot 7 the Nunchuk's z.
  input.sensors[0] = -20;
  input.sensors[4] = -100;
  input.sensors[7] = 30;
  Update(2, input);
  const KaltoOutput* first = KaltoHistory::GetInstance()->Newest(2);
  EXPECT_TRUE(first->processed);
  EXPECT_EQ(first->channel, 2);
  EXPECT_EQ(first->stick.x, -20.0f);
  EXPECT_EQ(first->remoteRawAccel.z, -100.0f);
  EXPECT_EQ(first->nunchukRawAccel.z, 30.0f);
  EXPECT_FALSE(first->buttonsUnchanged[7]) << "fewer than two samples";
  // Button 7 stays down and button 8 goes down, so the second record must call only the first of
  // them unchanged. The flag compares two samples and does not say whether a button is held.
  input.buttons[8] = true;
  Update(2, input);
  const KaltoOutput* second = KaltoHistory::GetInstance()->Newest(2);
  EXPECT_TRUE(second->buttonsUnchanged[7]);
  EXPECT_FALSE(second->buttonsUnchanged[8]);
  EXPECT_EQ(KaltoHistory::GetInstance()->GetHistoryOutput(2, 1)->timestamp, 0);
  EXPECT_EQ(KaltoHistory::GetInstance()->GetHistoryOutput(2, 2), nullptr);
}

TEST(Kalto, TheHistoryKeepsTheNewestSixtyRecords) {
  StartedLibrary();
  KaltoHistory::GetInstance()->Reset();
  Input input;
  for (int i = 0; i < 70; ++i) Update(3, input);
  EXPECT_EQ(KaltoHistory::GetInstance()->Count(3), 60);
  // The 70 samples are stamped 0 to 69 and the newest 60 are 10 to 69. Age 0 is the newest, so age
  // 59 is stamp 10.
  EXPECT_EQ(KaltoHistory::GetInstance()->GetHistoryOutput(3, 59)->timestamp, 10);
}

void CountCalls(const KaltoOutput* output, void* user) {
  ++*static_cast<int*>(user);
  EXPECT_NE(output, nullptr);
}

TEST(Kalto, AConfigurationsPerSampleCallbackRunsOnTheChannelsThatUseIt) {
  StartedLibrary();
  int calls = 0;
  EXPECT_FALSE(RegisterRealtimeCallback("NoSuchConfig", CountCalls, &calls));
  MachineDefinitionManager::GetInstance()->New("TestProfile");  // once per program
  ASSERT_NE(MachineDefinitionManager::GetInstance()->FindByName("TestProfile"), nullptr);
  EXPECT_TRUE(RegisterRealtimeCallback("TestProfile", CountCalls, &calls));
  EXPECT_TRUE(SetActiveConfig(9, "TestProfile"));
  Input input;
  Update(9, input);
  Update(10, input);
  EXPECT_EQ(calls, 1) << "channel 10 has no configuration";
  // An unknown name still returns true: the channel exists, and it is left without a
  // configuration. Only a bad channel number gives false, as the 17 below shows.
  EXPECT_TRUE(SetActiveConfig(9, "MainProfileThatIsNot"));  // detaches
  EXPECT_FALSE(MachineManager::GetInstance()->MachineOf(9)->IsMachineDefinitionAttached());
  EXPECT_STREQ(MachineManager::GetInstance()->MachineOf(9)->GetMachineDefinitionName(), "");
  Update(9, input);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(SetActiveConfig(17, "TestProfile"));
  // The callback holds the address of the local counter. It has to be taken off before the test
  // returns, or a later update under this configuration would write to a dead variable.
  RegisterRealtimeCallback("TestProfile", nullptr, nullptr);
}

TEST(Kalto, MachinesStartOnTheDefaultMachinesName) {
  StartedLibrary();
  // The name is only the one a machine starts with; no definition is attached under it. The tests
  // here set no configuration on channel 16, so it still shows that first state.
  EXPECT_STREQ(MachineManager::GetInstance()->MachineOf(16)->GetMachineDefinitionName(), "DEFAULT_MACHINE");
  EXPECT_FALSE(MachineManager::GetInstance()->MachineOf(16)->IsMachineDefinitionAttached());
  EXPECT_EQ(MachineManager::GetInstance()->MachineOf(17), nullptr);
}

void RecordTimestamp(const KaltoOutput* output, void* user) {
  *static_cast<int32_t*>(user) = output != nullptr ? output->timestamp : -1;
}
// The value -99 is one RecordTimestamp cannot leave for the records used here, so a second
// registration that replaced the first would be seen.
void Other(const KaltoOutput*, void* user) { *static_cast<int32_t*>(user) = -99; }

TEST(KaltoCallbacks, TheFirstRegistrationOfANameStaysAndCallsGetTheNewestRecord) {
  StartedLibrary();
  CallbackManager* manager = CallbackManager::GetInstance();
  int32_t seen = 0;
  EXPECT_TRUE(RegisterCallback("TestFireCB", RecordTimestamp, &seen));
  // The repeated registration also returns true, so the result does not tell whether the callback
  // was taken. The calls below show that the first one stayed.
  EXPECT_TRUE(RegisterCallback("TestFireCB", Other, &seen));
  const uint32_t count = manager->Count();
  KaltoHistory::GetInstance()->Reset();
  manager->CallCallback(4, "TestFireCB");
  EXPECT_EQ(seen, -1) << "an empty history gives no record";
  Input input;
  Update(4, input);
  Update(4, input);
  manager->CallCallback(4, "TestFireCB");
  EXPECT_EQ(seen, 1);
  manager->CallCallback(4, "NeverRegisteredCB");  // nothing happens
  EXPECT_EQ(manager->Count(), count);
  EXPECT_EQ(manager->FindCallback("NeverRegisteredCB"), -1);
}

TEST(KaltoCallbacks, ANameIsCutTo63Characters) {
  StartedLibrary();
  const std::string name(70, 'n');
  int32_t seen = 0;
  EXPECT_TRUE(RegisterCallback(name.c_str(), RecordTimestamp, &seen));
  const CallbackManager* manager = CallbackManager::GetInstance();
  // The table is searched by the cut name, since that is what it stores. Two long names with the
  // same first 63 characters would therefore share an entry.
  const int32_t index = manager->FindCallback(std::string(63, 'n').c_str());
  ASSERT_GE(index, 0);
  EXPECT_EQ(std::string(manager->Entry(index).name).size(), 63u);
}

TEST(KaltoTypes, VectorsAndRingsKeepTheirRules) {
  StartedLibrary();
  KaltoVector<int> vector;
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(vector.PushBack(i));
  EXPECT_EQ(vector.Capacity(), 8u);
  // The sizes go 4, 3, 2, 1 with a capacity of 8. Two is exactly a quarter and changes nothing;
  // one is below it, so the capacity falls to 2.
  for (int i = 0; i < 4; ++i) vector.Erase(0);
  EXPECT_EQ(vector.Size(), 1u);
  EXPECT_EQ(vector[0], 4);
  EXPECT_EQ(vector.Capacity(), 2u) << "below a quarter: shrunk to a quarter";
  CircularBuffer<int, 3> ring;
  // The fourth push drops the 1. Index 0 is the newest, so the ring reads 4, 3, 2.
  for (int i = 1; i <= 4; ++i) ring.Push(i);
  EXPECT_EQ(ring.Count(), 3);
  EXPECT_EQ(ring[0], 4);
  EXPECT_EQ(ring[2], 2);
  Math::Coordinate3 a{1, 0, 0}, zero{};
  EXPECT_FLOAT_EQ(a.AngleBetween(Math::Coordinate3{0, 2, 0}), Math::HalfPi);
  // A zero vector has no direction, and dividing by its length would give NaN. The angle comes out
  // as a right angle instead.
  EXPECT_FLOAT_EQ(a.AngleBetween(zero), std::acos(0.0f));
  EXPECT_FLOAT_EQ(Math::TwoPi, 2.0f * Math::Pi);
  // The far corner counts as inside with a margin of 0, and a margin of 1 already shuts it out.
  EXPECT_TRUE(Math::Rect(0, 0, 1024, 768).Includes({1024, 768}, 0));
  EXPECT_FALSE(Math::Rect(0, 0, 1024, 768).Includes({1024, 768}, 1));
}

TEST(KaltoPlatform, TheDefaultPlatformGivesNothing) {
  EmptyPlatform empty;
  EXPECT_EQ(empty.Alloc(16), nullptr);
  EXPECT_EQ(empty.fopen("x", IPlatform::kOpenRead), 0);
  EXPECT_EQ(empty.fread(0, nullptr, 32), 0);
}

TEST(KaltoPlatform, TheGamesAdapterRefusesWhatItCannotDo) {
  CQORAKaltoPlatform& platform = StartedLibrary();
  EXPECT_EQ(Platform(), &platform);
  // The adapter reports a failed open with -1, while the default platform returns 0, so callers
  // cannot treat 0 as the failure value here.
  EXPECT_EQ(platform.fopen("gestures.bin", IPlatform::kOpenReadWrite), -1);
  EXPECT_EQ(platform.fopen("no/such/gestures.bin", IPlatform::kOpenRead), -1);
  EXPECT_EQ(platform.fsize(3), 0) << "not open";
  EXPECT_EQ(platform.fclose(16), 0);
  EXPECT_EQ(platform.fwrite(0, "x", 1), 0);
  void* block = platform.Alloc(100);
  ASSERT_NE(block, nullptr);
  // Blocks must start on a 32-byte boundary, even for a size such as 100 that is no multiple of
  // it.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 32, 0u);
  platform.Free(block);
}

}  // namespace
