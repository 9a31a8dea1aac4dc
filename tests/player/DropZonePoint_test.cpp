// Drop zone points as the level places them: their three values read at level start
// and answered to the query, a checkpoint taken while active that restores the state
// without reading the values again, and a stored state index that names no state,
// which leaves the point as it is. The level writer's dropzone and windvolume lines,
// and the bad lines it refuses.

#include <gtest/gtest.h>

#include "core/CRC32.h"
#include "game/CGameSettings.h"
#include "player/airdrop/DropZoneFields.h"
#include "player/airdrop/DropZonePoint.h"
#include "scriptobjects/ScriptMessages.h"
#include "tests/ai/PointFixture.h"
#include "tools/writers/DropZoneWriter.h"

namespace {

using AirDrop::DropZonePoint;
using AirDrop::QueryDropZonePointEvent;

// Places drop zone points in a small level and drives them with script messages, checkpoints and
// records built by the level writer. A point waits in state 1 until the level-start message, which
// fills its values from the placed properties and makes it active; only then does it answer the
// query. Restoring a checkpoint takes the other way into a state and leaves the values alone. The
// refused writer lines need no level, so they run without the fixture.
class DropZonePoints : public navtest::PointFixture {
 protected:
  void SetUp() override {
    PointFixture::SetUp();
    DropZonePoint::InitClass();
  }
  static void LevelStart() { BSSendMessageToGroup(0, ScriptMessage::kLevelStart, nullptr, nullptr, nullptr, nullptr); }
  // A name that matches no trigger reaches Of as a null object instead of being dereferenced here.
  static DropZonePoint* Zone(const std::string& name) {
    TriggerObject* trigger = Trigger(name);
    return DropZonePoint::Of(trigger != nullptr ? trigger->GetBSObject() : nullptr);
  }
  // The three hashed keys carry 0.5, 8 and 30, which the first test reads back as acceleration
  // factor, cylinder end height and cylinder radius. A change here must be made in those
  // expectations too.
  const std::string kZone = "Zone DropZonePoint 0 -40 0 0 0xC5C5CD7C=float:0.5 0x9919DDAC=float:8 0x572856F9=float:30";
};

TEST_F(DropZonePoints, TheLevelStartReadsTheValuesAndTheActivePointAnswersTheQuery) {
  LoadPoints({}, {kZone});
  DropZonePoint* point = Zone("Zone");
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(DropZonePoint::kClassId, ZQ::CRC32::CalcString(AirDrop::DropZoneField::kPointClass));
  EXPECT_EQ(point->GetStateIndex(), 1) << "uninitialised until the level starts";
  // A query sent too early comes back with its answer still null, so whoever asks has to check the
  // answer before reading through it.
  QueryDropZonePointEvent early;
  Tell(point, early);
  EXPECT_EQ(early.answer, nullptr);
  LevelStart();
  EXPECT_STREQ(point->GetStateName(), "Active");
  QueryDropZonePointEvent query;
  Tell(point, query);
  ASSERT_NE(query.answer, nullptr);
  EXPECT_EQ(query.answer->accelerationFactor, 0.5f);
  EXPECT_EQ(query.answer->cylinderEndHeight, 8.0f);
  EXPECT_EQ(query.answer->cylinderRadius, 30.0f);
  Fire("Zone", ScriptMessage::kDisablePermanently);
  EXPECT_STREQ(point->GetStateName(), "Deaf");
}

// Saved active, restored into a fresh uninitialised point: active again, with no
// second reading of the values.
TEST_F(DropZonePoints, ACheckpointTakenWhileActiveRestoresActiveWithoutTheSetUp) {
  LoadPoints({}, {kZone});
  LevelStart();
  CheckpointMgr::GetSingleton()->StoreCheckpoint();
  ASSERT_TRUE(CheckpointMgr::GetSingleton()->IsCheckpointValid());
  PlacedTriggers::CreateScriptObjects();  // the level restarts
  // Looked up only after the restart, since the restore has to act on the newly created object and
  // not on the one that was saved.
  DropZonePoint* point = Zone("Zone");
  ASSERT_EQ(point->GetStateIndex(), 1);
  ASSERT_EQ(CheckpointMgr::GetSingleton()->RestoreCheckpoint(), CheckpointMgr::RESTORE_DONE);
  EXPECT_STREQ(point->GetStateName(), "Active");
  // The placed radius is 30, so reading 0 here tells a restored active state from one reached
  // through the level start.
  EXPECT_EQ(point->GetValues().cylinderRadius, 0.0f) << "the set-up did not run again";
}

// A state index outside the table (a damaged or foreign checkpoint) is refused.
TEST_F(DropZonePoints, ARestoredStateIndexThatNamesNoStateKeepsTheCurrentState) {
  LoadPoints({}, {kZone});
  DropZonePoint* point = Zone("Zone");
  // One small index past the table, one negative and one huge (1 << 20 is 1048576); all three fit
  // the 32 bits written below, so the stored number arrives intact and the refusal is down to its
  // value.
  for (int stored : {4, -1, 1 << 20}) {
    g_GameSettings.PrepareCheckpointSave();
    int value = stored;
    g_GameSettings.SerializeValue(value, 32);
    ASSERT_TRUE(g_GameSettings.CompleteCheckpointSave());
    // The value just saved is now read back: RestoreState takes its index from the open
    // checkpoint, so the call has to sit between PrepareCheckpointLoad and CompleteCheckpointLoad.
    g_GameSettings.PrepareCheckpointLoad();
    ICheckpointable::Command command{DropZonePoint::kRestoreHandlerId, GetTriggerIndex(Trigger("Zone"))};
    point->RestoreState(command);
    // A refused index is not a failed load: the checkpoint still completes, and only the change of
    // state is dropped.
    EXPECT_TRUE(g_GameSettings.CompleteCheckpointLoad());
    EXPECT_EQ(point->GetStateIndex(), 1) << stored;
  }
  EXPECT_EQ(DropZonePoint::FindByTriggerIndex(4000), nullptr);
}

// Splits at whitespace only, so a word such as box=6,4,10 stays whole and its commas are left for
// the writer to take apart. Empty text gives no words.
std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

TEST_F(DropZonePoints, TheWritersLinesPlaceTheZoneAndTheWindWithTheFieldsTheReadersRead) {
  kestrel::tools::PropertyRecordSource zone, wind;
  std::string error;
  ASSERT_TRUE(kestrel::tools::MakeDropZoneRecord("Zone", Words("0 -40 0 radius=30 end=8 accel=0.5"), zone, error))
      << error;
  // A wind line has four plain numbers before its named words, where a drop zone line has three.
  ASSERT_TRUE(kestrel::tools::MakeWindVolumeRecord(
      "Gust", Words("5 -20 30 90 box=6,4,10 strength=0.75 landing=yes"), wind, error))
      << error;
  LoadPoints({}, {}, {zone, wind});
  // Needed for the zone, whose values are filled at level start; the wind's fields are read
  // straight from its placed properties below.
  LevelStart();
  DropZonePoint* point = Zone("Zone");
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(point->GetValues().cylinderRadius, 30.0f);
  EXPECT_EQ(point->GetValues().cylinderEndHeight, 8.0f);
  EXPECT_EQ(point->GetValues().accelerationFactor, 0.5f);
  const TriggerObject* gust = Trigger("Gust");
  ASSERT_NE(gust, nullptr);
  // The writer stores a class name while the constant is a hash, so the two agree only if the name
  // is spelled exactly as it was hashed.
  EXPECT_EQ(ZQ::CRC32::CalcString(gust->GetTheClassName()), AirDrop::DropZoneField::kWindVolumeClassId);
  const FlexProp& property = gust->GetProperty();
  EXPECT_EQ(property.GetFloat(AirDrop::DropZoneField::kBoxX), 6.0f);
  EXPECT_EQ(property.GetFloat(AirDrop::DropZoneField::kBoxY), 4.0f);
  EXPECT_EQ(property.GetFloat(AirDrop::DropZoneField::kBoxZ), 10.0f);
  EXPECT_EQ(property.GetFloat(AirDrop::DropZoneField::kStrength), 0.75f);
  EXPECT_TRUE(property.GetBool(AirDrop::DropZoneField::kLandingZone));
  CVector3 position;
  gust->GetPosition(position);
  EXPECT_EQ(position.z, 30.0f);
}

TEST(DropZoneWriter, BadLinesAreRefusedNamingWhatIsWrong) {
  // The complaint depends on the order of parsing. With three numbers before box=1,1,1 the wind
  // writer takes that word for its fourth number, hence "not a number" and not a missing value.
  // The nan case matters because nan compares false with everything, so a test for radius <= 0
  // alone would let it through.
  const struct {
    bool wind;
    const char* words;
    const char* complaint;
  } cases[] = {
      {false, "0 0", "needs X Y Z"},
      {false, "0 0 0 radius=30 end=8", "needs accel="},
      {false, "0 0 0 radius=0 end=8 accel=1", "radius must be a number above 0"},
      {false, "0 0 0 radius=30 end=-1 accel=1", "end must be a number of 0 or more"},
      {false, "0 0 0 radius=nan end=1 accel=1", "radius must be a number above 0"},
      {false, "0 0 0 radius=30 end=1 accel=1 accel=2", "a second accel"},
      {false, "0 0 x radius=30 end=1 accel=1", "not a number: x"},
      {false, "0 0 0 radius=30 end=1 accel=1 gust=2", "unknown word gust=2"},
      {true, "0 0 0 box=1,1,1 strength=1", "not a number: box=1,1,1"},
      {true, "0 0 0 0 box=1,1 strength=1", "box=BX,BY,BZ needs three sizes above 0"},
      {true, "0 0 0 0 box=1,0,1 strength=1", "box=BX,BY,BZ needs three sizes above 0"},
      {true, "0 0 0 0 box=1,1,1,1 strength=1", "box=BX,BY,BZ needs three sizes above 0"},
      {true, "0 0 0 0 box=1,1,1", "needs strength="},
      {true, "0 0 0 0 box=1,1,1 strength=inf", "strength must be a number"},
      {true, "0 0 0 0 box=1,1,1 strength=1 landing=maybe", "landing must be yes or no"},
  };
  for (const auto& c : cases) {
    kestrel::tools::PropertyRecordSource record;
    std::string error;
    const bool made = c.wind ? kestrel::tools::MakeWindVolumeRecord("W", Words(c.words), record, error)
                             : kestrel::tools::MakeDropZoneRecord("Z", Words(c.words), record, error);
    EXPECT_FALSE(made) << c.words;
    // Matched as a part of the message, so the text around a complaint may change but the quoted
    // words may not.
    EXPECT_NE(error.find(c.complaint), std::string::npos) << c.words << ": " << error;
  }
}

}  // namespace
