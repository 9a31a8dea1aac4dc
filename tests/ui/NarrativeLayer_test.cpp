// The narrative layer of a heads-up display as the sequences' steps drive it: the
// black-out panel the layout places covers the screen in black through its fade
// cycle; a narrative text is kept under its id, placed and faded, one object an id;
// without an active display nothing happens.

#include <gtest/gtest.h>

#include <string>

#include "script/services/ScriptSteps.h"
#include "ui/hud/CHeadsUpDisplay.h"
#include "ui/UiServices.h"

namespace narrative_layer_test {
namespace {

class NarrativeLayer : public testing::Test {
 protected:
  void SetUp() override {
    savedSteps_ = kestrel::script::g_steps;
    savedActive_ = CHeadsUpDisplay::sm_pActiveHUD;
    FillScriptSteps();
    hud_.Initialize(0);
    CHeadsUpDisplay::sm_pActiveHUD = &hud_;
  }
  void TearDown() override {
    CHeadsUpDisplay::sm_pActiveHUD = savedActive_;
    kestrel::script::g_steps = savedSteps_;
  }
  void Step(int frames) {
    for (int i = 0; i < frames; ++i) hud_.Update(1.0f);
  }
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
  CHeadsUpDisplay hud_;
};

TEST_F(NarrativeLayer, TheBlackOutPanelCoversTheScreenInBlackThroughItsCycle) {
  hud::HudObject* panel = hud_.GetNarrativeManager().GetObject(CHeadsUpDisplay::kBlackOutPanelId);
  ASSERT_NE(panel, nullptr) << "the layout places the panel";
  EXPECT_FALSE(panel->visible);
  EXPECT_FALSE(hud_.IsNarrativeHudEnabled());
  kestrel::script::g_steps.startBlackOut(2.0f, 3.0f, 2.0f, 640, 448);
  EXPECT_TRUE(hud_.IsNarrativeHudEnabled());
  EXPECT_EQ(panel->width, 640);
  EXPECT_EQ(panel->height, 448);
  EXPECT_EQ(panel->red + panel->green + panel->blue, 0);
  EXPECT_TRUE(panel->visible);
  Step(2);
  EXPECT_EQ(panel->alpha, 127) << "half way up";
  Step(3);
  EXPECT_EQ(panel->alpha, 255) << "held black";
  Step(2);
  EXPECT_FALSE(panel->visible);
}

TEST_F(NarrativeLayer, ATextIsKeptUnderItsIdPlacedAndFadedOneObjectAnId) {
  const kestrel::script::NarrativeTextRequest request = Request("Dawn, the coast", 0x1234);
  for (int run = 0; run < 2; ++run) {
    kestrel::script::g_steps.showNarrativeText(request);
    EXPECT_EQ(hud_.GetNarrativeManager().GetNumObjects(), 2) << "the panel and the text, run " << run;
    hud::HudObject* object = hud_.GetNarrativeManager().GetObject(0x1234);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->x, 100.0f);
    EXPECT_EQ(object->y, 50.0f);
    EXPECT_EQ(object->red, 10);
    EXPECT_TRUE(object->visible);
    const hud::NarrativeText* text = hud_.GetNarrativeText(0x1234);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text->text), "Dawn, the coast");
    EXPECT_EQ(text->alignment, 0x14u);
    Step(5);
    EXPECT_FALSE(object->visible) << "the cycle ran out";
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
  hud_.Initialize(0);
  EXPECT_EQ(hud_.GetNarrativeText(0x1234), nullptr) << "a rebuilt display forgets its texts";
}

// Texts whose cycles have ended give their places and objects to new ones, level after
// level; a text the layer has no object for takes no place.
TEST_F(NarrativeLayer, EndedTextsMakeRoomAndARefusedTextTakesNoPlace) {
  for (uint32_t round = 1; round <= 3; ++round) {
    for (uint32_t id = 1; id <= CHeadsUpDisplay::kMaxNarrativeTexts; ++id) {
      kestrel::script::g_steps.showNarrativeText(Request("line", (round << 8) | id));
      EXPECT_NE(hud_.GetNarrativeText((round << 8) | id), nullptr) << round << " " << id;
    }
    Step(5);
  }
  EXPECT_EQ(hud_.GetNarrativeManager().GetNumObjects(), 1 + CHeadsUpDisplay::kMaxNarrativeTexts);

  hud_.Initialize(0);
  HudManager& layer = hud_.GetNarrativeManager();
  for (uint32_t id = 0x900; layer.GetNumObjects() < HudManager::kMaxObjects; ++id) ASSERT_NE(layer.Add(id), nullptr);
  for (uint32_t id = 1; id <= CHeadsUpDisplay::kMaxNarrativeTexts; ++id) {
    kestrel::script::g_steps.showNarrativeText(Request("line", 0x500 + id));
    EXPECT_EQ(hud_.GetNarrativeText(0x500 + id), nullptr) << id;
  }
  layer.ClearObjects();
  for (uint32_t id = 1; id <= CHeadsUpDisplay::kMaxNarrativeTexts; ++id) {
    kestrel::script::g_steps.showNarrativeText(Request("line", 0x600 + id));
    EXPECT_NE(hud_.GetNarrativeText(0x600 + id), nullptr) << id;
  }
}

TEST_F(NarrativeLayer, WithoutAnActiveDisplayNothingHappens) {
  CHeadsUpDisplay::sm_pActiveHUD = nullptr;
  kestrel::script::g_steps.startBlackOut(1.0f, 1.0f, 1.0f, 640, 448);
  kestrel::script::g_steps.showNarrativeText(Request("line", 0x55));
  kestrel::script::g_steps.setNarrativeHudEnabled(true);
  EXPECT_FALSE(hud_.IsNarrativeHudEnabled());
  EXPECT_EQ(hud_.GetNarrativeText(0x55), nullptr);
}

}  // namespace
}  // namespace narrative_layer_test
