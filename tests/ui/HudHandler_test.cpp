// The HUD layout reader as a display's set-up runs it: the alignment words and switches
// into flags, the objects of a layout with their placement, layers and links, the
// sections a display of each layout type reads, and the faults it refuses with a
// message naming the file, the line and the element, building nothing for them.

#include <gtest/gtest.h>

#include <string>

#include "core/CRC32.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "tests/ui/HudLayoutSource.h"
#include "ui/hud/CHeadsUpDisplay.h"
#include "ui/hud/FontObject.h"
#include "ui/hud/HudHandler.h"
#include "ui/hud/HudObject.h"
#include "ui/hud/RichTextObject.h"
#include "ui/hud/SpriteAnimation.h"

namespace hud_handler_test {
namespace {

uint32_t Id(const char* name) { return ZQ::CRC32::CalcString(name); }

TEST(HudAlignFlags, WordsAndSwitchesGiveTheScreenOrTheParentFlags) {
  const struct {
    const char* words;
    const char* switchName;  // a switch set to 1, or null
    const char* parent;
    uint32_t flags;
  } cases[] = {
      {"vb hr", nullptr, "", 0x12},
      {"vb hr", "horiz_center", "", 0x32},
      {"vti", nullptr, "Panel", 0x8},
      {"vti", nullptr, "", 0x1},
      {"vc hc", nullptr, "", 0x24},
      {"vt hl", nullptr, "", 0x9},
      {"vc hc", nullptr, "Panel", 0x42},
      {"vt hl", nullptr, "Panel", 0x21},
      {"vbi hri", nullptr, "Panel", 0x210},
      {"vb hli", nullptr, "Panel", 0x104},
      {"vb hr", nullptr, "Panel", 0x84},
      {"", "vert_bottom_inside", "Panel", 0x10},
      {"", "vert_bottom_inside", "", 0x0},  // no screen flag of its own
      {nullptr, nullptr, "", 0x0},
  };
  for (const auto& c : cases) {
    const char* attributes[6] = {};
    int at = 0;
    if (c.words != nullptr) {
      attributes[at++] = "alignment";
      attributes[at++] = c.words;
    }
    if (c.switchName != nullptr) {
      attributes[at++] = c.switchName;
      attributes[at++] = "1";
    }
    EXPECT_EQ(Xml::HudHandler::GetAlignFlags(attributes, c.parent), c.flags)
        << (c.words != nullptr ? c.words : "(none)") << " " << (c.switchName != nullptr ? c.switchName : "") << " / "
        << c.parent;
  }
}

// A display with the game's settings of a single-player game.
class HudLayout : public testing::Test {
 protected:
  void SetUp() override {
    savedHud_ = CHeadsUpDisplay::sm_pActiveHUD;
    savedCore_ = g_GameSettings.GetCoreSettings();
    g_GameSettings.AttachCoreSettings(&core_);
    hud_.Initialize(0);
  }
  void TearDown() override {
    CHeadsUpDisplay::sm_pActiveHUD = savedHud_;
    g_GameSettings.AttachCoreSettings(savedCore_);
  }
  HudObject* Main(const char* name) { return hud_.GetMainManager().GetObject(static_cast<int>(Id(name))); }
  // Reads the document; what the reader printed.
  std::string Read(const std::string& xml, int type = 0) {
    testing::internal::CaptureStdout();
    EXPECT_TRUE(hudtest::ReadHudXml(hud_, xml, type));
    return testing::internal::GetCapturedStdout();
  }

