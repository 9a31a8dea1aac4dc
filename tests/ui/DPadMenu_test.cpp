// The d-pad communication menu of a multiplayer view's HUD: its labels follow the menu
// level, a sub-menu press sends nothing, a phrase reaches each player's message lines
// worded for his side, is spoken once, flashes the sender's bead on his team mates'
// compasses and closes the menu; the message ring and the phrase tables.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "audio/GameSoundEvents.h"
#include "core/CRC32.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "player/PlayerMP/PlayerMP.h"
#include "render/CCamera.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "tests/support/HudWidget.h"
#include "ui/hud/CHeadsUpDisplay.h"
#include "ui/hud/CHudCamera.h"
#include "ui/hud/CommIntent.h"
#include "ui/hud/Compass.h"
#include "ui/hud/DPadMenu.h"
#include "ui/hud/FontObject.h"
#include "ui/hud/TextMessageHandler.h"

namespace dpad_menu_test {

using ID = TextMessageHandler::MHMessageID;
using Dir = CommIntent::Direction::Type;
constexpr Dir kLeft = CommIntent::Direction::kLeft;
constexpr Dir kRight = CommIntent::Direction::kRight;
constexpr Dir kUp = CommIntent::Direction::kUp;
constexpr Dir kDown = CommIntent::Direction::kDown;

constexpr int kPlayers = 3;
const char* const kNames[kPlayers] = {"Anna", "Boris", "Carl"};

// The newest line of a view's ring, or "" when it holds none.
std::string NewestLine(const TextMessageHandler& messages) {
  constexpr int kRing = TextMessageHandler::kNumMessages;
  const int newest = (messages.GetNextMessage() + kRing - 1) % kRing;
  const TextMessageHandler::Message& line = messages.GetMessage(newest);
  return line.active ? line.text : "";
}

// The match's players and views live for the whole program: the scene remembers a
// slot's last avatar after it is emptied.
PlayerMP& MatchPlayer(int index) {
  static PlayerMP players[kPlayers];
  return players[index];
}
CHudCamera& MatchCamera(int index) {
  static CHudCamera cameras[kPlayers];
  return cameras[index];
}
// A label's text (the menu's texts are ASCII).
std::string Narrow(const unsigned short* text) {
  std::string narrow;
  for (; *text != 0; ++text) narrow.push_back(static_cast<char>(*text));
  return narrow;
}

// Builds in the display what the layout would: the compass, the four labels and the
// menu, which finds them.
void BuildMenuWidgets(CHeadsUpDisplay& hud) {
  kestrel::test::AddHudWidget<hud::Compass>(hud, &CHeadsUpDisplay::SetCompass);
  for (uint32_t id : hud::DPadMenu::kLabelIds) {
    hud.GetMainManager().Add(new FontObject(id), HudManager::kModeNormal);
  }
  kestrel::test::AddHudWidget<hud::DPadMenu>(hud, &CHeadsUpDisplay::SetDPadMenu, 2).Initialize(hud.GetMainManager());
}

// A split-screen match of three local players, 0 and 1 Allied, 2 Axis, each with his
// own view; player 0 holds his menu open.
class DPadMenuMatch : public testing::Test {
 protected:
  void SetUp() override {
    savedCore_ = g_GameSettings.GetCoreSettings();
    savedHud_ = CHeadsUpDisplay::sm_pActiveHUD;
    std::memset(static_cast<void*>(&core_), 0, sizeof core_);
    core_.mpGameFlags = SCoreGameSettings::kMultiplayer | SCoreGameSettings::kTeamGame;
    core_.mpPlayerCount = kPlayers;
    g_GameSettings.AttachCoreSettings(&core_);
    CScene::g_scene.Reset();
    for (int index = 0; index < kPlayers; ++index) {
      core_.mpPlayers[index].profileIndex = static_cast<uint8_t>(index);
      core_.mpPlayers[index].team = index == 2 ? 1 : 0;
      g_GameSettings.SetMPPlayerName(index, kNames[index]);
      cameras_[index] = &MatchCamera(index);
      cameras_[index]->SetPlayerIndex(static_cast<uint8_t>(index));
      ASSERT_TRUE(CScene::g_scene.AddCamera(cameras_[index]));
      players_[index] = &MatchPlayer(index);
      players_[index]->SetPlayerIndex(index);
      ASSERT_TRUE(CScene::g_scene.AddAvatar(players_[index]));
    }
    for (int index = 0; index < kPlayers; ++index) {
      CHeadsUpDisplay& hud = cameras_[index]->GetHUD();
      hud.Initialize(index);
      BuildMenuWidgets(hud);
      hud.GetTextMessageHandler() = TextMessageHandler();
    }
    Menu().Enable();
  }
  void TearDown() override {
    for (CHudCamera* camera : cameras_) kestrel::test::EmptyHud(camera->GetHUD());
    CHeadsUpDisplay::sm_pActiveHUD = savedHud_;
    CScene::g_scene.Reset();
    g_GameSettings.AttachCoreSettings(savedCore_);
  }

