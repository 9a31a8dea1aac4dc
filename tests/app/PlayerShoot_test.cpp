// The demo level as the game plays it: an input file (shoot_input.txt) walks the
// player, who starts with the rifle in hand and the pistol put away, to the rifleman,
// raises the rifle to the eye and shoots him dead, a pull of the trigger a shot. The
// rifle's weapon script walks its table as the game runs it: drawn at the start, idle
// with its fidget check armed, sighting in and out, firing, and reloading the empty
// clip. The run is played twice and gives the same frames.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ai/agent/SoldierAI.h"
#include "anim/Choreographer.h"
#include "core/GameTicks.h"
#include "core/MathRandom.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "input/DirectionDetection.h"
#include "input/PointerProcessing.h"
#include "input/PortPlayer.h"
#include "input/SimulatedInput.h"
#include "objects/CSoldierObject.h"
#include "objects/CThrownObject.h"
#include "objects/CWeapon.h"
#include "objects/MeshActorManager.h"
#include "platform/wpad/HostInput.h"
#include "platform/wpad/InputFile.h"
#include "player/Player/Player.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "player/scripts/WeaponScript.h"
#include "scene/CScene.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/PlacedSoldier.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/LocalPlayerOfPort.h"
#include "tests/support/RgbPng.h"
#include "ui/CStaticScreen.h"