  CHeadsUpDisplay* savedHud_ = nullptr;
  SCoreGameSettings core_{};
  SCoreGameSettings* savedCore_ = nullptr;
  CHeadsUpDisplay hud_;
};

TEST_F(HudLayout, ObjectsArePlacedLinkedAndPutInTheirLayers) {
  ASSERT_TRUE(hudtest::ReadHudLayout(hud_, R"(<hud>
    <sprite name="Panel" width="96" height="28" alignment="vb hr" locx="-8" locy="-8" red="10" green="20" blue="30" alpha="40"/>
    <text name="Count" link="Panel" alignment="vc hri" locx="-6" fontsize="16" data_source="@0x240A148E"/>
    <sprite name="Icon" width="20" height="20"/>
    <link parent="Panel" child="Icon" alignment="vt hli" locx="4" locy="-2"/>
    <sprite name="Overlay" width="4" height="4" second_mode="1"/>
    <sprite name="Hidden" show="0"/>
    <sprite name="Black" narrative_hud="1"/>
    <text name="Paused" pause_menu="1"/>
    <richtext name="Prompt@0x1DA10BF4" alignment="vb hc" iconwidth="24" iconheight="20"/>
  </hud>)"));
  HudObject* panel = Main("Panel");
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->m_screenAlignFlags, 0x12u);
  EXPECT_EQ(panel->m_width, 96.0f);
  EXPECT_EQ(panel->m_offset.x, -8.0f);
  EXPECT_EQ(panel->m_color.r + panel->m_color.g + panel->m_color.b + panel->m_color.a, 100);
  ASSERT_EQ(panel->m_children.size(), 2u);
  FontObject* count = Main("Count")->AsFontObject();
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->m_pParent, panel);
  EXPECT_EQ(count->m_parentAlignFlags, HudObject::kParentVCentre | HudObject::kParentRightIn);
  EXPECT_EQ(count->m_dataId, 0x240A148Eu) << "\"@0xID\" names the id";
  HudObject* icon = Main("Icon");
  EXPECT_EQ(icon->m_pParent, panel);
  EXPECT_EQ(icon->m_parentAlignFlags, HudObject::kParentAbove | HudObject::kParentLeftIn);
  EXPECT_EQ(icon->m_offset.y, -2.0f) << "the link moves the child";
  const std::vector<HudObject*>& second = hud_.GetMainManager().GetList(HudManager::kModeSecond);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second.front(), Main("Overlay"));
  EXPECT_FALSE(Main("Hidden")->m_bVisible);
  EXPECT_EQ(Main("Black"), nullptr);
  EXPECT_NE(hud_.GetNarrativeManager().GetObject(static_cast<int>(Id("Black"))), nullptr);
  EXPECT_NE(hud_.GetManager(CHeadsUpDisplay::kPauseLayer).GetObject(static_cast<int>(Id("Paused"))), nullptr);
  HudObject* prompt = hud_.GetMainManager().GetObject(static_cast<int>(CHeadsUpDisplay::kPromptRichTextId));
  ASSERT_NE(prompt, nullptr);
  ASSERT_NE(prompt->AsRichTextObject(), nullptr);
  EXPECT_EQ(prompt->AsRichTextObject()->m_iconWidth, 24);
}

// Outside the sections the layout is a single view's; each section is read by the
// displays of its type only.
TEST_F(HudLayout, EachLayoutTypeReadsItsOwnSection) {
  const std::string layout = hudtest::WrittenHudXml(R"(<hud>
    <sprite name="Single"/>
    <two_players><sprite name="Two"/></two_players>
    <three_players><sprite name="Three"/></three_players>
    <four_players><sprite name="Four"/></four_players>
    <stacked_views><sprite name="Stacked"/></stacked_views>
    <quarter_views><sprite name="Quarter"/></quarter_views>
  </hud>)");
  const char* const names[] = {"Single", "Two", "Three", "Four", "Stacked", "Quarter"};
  for (int type = 0; type <= 5; ++type) {
    for (HudManager* layer : {&hud_.GetMainManager()}) layer->ClearObjects();
    ASSERT_TRUE(hudtest::ReadHudXml(hud_, layout, type));
    EXPECT_EQ(hud_.GetMainManager().GetObjectCount(), 1) << type;
    EXPECT_NE(Main(names[type]), nullptr) << type;
  }
}

