// The bomb-site modes' objects: made only in their map variation, recording their
// objective type and a team game; the face-to-face object as the level's one, the
// bomb sites registered with it by their bombers' team and forgotten when they or the
// object go; and the clock's winner decided from the two bombs.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "scene/CScene.h"
#include "script/objectives/BombSiteFactory.h"
#include "script/objectives/BombSiteStateMachine.h"
#include "script/objectives/ObjectiveBES.h"
#include "script/match/ObjectiveBaseClass.h"
#include "script/objectives/ObjectiveFace2Face.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/ScriptMessages.h"
#include "tests/support/RecordTriggers.h"

namespace bomb_modes_test {
namespace {

// Key of the record field that holds an object's map variation; the tests write it as an int
// field, or leave it out to stand for a record without one.
constexpr uint32_t kVariationField = 0x642B7628;
// The variation the fixture plays. It differs from the 2 used for "another variation" and from 0,
// so neither a wrong nor an absent field can match it by accident.
constexpr int kPlayedVariation = 6;

class BombModes : public testing::Test {
 protected:
  // The game settings are global, so the attached core settings and the objective type are saved
  // here and put back in TearDown; otherwise later tests would inherit this fixture's values.
  void SetUp() override {
    savedCore_ = g_GameSettings.GetCoreSettings();
    savedType_ = g_GameSettings.GetMPLevelObjectiveType();
    std::memset(static_cast<void*>(&core_), 0, sizeof core_);
    // Multiplayer alone, without the team-game flag, so a team game seen later can only have been
    // recorded by the mode under test.
    core_.mpGameFlags = SCoreGameSettings::kMultiplayer;
    // The played variation sits in the upper four bits of the checkpoint flags: 6 << 4 is 0x60.
    // Four bits leave room for 0 to 15.
    core_.checkpoint.checkpointFlags = static_cast<uint8_t>(kPlayedVariation << 4);
    g_GameSettings.AttachCoreSettings(&core_);
    g_GameSettings.SetMPLevelObjectiveType(0);
  }
  void TearDown() override {
    // The object goes before the records because it was built on a pointer to the first of them.
    object_.reset();
    records_.reset();
    BombSiteFactory::Shutdown();
    CScene::g_scene.Reset();
    g_GameSettings.SetMPLevelObjectiveType(savedType_);
    g_GameSettings.AttachCoreSettings(savedCore_);
  }
  // Builds a one-record trigger table and an object on that record. Assigning records_ frees the
  // previous table at once, so a test that places repeatedly has to reset object_ first.
  void Place(const char* className, uint32_t classId, std::vector<testsupport::RecordField> fields) {
    records_ = std::make_unique<testsupport::RecordTriggers>(
        std::vector<testsupport::RecordTrigger>{{className, "Placed", std::move(fields)}});
    ASSERT_TRUE(records_->IsMade()) << records_->Error();
    object_ = std::make_unique<BSObject>(&(*records_)[0], classId);
  }

