// A HUD object's placement and alpha animations as a layer runs them each frame: the
// alignment against the view and against a parent with the offsets after it, the
// one-shot and blinking fades, the fade cycle; and the layer: objects by id, links
// that make trees (refusing loops), the mode lists, the objects that go once faded,
// the weapon's ammunition group and the text switch.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "render/CScreen.h"
#include "ui/hud/FontObject.h"
#include "ui/hud/HudManager.h"
#include "ui/hud/HudObject.h"
#include "ui/hud/SpriteObject.h"

namespace hud_object_test {

// A 640 x 448 screen at scale 1 with safe displacements 16 and 12; put back after.
class HudPlacement : public testing::Test {
 protected:
  void SetUp() override {
    saved_[0] = CScreen::m_sWidthScale;
    saved_[1] = CScreen::m_sHeightScale;
    saved_[2] = CScreen::m_2dXDisp;
    saved_[3] = CScreen::m_2dYDisp;
    savedWidth_ = CScreen::m_sWidth;
    savedHeight_ = CScreen::m_sHeight;
    CScreen::m_sWidthScale = 1.0f;
    CScreen::m_sHeightScale = 1.0f;
    CScreen::m_2dXDisp = 16.0f;
    CScreen::m_2dYDisp = 12.0f;
    CScreen::m_sWidth = 640;
    CScreen::m_sHeight = 448;
    HudObject::SetViewports(nullptr, 0);
  }
  void TearDown() override {
    CScreen::m_sWidthScale = saved_[0];
    CScreen::m_sHeightScale = saved_[1];
    CScreen::m_2dXDisp = saved_[2];
    CScreen::m_2dYDisp = saved_[3];
    CScreen::m_sWidth = savedWidth_;
    CScreen::m_sHeight = savedHeight_;
  }
  float saved_[4] = {};
  int32_t savedWidth_ = 0, savedHeight_ = 0;
};

void Step(HudObject& object, int frames) {
  for (int i = 0; i < frames; ++i) object.Update(1.0f, nullptr);
}

TEST_F(HudPlacement, AgainstTheViewTheFirstFlagOfEachAxisWinsAndTheOffsetFollows) {
  using H = HudObject;
  const struct {
    uint32_t flags;
    float x, y;
  } cases[] = {
      {H::kScreenTop | H::kScreenLeft, 16, 12},
      {H::kScreenVCentre | H::kScreenHCentre, 270, 199},
      // At the screen's edge the safe displacement keeps the object inside.
      {H::kScreenBottom | H::kScreenRight, 640 - 100 - 16, 448 - 50 - 12},
      {H::kScreenVCentre | H::kScreenTop | H::kScreenHCentre | H::kScreenLeft, 270, 199},
      {H::kScreenTop, 5, 12},  // no horizontal flag: x stays where it was
  };
  for (const auto& c : cases) {
    SpriteObject object(1);
    object.SetSize(100, 50);
    object.m_position = CVector3{5.0f, 7.0f, 0.0f};
    object.m_screenAlignFlags = c.flags;
    Step(object, 1);
    EXPECT_EQ(object.m_position.x, c.x) << std::hex << c.flags;
    EXPECT_EQ(object.m_position.y, c.y) << std::hex << c.flags;
  }
  // The offset is in design units, scaled to the screen.
  CScreen::m_sWidthScale = 2.0f;
  CScreen::m_sHeightScale = 0.5f;
  SpriteObject scaled(2);
  scaled.SetSize(10, 10);
  scaled.m_screenAlignFlags = H::kScreenTop | H::kScreenLeft;
  scaled.m_offset = CVector3{3.0f, 4.0f, 0.0f};
  Step(scaled, 1);
  EXPECT_EQ(scaled.m_position.x, 16.0f + 6.0f);
  EXPECT_EQ(scaled.m_position.y, 12.0f + 2.0f);
  // Without flags the position is the object's own, offset or not.
  SpriteObject free(3);
  free.m_position = CVector3{40.0f, 30.0f, 0.0f};
  free.m_offset = CVector3{3.0f, 4.0f, 0.0f};
  Step(free, 1);
  EXPECT_EQ(free.m_position.x, 40.0f);
  EXPECT_EQ(free.m_position.y, 30.0f);
}

TEST_F(HudPlacement, AgainstTheParentEachFlagPlacesTheChildOnItsSideOfTheParent) {
  using H = HudObject;
  // A 100 x 40 parent at (200, 100) and a 20 x 10 child.
  const struct {
    uint32_t flags;
    float x, y;
  } cases[] = {
      {H::kParentVCentre | H::kParentHCentre, 240, 115}, {H::kParentAbove | H::kParentLeftOf, 180, 90},
      {H::kParentBelow | H::kParentRightOf, 300, 140},   {H::kParentTopIn | H::kParentLeftIn, 200, 100},
      {H::kParentBottomIn | H::kParentRightIn, 280, 130},
  };
  for (const auto& c : cases) {
    HudManager layer;
    auto* parent = new SpriteObject(1);
    auto* child = new SpriteObject(2);
    parent->SetSize(100, 40);
    parent->m_position = CVector3{200.0f, 100.0f, 0.0f};
    child->SetSize(20, 10);
    layer.Add(parent, HudManager::kModeNormal);
    layer.Add(child, HudManager::kModeNormal);
    ASSERT_TRUE(layer.Link(1, 2, c.flags, 0));
    layer.Update(1.0f, nullptr);
    EXPECT_EQ(child->m_position.x, c.x) << std::hex << c.flags;
    EXPECT_EQ(child->m_position.y, c.y) << std::hex << c.flags;
  }
}

TEST(HudFades, AOneShotFadeTakesTheAlphaDownThenHidesTheObjectWithItsAlphaBack) {
  SpriteObject object(1);
  object.m_color.a = 200;
  object.StartOneShotFade(10.0f);
  Step(object, 1);
  EXPECT_TRUE(object.m_bFading);
  EXPECT_EQ(object.m_color.a, 255) << "the fall starts at full alpha";
  Step(object, 5);
  EXPECT_EQ(object.m_color.a, 127);
  Step(object, 4);
  EXPECT_TRUE(object.m_bVisible);
  EXPECT_EQ(object.m_color.a, 25);
  Step(object, 1);
  EXPECT_FALSE(object.m_bVisible);
  EXPECT_FALSE(object.m_bFading);
  EXPECT_EQ(object.m_color.a, 200);
  EXPECT_EQ(object.m_fFadePeriod, 0.0f);
}

TEST(HudFades, ABlinkingFadeRunsItsFallsAndAStopGivesTheAlphaBack) {
  SpriteObject object(1);
  object.StartBlinkingFade(2.0f, 2);
  object.StartBlinkingFade(2.0f, 9);  // the running fade's period: nothing changes
  EXPECT_EQ(object.m_blinkCount, 2);
  // Two falls with a rise between take 7 steps; the next one hides the object.
  Step(object, 7);
  EXPECT_TRUE(object.m_bVisible);
  EXPECT_EQ(object.m_color.a, 0);
  Step(object, 1);
  EXPECT_FALSE(object.m_bVisible);
  EXPECT_EQ(object.m_color.a, 255);

  SpriteObject endless(2);
  endless.StartBlinkingFade(3.0f, -1);
  Step(endless, 50);
  EXPECT_TRUE(endless.m_bFading);
  endless.StopFade();
  EXPECT_FALSE(endless.m_bFading);
  EXPECT_EQ(endless.m_color.a, 255);
  EXPECT_TRUE(endless.m_bVisible);
  endless.StopFade();  // not fading: nothing changes
  EXPECT_EQ(endless.m_color.a, 255);
}

TEST(HudFades, AFadeOfNoLengthOrNoNumberDoesNotStart) {
  for (float period : {0.0f, -5.0f, std::nanf(""), std::numeric_limits<float>::infinity()}) {
    SpriteObject object(1);
    object.StartOneShotFade(period);
    Step(object, 3);
    EXPECT_FALSE(object.m_bFading) << period;
    EXPECT_TRUE(object.m_bVisible);
    EXPECT_EQ(object.m_color.a, 255);
  }
}

TEST(HudFades, AFadeCycleRisesHoldsFallsAndThenHidesTheObjectWithItsChildren) {
  HudManager layer;
  auto* object = new SpriteObject(1);
  auto* child = new SpriteObject(2);
  layer.Add(object, HudManager::kModeNormal);
  layer.Add(child, HudManager::kModeNormal);
  ASSERT_TRUE(layer.Link(1, 2, HudObject::kParentTopIn, 0));
  object->SetVisibility(false, HudObject::kWithChildren);
  object->StartFadeCycle(4.0f, 2.0f, 4.0f, 0.0f);
  EXPECT_TRUE(object->m_bVisible);
  EXPECT_TRUE(child->m_bVisible);
  // The alpha each update sets, the cycle's time running from 0 by 1 frame.
  const int expected[] = {0, 63, 127, 191, 255, 255, 255, 191, 127, 63};
  for (int frame = 0; frame < 10; ++frame) {
    EXPECT_TRUE(object->m_bVisible) << frame;
    layer.Update(1.0f, nullptr);
    EXPECT_EQ(object->m_color.a, expected[frame]) << frame;
  }
  EXPECT_FALSE(object->m_bVisible) << "the cycle's end hides the object";
  EXPECT_FALSE(child->m_bVisible);
  EXPECT_FALSE(object->m_bFadeCycleActive);
}

TEST(HudFades, AFadeCycleCountsBadPhasesAsNoneAndWaitsForABlinkingFade) {
  SpriteObject object(1);
  object.StartFadeCycle(std::nanf(""), -3.0f, 2.0f, std::numeric_limits<float>::infinity());
  EXPECT_EQ(object.m_fFadeCycleLength, 2.0f);
  Step(object, 2);
  EXPECT_FALSE(object.m_bVisible) << "a cycle of bad phases still ends";

  SpriteObject blinking(2);
  blinking.StartBlinkingFade(3.0f, -1);
  blinking.StartFadeCycle(1.0f, 1.0f, 1.0f, 0.0f);
  Step(blinking, 10);
  EXPECT_TRUE(blinking.m_bFadeCycleActive) << "the cycle does not run while the blink does";
  EXPECT_EQ(blinking.m_fFadeCycleTime, 0.0f);
}

TEST(HudManager, ObjectsAreFoundByIdAndAReplacedOneIsStillFreed) {
  HudManager layer;
  EXPECT_EQ(layer.GetObject(0x1234), nullptr);
  layer.Add(nullptr, HudManager::kModeNormal);
  EXPECT_EQ(layer.GetObjectCount(), 0);
  auto* first = new SpriteObject(0x1234);
  layer.Add(first, HudManager::kModeNormal);
  layer.Add(first, HudManager::kModeNormal);
  EXPECT_EQ(layer.GetList(HudManager::kModeNormal).size(), 1u) << "once in a list";
  auto* second = new SpriteObject(0x1234);
  layer.Add(second, HudManager::kModeSecond);
  EXPECT_EQ(layer.GetObject(0x1234), second);
  EXPECT_EQ(layer.GetList(HudManager::kModeNormal).front(), first) << "the replaced object keeps its place";
  layer.ClearObjects();  // frees both (the sanitizer build would see a leak)
  EXPECT_EQ(layer.GetObject(0x1234), nullptr);
  EXPECT_TRUE(layer.GetList(HudManager::kModeNormal).empty());
}

TEST(HudManager, LinksMakeTreesWhoseRootsStandInTheListsAndNeverALoop) {
  HudManager layer;
  for (int id = 1; id <= 4; ++id) layer.Add(new SpriteObject(id), HudManager::kModeNormal);
  HudObject& one = *layer.GetObject(1);
  ASSERT_TRUE(layer.Link(1, 2, HudObject::kParentBelow, 0));
  ASSERT_TRUE(layer.Link(2, 3, HudObject::kParentBelow, 0));
  ASSERT_TRUE(layer.Link(1, 4, HudObject::kParentBelow, 2));  // before 2
  const std::vector<HudObject*>& list = layer.GetList(HudManager::kModeNormal);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list.front(), &one);
  ASSERT_EQ(one.m_children.size(), 2u);
  EXPECT_EQ(one.m_children[0]->m_crc, 4);
  EXPECT_EQ(one.m_children[1]->m_crc, 2);
  // A link whose parent lies in the child's subtree is refused, as is one to itself or
  // to a missing object; nothing changes.
  EXPECT_FALSE(layer.Link(3, 1, HudObject::kParentBelow, 0));
  EXPECT_FALSE(layer.Link(2, 2, HudObject::kParentBelow, 0));
  EXPECT_FALSE(layer.Link(1, 99, HudObject::kParentBelow, 0));
  EXPECT_EQ(one.m_pParent, nullptr);
  EXPECT_EQ(list.size(), 1u);
  // Relinking moves the child with its subtree.
  ASSERT_TRUE(layer.Link(4, 2, HudObject::kParentAbove, 0));
  EXPECT_EQ(one.m_children.size(), 1u);
  EXPECT_EQ(layer.GetObject(2)->m_pParent->m_crc, 4);
  EXPECT_EQ(layer.GetObject(2)->m_parentAlignFlags, HudObject::kParentAbove);
  // Hiding a subtree reaches its leaves; drawing and updating run through the root.
  layer.SetObjectVisibility(4, HudManager::kHide);
  EXPECT_FALSE(layer.GetObject(3)->m_bVisible);
  EXPECT_TRUE(one.m_bVisible);
}

