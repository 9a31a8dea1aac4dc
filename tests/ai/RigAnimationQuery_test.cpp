// The rig fix-up places each alias that has an animation where the animation puts a
// character: the rig definition's skeleton plays the alias's clip from the level's
// bank (from its start for an entry, to its end for an exit) and the anchor joint, the
// rig's place in the animation, gives the alias's place and turn around the rig.

#include <cmath>
#include <string>
#include <vector>

#include "ai/rigs/RigDefinition.h"
#include "anim/data/AnimationData.h"
#include "anim/data/SkeletonData.h"
#include "anim/SoldierAnimationController.h"
#include "anim/State.h"
#include "anim/TaskFactory.h"
#include "core/AssetTable.h"
#include "core/Registry.h"
#include "core/ResourceTypeHandlers.h"
#include "tests/ai/RigFixture.h"
#include "tests/support/ConsoleImage.h"
#include "tools/writers/ClipBankWriter.h"
#include "tools/writers/SkeletonWriter.h"
#include "tools/writers/StateFileWriter.h"

namespace {

using namespace AI::RuntimeRig;
using namespace navtest;
using kestrel::tools::LevelStreamId;
using kestrel::tools::LevelStreamResource;

// A character's root with the anchor joint beneath it.
const char* const kAnchoredBones =
    "joint character_root -1 0 0 0\n"
    "joint JO_anchor 0 0 0 0\n";

// Sitting down starts with the seat 1 ahead of the character; standing up ends with
// the seat 1 ahead and turned a quarter to the left, so the character stands on the
// seat's left, turned a quarter to the right of it.
const char* const kSeatClips =
    "clip SIT_DOWN 1\n"
    "keys 0 30\n"
    "joint JO_anchor\n"
    "pos 0 1 0\n"
    "pos 0 2 0\n"
    "clip STAND_UP 1\n"
    "keys 0 30\n"
    "joint JO_anchor\n"
    "pos 1 0 0\n"
    "pos 0 1 0\n"
    "turn 0 0 1 0\n"
    "turn 0 0 1 90\n";

const std::vector<std::string> kSeatLevel = {
    "rigdefinition Seat type=Seat radius=1 package0=SeatAnims skeleton=SeatBones",
    "rigentry Seat 0,-5,0 pose=7 animation=SIT_DOWN",
    "rigexit Seat 0,-5,0 pose=7 animation=STAND_UP",
    "rigexit Seat 4,0,0 pose=7 animation=NOT_IN_THE_BANK",
    "rigexit Seat 3,3,0 pose=7",
    "rig Seat1 Seat 10 10 0 0",
};

class RigAnimationQuery : public RigFixture {
 protected:
  void SetUp() override {
    RigFixture::SetUp();
    System::Registry::Manager::InitClass();
    ASSERT_TRUE(System::AssetTable::InitClass());
    ASSERT_TRUE(Loading::ResourceManager::DefaultType::InitClass());
    std::vector<uint8_t> bank;
    std::string error;
    ASSERT_TRUE(kestrel::tools::BuildClipBank(kSeatClips, bank, error)) << error;
    m_bank.Assign(bank);
    ASSERT_TRUE(ORVO::Character::AnimationBank::InstallResident(m_bank.data(), m_bank.size(), "seat clips"));
    // The package: the animation graph whose substates play the clips.
    std::vector<uint8_t> graph;
    ASSERT_TRUE(kestrel::tools::BuildStateFile("substate SIT_DOWN\nplay SIT_DOWN 1\nsubstate STAND_UP\nplay STAND_UP 1\n",
                                               graph, error))
        << error;
    m_graph.Assign(graph);
    ASSERT_TRUE(ORVO::Character::State::Load(m_graph.data(), m_graph.size(), "SeatAnims"));
  }
  void TearDown() override {
    RigFixture::TearDown();
    ORVO::Anim::Pose::TaskFactory::Shutdown();
    ORVO::Character::State::UnloadAll();
    ORVO::Character::AnimationBank::ForgetResident();
    ORVO::Character::SkeletonData::Reset();
    Loading::ResourceManager::g_DefaultHandler->Shutdown();
    System::AssetTable::Shutdown();
  }