  // The global settings point at this member while a test runs, so TearDown has to attach the
  // saved pointer again before the fixture is destroyed.
  SCoreGameSettings core_;
  SCoreGameSettings* savedCore_ = nullptr;
  int32_t savedType_ = 0;
  std::unique_ptr<testsupport::RecordTriggers> records_;
  std::unique_ptr<BSObject> object_;
};

TEST_F(BombModes, EachModeIsMadeOnlyInItsVariationAndRecordsItsObjectiveType) {
  const struct {
    const char* name;
    const char* className;
    uint32_t classId;
    // The same callback works both ways: true makes the mode for the object, false takes it down.
    void (*callback)(BSObject*, bool);
    int32_t objectiveType;
  } modes[] = {
      {"BES", "ObjectiveBES", ObjectiveBES::kClassId, &ObjectiveBES::ObjectiveBESConstructor, 12},
      {"face to face", "ObjectiveFace2Face", ObjectiveFace2Face::kClassId,
       &ObjectiveFace2Face::ObjectiveFace2FaceConstructor, 3},
  };
  const struct {
    const char* name;
    std::vector<testsupport::RecordField> fields;
    bool made;
  } cases[] = {
      {"its variation", {testsupport::IntField(kVariationField, kPlayedVariation)}, true},
      {"another variation", {testsupport::IntField(kVariationField, 2)}, false},
      {"no variation", {}, false},
  };
  for (const auto& mode : modes) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(mode.name) + ", " + c.name);
      // Back to 0 before each case, so a mode that is refused is seen to leave the type alone
      // instead of showing the 12 or 3 of an earlier case.
      g_GameSettings.SetMPLevelObjectiveType(0);
      Place(mode.className, mode.classId, c.fields);
      mode.callback(object_.get(), true);
      ObjectiveBaseClass* made = ObjectiveBaseClass::GetCurrentMode();
      EXPECT_EQ(made != nullptr, c.made);
      EXPECT_EQ(g_GameSettings.GetMPLevelObjectiveType(), c.made ? mode.objectiveType : 0);
      if (c.made) {
        EXPECT_TRUE(g_GameSettings.IsMultiplayerTeamGame()) << "both modes are played by sides";
        EXPECT_EQ(made->GetBSObject(), object_.get());
      }
      const bool faceToFace = mode.classId == ObjectiveFace2Face::kClassId;
      // Both modes become the current mode, but only face to face also fills its own instance
      // pointer; a BES mode must leave that null.
      EXPECT_EQ(ObjectiveFace2Face::GetInstance() != nullptr, c.made && faceToFace);
      // Also called in the cases where nothing was made, so taking down a mode that was refused
      // has to be harmless.
      mode.callback(object_.get(), false);
      EXPECT_EQ(ObjectiveBaseClass::GetCurrentMode(), nullptr);
      EXPECT_EQ(ObjectiveFace2Face::GetInstance(), nullptr);
      // Drops the team-game flag a made mode has recorded; left in place, it would satisfy the
      // next case's check without the mode doing anything.
      core_.mpGameFlags = SCoreGameSettings::kMultiplayer;
      object_.reset();
      records_.reset();
    }
  }
}

// Greater-or-equal against strict: with both bombs planted the Allied bomb must have
// strictly less fuse left; the Axis bomb wins equal times.
TEST_F(BombModes, TheClocksWinnerIsThePlantedBombWithLessFuseLeftTheAxisOnEqualTimes) {
  using Bomb = ObjectiveFace2Face::Bomb;
  // Each bomb is given as planted or not, then its fuse time left. An unplanted bomb's time must
  // not count: in the second row the Allied bomb wins with 300 left against an unplanted 10. The
  // winner is 1 for the Allies, 2 for the Axis and 0 for nobody.
  const struct {
    const char* name;
    Bomb allied;
    Bomb axis;
    int32_t winner;
  } cases[] = {
      {"neither planted", {false, 10.0f}, {false, 20.0f}, 0},
      {"only the Allied bomb", {true, 300.0f}, {false, 10.0f}, 1},
      {"only the Axis bomb", {false, 10.0f}, {true, 300.0f}, 2},
      {"both, the Allied one sooner", {true, 100.0f}, {true, 100.5f}, 1},
      {"both, the Axis one sooner", {true, 100.5f}, {true, 100.0f}, 2},
      {"both, equal times", {true, 100.0f}, {true, 100.0f}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ObjectiveFace2Face::DecideWinningTeam(c.allied, c.axis), c.winner);
  }
}

