// The narrative layer of a heads-up display as the sequences' steps drive it: the
// black-out panel the layout places covers the screen in black through its fade
// cycle; a narrative text is kept under its id, placed and faded, one object an id;
// without an active display nothing happens.

#include <gtest/gtest.h>

#include <string>

#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "script/services/ScriptSteps.h"
#include "tests/ui/HudLayoutSource.h"
#include "ui/UiServices.h"
#include "ui/hud/CHeadsUpDisplay.h"
#include "ui/hud/FontObject.h"
#include "ui/hud/SpriteObject.h"

namespace narrative_layer_test {
namespace {

class NarrativeLayer : public testing::Test {
 protected:
  void SetUp() override {
    savedSteps_ = kestrel::script::g_steps;
    savedActive_ = CHeadsUpDisplay::sm_pActiveHUD;
    savedCore_ = g_GameSettings.GetCoreSettings();
    g_GameSettings.AttachCoreSettings(&core_);
    FillScriptSteps();
    Build();
  }
  // The display as the layout builds it: the black-out panel on the narrative layer.
  void Build() {
    hud_.Initialize(0);
    ASSERT_TRUE(hudtest::ReadHudLayout(hud_, R"(<hud>
      <sprite name="Panel@0xC26848B4" width="640" height="448" narrative_hud="1" show="0"/>
    </hud>)"));
  }
  void TearDown() override {
    CHeadsUpDisplay::sm_pActiveHUD = savedActive_;
    g_GameSettings.AttachCoreSettings(savedCore_);
    kestrel::script::g_steps = savedSteps_;
  }
  void Step(int frames) {
    for (int i = 0; i < frames; ++i) hud_.Update(1.0f);
  }
  int NarrativeObjects() { return hud_.GetNarrativeManager().GetObjectCount(); }
  static kestrel::script::NarrativeTextRequest Request(const char* text, uint32_t id) {
    kestrel::script::NarrativeTextRequest request;
    request.text = text;
    request.id = id;
    request.colour = CColor{10, 20, 30, 200};
    request.x = 100.0f;
    request.y = 50.0f;
    request.alignment = 0x14;
    request.fadeIn = 2.0f;
    request.hold = 1.0f;
    request.fadeOut = 2.0f;
    return request;
  }

  kestrel::script::Steps savedSteps_;
  CHeadsUpDisplay* savedActive_ = nullptr;
  SCoreGameSettings core_{};
  SCoreGameSettings* savedCore_ = nullptr;
  CHeadsUpDisplay hud_;
};

TEST_F(NarrativeLayer, TheBlackOutPanelCoversTheScreenInBlackThroughItsCycle) {
  HudObject* panel = hud_.GetNarrativeManager().GetObject(static_cast<int>(CHeadsUpDisplay::kBlackOutPanelId));
  ASSERT_NE(panel, nullptr) << "the layout places the panel";
  EXPECT_FALSE(panel->m_bVisible);
  EXPECT_FALSE(hud_.IsNarrativeHudEnabled());
  kestrel::script::g_steps.startBlackOut(2.0f, 3.0f, 2.0f, 320, 224);
  EXPECT_TRUE(hud_.IsNarrativeHudEnabled());
  EXPECT_EQ(panel->m_width, 320);
  EXPECT_EQ(panel->m_height, 224);
  EXPECT_EQ(panel->m_color.r + panel->m_color.g + panel->m_color.b, 0);
  EXPECT_TRUE(panel->m_bVisible);
  Step(2);
  EXPECT_EQ(panel->m_color.a, 127) << "half way up";
  Step(3);
  EXPECT_EQ(panel->m_color.a, 255) << "held black";
  Step(2);
  EXPECT_FALSE(panel->m_bVisible);
}

TEST_F(NarrativeLayer, ATextIsKeptUnderItsIdPlacedAndFadedOneObjectAnId) {
  const kestrel::script::NarrativeTextRequest request = Request("Dawn, the coast", 0x1234);
  for (int run = 0; run < 2; ++run) {
    kestrel::script::g_steps.showNarrativeText(request);
    EXPECT_EQ(NarrativeObjects(), 2) << "the panel and the text, run " << run;
    HudObject* object = hud_.GetNarrativeManager().GetObject(0x1234);
    ASSERT_NE(object, nullptr);
    ASSERT_NE(object->AsFontObject(), nullptr);
    EXPECT_EQ(object->m_color.r, 10);
    EXPECT_EQ(object->m_screenAlignFlags, 0x14u);
    EXPECT_TRUE(object->m_bVisible);
    const hud::NarrativeText* text = hud_.GetNarrativeText(0x1234);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text->text), "Dawn, the coast");
    EXPECT_EQ(text->alignment, 0x14u);
    Step(5);
    EXPECT_EQ(hud_.GetNarrativeManager().GetObject(0x1234), nullptr) << "the cycle ran out: the text went";
  }
  const std::string longText(100, 'x');
  kestrel::script::g_steps.showNarrativeText(Request(longText.c_str(), 0x4321));
  ASSERT_NE(hud_.GetNarrativeText(0x4321), nullptr);
  EXPECT_EQ(std::string(hud_.GetNarrativeText(0x4321)->text), longText.substr(0, hud::NarrativeText::kTextBytes - 1))
      << "a longer text is cut";
  EXPECT_TRUE(hud_.IsNarrativeHudEnabled());
  kestrel::script::g_steps.setNarrativeHudEnabled(false);
  EXPECT_FALSE(hud_.IsNarrativeHudEnabled());