namespace {

namespace wpad = kestrel::wpad;

using ShootRemote = kestrel::test::FramedInputFile;

struct ShootFrame {
  CVector3 position;
  float yaw = 0.0f;
  bool aiming = false;
  int clip = 0;
  int reserve = 0;
  float riflemanHealth = 0.0f;
  bool riflemanDead = false;
  // His body lies in its ragdoll; once the ragdoll has ended he is left alone.
  bool riflemanRagdoll = false;
  bool riflemanFallen = false;
  // The clip the reload threw out: whether it flies, its spin and where it is.
  bool clipThrown = false;
  float clipSpinRate = 0.0f;
  CVector3 clipSpinAxis;
  CVector3 clipPosition;
  CVector3 clipFront;
  float shotRotation = 1.0f;  // the held model's shot rotation angle
  int meshActor = -1;         // the held model's: -1 none, 0 waiting, 1 run by a shot
  // The held model's weapon script: its state, and its fidget check's delay (seconds)
  // and ticks left while armed (else -1).
  std::string weaponState;
  float fidgetDelay = 0.0f;
  float fidgetTicksLeft = -1.0f;
};

// The thrown object in the scene's top level, or null.
const CThrownObject* ThrownClip() {
  for (SceneNode* node = CScene::g_scene.GetRoot().GetFirstChild(); node != nullptr; node = node->GetNextSibling()) {
    if (const CThrownObject* thrown = dynamic_cast<CThrownObject*>(node)) return thrown;
  }
  return nullptr;
}

// The frames the software GPU draws around the first shot (the first of them lays down
// the GPU state the frames before left undrawn): the picture of the frame after the
// shot.
constexpr int kFirstDrawnFrame = 236;
constexpr int kLastDrawnFrame = 252;
constexpr int kFrames = 500;

std::vector<ShootFrame> Shoot(int frames, uint32_t* heldWeapon, uint32_t* secondWeapon,
                              std::vector<uint8_t>* shotPicture = nullptr) {
  kestrel::gx::EmbeddedFrameBuffer frameBuffer;
  kestrel::gx::GpuPipeline pipeline(frameBuffer, 1);
  std::vector<wpad::InputChange> changes;
  std::string error;
  EXPECT_TRUE(wpad::LoadInputFile(KESTREL_SOURCE_DIR "/tests/app/shoot_input.txt", &changes, &error)) << error;
  ShootRemote remote(std::move(changes));
  // The level draws from the program's random generator (the parachuting sentry's
  // descent speed among others): each run starts it from the same seed, so what the
  // run sees does not depend on the levels played before it in this process.
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  Gameloop_BeginLevel();
  CSoldierObject* rifleman = testsupport::SoldierHolding("Rifle");
  EXPECT_NE(rifleman, nullptr);
  if (const Player* player = kestrel::test::LocalPlayerOfPort(0)) {
    const PlayerWeaponObject* held = player->GetCurrentPlayerWeapon();
    const PlayerWeaponObject* second = player->Inventory().GetSecondary();
    *heldWeapon = held != nullptr ? held->GetDefinitionCrc() : 0;
    *secondWeapon = second != nullptr ? second->GetDefinitionCrc() : 0;
  }
  wpad::SetChannelSource(0, &remote);
  Game::s_Game.gameFlow.inPlay = 1;
  std::vector<ShootFrame> run;
  bool fired = false;
  for (int frame = 0; frame < frames; ++frame) {
    const bool drawn = shotPicture != nullptr && frame >= kFirstDrawnFrame && frame <= kLastDrawnFrame;
    if (drawn) {
      kestrel::gx::CommandProcessorWaitIdle();
      kestrel::gx::SetCommandSink(&pipeline);
    }
    Gameloop_Update(&g_StaticScreen);
    ++remote.frame;
    // The rifle's reload animation throws the empty clip out with its event 58 (the
    // clip ejection); the demo's rifle has no reload animation, so the frame that
    // refills the clip raises it, and the next frame's post-update throws the clip.
    if (PlayerWeaponObject* held = kestrel::test::LocalPlayerOfPort(0) != nullptr ? kestrel::test::LocalPlayerOfPort(0)->GetCurrentPlayerWeapon() : nullptr) {
      if (!run.empty() && held->GetReserve() < run.back().reserve) {
        held->TriggerScriptEvent(PlayerWeaponObject::kEventEjectClip, nullptr);
      }
    }
    if (drawn) {
      std::vector<uint8_t> picture = kestrel::test::PresentedPicture();
      kestrel::gx::SetCommandSink(nullptr);
      const PlayerWeaponObject* model = kestrel::test::LocalPlayerOfPort(0) != nullptr ? kestrel::test::LocalPlayerOfPort(0)->GetCurrentPlayerWeapon() : nullptr;
      // A frame draws what the update before it left: the shot's flash shows in the
      // frame after it.
      if (shotPicture->empty() && fired) *shotPicture = std::move(picture);
      fired = model != nullptr && model->GetClip() < 5;
    }
    const Player* player = kestrel::test::LocalPlayerOfPort(0);
    if (player == nullptr || rifleman == nullptr) break;
    const PlayerWeaponObject* model = player->GetCurrentPlayerWeapon();
    ShootFrame shot;
    shot.position = player->GetPosition();
    shot.yaw = player->GetYaw();
    shot.aiming = player->IsEnabled(IAvatarContext::kAimingFlag);
    shot.clip = model != nullptr ? model->GetClip() : -1;
    shot.reserve = model != nullptr ? model->GetReserve() : -1;
    shot.shotRotation = model != nullptr ? model->GetShotRotationAngle() : 1.0f;
    if (const MeshActor::GameObjectInstance* actor = model != nullptr ? model->GetMeshActor() : nullptr) {
      shot.meshActor = (actor->GetFlags() & MeshActor::Instance::kNotExecuted) != 0 ? 0 : 1;
    }
    if (const WeaponScript* script = model != nullptr ? WeaponScript::Of(model->GetScriptObject()) : nullptr) {
      shot.weaponState = script->GetStateName();
      shot.fidgetDelay = script->GetFidgetDelay();
      shot.fidgetTicksLeft = script->GetFidgetTimer().IsArmed() ? script->GetFidgetTimer().GetTimeLeft() : -1.0f;
    }
    if (const CThrownObject* clip = ThrownClip()) {
      shot.clipThrown = true;
      shot.clipSpinRate = clip->m_spinRate;
      shot.clipSpinAxis = clip->m_spinAxis;
      shot.clipPosition = clip->GetPosition();
      shot.clipFront = clip->GetTMLocalToWorld().GetFront();
    }
    // Once dead his health is not read again; once his ragdoll has settled he is left
    // alone: his body fades and goes later.
    const bool dead = !run.empty() && run.back().riflemanDead;
    const bool fallen = !run.empty() && run.back().riflemanFallen;
    shot.riflemanHealth = dead ? run.back().riflemanHealth : rifleman->GetAgent().GetHealthController().GetHealth();
    shot.riflemanDead = dead || shot.riflemanHealth <= 0.0f;
    shot.riflemanRagdoll = !fallen && rifleman->GetChoreographer().IsRagdoll();
    shot.riflemanFallen = fallen || (!shot.riflemanRagdoll && !run.empty() && run.back().riflemanRagdoll);
    run.push_back(shot);
  }
  kestrel::test::EndLevelPlayedFromInput();
  return run;
}

// Every frame's position, yaw, ammunition, the rifleman's health and his ragdoll, bit
// for bit.
uint64_t Hash(const std::vector<ShootFrame>& run) {
  uint64_t hash = 1469598103934665603ull;
  for (const ShootFrame& frame : run) {
    const float values[5] = {frame.position.x, frame.position.y, frame.position.z, frame.yaw, frame.riflemanHealth};
    const int counts[3] = {frame.clip, frame.reserve, frame.riflemanRagdoll ? 1 : 0};
    unsigned char bytes[sizeof values + sizeof counts];
    std::memcpy(bytes, values, sizeof values);
    std::memcpy(bytes + sizeof values, counts, sizeof counts);
    for (unsigned char byte : bytes) hash = (hash ^ byte) * 1099511628211ull;
  }
  return hash;
}

TEST(PlayerShoot, ThePlayerWalksToTheRiflemanAimsAndShootsHimDeadTwiceAlike) {
  kestrel::test::StartProgramOnDemoDisc();
  uint32_t held = 0, second = 0;
  std::vector<uint8_t> shotPicture;
  const std::vector<ShootFrame> run = Shoot(kFrames, &held, &second, &shotPicture);
  ASSERT_EQ(run.size(), static_cast<size_t>(kFrames));
  // The level's player start gives the rifle in hand and the pistol put away.
  EXPECT_EQ(held, testsupport::NameId("PlayerRifle"));
  EXPECT_EQ(second, testsupport::NameId("PlayerPistol"));
  // 40 cartridges: a clip of 5 and 35 in reserve.
  EXPECT_EQ(run[10].clip, 5);
  EXPECT_EQ(run[10].reserve, 35);
  EXPECT_FALSE(run[10].aiming);
  // The rifle in hand was drawn at the start (its script set up out of Inactive) and
  // idles with its fidget check armed for a delay of 30 to 60 seconds, counted in ticks.
  EXPECT_EQ(run[10].weaponState, "Idle");
  EXPECT_GE(run[10].fidgetDelay, WeaponScript::kFidgetDelayMinimum);
  EXPECT_LT(run[10].fidgetDelay, WeaponScript::kFidgetDelayMaximum);
  EXPECT_GT(run[10].fidgetTicksLeft, 0.0f);
  EXPECT_LE(run[10].fidgetTicksLeft, run[10].fidgetDelay * kTicksPerSecond);
  // The states the rifle passes through, each run of equal frames counted once (the
  // demo rifle's reload, without a hand animation, begins and ends within its frame).
  std::vector<std::string> states;
  for (const ShootFrame& frame : run) {
    if (states.empty() || states.back() != frame.weaponState) states.push_back(frame.weaponState);
  }
  const std::vector<std::string> sighted = {"Idle", "AimIn", "AimIdle", "AimFiring", "AimIdle"};
  EXPECT_TRUE(std::search(states.begin(), states.end(), sighted.begin(), sighted.end()) != states.end());
  EXPECT_EQ(states.back(), "Idle") << "lowered from the eye";
  // It steps right onto the rifleman's line and walks north towards him, unharmed
  // (the sticky aim bends his course a little towards the rifleman in his sights).
  for (int frame : {0, 110, 200, 219}) {
    SCOPED_TRACE(frame);
    EXPECT_EQ(run[frame].riflemanHealth, run[0].riflemanHealth);
  }
  EXPECT_NEAR(run[219].position.x, 4.0f, 0.25f);
  EXPECT_GT(run[219].position.y, 8.0f);
  EXPECT_LT(run[219].position.y, 12.0f);
  // Raised to the eye, the first shot takes a cartridge and its bullet hits him in
  // the chest: the rifle's 40.
  EXPECT_TRUE(run[221].aiming);
  int firstShot = -1;
  for (int frame = 220; frame < kFrames && firstShot < 0; ++frame) {
    if (run[frame].clip < run[frame - 1].clip) firstShot = frame;
  }
  ASSERT_GT(firstShot, 0);
  EXPECT_EQ(run[firstShot].clip, 4);
  // The rifle's mesh actor waits under the model until the first shot runs it.
  EXPECT_EQ(run[219].meshActor, 0);
  EXPECT_EQ(run[firstShot].meshActor, 1);
  // The frame of the shot: the rifle in the arms over the level, the flash at its
  // muzzle.
  ASSERT_FALSE(shotPicture.empty());
  testsupport::ExpectPicture(shotPicture, KESTREL_SOURCE_DIR "/tests/app/images/player_shot.png");
  EXPECT_EQ(run[firstShot + 10].riflemanHealth, run[0].riflemanHealth - 40.0f);
  // His hit reaction leaves him where he stood, and the view springs back from each
  // shot's kick before the next: every shot hits him until he dies.
  int hits = 0;
  int death = -1;
  for (int frame = firstShot; frame < kFrames && death < 0; ++frame) {
    hits += run[frame].riflemanHealth < run[frame - 1].riflemanHealth ? 1 : 0;
    if (run[frame].riflemanDead) death = frame;
  }
  ASSERT_GT(death, 0);
  EXPECT_EQ(hits, static_cast<int>(std::ceil(run[0].riflemanHealth / 40.0f)));
  EXPECT_EQ(run[death].riflemanHealth, 0.0f);
  // His death clip ends in his ragdoll, which falls and settles.
  int ragdoll = -1;
  int settled = -1;
  for (int frame = death; frame < kFrames && settled < 0; ++frame) {
    if (ragdoll < 0 && run[frame].riflemanRagdoll) ragdoll = frame;
    if (run[frame].riflemanFallen) settled = frame;
  }
  ASSERT_GT(ragdoll, death);
  EXPECT_GT(settled, ragdoll);
  // Each of the six pulls fires a round; the fifth empties the clip, which is
  // reloaded from the reserve once the shot is over.
  int shots = 0;
  int reloads = 0;
  for (int frame = 221; frame < kFrames; ++frame) {
    shots += run[frame].clip < run[frame - 1].clip ? 1 : 0;
    reloads += run[frame].reserve < run[frame - 1].reserve ? 1 : 0;
  }
  EXPECT_EQ(shots, 6);
  EXPECT_EQ(reloads, 1);
  EXPECT_EQ(run[kFrames - 1].reserve, 30);
  // No weapon record or modifier gives the rifle a per-shot rotation: its shots leave
  // the magazine unturned.
  for (int frame = 221; frame < kFrames; ++frame) EXPECT_EQ(run[frame].shotRotation, 0.0f) << frame;
  // The reload throws the clip out of the ejection port: it spins at 35 radians a
  // second about an axis mostly along x (x 0.8 to 1, y 0, z up to 0.2, as a unit
  // vector) while it falls.
  int reload = -1;
  for (int frame = 221; frame < kFrames && reload < 0; ++frame) {
    if (run[frame].reserve < run[frame - 1].reserve) reload = frame;
  }
  ASSERT_GT(reload, 0);
  EXPECT_FALSE(run[reload].clipThrown);
  // The first frame the clip flies (the frame after the ejection is queued).
  int flying = reload + 1;
  while (flying < kFrames - 2 && flying < reload + 4 && !run[flying].clipThrown) ++flying;
  const ShootFrame& thrown = run[flying];
  ASSERT_TRUE(thrown.clipThrown) << "reload at frame " << reload;
  EXPECT_EQ(thrown.clipSpinRate, 35.0f);
  EXPECT_EQ(thrown.clipSpinAxis.y, 0.0f);
  EXPECT_GE(thrown.clipSpinAxis.x, 0.8f / std::sqrt(0.8f * 0.8f + 0.2f * 0.2f));
  EXPECT_GE(thrown.clipSpinAxis.z, 0.0f);
  EXPECT_LE(thrown.clipSpinAxis.z, 0.2f / std::sqrt(0.8f * 0.8f + 0.2f * 0.2f));
  EXPECT_NEAR(thrown.clipSpinAxis.Length(), 1.0f, 1e-5f);
  // The next frame moves it and turns it by 35 / 59.94 radians a tick about its axis
  // (the axis lies across its front, which turns by at least that).
  const ShootFrame& later = run[flying + 1];
  ASSERT_TRUE(later.clipThrown);
  EXPECT_NE(later.clipPosition, thrown.clipPosition);
  EXPECT_LT(later.clipFront.Dot(thrown.clipFront), std::cos(0.5f));
  EXPECT_FALSE(run[kFrames - 1].aiming);
  // The same input, the same frames.
  uint32_t againHeld = 0, againSecond = 0;
  EXPECT_EQ(Hash(Shoot(kFrames, &againHeld, &againSecond)), Hash(run));
}

}  // namespace
