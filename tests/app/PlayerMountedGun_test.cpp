// The demo level's mounted gun as the game plays it: an input file (mmg_input.txt)
// walks the player from the level's start onto the southern strip's platform, behind
// the gun; the action button mounts it (the gun's script raises it and the player
// looks through it), the pointer comes down onto an unarmed Axis soldier standing on
// the floor beyond the platform and the trigger, held, fires the gun's belt into him
// (the script firing until the trigger is let go); the action button leaves the gun,
// the rifle back in hand. The run is played twice and gives the same frames. Killed
// on the gun instead, the player is torn off it and stops looking through it.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ai/agent/SoldierAI.h"
#include "anim/Choreographer.h"
#include "core/CRC32.h"
#include "core/MathRandom.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "input/DirectionDetection.h"
#include "input/PointerProcessing.h"
#include "input/PortPlayer.h"
#include "input/SimulatedInput.h"
#include "objects/CSoldierObject.h"
#include "platform/wpad/HostInput.h"
#include "platform/wpad/InputFile.h"
#include "player/Player/Player.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "scene/WeaponClass.h"
#include "scriptobjects/BSObject.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/PlacedSoldier.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/LocalPlayerOfPort.h"
#include "ui/CStaticScreen.h"

namespace {

namespace wpad = kestrel::wpad;

using MountedGunRemote = kestrel::test::FramedInputFile;

struct GunFrame {
  CVector3 position;
  float yaw = 0.0f;
  bool mounted = false;
  uint32_t held = 0;  // the definition of the model in hand
  uint32_t heldClass = 0;
  int clip = -1;      // the model in hand's
  float soldierHealth = 0.0f;
  bool modelDrawn = false;  // the model in hand is shown
  bool gunModel = false;    // the player has the gun's model
  CVector3 fireAxes[3];     // the player's, which the gun's model writes
  CVector3 firePointAxes[3];  // the held model's fire-point joint's, world
  // The held model's belt partition and the rest of the gun: each with its substate
  // (0 without a task), and where the belt's first link lies in the model.
  uint32_t beltSubstate = 0;
  uint32_t gunSubstate = 0;
  CVector3 firstLink;
  std::string script;  // the held model's script's state
  bool aiming = false;  // the player's aiming flag
};

// The substate a partition of the model plays; 0 without a task.
uint32_t SubstateOn(const PlayerWeaponObject& model, const ORVO::Character::Skeleton::Partition& partition) {
  const ORVO::Anim::Pose::Choreographer::Context* context =
      const_cast<PlayerWeaponObject&>(model).GetChoreographer().GetContext(&partition);
  return context != nullptr && context->task ? context->substateId : 0;
}

// The soldier the level defines on the floor 8 east of the gun, facing it, appears
// once the player has walked onto the platform.
constexpr int kSoldierFrame = 780;

// With `killFrame`, the player's health is taken away at that frame.
std::vector<GunFrame> ManTheGun(int frames, int killFrame = -1) {
  std::vector<wpad::InputChange> changes;
  std::string error;
  EXPECT_TRUE(wpad::LoadInputFile(KESTREL_SOURCE_DIR "/tests/app/mmg_input.txt", &changes, &error)) << error;
  MountedGunRemote remote(std::move(changes));
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  Gameloop_BeginLevel();
  CSoldierObject* soldier = nullptr;
  wpad::SetChannelSource(0, &remote);
  Game::s_Game.gameFlow.inPlay = 1;
  std::vector<GunFrame> run;
  for (int frame = 0; frame < frames; ++frame) {
    if (frame == kSoldierFrame) {
      soldier = testsupport::CreateLevelSoldier("GunTarget");
      EXPECT_NE(soldier, nullptr);
    }
    if (Player* gunner = kestrel::test::LocalPlayerOfPort(0); gunner != nullptr && frame == killFrame) {
      gunner->ModifyHealth(-gunner->GetHealthMax());
    }
    Gameloop_Update(&g_StaticScreen);
    ++remote.frame;
    const Player* player = kestrel::test::LocalPlayerOfPort(0);
    if (player == nullptr) break;
    GunFrame gun;
    gun.position = player->GetPosition();
    gun.yaw = player->GetYaw();
    gun.mounted = player->IsEnabled(IAvatarContext::kMountedGunFlag);
    gun.gunModel = player->GetMMGModel() != nullptr;
    gun.aiming = player->IsEnabled(IAvatarContext::kAimingFlag);
    if (const PlayerWeaponObject* model = player->GetCurrentPlayerWeapon()) {
      gun.held = model->GetDefinitionCrc();
      gun.heldClass = model->GetWeaponTypeCrc();
      gun.clip = model->GetClip();
      const IRenderNode* node = model->GetDrawNode();
      gun.modelDrawn = node != nullptr && node->m_drawEnabled != 0;
      if (const CMatrix* joint = model->GetPoseSkeleton().GetMatrix(model->GetFirePointJoint())) {
        CMatrix firePoint;
        firePoint.Multiply(*joint, model->GetTMLocalToWorld());
        gun.firePointAxes[0] = firePoint.GetFront();
        gun.firePointAxes[1] = firePoint.GetRight();
        gun.firePointAxes[2] = firePoint.GetUp();
      }
      if (const BSObject* object = model->GetScriptObject(); object != nullptr && object->GetStateMachine(0)) {
        gun.script = object->GetStateMachine(0)->GetStateName();
      }
      if (model->IsMMG()) {
        gun.beltSubstate = SubstateOn(*model, PlayerWeaponObject::GetMMGBeltPartition());
        gun.gunSubstate = SubstateOn(*model, PlayerWeaponObject::GetMMGPartition());
        const ORVO::Character::Skeleton& skeleton = model->GetPoseSkeleton();
        if (const CMatrix* link = skeleton.GetMatrix(skeleton.FindJoint("JO_ammo_1"))) gun.firstLink = link->GetPos();
      }
    }
    for (int axis = 0; axis < 3; ++axis) gun.fireAxes[axis] = player->GetExtension().GetFireAxes()[axis];
    // Once dead his health is not read again.
    const bool dead = !run.empty() && run.back().soldierHealth <= 0.0f && soldier != nullptr && frame > kSoldierFrame;
    gun.soldierHealth = soldier == nullptr ? 0.0f
                        : dead         ? 0.0f
                                       : soldier->GetAgent().GetHealthController().GetHealth();
    run.push_back(gun);
  }
  kestrel::test::EndLevelPlayedFromInput();
  return run;
}

// Every frame's position, yaw, the model in hand and its rounds, and the soldier's
// health, bit for bit.
uint64_t Hash(const std::vector<GunFrame>& run) {
  uint64_t hash = 1469598103934665603ull;
  for (const GunFrame& frame : run) {
    const float values[5] = {frame.position.x, frame.position.y, frame.position.z, frame.yaw, frame.soldierHealth};
    const uint32_t counts[3] = {frame.held, static_cast<uint32_t>(frame.clip), frame.mounted ? 1u : 0u};
    unsigned char bytes[sizeof values + sizeof counts];
    std::memcpy(bytes, values, sizeof values);
    std::memcpy(bytes + sizeof values, counts, sizeof counts);
    for (unsigned char byte : bytes) hash = (hash ^ byte) * 1099511628211ull;
  }
  return hash;
}

TEST(PlayerMountedGun, ThePlayerMansTheGunFiresItsBeltIntoASoldierAndLeavesItTwiceAlike) {
  kestrel::test::StartProgramOnDemoDisc();
  const std::vector<GunFrame> run = ManTheGun(1040);
  ASSERT_EQ(run.size(), 1040u);
  const uint32_t rifle = testsupport::NameId("PlayerRifle");
  const uint32_t gunModel = 0xF7D9AA29;  // the mounted gun's record (level_playerweapons.txt)
  // Walked onto the platform with the rifle in hand.
  EXPECT_FALSE(run[790].mounted);
  EXPECT_EQ(run[790].held, rifle);
  EXPECT_NEAR(run[790].position.z, 2.01f, 0.02f);
  // The action button mounts the gun: he stands 0.75 behind it, the gun's model in
  // hand, drawn, with its belt of 10000 rounds.
  EXPECT_TRUE(run[830].mounted);
  EXPECT_EQ(run[830].held, gunModel);
  EXPECT_EQ(run[830].heldClass, WeaponClass::kMountedMachineGun);
  EXPECT_TRUE(run[830].modelDrawn);
  EXPECT_EQ(run[830].clip, 10000);
  // Raised, the gun's script rests in Idle and the player aims through the gun.
  EXPECT_FALSE(run[790].aiming);
  EXPECT_EQ(run[830].script, "Idle");
  EXPECT_TRUE(run[830].aiming);
  EXPECT_NEAR(run[830].position.x, 28.0f - 0.75f, 1e-3f);
  EXPECT_NEAR(run[830].position.y, -66.5f, 1e-3f);
  // Before the gun is manned the player has no fire axes; manned, they are the gun's
  // fire point's barrel, right and up axes (the gun's "JO_fire", pointing east along
  // the barrel), before the firing and once its shakes have settled.
  EXPECT_EQ(run[790].fireAxes[0], CVector3(0, 0, 0));
  for (int frame : {830, 990}) {
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_NEAR((run[frame].fireAxes[axis] - run[frame].firePointAxes[axis]).Length(), 0.0f, 1e-4f) << frame;
    }
    EXPECT_GT(run[frame].fireAxes[0].x, 0.9f) << frame;
  }
  // Raised, the gun and its belt rest on their own partitions ("Idle" on each); each
  // round plays the gun's "Fire" and moves the belt ("BeltMovement"): its first link
  // climbs towards the feed and drops back.
  const uint32_t idle = ZQ::CRC32::CalcString("Idle");
  EXPECT_EQ(run[830].gunSubstate, idle);
  EXPECT_EQ(run[830].beltSubstate, idle);
  bool fired = false, beltMoved = false, linkRose = false;
  for (int frame = 900; frame <= 960; ++frame) {
    fired = fired || run[frame].gunSubstate == ZQ::CRC32::CalcString("Fire");
    beltMoved = beltMoved || run[frame].beltSubstate == ZQ::CRC32::CalcString("BeltMovement");
    linkRose = linkRose || run[frame].firstLink.z > run[830].firstLink.z + 0.01f;
  }
  EXPECT_TRUE(fired);
  EXPECT_TRUE(beltMoved);
  EXPECT_TRUE(linkRose);
  // Held for 60 frames (two ticks each), the trigger fires a round whenever the gun
  // may fire again (every 6 ticks): 15 rounds off the belt. They leave the muzzle
  // towards the point under the pointer, through the weapons' hit path: every round
  // hits the soldier below until he dies, the rifle bullet's 40 a round.
  EXPECT_EQ(run[899].clip - run[960].clip, 15);
  // The trigger held keeps the script in Firing; let go, it is back in Idle.
  for (int frame = 900; frame < 960; ++frame) EXPECT_EQ(run[frame].script, "Firing") << frame;
  EXPECT_EQ(run[961].script, "Idle");
  EXPECT_EQ(run[899].soldierHealth, 100.0f);
  int hits = 0;
  int death = -1;
  for (int frame = 900; frame <= 960 && death < 0; ++frame) {
    hits += run[frame].soldierHealth < run[frame - 1].soldierHealth ? 1 : 0;
    if (run[frame].soldierHealth <= 0.0f) death = frame;
  }
  ASSERT_GT(death, 0);
  EXPECT_EQ(hits, 3);
  EXPECT_EQ(run[899].clip - run[death].clip, hits);
  // The gun stays where it was: the player did not move while mounted.
  EXPECT_EQ(run[960].position.x, run[830].position.x);
  // Left again: the rifle back in hand with its own clip, the gun's model gone.
  EXPECT_FALSE(run[1030].mounted);
  EXPECT_EQ(run[1030].held, rifle);
  EXPECT_EQ(run[1030].clip, 5);
  EXPECT_FALSE(run[1030].gunModel);
  EXPECT_FALSE(run[1030].aiming);
  EXPECT_NEAR(run[1030].position.x, 28.0f - 1.5f, 1e-3f);
  // The same input, the same frames.
  EXPECT_EQ(Hash(ManTheGun(1040)), Hash(run));
}

TEST(PlayerMountedGun, AGunnerKilledOnTheGunIsTornOffItAndStopsAimingThroughIt) {
  kestrel::test::StartProgramOnDemoDisc();
  constexpr int kKillFrame = 840;
  const std::vector<GunFrame> run = ManTheGun(kKillFrame + 10, kKillFrame);
  ASSERT_EQ(run.size(), static_cast<size_t>(kKillFrame + 10));
  ASSERT_TRUE(run[kKillFrame - 1].mounted);
  ASSERT_TRUE(run[kKillFrame - 1].aiming);
  // Dead, he is off the gun with the rifle he mounted it with in hand, and no longer
  // looks through the gun.
  EXPECT_FALSE(run[kKillFrame].mounted);
  EXPECT_EQ(run[kKillFrame].held, testsupport::NameId("PlayerRifle"));
  for (int frame = kKillFrame; frame < kKillFrame + 10; ++frame) EXPECT_FALSE(run[frame].aiming) << frame;
}

}  // namespace
