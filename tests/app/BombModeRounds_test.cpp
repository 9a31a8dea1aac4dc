// Rounds of the demo level's bomb-site modes in a two-player split screen, each played
// twice alike. BES (map variation 12): player 0 (the Allies) arms the bomb at the site
// ahead of him, it goes off, the Allies' one objective is done and they win; the
// announcer speaks to everybody. Face to face (variation 3): the clock decides; with
// the Allied bomb planted when it runs out the Allies win, with no bomb planted the
// round is a tie (the tie-break finds no kills).

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/CGameSettings.h"
#include "script/objectives/BombSiteFactory.h"
#include "script/objectives/BombSiteStateMachine.h"
#include "script/match/MultiPlayerNarrator.h"
#include "script/objectives/ObjectiveBES.h"
#include "script/match/ObjectiveBaseClass.h"
#include "script/objectives/ObjectiveFace2Face.h"
#include "tests/app/SplitScreenRound.h"

namespace bomb_mode_rounds {

using kestrel::test::FirstFrame;
using kestrel::test::SplitScreenRound;

constexpr const char* kPlanter = KESTREL_SOURCE_DIR "/tests/app/bomb_player0_input.txt";

struct RoundFrame {
  bool armed = false;  // a bomb of the level is armed
  bool roundEnded = false;
  bool levelCompleted = false;
  bool operator==(const RoundFrame&) const = default;
};

struct Round {
  std::vector<RoundFrame> frames;
  int32_t objectiveType = 0;
  int sites = 0;
  bool modeMade = false;
  bool wonBySite = false;  // a site's explosion ended the round
  int winningTeamField = 0;
  bool drawn = false;
  std::vector<int32_t> general;
  std::vector<uint32_t> aliases;
};

struct RoundCase {
  const char* name;
  uint8_t variation;
  const char* player0Input;
  float clockTicks;
  int frames;
  int32_t objectiveType;
  int sites;
  bool wonBySite;
  int winningTeam;
  bool drawn;
};

bool AnyArmed() {
  for (TriggerObject* const* it = GetTriggersBegin(); it != GetTriggersEnd(); ++it) {
    BSObject* object = *it != nullptr ? (*it)->GetBSObject() : nullptr;
    if (object == nullptr || object->GetClassId() != BombSiteStateMachine::kClassId) continue;
    const auto* site = static_cast<const BombSiteStateMachine*>(object->GetStateMachine(0));
    if (site != nullptr && site->GetData().armed) return true;
  }
  return false;
}

Round PlayRound(const RoundCase& given) {
  Round run;
  SplitScreenRound round({given.variation, {given.player0Input, kestrel::test::kStillInput}, {}, given.clockTicks});
  run.objectiveType = g_GameSettings.GetMPLevelObjectiveType();
  run.sites = BombSiteFactory::GetNumSites();
  run.modeMade = ObjectiveBaseClass::GetCurrentMode() != nullptr;
  for (int frame = 0; frame < given.frames; ++frame) {
    round.PlayFrame();
    run.frames.push_back({AnyArmed(), SplitScreenRound::RoundEnded(), SplitScreenRound::LevelCompleted()});
  }
  run.wonBySite = g_pWinningStateMachine != nullptr;
  run.winningTeamField = round.Core().GetWinningTeam();
  run.drawn = g_GameSettings.IsMPRoundDrawn();
  run.general = MultiPlayerNarrator::GetAnnouncedGeneralMessages();
  run.aliases = MultiPlayerNarrator::GetAnnouncedAliases();
  return run;
}

bool Holds(const std::vector<uint32_t>& aliases, uint32_t alias) {
  return std::find(aliases.begin(), aliases.end(), alias) != aliases.end();
}

// 400 ticks on the clock run out at frame 200, after the bomb is armed (frame 110) and
// long before its 30-second fuse would end the round.
const RoundCase kRounds[] = {
    {"BES: the explosion wins", 12, kPlanter, 0.0f, 500, ObjectiveBES::kObjectiveType, 1, true, 1, false},
    {"face to face: planted at time-out", 3, kPlanter, 400.0f, 400, ObjectiveFace2Face::kObjectiveType, 2, false, 1,
     false},
    {"face to face: nothing planted", 3, kestrel::test::kStillInput, 400.0f, 400, ObjectiveFace2Face::kObjectiveType,
     2, false, 0, true},
};

TEST(BombModeRounds, EachModeIsWonByItsObjectiveOrTiedTwiceAlike) {
  kestrel::test::StartProgramOnDemoDisc();
  for (const RoundCase& given : kRounds) {
    SCOPED_TRACE(given.name);
    const Round first = PlayRound(given);
    ASSERT_EQ(first.frames.size(), static_cast<size_t>(given.frames));
    EXPECT_TRUE(first.modeMade);
    EXPECT_EQ(first.objectiveType, given.objectiveType);
    EXPECT_EQ(first.sites, given.sites);
    const int armed = FirstFrame(first.frames, &RoundFrame::armed);
    const int ended = FirstFrame(first.frames, &RoundFrame::roundEnded);
    ASSERT_GE(ended, 0);
    if (given.player0Input == kPlanter) {
      ASSERT_GT(armed, 0);
      EXPECT_GT(ended, armed);
    } else {
      EXPECT_EQ(armed, -1);
    }
    if (given.clockTicks > 0.0f) {
      EXPECT_NEAR(ended, given.clockTicks / 2.0f, 2.0f) << "the clock ended it";
    }
    EXPECT_GT(FirstFrame(first.frames, &RoundFrame::levelCompleted), ended);
    EXPECT_EQ(first.wonBySite, given.wonBySite);
    EXPECT_EQ(first.winningTeamField, given.winningTeam);
    EXPECT_EQ(first.drawn, given.drawn);

    const Round second = PlayRound(given);
    EXPECT_TRUE(second.frames == first.frames);
    EXPECT_EQ(second.winningTeamField, first.winningTeamField);
    EXPECT_EQ(second.aliases, first.aliases);
  }
}

// Who hears of an armed bomb: everybody (a general message) in BES, the defenders (the
// Axis, a team message) in face to face.
TEST(BombModeRounds, TheArmedBombIsAnnouncedToEverybodyInBesAndToTheDefendersFaceToFace) {
  kestrel::test::StartProgramOnDemoDisc();
  const Round bes = PlayRound(kRounds[0]);
  ASSERT_GE(bes.general.size(), 2u);
  EXPECT_EQ(bes.general[0], BombSiteStateMachine::kAnnounceArmed);
  EXPECT_EQ(bes.general[1], BombSiteStateMachine::kAnnounceTenSeconds) << "a 5-second fuse is under ten at once";
  EXPECT_FALSE(Holds(bes.aliases, MultiPlayerNarrator::TeamAlias(BombSiteStateMachine::kAnnounceArmed, 2)));

  const Round faceToFace = PlayRound(kRounds[1]);
  EXPECT_TRUE(Holds(faceToFace.aliases, MultiPlayerNarrator::TeamAlias(BombSiteStateMachine::kAnnounceArmed, 2)));
  EXPECT_EQ(std::count(faceToFace.general.begin(), faceToFace.general.end(), BombSiteStateMachine::kAnnounceArmed), 0);
}

}  // namespace bomb_mode_rounds