TEST_F(HudLayout, AFaultIsRefusedNamingTheFileTheLineAndTheElementAndBuildsNothing) {
  const struct {
    const char* xml;
    const char* said;
  } cases[] = {
      {"<hud>\n<gizmo name=\"G\"/></hud>", "hud.xml, line 2: <gizmo name=\"G\"> refused: not an element"},
      {"<hud><invasionobjectivemeter name=\"G\" index=\"0\"/></hud>", "index is not 1 to 5"},
      {"<hud><invasionobjectivemeter name=\"G\" index=\"6\"/></hud>", "index is not 1 to 5"},
      {"<hud><bombtimer name=\"G\" team=\"0\"/></hud>", "team is not 1 or 2"},
      {"<hud><bombtimer name=\"G\" team=\"3\"/></hud>", "team is not 1 or 2"},
      {"<hud><airstriketimer name=\"G\" index=\"3\"/></hud>", "index is not 0 to 2"},
      {"<hud><teamcolor name=\"G\" team=\"3\"/></hud>", "team is not 0 to 2"},
      {"<hud><playercolor name=\"G\" index=\"-1\"/></hud>", "index is not 0 to 3"},
      {"<hud><spritetransitiontocoloranimkey name=\"G\"/></hud>", "an animation key outside an animation"},
      {"<hud><spriteshowanimkey name=\"G\"/></hud>", "an animation key outside an animation"},
      {"<hud><animation name=\"G\"/></hud>", "an animation outside an animated sprite"},
      {"<hud><meterbar name=\"G\"/></hud>", "a bar outside its meter"},
      {"<hud><objectivemeterflag name=\"G\"/></hud>", "a flag before its objective meter"},
      {"<hud><two_players><three_players name=\"G\"/></two_players></hud>", "a HUD-type section inside another"},
      {"<hud><letterboxoverlay name=\"G\"/></hud>", "keeps its own letter box"},
  };
  for (const auto& c : cases) {
    hud_.GetMainManager().ClearObjects();
    const std::string said = Read(c.xml);
    EXPECT_NE(said.find(c.said), std::string::npos) << c.xml << "\n" << said;
    EXPECT_NE(said.find("hud.xml"), std::string::npos) << c.xml;
    EXPECT_EQ(Main("G"), nullptr) << c.xml;
  }
}

// A widget naming a sprite the art lacks is built without one (it draws nothing), and
// the reader says so naming the file, the element and the sprite.
TEST_F(HudLayout, ASpriteTheArtLacksIsSaidAndLeavesTheObjectWithoutOne) {
  const std::string said = Read("<hud>\n<sprite name=\"G\" texture=\"nowhere\"/>\n<compass name=\"C\" texture=\"nothing\"/></hud>");
  EXPECT_NE(said.find("hud.xml, line 2: <sprite name=\"G\"> names the sprite \"nowhere\""), std::string::npos) << said;
  EXPECT_NE(said.find("names the sprite \"nothing\""), std::string::npos) << said;
  ASSERT_NE(Main("G"), nullptr);
  EXPECT_EQ(Main("G")->AsSpriteObject()->m_sprites[0].sprite, nullptr);
}

// A link whose parent lies below the child is refused; the tree stays as it was.
TEST_F(HudLayout, ALinkThatWouldCloseALoopIsRefused) {
  const std::string said = Read(hudtest::WrittenHudXml(R"(<hud>
    <sprite name="A"/>
    <sprite name="B" link="A" alignment="vb hc"/>
    <sprite name="C" link="B" alignment="vb hc"/>
    <link parent="C" child="A" alignment="vb hc"/>
    <link parent="A" child="A" alignment="vb hc"/>
  </hud>)"));
  EXPECT_NE(said.find("would make a loop"), std::string::npos) << said;
  EXPECT_EQ(Main("A")->m_pParent, nullptr);
  EXPECT_EQ(Main("C")->m_pParent, Main("B"));
  const std::vector<HudObject*>& list = hud_.GetMainManager().GetList(HudManager::kModeNormal);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list.front(), Main("A"));
  hud_.GetMainManager().Update(1.0f, nullptr);  // walks the tree: it ends
}

// An animated sprite plays its start animation once its element ends (a show key acts
// while its window is open, so it needs a duration); one the file
// leaves open is freed at the end of the layout with its animations.
TEST_F(HudLayout, AnAnimatedSpriteGetsItsAnimationsAndOneLeftOpenIsFreed) {
  ASSERT_TRUE(hudtest::ReadHudLayout(hud_, R"(<hud>
    <animsprite name="Badge" width="10" height="10">
      <animation name="@0x18360EDC">
        <spritetransitiontocoloranimkey starttime="0" duration="10" red="255" green="255" blue="255" alpha="0"/>
        <spriteshowanimkey starttime="20" duration="1" show="0"/>
      </animation>
    </animsprite>
  </hud>)"));
  HudObject* badge = Main("Badge");
  ASSERT_NE(badge, nullptr);
  for (int frame = 0; frame < 30; ++frame) hud_.GetMainManager().Update(1.0f, nullptr);
  EXPECT_FALSE(badge->m_bVisible) << "the show key hid it";
  EXPECT_EQ(badge->m_color.a, 0);

  // The document ends inside the animated sprite: the parse fails, nothing is added.
  const std::string open = "<hud><animsprite name=\"Open\"><animation name=\"X\">";
  testing::internal::CaptureStdout();
  EXPECT_FALSE(hudtest::ReadHudXml(hud_, open));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(Main("Open"), nullptr);
}

}  // namespace
}  // namespace hud_handler_test