  hud::DPadMenu& Menu(int index = 0) { return *cameras_[index]->GetHUD().GetDPadMenu(); }
  TextMessageHandler& Lines(int index) { return cameras_[index]->GetHUD().GetTextMessageHandler(); }
  std::vector<std::string> Labels(int index = 0) {
    std::vector<std::string> texts;
    for (int direction = 0; direction < CommIntent::Direction::kCount; ++direction) {
      texts.push_back(Narrow(Menu(index).GetLabel(direction)->GetText()));
    }
    return texts;
  }
  // Player 0 presses the directions in turn; whether the last press sent a phrase.
  bool Press(std::initializer_list<Dir> path) {
    bool sent = false;
    for (Dir direction : path) Menu().SendDirectionPressed(direction, players_[0], sent);
    return sent;
  }

  SCoreGameSettings* savedCore_ = nullptr;
  CHeadsUpDisplay* savedHud_ = nullptr;
  SCoreGameSettings core_;
  CHudCamera* cameras_[kPlayers] = {};
  PlayerMP* players_[kPlayers] = {};
};

TEST_F(DPadMenuMatch, ASubMenuPressChangesTheLabelsOnTheNextUpdateAndSendsNothing) {
  cameras_[0]->GetHUD().Update(1.0f);
  cameras_[1]->GetHUD().Update(1.0f);
  EXPECT_EQ(Labels(), (std::vector<std::string>{"Chat", "Taking Fire!", "Requests", "Statements"}));
  EXPECT_EQ(Labels(1), (std::vector<std::string>{"", "", "", ""})) << "a closed menu leaves its labels alone";

  const int spoken = SoundAliasEvent::GetNumSent();
  EXPECT_FALSE(Press({kUp}));
  EXPECT_TRUE(Menu().IsEnabled());
  EXPECT_EQ(Labels(), (std::vector<std::string>{"Chat", "Taking Fire!", "Requests", "Statements"}));
  cameras_[0]->GetHUD().Update(1.0f);
  EXPECT_EQ(Labels(), (std::vector<std::string>{"Cover Me", "Need Backup", "MORE", "Follow Me"}));
  EXPECT_FALSE(Press({kUp}));
  cameras_[0]->GetHUD().Update(1.0f);
  EXPECT_EQ(Labels(), (std::vector<std::string>{"Affirmative", "No", "I'm on defense", "I'm on offense"}));
  for (int index = 0; index < kPlayers; ++index) EXPECT_EQ(Lines(index).GetNextMessage(), 0) << index;
  EXPECT_EQ(SoundAliasEvent::GetNumSent(), spoken);

  // Closing takes the menu back to its root; a closed menu takes no press.
  Menu().Disable();
  EXPECT_EQ(Menu().GetCurrentItem(), CommIntent::BuildCommunicateIntentMenu());
  EXPECT_FALSE(Press({kRight}));
  EXPECT_EQ(Lines(1).GetNextMessage(), 0);
}

// Each reader gets the phrase as his side words it: a team phrase reaches the sender's
// team only, chat everyone; the phrase is spoken once in the sender's voice, his team
// mates' compasses flash his bead, and the menu closes at its root.
TEST_F(DPadMenuMatch, APhraseReachesEachReaderAsHisSideWordsIt) {
  const struct {
    const char* name;
    std::initializer_list<Dir> path;
    const char* lines[kPlayers];
    const char* alias;
  } cases[] = {
      {"team phrase", {kRight}, {"Anna: Taking fire!", "Anna: Taking fire!", ""}, "MP_US_INFANTRY_TakingFire"},
      {"second level", {kDown, kDown, kLeft}, {"Anna: Area clear", "Anna: Area clear", ""}, "MP_US_INFANTRY_AreaClear"},
      {"chat", {kLeft, kLeft, kDown}, {"Anna: Sorry!", "Anna: Sorry!", "Anna: Sorry!"}, "MP_US_INFANTRY_Sorry"},
  };
  const void* senderBead = static_cast<const void*>(players_[0]);  // the avatar object
  for (int index = 1; index < kPlayers; ++index) {
    ASSERT_GE(cameras_[index]->GetHUD().GetCompass()->AddCompassBead(senderBead, hud::Compass::kTeammateBead, CVector3{0, 0, 0}, 0, nullptr), 0);
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (int index = 0; index < kPlayers; ++index) Lines(index) = TextMessageHandler();
    Menu().Enable();
    const int spoken = SoundAliasEvent::GetNumSent();
    EXPECT_TRUE(Press(c.path));
    for (int index = 0; index < kPlayers; ++index) {
      EXPECT_EQ(NewestLine(Lines(index)), c.lines[index]) << index;
      if (c.lines[index][0] != '\0') {
        const TextMessageHandler::Message& line = Lines(index).GetMessage(0);
        EXPECT_FLOAT_EQ(line.timeLeft, 239.76f);
        EXPECT_EQ(line.id, 0u);
        EXPECT_EQ(line.colour.r + line.colour.g + line.colour.b + line.colour.a, 4 * 255);
      }
    }
    EXPECT_EQ(SoundAliasEvent::GetNumSent(), spoken + 1);
    EXPECT_EQ(SoundAliasEvent::GetLastAlias(), ZQ::CRC32::CalcString(c.alias));
    const hud::Compass::Bead* mate = cameras_[1]->GetHUD().GetCompass()->FindBead(senderBead);
    ASSERT_NE(mate, nullptr);
    EXPECT_TRUE(mate->flashing);
    EXPECT_FLOAT_EQ(mate->flashDuration, 2.5f * 59.94f);
    EXPECT_FLOAT_EQ(mate->flashPeriod, 0.2f * 59.94f);
    EXPECT_FALSE(cameras_[2]->GetHUD().GetCompass()->FindBead(senderBead)->flashing) << "not on the other side's";
    EXPECT_FALSE(Menu().IsEnabled());
    EXPECT_EQ(Menu().GetCurrentItem(), CommIntent::BuildCommunicateIntentMenu());
    // The flash runs its time out with the HUD.
    cameras_[1]->GetHUD().Update(2.5f * 59.94f);
    EXPECT_FALSE(cameras_[1]->GetHUD().GetCompass()->FindBead(senderBead)->flashing);
  }
}

// The ring keeps 50 lines: the 51st overwrites the first, and the newest is always the
// entry before the next.
TEST_F(DPadMenuMatch, AfterFiftyLinesTheRingWrapsAndTheFiftyFirstOverwritesTheFirst) {
  for (int line = 0; line < TextMessageHandler::kNumMessages; ++line) {
    Menu().Enable();
    ASSERT_TRUE(Press({kRight}));
  }
  EXPECT_EQ(Lines(1).GetNextMessage(), 0);
  EXPECT_STREQ(Lines(1).GetMessage(49).text, "Anna: Taking fire!");
  Menu().Enable();
  ASSERT_TRUE(Press({kLeft, kUp}));
  EXPECT_EQ(Lines(1).GetNextMessage(), 1);
  EXPECT_STREQ(Lines(1).GetMessage(0).text, "Anna: Hello all!");
  EXPECT_STREQ(Lines(1).GetMessage(1).text, "Anna: Taking fire!");
  EXPECT_EQ(NewestLine(Lines(1)), "Anna: Hello all!");
  EXPECT_EQ(Lines(2).GetNextMessage(), 1) << "the Axis player read the chat line only";
}

// Outside a multiplayer game a phrase still closes the menu but reaches no one.
TEST_F(DPadMenuMatch, OutsideAMultiplayerGameAPhraseReachesNoOne) {
  core_.mpGameFlags = 0;
  const int spoken = SoundAliasEvent::GetNumSent();
  EXPECT_TRUE(Press({kRight}));
  EXPECT_FALSE(Menu().IsEnabled());
  for (int index = 0; index < kPlayers; ++index) EXPECT_EQ(Lines(index).GetNextMessage(), 0);
  EXPECT_EQ(SoundAliasEvent::GetNumSent(), spoken);
}

// Labels the layout lacks are skipped; a press in a direction out of range sends nothing.
TEST(DPadMenu, LabelsTheLayoutLacksAreSkipped) {
  CHeadsUpDisplay* const saved = CHeadsUpDisplay::sm_pActiveHUD;
  SCoreGameSettings* const savedCore = g_GameSettings.GetCoreSettings();
  SCoreGameSettings core{};
  g_GameSettings.AttachCoreSettings(&core);
  {
    CHeadsUpDisplay hud;
    hud.Initialize(0);
    auto* right = new FontObject(hud::DPadMenu::kLabelIds[kRight]);
  hud.GetMainManager().Add(right, HudManager::kModeNormal);
  hud::DPadMenu& menu = kestrel::test::AddHudWidget<hud::DPadMenu>(hud, &CHeadsUpDisplay::SetDPadMenu);
  menu.Initialize(hud.GetMainManager());
  EXPECT_EQ(menu.GetLabel(kLeft), nullptr);
  EXPECT_EQ(menu.GetLabel(kRight), right);
  EXPECT_FALSE(menu.IsEnabled());
  menu.Enable();
  hud.Update(1.0f);
  EXPECT_EQ(Narrow(right->GetText()), "Taking Fire!");
  bool sent = true;
  menu.SendDirectionPressed(static_cast<Dir>(7), nullptr, sent);
  EXPECT_FALSE(sent);
  EXPECT_TRUE(menu.IsEnabled());
  }
  CHeadsUpDisplay::sm_pActiveHUD = saved;
  g_GameSettings.AttachCoreSettings(savedCore);
}

}  // namespace dpad_menu_test