TEST(HudManager, OnlyTheCurrentModesListRuns) {
  HudManager layer;
  auto* normal = new SpriteObject(1);
  auto* overlay = new SpriteObject(2);
  layer.Add(normal, HudManager::kModeNormal);
  layer.Add(overlay, HudManager::kModeWeaponOverlay);
  normal->StartOneShotFade(2.0f);
  overlay->StartOneShotFade(2.0f);
  layer.SetMode(HudManager::kModeWeaponOverlay);
  layer.Update(1.0f, nullptr);
  EXPECT_TRUE(overlay->m_bFading);
  EXPECT_FALSE(normal->m_bFading);
}

TEST(HudManager, AnObjectThatAskedToGoIsDeletedOnceItsCycleEndsReplacedOrNot) {
  HudManager layer;
  for (int round = 0; round < 3; ++round) {
    auto* text = new SpriteObject(0x55);  // the same id each round: the earlier ones are replaced
    text->m_bDeleteWhenFaded = true;
    layer.Add(text, HudManager::kModeNormal);
    text->StartFadeCycle(1.0f, 1.0f, 1.0f, 0.0f);
  }
  auto* keeper = new SpriteObject(0x66);
  layer.Add(keeper, HudManager::kModeNormal);
  keeper->StartFadeCycle(1.0f, 0.0f, 0.0f, 0.0f);
  for (int frame = 0; frame < 4; ++frame) layer.Update(1.0f, nullptr);
  EXPECT_EQ(layer.GetObject(0x55), nullptr);
  EXPECT_EQ(layer.GetObject(0x66), keeper) << "an object that did not ask stays";
  EXPECT_EQ(layer.GetList(HudManager::kModeNormal).size(), 1u);
}