  // The ended text's place went to 0x4321; seven more fill the places up.
  for (uint32_t id = 2; id <= CHeadsUpDisplay::kMaxNarrativeTexts + 1; ++id) {
    kestrel::script::g_steps.showNarrativeText(Request("line", 0x100 + id));
  }
  EXPECT_EQ(hud_.GetNarrativeText(0x100 + CHeadsUpDisplay::kMaxNarrativeTexts + 1), nullptr) << "the texts are full";
  EXPECT_EQ(hud_.GetNarrativeManager().GetObject(0x100 + CHeadsUpDisplay::kMaxNarrativeTexts + 1), nullptr);
  Build();
  EXPECT_EQ(hud_.GetNarrativeText(0x4321), nullptr) << "a rebuilt display forgets its texts";
}

// Texts whose cycles have ended give their places and objects to new ones, round after
// round; while all places show texts, a new text takes none.
TEST_F(NarrativeLayer, EndedTextsMakeRoomAndARefusedTextTakesNoPlace) {
  for (uint32_t round = 1; round <= 3; ++round) {
    for (uint32_t id = 1; id <= CHeadsUpDisplay::kMaxNarrativeTexts; ++id) {
      kestrel::script::g_steps.showNarrativeText(Request("line", (round << 8) | id));
      EXPECT_NE(hud_.GetNarrativeText((round << 8) | id), nullptr) << round << " " << id;
    }
    Step(5);
  }
  EXPECT_EQ(NarrativeObjects(), 1) << "the ended texts' objects went";

  // Eight texts still showing fill the places: a ninth is refused and takes none.
  for (uint32_t id = 1; id <= CHeadsUpDisplay::kMaxNarrativeTexts + 1; ++id) {
    kestrel::script::g_steps.showNarrativeText(Request("line", 0x500 + id));
  }
  EXPECT_EQ(hud_.GetNarrativeText(0x500 + CHeadsUpDisplay::kMaxNarrativeTexts + 1), nullptr);
  EXPECT_EQ(NarrativeObjects(), 1 + CHeadsUpDisplay::kMaxNarrativeTexts);
}

// Without an active display a black-out and a text do nothing; the narrative switch is
// every display's.
TEST_F(NarrativeLayer, WithoutAnActiveDisplayNothingHappens) {
  CHeadsUpDisplay::sm_pActiveHUD = nullptr;
  kestrel::script::g_steps.startBlackOut(1.0f, 1.0f, 1.0f, 640, 448);
  kestrel::script::g_steps.showNarrativeText(Request("line", 0x55));
  EXPECT_FALSE(CHeadsUpDisplay::IsNarrativeHudEnabled());
  EXPECT_EQ(hud_.GetNarrativeText(0x55), nullptr);
  EXPECT_FALSE(hud_.GetNarrativeManager().GetObject(static_cast<int>(CHeadsUpDisplay::kBlackOutPanelId))->m_bVisible);
  kestrel::script::g_steps.setNarrativeHudEnabled(true);
  EXPECT_TRUE(CHeadsUpDisplay::IsNarrativeHudEnabled());
  kestrel::script::g_steps.setNarrativeHudEnabled(false);
}

}  // namespace
}  // namespace narrative_layer_test