  // The level's skeleton asset of joint lines.
  static LevelStreamResource SkeletonAsset(const std::string& name, const char* joints) {
    kestrel::tools::SkeletonSource source;
    std::string error;
    EXPECT_TRUE(kestrel::tools::ParseSkeletonSource(joints, source, error)) << error;
    LevelStreamResource resource;
    resource.id = LevelStreamId(name);
    resource.type = LevelStreamId("SkeletonFile");
    resource.fields.push_back(kestrel::tools::LevelStreamBulk(kestrel::tools::WriteSkeletonImage(source)));
    return resource;
  }
  static const RigDefinition& Seat() { return *Rigs().GetRigDefinitionByName(LevelStreamId("Seat")); }

  testsupport::ConsoleImage m_bank;
  testsupport::ConsoleImage m_graph;
};

TEST_F(RigAnimationQuery, AliasesStandWhereTheirAnimationsPutTheCharacter) {
  ASSERT_TRUE(Import(Floor()));
  LoadRigs(kSeatLevel, {}, {SkeletonAsset("SeatBones", kAnchoredBones)});
  const RigDefinition& seat = Seat();
  // The skeleton has the soldiers' size.
  const float scale = SoldierAnimationController::GetSoldierSkeletonScale();

  // The entry: where the clip starts (the seat 1 ahead), the end of the clip unread.
  const AliasDefinition& sit = seat.entries[0];
  EXPECT_NEAR(sit.position.x, 0.0f, 1e-4f);
  EXPECT_NEAR(sit.position.y, -scale, 1e-4f);
  EXPECT_NEAR(std::fabs(sit.rotation.w()), 1.0f, 1e-4f);
  EXPECT_EQ(sit.flags, Visability::kBack);
  EXPECT_EQ(sit.poseId, 7u);        // the clip names no core pose

  // The exit: where the clip ends, turned a quarter right (heading -90 degrees, the
  // rotation a record stores for that heading).
  const AliasDefinition& stand = seat.exits[0];
  EXPECT_NEAR(stand.position.x, -scale, 1e-4f);
  EXPECT_NEAR(stand.position.y, 0.0f, 1e-4f);
  const float sign = stand.rotation.w() < 0.0f ? -1.0f : 1.0f;
  EXPECT_NEAR(sign * stand.rotation.w(), std::sqrt(0.5f), 1e-4f);
  EXPECT_NEAR(sign * stand.rotation.z(), std::sqrt(0.5f), 1e-4f);
  EXPECT_EQ(stand.flags, Visability::kLeft);

  // Aliases without a clip in the banks keep the records' places.
  EXPECT_NEAR(seat.exits[1].position.x, 4.0f, 1e-6f);
  EXPECT_EQ(seat.exits[1].flags, 0u);
  EXPECT_NEAR(seat.exits[2].position.x, 3.0f, 1e-6f);
  EXPECT_NEAR(seat.exits[2].position.y, 3.0f, 1e-6f);

  // The placed rig hands out the fixed-up aliases in the world.
  RigAliasQuery entries;
  LoadedRig("Seat1")->GetEntries(entries);
  ASSERT_EQ(entries.count, 1u);
  EXPECT_NEAR(entries.aliases[0].position.x, 10.0f, 1e-4f);
  EXPECT_NEAR(entries.aliases[0].position.y, 10.0f - scale, 1e-4f);
}

TEST_F(RigAnimationQuery, WithoutAnAnchorJointOrASkeletonAliasesKeepTheirRecordedPlaces) {
  struct Case {
    const char* what;
    std::vector<LevelStreamResource> assets;
  };
  const Case cases[] = {
      {"a skeleton without the anchor joint", {SkeletonAsset("SeatBones", "joint character_root -1 0 0 0\n")}},
      {"no skeleton asset", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Import(Floor()));
    LoadRigs(kSeatLevel, {}, c.assets);
    const RigDefinition& seat = Seat();
    EXPECT_NEAR(seat.entries[0].position.y, -5.0f, 1e-6f);
    EXPECT_NEAR(seat.exits[0].position.y, -5.0f, 1e-6f);
    EXPECT_EQ(seat.entries[0].flags, 0u);
    AI::RuntimeRig::RigManager::Shutdown();
    ORVO::Character::SkeletonData::Reset();
    Loading::ResourceManager::g_DefaultHandler->Shutdown();
    System::AssetTable::Shutdown();
    ASSERT_TRUE(System::AssetTable::InitClass());
    ASSERT_TRUE(Loading::ResourceManager::DefaultType::InitClass());
  }
}

}  // namespace