TEST(HudManager, TheWeaponsAmmunitionGroupShowsWhatItsKindHas) {
  using M = HudManager;
  const struct {
    M::eWeaponStats kind;
    bool panel, ammo, grenades, frame;
  } cases[] = {
      {M::kWeaponAmmo, true, true, true, true},
      {M::kWeaponOverheat, true, false, false, false},  // the panel keeps its state
      {M::kWeaponGrenadesOnly, false, false, true, true},
  };
  for (const auto& c : cases) {
    HudManager layer;
    for (uint32_t id : {M::kWeaponStatsPanelId, M::kAmmoObjectId, M::kGrenadesObjectId, M::kWeaponStatsFrameId}) {
      layer.Add(new SpriteObject(static_cast<int>(id)), M::kModeNormal);
    }
    layer.SetWeaponStatsFor(c.kind);
    EXPECT_EQ(layer.GetObject(static_cast<int>(M::kWeaponStatsPanelId))->m_bVisible, c.panel) << c.kind;
    EXPECT_EQ(layer.GetObject(static_cast<int>(M::kAmmoObjectId))->m_bVisible, c.ammo) << c.kind;
    EXPECT_EQ(layer.GetObject(static_cast<int>(M::kGrenadesObjectId))->m_bVisible, c.grenades) << c.kind;
    EXPECT_EQ(layer.GetObject(static_cast<int>(M::kWeaponStatsFrameId))->m_bVisible, c.frame) << c.kind;
  }
  // Without the grenades object nothing changes.
  HudManager partial;
  partial.Add(new SpriteObject(static_cast<int>(M::kWeaponStatsPanelId)), M::kModeNormal);
  partial.Add(new SpriteObject(static_cast<int>(M::kAmmoObjectId)), M::kModeNormal);
  partial.SetWeaponStatsFor(M::kWeaponGrenadesOnly);
  EXPECT_TRUE(partial.GetObject(static_cast<int>(M::kAmmoObjectId))->m_bVisible);
}

TEST(HudManager, TheTextSwitchReachesTextObjectsOnly) {
  HudManager layer;
  auto* text = new FontObject(1);
  auto* sprite = new SpriteObject(2);
  layer.Add(text, HudManager::kModeNormal);
  layer.Add(sprite, HudManager::kModeNormal);
  layer.SetTextObjectsVisibility(HudManager::kHide);
  EXPECT_FALSE(text->m_bVisible);
  EXPECT_TRUE(sprite->m_bVisible);
  layer.SetTextObjectsVisibility(HudManager::kShow);
  EXPECT_TRUE(text->m_bVisible);
}

}  // namespace hud_object_test
