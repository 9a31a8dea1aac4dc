// The HUD's general widgets as a display's layer runs them: the sprite bar that fills
// towards its target, the dynamic crosshair's spread and colour, the compass's bead
// pool, placement, flashes and alpha, and the objectives overlay's lines and boxes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "audio/GameSoundEvents.h"
#include "core/CMatrix.h"
#include "core/CRC32.h"
#include "core/MathFun.h"
#include "core/StringTable.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "render/CScreen.h"
#include "scene/IAvatarContext.h"
#include "scene/SceneNode.h"
#include "ui/hud/CHeadsUpDisplay.h"
#include "ui/hud/Compass.h"
#include "ui/hud/DynamicCrosshair.h"
#include "ui/hud/FontObject.h"
#include "ui/hud/HudColours.h"
#include "ui/hud/HudManager.h"
#include "ui/hud/GrenadeIndicator.h"
#include "ui/hud/HudBombTimer.h"
#include "ui/hud/HudObjectivesOverlay.h"
#include "ui/hud/HudTimer.h"
#include "ui/hud/Meters.h"
#include "ui/hud/PlayerStatusWidgets.h"

namespace hud_widgets_test {

using kestrel::core::kHalfPi;

// Packs red into the top byte and alpha into the lowest, so a failed comparison prints one number:
// {64, 64, 64, 255} becomes 0x404040FF. Widening before the shift matters, because a red of 128 or
// more shifted by 24 would not fit a signed int.
uint32_t Rgba(const CColor& c) {
  return static_cast<uint32_t>(c.r) << 24 | static_cast<uint32_t>(c.g) << 16 | static_cast<uint32_t>(c.b) << 8 | c.a;
}

// A viewer standing at a place, facing along a ground direction.
class Viewer : public IAvatarContext {
 public:
  // The right vector is the forward one turned a quarter clockwise seen from above: facing (0, 1)
  // gives right (1, 0), and facing (1, 0) gives (0, -1). Forward should be level and of length
  // one, since nothing here normalises it.
  void Stand(const CVector3& position, const CVector3& forward) {
    CMatrix matrix(true);
    matrix.SetFront(forward);
    matrix.SetRight(CVector3{forward.y, -forward.x, 0.0f});
    matrix.SetPos(position);
    node_.SetTMLocalToWorld(matrix);
  }
  SceneNode* GetAvatarNode() override { return &node_; }
  float GetHealth() const override { return health; }
  float GetHealthMax() const override { return 100.0f; }
  int32_t GetStanceIndex() const override { return stance; }

  float health = 100.0f;
  int32_t stance = 2;  // standing

 private:
  SceneNode node_;
};

// An active display of its own with single-player settings at scale 1; put back after.
class HudWidgets : public testing::Test {
 protected:
  void SetUp() override {
    savedHud_ = CHeadsUpDisplay::sm_pActiveHUD;
    savedCore_ = g_GameSettings.GetCoreSettings();
    std::memset(static_cast<void*>(&core_), 0, sizeof core_);
    g_GameSettings.AttachCoreSettings(&core_);
    // The display and the settings are members of the fixture, so TearDown must restore both
    // global pointers before they are destroyed.
    CHeadsUpDisplay::sm_pActiveHUD = &display_;
  }
  void TearDown() override {
    CHeadsUpDisplay::sm_pActiveHUD = savedHud_;
    g_GameSettings.AttachCoreSettings(savedCore_);
  }
  HudManager& Main() { return display_.GetMainManager(); }

