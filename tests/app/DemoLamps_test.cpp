// The demo level's lamps as the program runs the level: as it starts, a sequence
// trigger (the player is in its volume at the first frame) and an effects package (at
// the level start itself) run their sequences, whose actions make a steady light and a
// light that swings from red to blue; the frames hand both to the lights of the start room,
// the swinging one changing from frame to frame, and a restart makes them again, once
// each.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/CRC32.h"
#include "game/flow/GameLoop.h"
#include "render/CAnimLight.h"
#include "render/CAnimLightManager.h"
#include "platform/gx/GpuPipeline.h"
#include "scene/CScene.h"
#include "script/sequences/EffectsPackage.h"
#include "script/sequences/GagTrigger.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/LiveLights.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/RgbPng.h"
#include "ui/CStaticScreen.h"
#include "world/CCompartment.h"
#include "world/CWorldObject.h"

namespace demo_lamps_test {
namespace {

using kestrel::test::StartProgramOnDemoDisc;

struct Lamp {
  const char* definition;
  CVector3 position;
};
const Lamp kSteady{"SteadyLampLight", CVector3(3.0f, 17.0f, 5.0f)};
const Lamp kSwing{"SwingLampLight", CVector3(9.0f, 21.0f, 5.0f)};

// The live lights made from the lamp's definition.
int LightsOf(const Lamp& lamp) { return kestrel::test::LiveLightsOf(lamp.definition); }

// What the rooms drawn this frame hold of the lamp: the number of rooms whose light
// list has a light at the lamp's place, and that light's colour in the last of them.
struct Held {
  int rooms = 0;
  float rgb[3] = {};
};

Held HeldByRooms(const Lamp& lamp) {
  Held held;
  for (const auto& detail : g_pWorld->GetDetailCompartments()) {
    const CCompartment::LightCacheSlot* slot = CCompartment::FindLightCacheSlot(detail.compartment);
    for (int32_t i = 0; slot != nullptr && i < slot->count; ++i) {
      const auto& light = slot->entries[i].values;
      const CVector3 position(light[4], light[5], light[6]);
      if ((position - lamp.position).Length() > 0.01f) continue;
      ++held.rooms;
      for (int c = 0; c < 3; ++c) held.rgb[c] = light[c];
    }
  }
  return held;
}

// The script object of the level's trigger of that name, or null.
BSObject* ScriptObjectNamed(const char* name) {
  for (TriggerObject* const* at = GetTriggersBegin(); at != GetTriggersEnd(); ++at) {
    if (std::string((*at)->GetName()) == name) return (*at)->GetBSObject();
  }
  return nullptr;
}

void Frames(int count) {
  for (int frame = 0; frame < count; ++frame) Gameloop_Update(&g_StaticScreen);
}

TEST(DemoLamps, TheLevelStartLightsBothLampsInTheRoomsTheyReachAndARestartLightsThemAgainOnce) {
  StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  for (int run = 0; run < 2; ++run) {
    // The level start made them; the restart's old lamps go within a frame.
    Frames(2);
    EXPECT_EQ(LightsOf(kSteady), 1) << "run " << run;
    EXPECT_EQ(LightsOf(kSwing), 1) << "run " << run;
    // The run-once trigger has fired and keeps its lamp; the package keeps its own.
    const Gag::GagTrigger* trigger = Gag::GagTrigger::Of(ScriptObjectNamed("SteadyLamp"));
    const Gag::EffectsPackage* package = Gag::EffectsPackage::Of(ScriptObjectNamed("SwingLamp"));
    ASSERT_NE(trigger, nullptr);
    ASSERT_NE(package, nullptr);
    EXPECT_STREQ(trigger->GetStateName(), "Done");
    EXPECT_EQ(trigger->GetNumRegistered(), 1);
    EXPECT_STREQ(package->GetStateName(), "Active");
    EXPECT_EQ(package->GetNumRegistered(), 1);
    const Held steady = HeldByRooms(kSteady);
    const Held swing = HeldByRooms(kSwing);
    // Both lie in the start room, whose lights hold them (they reach the rooms round
    // its north-west corner too).
    EXPECT_GE(steady.rooms, 1) << "run " << run;
    EXPECT_GE(swing.rooms, 1) << "run " << run;
    EXPECT_EQ(steady.rgb[0], 255.0f);
    EXPECT_EQ(steady.rgb[1], 220.0f);
    EXPECT_EQ(steady.rgb[2], 160.0f);
    // Half a second later the swinging lamp has moved from red towards blue; the
    // steady one has not changed.
    Frames(30);
    const Held swingLater = HeldByRooms(kSwing);
    const Held steadyLater = HeldByRooms(kSteady);
    EXPECT_GE(swingLater.rooms, 1);
    EXPECT_GT(std::fabs(swingLater.rgb[0] - swing.rgb[0]), 50.0f) << "run " << run;
    EXPECT_GT(std::fabs(swingLater.rgb[2] - swing.rgb[2]), 50.0f) << "run " << run;
    EXPECT_EQ(steadyLater.rgb[0], steady.rgb[0]);
    EXPECT_EQ(steadyLater.rgb[2], steady.rgb[2]);
    if (run == 0) Gameloop_RestartLevel();
  }
  kestrel::test::EndLevelByChangeRequest();
}

// The start room seen from just north of the start, looking north: the lamps light its
// floor from its north-west corner, ahead and left (the swinging lamp red, turning
// blue, at this frame of the level).
TEST(DemoLamps, TheLampsLightTheStartRoomsFloor) {
  StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  SceneNode* avatar = CScene::g_scene.GetAvatar(0);
  ASSERT_NE(avatar, nullptr);
  kestrel::gx::EmbeddedFrameBuffer frameBuffer;
  kestrel::gx::GpuPipeline pipeline(frameBuffer, 1);
  const CVector3 place(6, 2, 0);
  for (int frame = 0; frame < 4; ++frame) {
    kestrel::test::PoseAvatar(*avatar, place, 0);
    Gameloop_Update(&g_StaticScreen);
  }
  const std::vector<uint8_t> rgb = kestrel::test::DrawnPicture(pipeline, *avatar, place, 0);
  ASSERT_FALSE(rgb.empty());
  testsupport::ExpectPicture(rgb, KESTREL_SOURCE_DIR "/tests/app/images/demo_lamps.png");
  kestrel::test::EndLevelByChangeRequest();
}

}  // namespace
}  // namespace demo_lamps_test