TEST_F(BombModes, SitesRegisterByTheirBombersTeamAndAreForgottenWhenTheyOrTheModeGo) {
  BombSiteSettings settings;
  // Times are in ticks, about 2 s and 10 s at 59.94 ticks a second. No bomb is planted in this
  // test, so neither runs.
  settings.plantTime = 120.0f;
  settings.fuseTime = 600.0f;
  const struct {
    const char* name;
    int32_t bombers;
    bool allied;
  } cases[] = {{"team 1", 1, true}, {"team 2", 2, false}, {"another team", 0, false}};
  // No mode object has been placed yet: registration is static and works without one. The team
  // passed to the call picks the slot, and settings.bombers keeps its default. Team 1 takes the
  // Allied slot; 2 and even 0 take the Axis one.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto site = std::make_unique<BombSiteStateMachine>(nullptr, 0x5100, 0, settings);
    ObjectiveFace2Face::RegisterBombSite(site.get(), c.bombers);
    EXPECT_EQ(ObjectiveFace2Face::GetAlliedBombSite(), c.allied ? site.get() : nullptr);
    EXPECT_EQ(ObjectiveFace2Face::GetAxisBombSite(), c.allied ? nullptr : site.get());
    EXPECT_EQ(ObjectiveFace2Face::GetWinningTeam(), 0) << "a registered site without a planted bomb";
    // The slots hold plain pointers that do not own the site, so its destruction has to clear
    // them.
    site.reset();
    EXPECT_EQ(ObjectiveFace2Face::GetAlliedBombSite(), nullptr);
    EXPECT_EQ(ObjectiveFace2Face::GetAxisBombSite(), nullptr);
  }
  EXPECT_EQ(ObjectiveFace2Face::GetWinningTeam(), 0) << "no site registered";

  Place("ObjectiveFace2Face", ObjectiveFace2Face::kClassId, {testsupport::IntField(kVariationField, kPlayedVariation)});
  ObjectiveFace2Face::ObjectiveFace2FaceConstructor(object_.get(), true);
  // This site stays alive past the mode's end, so the null slot below comes from the mode and not
  // from the site's destructor.
  auto allied = std::make_unique<BombSiteStateMachine>(nullptr, 0x5100, 0, settings);
  ObjectiveFace2Face::RegisterBombSite(allied.get(), 1);
  ObjectiveFace2Face::ObjectiveFace2FaceConstructor(object_.get(), false);
  EXPECT_EQ(ObjectiveFace2Face::GetAlliedBombSite(), nullptr) << "the mode's end forgets the sites";
}

// A face-to-face level whose variation lacks a side's site is told at the level start.
TEST_F(BombModes, AFaceToFaceLevelMissingASidesSiteIsReportedAtTheLevelStart) {
  BombSiteSettings settings;
  settings.plantTime = 120.0f;
  settings.fuseTime = 600.0f;
  Place("ObjectiveFace2Face", ObjectiveFace2Face::kClassId, {testsupport::IntField(kVariationField, kPlayedVariation)});
  ObjectiveFace2Face::ObjectiveFace2FaceConstructor(object_.get(), true);
  ObjectiveFace2Face* mode = ObjectiveFace2Face::GetInstance();
  ASSERT_NE(mode, nullptr);
  auto allied = std::make_unique<BombSiteStateMachine>(nullptr, 0x5100, 0, settings);
  ObjectiveFace2Face::RegisterBombSite(allied.get(), 1);
  // Capturing starts only after the mode and the site are set up, so the text holds just what
  // handling the level start prints.
  testing::internal::CaptureStdout();
  BSScriptEvent levelStart(ScriptMessage::kLevelStart, nullptr, nullptr);
  mode->HandleEventOrMessage(levelStart);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("ObjectiveFace2Face Placed: no Axis bomb site in map variation 6"), std::string::npos)
      << printed;
  // The Allied site is registered, so only the side without one may be named.
  EXPECT_EQ(printed.find("no Allied bomb site"), std::string::npos) << printed;
  // The missing site is reported but does not hold the mode back: it still reaches its ready
  // state.
  EXPECT_EQ(mode->GetState(), &ObjectiveBombMode::s_state_Ready);
  ObjectiveFace2Face::ObjectiveFace2FaceConstructor(object_.get(), false);
}

}  // namespace
}  // namespace bomb_modes_test