  CHeadsUpDisplay display_;
  SCoreGameSettings core_{};
  CHeadsUpDisplay* savedHud_ = nullptr;
  SCoreGameSettings* savedCore_ = nullptr;
};

// ---- the bar ----

TEST(HudMeter, AFarEndBarStoresTheRemainderAndASmoothFillTakesAHundredFramesForTheWholeBar) {
  hud::Meter reversed(1, 0.0f);
  // With direction -1 the bar keeps one minus the progress, so 0.3 is stored as 0.7. Without the
  // second argument only the target moves; with true the shown value jumps too, to 1 - 0.25 =
  // 0.75.
  reversed.SetDirection(-1.0f);
  reversed.SetProgress(0.3f);
  EXPECT_FLOAT_EQ(reversed.m_targetProgress, 0.7f);
  EXPECT_EQ(reversed.m_shownProgress, 0.0f) << "not at once";
  reversed.SetProgress(0.25f, true);
  EXPECT_FLOAT_EQ(reversed.m_shownProgress, 0.75f);

  hud::Meter smooth(2, 0.0f);
  smooth.SetProgress(1.0f);
  // Each frame moves the shown value by 0.01, so 99 frames reach 0.99. Adding 0.01 repeatedly
  // gathers rounding error, which is why the first checks allow a tolerance and exact equality is
  // expected only one frame after the hundredth.
  for (int frame = 0; frame < 99; ++frame) smooth.Update(1.0f, nullptr);
  EXPECT_NEAR(smooth.m_shownProgress, 0.99f, 1e-5f);
  smooth.Update(1.0f, nullptr);
  EXPECT_NEAR(smooth.m_shownProgress, 1.0f, 1e-5f) << "the whole bar in a hundred frames";
  smooth.Update(1.0f, nullptr);
  EXPECT_EQ(smooth.m_shownProgress, 1.0f) << "and never past the target";
  // The fall from 1 to 0.995 is half a step, so a full step of 0.01 would overshoot to 0.99 if it
  // were not held at the target.
  smooth.SetProgress(0.995f);
  smooth.Update(1.0f, nullptr);
  EXPECT_FLOAT_EQ(smooth.m_shownProgress, 0.995f) << "the fall stops at the target";

  hud::Meter sudden(3, 0.0f);
  // With smoothing off, one Update takes the shown value the whole way to the target.
  sudden.m_smooth = false;
  sudden.SetProgress(0.6f);
  sudden.Update(1.0f, nullptr);
  EXPECT_FLOAT_EQ(sudden.m_shownProgress, 0.6f);
}

TEST_F(HudWidgets, TheHealthBarStartsFullAndFollowsTheAvatarsHealth) {
  hud::HealthMeter* holder = new hud::HealthMeter(10);
  Main().Add(holder, HudManager::kModeNormal);
  // The holder has to stand both a missing bar and a null avatar, as it can be updated before
  // SetMeter.
  holder->Update(1.0f, nullptr);  // no bar: nothing
  hud::Meter* bar = new hud::Meter(11, 0.0f);
  holder->SetMeter(bar, Main());
  EXPECT_EQ(bar->m_shownProgress, 1.0f);
  EXPECT_FALSE(bar->m_vertical);
  EXPECT_EQ(bar->m_pParent, holder);
  Viewer viewer;
  viewer.health = 60.0f;
  // The bar starts full and the viewer has 60 of 100 health, so the fall from 1 to 0.6 takes 40
  // steps of 0.01.
  for (int frame = 0; frame < 40; ++frame) holder->Update(1.0f, &viewer);
  EXPECT_NEAR(bar->m_shownProgress, 0.6f, 1e-5f);
  EXPECT_EQ(bar->m_color.a, 255) << "no dimming while the dimmer is off";
}

// ---- the crosshair ----

TEST_F(HudWidgets, TheCrosshairsArmsSpreadWithTheAccuracyWithinItsRadiiAndTakeTheModesAlpha) {
  hud::DynamicCrosshair* crosshair = new hud::DynamicCrosshair(20);
  crosshair->SetSize(32, 32);
  crosshair->SetRadii(4.0f, 16.0f);
  Main().Add(crosshair, HudManager::kModeNormal);
  // Init takes no manager, yet the arms can be found in the layer afterwards under their
  // CrosshairCRC ids, so it follows Add.
  crosshair->Init();
  ASSERT_NE(crosshair->m_centre, nullptr);
  EXPECT_EQ(crosshair->m_centre->m_width, 9.0f);
  EXPECT_EQ(Main().GetObject(static_cast<int>(hud::CrosshairCRC[3])), crosshair->m_arms[3]);
  // The radius runs from 4 at accuracy 0 to 16 at accuracy 1: 0.5 gives 4 + 0.5 * 12 = 10. Values
  // beyond either end are held there, so 1.5 gives 16 and -1 gives 4. NaN must also end at 4;
  // since comparisons with it are false, a rewritten clamp could easily let it through into the
  // offsets.
  const struct {
    float accuracy, radius;
  } cases[] = {{0.0f, 4.0f}, {0.5f, 10.0f}, {1.5f, 16.0f}, {-1.0f, 4.0f}, {NAN, 4.0f}};
  for (const auto& c : cases) {
    crosshair->SetAccuracy(c.accuracy, 0.0f);
    crosshair->Update(1.0f, nullptr);
    // Screen y grows downwards, so the arm below the centre has the positive offset.
    EXPECT_FLOAT_EQ(crosshair->m_arms[0]->m_offset.y, c.radius) << c.accuracy;   // below
    EXPECT_FLOAT_EQ(crosshair->m_arms[1]->m_offset.y, -c.radius) << c.accuracy;  // above
    EXPECT_FLOAT_EQ(crosshair->m_arms[2]->m_offset.x, -c.radius) << c.accuracy;  // left
    EXPECT_FLOAT_EQ(crosshair->m_arms[3]->m_offset.x, c.radius) << c.accuracy;   // right
  }
  // The mode takes effect on the next Update, not in the setter's checks here. Mode 1 dims the
  // arms and the dot alike to 44, and returning to mode 0 gives the arms 127 again.
  crosshair->SetDisplayMode(1);
  crosshair->Update(1.0f, nullptr);
  EXPECT_EQ(crosshair->m_arms[0]->m_color.a, 44);
  EXPECT_EQ(crosshair->m_centre->m_color.a, 44);
  crosshair->SetDisplayMode(0);
  crosshair->Update(1.0f, nullptr);
  EXPECT_EQ(crosshair->m_arms[0]->m_color.a, 127);

  // The argument decides what happens to the dot: Disable(false) hides the arms but leaves it
  // visible, and Enable(true) brings the arms back and hides it.
  crosshair->Disable(false);
  EXPECT_FALSE(crosshair->m_arms[2]->m_bVisible);
  EXPECT_TRUE(crosshair->m_centre->m_bVisible);
  crosshair->Enable(true);
  EXPECT_TRUE(crosshair->m_arms[2]->m_bVisible);
  EXPECT_FALSE(crosshair->m_centre->m_bVisible) << "the full form hides the dot";
}

// ---- the compass ----

class HudCompass : public HudWidgets {
 protected:
  void SetUp() override {
    HudWidgets::SetUp();
    compass_ = new hud::Compass(30);
    compass_->SetSize(64, 64);
    Main().Add(compass_, HudManager::kModeNormal);
    compass_->Initialize(Main());
  }
  // Beads are keyed by a pointer-typed id. This makes one from a plain number, so the tests need
  // no real objects behind their beads.
  static const void* Id(uint32_t number) { return hud::Compass::NumberedBeadId(number); }

  hud::Compass* compass_ = nullptr;
};

TEST_F(HudCompass, ThePoolHoldsFiftyBeadsAndAnIdAddedAgainIsUpdatedInItsSlot) {
  EXPECT_EQ(compass_->FindBeadByCRC(Id(1)), -1);
  // Ids start at 1 and slots at 0, so bead 7 is in slot 6, the one followed through the rest of
  // this test.
  for (uint32_t number = 1; number <= hud::Compass::kMaxBeads; ++number) {
    ASSERT_EQ(compass_->AddCompassBead(Id(number), hud::Compass::kNeutralBead, CVector3{}, 0, nullptr),
              static_cast<int32_t>(number - 1));
  }
  // A full pool refuses a new id with -1 and leaves the count alone, while an id already held can
  // still be updated, as the next calls show.
  EXPECT_EQ(compass_->AddCompassBead(Id(51), hud::Compass::kNeutralBead, CVector3{}, 0, nullptr), -1);
  EXPECT_EQ(compass_->GetNumBeads(), hud::Compass::kMaxBeads);

  // The same type moves the bead: no new flash (a neutral bead has none anyway).
  EXPECT_EQ(compass_->AddCompassBead(Id(7), hud::Compass::kNeutralBead, CVector3{3, 0, 0}, 0, nullptr), 6);
  EXPECT_EQ(compass_->GetBead(6).position.x, 3.0f);
  EXPECT_FALSE(compass_->GetBead(6).flashing);
  // Another type reuses the slot and starts the new type's flash: 4 s in 0.5 s pulses.
  EXPECT_EQ(compass_->AddCompassBead(Id(7), hud::Compass::kAlliedBead, CVector3{}, 0, nullptr), 6);
  EXPECT_EQ(compass_->GetNumBeads(), hud::Compass::kMaxBeads);
  EXPECT_TRUE(compass_->GetBead(6).flashing);
  // Flash times are stored in ticks, so the seconds are multiplied by the screen's tick rate.
  EXPECT_FLOAT_EQ(compass_->GetBead(6).flashDuration, 4.0f * CScreen::m_sTickPerSecond);
  EXPECT_FLOAT_EQ(compass_->GetBead(6).flashPeriod, 0.5f * CScreen::m_sTickPerSecond);
  // A duration of zero ends the flash. The result tells whether the bead was found, not whether it
  // now flashes: true here, and false for id 99, which was never added.
  EXPECT_TRUE(compass_->FlashBead(Id(7), 0.0f, 0.5f, CColor{}));
  EXPECT_FALSE(compass_->GetBead(6).flashing);
  EXPECT_FALSE(compass_->FlashBead(Id(99), 1.0f, 0.5f, CColor{}));

  EXPECT_EQ(compass_->RemoveCompassBead(Id(7)), -1);
  EXPECT_EQ(compass_->GetNumBeads(), hud::Compass::kMaxBeads - 1);
  // The freed slot is the next one given out, so the new bead lands in slot 6. The other beads
  // kept their places, and indices held for them stay valid across a removal.
  EXPECT_EQ(compass_->AddCompassBead(Id(51), hud::Compass::kNeutralBead, CVector3{}, 0, nullptr), 6);
}

TEST_F(HudCompass, APrimaryBeadTakesItsCompanionsWithIt) {
  compass_->AddCompassBead(Id(1), hud::Compass::kPrimaryBead, CVector3{}, 0, nullptr);
  compass_->AddCompassBead(Id(hud::PrimaryLeftBeadCRC), hud::Compass::kPrimaryBead + 1, CVector3{}, 0, nullptr);
  compass_->AddCompassBead(Id(hud::PrimaryRightBeadCRC), hud::Compass::kPrimaryBead + 1, CVector3{}, 0, nullptr);
  // Only the primary bead is named, yet the count goes from three to none. The companions are
  // recognised by their fixed left and right ids, so those ids must be the ones used when adding
  // them.
  compass_->RemoveCompassBead(Id(1));
  EXPECT_EQ(compass_->GetNumBeads(), 0);
}

TEST_F(HudCompass, ANewEnemySoldierBeadIsNotAddedAtDifficultyTwo) {
  core_.difficulty = 2;
  // A refused soldier returns 0, the same value as a bead placed in slot 0 a few lines below. The
  // return alone cannot tell the two apart, so the count is checked each time.
  EXPECT_EQ(compass_->AddCompassBead(Id(1), hud::Compass::kEnemySoldierBead, CVector3{}, 0, nullptr), 0);
  EXPECT_EQ(compass_->GetNumBeads(), 0);
  core_.difficulty = 1;
  EXPECT_EQ(compass_->AddCompassBead(Id(1), hud::Compass::kEnemySoldierBead, CVector3{}, 0, nullptr), 0);
  EXPECT_EQ(compass_->GetNumBeads(), 1);
}

// Facing +y: a thing ahead sits above the centre, one due +x to the right with its
// arrow turned by -pi/2; within 20 units a bead moves in towards the centre.
TEST_F(HudCompass, BeadsSitByBearingAndDistanceAndTurnWithTheViewer) {
  Viewer viewer;
  viewer.Stand(CVector3{0, 0, 0}, CVector3{0, 1, 0});
  // The four beads cover the distance rule, with the full radius of 32 reached at 20 units. The
  // first, at 30, is held on the rim; the second, at 10, sits at 10 / 20 * 32 = 16; the fourth, at
  // exactly 20, is on the rim. The third lies on the viewer, where no bearing exists, and must
  // come out at the centre and not as NaN.
  compass_->AddCompassBead(Id(1), hud::Compass::kAlliedBead, CVector3{30, 0, 0}, 0, nullptr);
  compass_->AddCompassBead(Id(2), hud::Compass::kNeutralBead, CVector3{0, 10, 0}, 0, nullptr);
  compass_->AddCompassBead(Id(3), hud::Compass::kNeutralBead, CVector3{0, 0, 0}, 0, nullptr);
  compass_->AddCompassBead(Id(4), hud::Compass::kNeutralBead, CVector3{0, -20, 0}, 0, nullptr);
  compass_->Update(1.0f, &viewer);
  const float rim = 32.0f;  // half the compass's width, beads without art
  const hud::Compass::Bead& east = compass_->GetBead(0);
  EXPECT_NEAR(east.screenOffset.x, rim, 1e-4f);
  EXPECT_NEAR(east.screenOffset.y, 0.0f, 1e-4f);
  EXPECT_NEAR(east.object->m_rotation, -kHalfPi, 1e-5f);
  EXPECT_EQ(east.object->m_currentSprite, 1) << "far: the second element";
  EXPECT_EQ(east.object->m_offset, east.screenOffset);
  EXPECT_TRUE(east.object->m_bVisible);
  EXPECT_NEAR(compass_->GetBead(1).screenOffset.y, -0.5f * rim, 1e-4f) << "ahead, half way in";
  EXPECT_EQ(compass_->GetBead(1).object->m_currentSprite, 0) << "near: the first element";
  EXPECT_NEAR(compass_->GetBead(2).screenOffset.Length(), 0.0f, 1e-6f) << "on the viewer: the centre";
  EXPECT_NEAR(compass_->GetBead(3).screenOffset.y, rim, 1e-4f) << "20 units behind: on the rim below";

  // Turning to face +x brings the east bead to the top.
  viewer.Stand(CVector3{0, 0, 0}, CVector3{1, 0, 0});
  // The bead itself has not moved. Its place is worked out again from the viewer's matrix in each
  // Update, so turning alone is enough to carry it round the rim.
  compass_->Update(1.0f, &viewer);
  EXPECT_NEAR(compass_->GetBead(0).screenOffset.x, 0.0f, 1e-4f);
  EXPECT_NEAR(compass_->GetBead(0).screenOffset.y, -rim, 1e-4f);
}

TEST_F(HudCompass, ASideBeadCloseAboveOrBelowRaisesTheHeightMarker) {
  // Marker 0 means above, 1 below and -1 none. A height difference of 3 counts and 2.5 does not,
  // while a ground distance of 5 is still close and 5.1 is not. The primary bead gets no marker
  // even 9 units up, so the kind matters as well as the place.
  const struct {
    CVector3 position;
    int32_t kind;
    int32_t marker;
  } cases[] = {
      {{5.0f, 0.0f, 3.0f}, hud::Compass::kAlliedBead, 0},   {{5.0f, 0.0f, -3.0f}, hud::Compass::kAxisBead, 1},
      {{5.0f, 0.0f, 2.5f}, hud::Compass::kAlliedBead, -1},  {{5.1f, 0.0f, 3.0f}, hud::Compass::kAlliedBead, -1},
      {{1.0f, 0.0f, 9.0f}, hud::Compass::kPrimaryBead, -1},
  };
  Viewer viewer;
  viewer.Stand(CVector3{0, 0, 0}, CVector3{0, 1, 0});
  for (const auto& c : cases) {
    compass_->AddCompassBead(Id(1), c.kind, c.position, 0, nullptr);
    compass_->Update(1.0f, &viewer);
    EXPECT_EQ(compass_->GetBead(0).heightMarker, c.marker) << c.position.x << " " << c.position.z;
    // Removing the bead makes the next case start as a new one in slot 0, so no marker or type
    // carries over from the case before.
    compass_->RemoveCompassBead(Id(1));
  }
}

TEST_F(HudCompass, TheCompassAlphaScalesEveryBeadAndAFlashPulsesInItsColour) {
  Viewer viewer;
  viewer.Stand(CVector3{0, 0, 0}, CVector3{0, 1, 0});
  compass_->AddCompassBead(Id(1), hud::Compass::kNeutralBead, CVector3{0, 30, 0}, 0, nullptr);
  compass_->Update(1.0f, &viewer);
  EXPECT_EQ(Rgba(compass_->GetBead(0).object->m_color), Rgba(hud::NeutralBeadColor));
  // The compass's own alpha multiplies that of its beads, so 0 hides them whatever their colour.
  // It goes back to 255 before the flash, to let the flash's 200 come through unscaled.
  compass_->m_color.a = 0;
  compass_->Update(1.0f, &viewer);
  EXPECT_EQ(compass_->GetBead(0).object->m_color.a, 0);
  compass_->m_color.a = 255;
  // A quarter of a 4-frame pulse in: the peak, full flash alpha.
  compass_->FlashBeadFrames(Id(1), 100.0f, 4.0f, CColor{255, 255, 255, 200});
  // One frame of a four-frame pulse is the quarter where a sine wave peaks, so the bead shows the
  // flash colour in full.
  compass_->Update(1.0f, &viewer);
  EXPECT_EQ(compass_->GetBead(0).object->m_color.r, 255);
  EXPECT_EQ(compass_->GetBead(0).object->m_color.a, 200);
}

// ---- the objectives overlay ----

TEST_F(HudWidgets, TheOverlayShowsEachLineInItsColourWithItsBoxAndTheNoObjectivesLineWhenEmpty) {
  hud::HudObjectivesOverlay* overlay = new hud::HudObjectivesOverlay(40);
  Main().Add(overlay, HudManager::kModeNormal);
  const CColor completed{10, 200, 10, 255};
  const CColor active{200, 200, 10, 255};
  overlay->Init(0, 16, CVector3{}, completed, active, Main());
  // The overlay's parts are reached through the layer by the CRC of their generated names, so
  // these format strings must match the names Init uses. A line that is absent would make the call
  // on its result invalid, so a slot asked for here has to exist.
  const auto text = [&](int slot) {
    char name[32];
    std::snprintf(name, sizeof name, "hudObjectivesText%d", slot);
    return Main().GetObject(static_cast<int>(ZQ::CRC32::CalcString(name)))->AsFontObject();
  };
  const auto box = [&](const char* kind, int slot) {
    char name[48];
    std::snprintf(name, sizeof name, "hudObjectives%sbox%d", kind, slot);
    return Main().GetObject(static_cast<int>(ZQ::CRC32::CalcString(name)));
  };
  // Slot 13 is checked before any objective is added: the lines and boxes are made in Init and
  // then reused, not created as objectives arrive.
  ASSERT_NE(text(13), nullptr);
  ASSERT_NE(box("Checked", 13), nullptr);
  overlay->Update(1.0f, nullptr);
  EXPECT_EQ(Rgba(text(0)->m_color), 0x404040FFu) << "no objectives";
  EXPECT_FALSE(box("Unchecked", 0)->m_bVisible);

  overlay->AddObjectiveText(5, "Reach the bridge");
  overlay->AddObjectiveText(6, "Hold it");
  overlay->CompleteObjective(5);
  // The colours, boxes and texts are checked after an Update, which carries the changed list over
  // to the widgets.
  overlay->Update(1.0f, nullptr);
  EXPECT_EQ(Rgba(text(0)->m_color), Rgba(completed));
  EXPECT_TRUE(box("Checked", 0)->m_bVisible);
  EXPECT_FALSE(box("Unchecked", 0)->m_bVisible);
  EXPECT_EQ(Rgba(text(1)->m_color), Rgba(active));
  EXPECT_TRUE(box("Unchecked", 1)->m_bVisible);
  EXPECT_TRUE(text(2)->IsEmpty());
}

// ---- the stance icon ----

TEST_F(HudWidgets, StandingUpShowsTheStandingIconFifteenFramesThenFadesItAndCrouchingSwapsInThreeFrames) {
  hud::StanceIndicator* indicator = new hud::StanceIndicator(80);
  indicator->SetSize(20, 20);
  Main().Add(indicator, HudManager::kModeNormal);
  indicator->CreateSprites(0x301, 0x302, 0x303);
  // Piece 0 is the standing icon and piece 1 the crouching one, although the stance numbers run
  // the other way: 2 stands and 1 crouches.
  SpriteObject* standing = indicator->m_pieces[0];
  SpriteObject* crouching = indicator->m_pieces[1];
  ASSERT_NE(crouching, nullptr);
  EXPECT_EQ(standing->m_color.a, 0);
  Viewer viewer;
  viewer.stance = 1;  // crouching: its icon fades in in three frames
  for (int frame = 0; frame < 3; ++frame) indicator->Update(1.0f, &viewer);
  EXPECT_EQ(crouching->m_color.a, 255);
  EXPECT_TRUE(crouching->m_bVisible);
  viewer.stance = 2;  // standing up
  std::vector<int> alphas;
  // Forty frames cover the whole course. Alpha is 255 from index 2 to index 16, 238 at index 17,
  // and after fifteen steps of 17 it is 0 at index 31, leaving some frames to show that it stays
  // there and the icon is hidden.
  for (int frame = 0; frame < 40; ++frame) {
    indicator->Update(1.0f, &viewer);
    alphas.push_back(standing->m_color.a);
    if (frame == 2) {
      EXPECT_EQ(crouching->m_color.a, 0) << "the crouching icon gone in three frames";
    }
  }
  EXPECT_EQ(alphas[2], 255);
  // Full from the third frame, its 15 frames counted from there; then 17 less a frame.
  int full = 0;
  // Counting the full frames catches a hold that starts on the first frame of the fade-in instead
  // of the third, which would give fewer than 15.
  for (int alpha : alphas) full += alpha == 255 ? 1 : 0;
  EXPECT_EQ(full, 15);
  EXPECT_EQ(alphas[17], 255 - 17);
  EXPECT_EQ(alphas.back(), 0);
  EXPECT_FALSE(standing->m_bVisible);
}

// ---- the hit markers ----

TEST_F(HudWidgets, AHitShowsItsMarkerAndTheRingTurnsWithTheViewKeepingWorldDirections) {
  hud::HitIndicator* ring = new hud::HitIndicator(90);
  ring->SetSize(96, 96);
  // The radius and size are set before Initialize, which already places the markers. Their centres
  // lie at 40 + 96 / 2 = 88 from the middle of the ring.
  ring->m_radius = 40.0f;
  Main().Add(ring, HudManager::kModeNormal);
  ring->Initialize(0x401);
  SpriteObject* north = ring->GetPiece(0);
  ASSERT_NE(north, nullptr);
  EXPECT_NEAR(north->m_offset.x, 0.0f, 1e-4f);
  EXPECT_NEAR(north->m_offset.y, -88.0f, 1e-4f) << "above the centre by the radius and half a marker";
  // Piece 0 is north and piece 2 east, so neighbouring pieces are an eighth of a turn apart.
  EXPECT_NEAR(ring->GetPiece(2)->m_offset.x, 88.0f, 1e-4f) << "east to the right";
  // 8 and -1 are just outside the range of directions 0 to 7. Both are ignored, and the last hit
  // keeps its initial -1.
  ring->NotifyHitIndicator(8);
  ring->NotifyHitIndicator(-1);
  EXPECT_EQ(ring->GetLastHit(), -1);
  ring->NotifyHitIndicator(0);
  EXPECT_TRUE(north->m_bVisible);
  Viewer viewer;
  viewer.Stand(CVector3{}, CVector3{0, 1, 0});
  for (int frame = 0; frame < 100; ++frame) ring->Update(1.0f, &viewer);
  EXPECT_TRUE(north->m_bVisible) << "100 of its 150 frames";
  ring->NotifyHitIndicator(0);  // a second hit starts the fade again
  // By now 200 frames have passed since the first hit, more than the 150 a marker lasts, so it is
  // still visible only because the second hit restarted the count. The 60 frames after that bring
  // the second count to 160 and end it.
  for (int frame = 0; frame < 100; ++frame) ring->Update(1.0f, &viewer);
  EXPECT_TRUE(north->m_bVisible);
  for (int frame = 0; frame < 60; ++frame) ring->Update(1.0f, &viewer);
  EXPECT_FALSE(north->m_bVisible) << "faded out";

  // Facing east, north lies to the left.
  viewer.Stand(CVector3{}, CVector3{1, 0, 0});
  // The marker is moved and turned even though it has faded out, so it is in the right place when
  // the next hit shows it.
  ring->Update(1.0f, &viewer);
  EXPECT_NEAR(north->m_offset.x, -88.0f, 1e-3f);
  EXPECT_NEAR(north->m_offset.y, 0.0f, 1e-3f);
  EXPECT_NEAR(north->m_rotation, kHalfPi, 1e-5f);
}

// ---- the grenade warning ----

TEST_F(HudWidgets, AGrenadeWithinTenUnitsGetsAnArrowAlongItsBearingBrighterTheCloserItLies) {
  // The argument is the squared distance. Up to 2 units (4 squared) the arrow has its full 175,
  // and at 10 units it has none. In between the values fit a straight line in the squared distance
  // from 175 down to 30: 52 is half way from 4 to 100 and gives 102.5, cut to 102. The arrow
  // therefore drops from about 30 to nothing at the edge and does not fade out smoothly.
  const struct {
    float distanceSquared;
    int alpha;
  } cases[] = {{100.0f, 0}, {4.0f, 175}, {1.0f, 175}, {52.0f, 102}, {99.0f, 31}};
  for (const auto& c : cases) EXPECT_EQ(hud::GrenadeIndicator::ArrowAlpha(c.distanceSquared), c.alpha) << c.distanceSquared;

  hud::GrenadeIndicator* indicator = new hud::GrenadeIndicator(70);
  indicator->SetSize(32, 32);
  Main().Add(indicator, HudManager::kModeNormal);
  indicator->Init();
  Viewer viewer;
  viewer.Stand(CVector3{0, 0, 0}, CVector3{0, 1, 0});
  // The pointers serve as distinct keys for adding, finding and removing. No grenade exists at
  // these addresses, so the indicator must not read through them.
  const auto grenade = [](int n) { return reinterpret_cast<const CThrownBullet*>(static_cast<uintptr_t>(0x1000 + n)); };
  indicator->AddGrenadeIndicator(grenade(0), CVector3{0, 10.01f, 0}, viewer.GetAvatarNode());
  EXPECT_EQ(indicator->GetCount(), 0) << "farther than 10 units";
  // The grenade is 5 units higher, but height is left out: the ground distance of 2 gives the full
  // alpha 175 checked below, where the true distance squared of 29 would give less.
  indicator->AddGrenadeIndicator(grenade(1), CVector3{2, 0, 5}, viewer.GetAvatarNode());  // due +x, 2 away
  indicator->AddGrenadeIndicator(grenade(2), CVector3{0, 10, 0}, viewer.GetAvatarNode());  // ahead, at the edge
  indicator->AddGrenadeIndicator(grenade(3), CVector3{0, -1, 0}, viewer.GetAvatarNode());
  indicator->AddGrenadeIndicator(grenade(4), CVector3{1, 1, 0}, viewer.GetAvatarNode());
  // This one is near enough to qualify, so it is refused because the four slots are taken and not
  // because of its distance.
  indicator->AddGrenadeIndicator(grenade(5), CVector3{1, 2, 0}, viewer.GetAvatarNode());
  EXPECT_EQ(indicator->GetCount(), 4) << "a fifth gets no slot";
  EXPECT_FALSE(indicator->GrenadeInList(grenade(5)));
  indicator->Update(1.0f, &viewer);
  // Grenade 0 was turned away without using a slot, so the first arrow belongs to grenade 1.
  const SpriteObject* east = indicator->GetArrow(0);
  EXPECT_TRUE(east->m_bVisible);
  EXPECT_EQ(east->m_color.a, 175);
  EXPECT_NEAR(east->m_offset.x, 30.0f, 1e-4f) << "right of the centre";
  EXPECT_NEAR(east->m_offset.y, 0.0f, 1e-4f);
  EXPECT_NEAR(east->m_rotation, -kHalfPi, 1e-5f);
  EXPECT_FALSE(indicator->GetArrow(1)->m_bVisible) << "exactly 10 away: listed, no arrow";
  EXPECT_TRUE(indicator->GetCentreIcon()->m_bVisible);
  // Removal alone does not hide anything that is checked here; the Update after it finds the list
  // empty and hides the arrow and the centre icon.
  for (int n = 1; n <= 4; ++n) indicator->RemoveGrenadeIndicator(grenade(n));
  indicator->Update(1.0f, &viewer);
  EXPECT_FALSE(indicator->GetArrow(0)->m_bVisible);
  EXPECT_FALSE(indicator->GetCentreIcon()->m_bVisible);
}

// ---- the timers ----

std::string Narrow(const unsigned short* text) {
  // Widget texts are 16-bit and zero-ended. The cast drops the high byte, which loses nothing for
  // the digits and blanks the timers show.
  std::string narrow;
  for (; *text != 0; ++text) narrow += static_cast<char>(*text);
  return narrow;
}

TEST(HudTimerText, MinutesAndSecondsTruncatedWithTheFrenchMarksAndNothingUnderASecond) {
  // 65.7 s is one minute and 5.7 s, and the fraction is dropped to give 01:05. Minutes are padded
  // to two digits but not limited to them: 6000 s gives 100:00, with no hours split off.
  const struct {
    float seconds;
    bool french;
    const char* text;
  } cases[] = {{65.7f, false, "01:05"}, {65.7f, true, "01'05\""}, {0.5f, false, ""}, {3599.9f, false, "59:59"},
               {6000.0f, false, "100:00"}};
  for (const auto& c : cases) {
    // The buffer starts with a character in it, so the empty result for half a second proves that
    // the formatter wrote the terminator itself. Its return value is false in just that case.
    char text[16] = "x";
    EXPECT_EQ(hud::FormatTimerText(c.seconds, c.french, text, sizeof text), c.text[0] != '\0') << c.seconds;
    EXPECT_STREQ(text, c.text) << c.seconds;
  }
}

TEST_F(HudWidgets, TheBombTimerShowsWholeSecondsLeftAndHidesAtZero) {
  hud::HudBombTimer* timer = new hud::HudBombTimer(50);
  Main().Add(timer, HudManager::kModeNormal);
  timer->CreateTimer("BombTimer", "Futura Std Condensed ExtBd", 16, CVector3{}, 0, Main());
  // The texts fit 59.94 ticks a second, not 60: 119.8 ticks are 1.9987 s and show 1, 119.9 are
  // 2.0003 s and show 2, and 599.4 are 10 s. A negative count hides the timer and blanks its text.
  // The last case comes after the hidden one to show that it returns, and that a part of a second
  // still reads as 0.
  const struct {
    float ticks;
    const char* text;
    bool shown;
  } cases[] = {{119.8f, "1", true}, {119.9f, "2", true}, {599.4f, "10", true}, {-5.0f, " ", false}, {0.5f, "0", true}};
  for (const auto& c : cases) {
    timer->SetNumTicks(c.ticks);
    timer->Update(1.0f, nullptr);
    EXPECT_EQ(Narrow(timer->GetText()->GetText()), c.text) << c.ticks;
    EXPECT_EQ(timer->shown, c.shown) << c.ticks;
  }
}

TEST_F(HudWidgets, TheStopWatchSweepsItsTotalAndTicksTockUntilTheFinalRing) {
  hud::StopWatchTimer* watch = new hud::StopWatchTimer(60);
  Main().Add(watch, HudManager::kModeNormal);
  watch->CreateSprites(0x111, 0x222);
  hud::ArcMeter* ring = new hud::ArcMeter(61, 0.0f);
  watch->SetMeter(ring, Main());
  watch->SetupStopWatchTimer(CVector3{}, 0.0f);
  // The sweep rate is in degrees a second. A total of zero would mean a division by zero, so six
  // seconds stand in for it: 360 / 6 = 60.
  EXPECT_FLOAT_EQ(watch->m_sweepRate, 60.0f) << "no total: six seconds";
  watch->SetupStopWatchTimer(CVector3{}, 60.0f);
  watch->SetStopWatchTime(30.0f, true);
  // Setting the time does not turn the hand in view; Draw places it. With 30 of 60 seconds left it
  // stands at half a turn, which is 180 degrees, or pi in the sprite's radians, and the ring is
  // half full.
  watch->Draw();
  EXPECT_FLOAT_EQ(watch->HandDegrees(), 180.0f);
  EXPECT_NEAR(watch->m_hand->m_rotation, kestrel::core::kPi, 1e-5f);
  EXPECT_FLOAT_EQ(ring->m_shownProgress, 0.5f);
  EXPECT_TRUE(watch->m_dial->m_bVisible);

  // A quarter of a second a tick, tick and tock in turn; at 3.25 s left one last ring.
  watch->SetStopWatchTime(10.0f, true);
  std::vector<uint32_t> sounds;
  for (int frame = 0; frame < 60; ++frame) {
    // The last alias stays readable after it was sent, so the count of sent events is compared to
    // tell a new sound from an old one. Without it the same tick would be recorded in every frame.
    const int sent = SoundAliasEvent::GetNumSent();
    watch->Update(1.0f, nullptr);
    if (SoundAliasEvent::GetNumSent() != sent) sounds.push_back(SoundAliasEvent::GetLastAlias());
  }
  // Sixty frames are about one second, so a sound each quarter of a second makes four, beginning
  // with the tock.
  ASSERT_EQ(sounds.size(), 4u);
  EXPECT_EQ(sounds[0], hud::StopWatchTimer::kTockAlias);
  EXPECT_EQ(sounds[1], hud::StopWatchTimer::kTickAlias);
  EXPECT_EQ(sounds[2], hud::StopWatchTimer::kTockAlias);
  EXPECT_FLOAT_EQ(watch->m_appearance, 1.0f) << "slid in within a fifth of a second";
  // Three seconds is already below the 3.25 s mark, so the final ring sounds once and the ticking
  // stays silent for the rest of the second. The list is emptied first, so the earlier sounds are
  // not counted again.
  watch->SetStopWatchTime(3.0f, true);
  sounds.clear();
  for (int frame = 0; frame < 60; ++frame) {
    const int sent = SoundAliasEvent::GetNumSent();
    watch->Update(1.0f, nullptr);
    if (SoundAliasEvent::GetNumSent() != sent) sounds.push_back(SoundAliasEvent::GetLastAlias());
  }
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0], hud::StopWatchTimer::kFinalAlias);
  watch->SetStopWatchTime(0.0f, false);
  watch->Draw();
  EXPECT_FALSE(watch->m_dial->m_bVisible) << "no time left: the dial hides";
}

}  // namespace hud_widgets_test
