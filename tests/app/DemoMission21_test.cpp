// Level 2_1's short mission played from an input file as the game loop plays it
// (mission21_input.txt): the tutorial pop-up greets the player at the start, where the
// rain trigger switches his outdoor weather on; he walks
// into the checkpoint trigger, which stores the checkpoint; walking back into the fire
// sets off the alarm (the fuel drum's blast shakes his view, the doorway closes to the
// soldiers' path searches) and he burns to death there; the level restarts from the
// checkpoint with every trigger as it was stored; he shoots the guard dead, whose death
// the kill relay passes on to the tally, whose target completes the first objective
// (shoot the guard), given at the start, and so gives the second (make for the marker),
// whose objective bead shows on the compass; walking into the marker completes it, and
// its success turns the picture grey over two seconds, drawn greyer frame by frame
// while the HUD keeps its colours, then plays the cut-scene and ends the level: the
// level flow moves on to level 2_2. Two runs give the same frames.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "audio/AmbientTrack.h"
#include "core/CRC32.h"
#include "effects/CScreenFilters.h"
#include "effects/WeatherManager.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "game/EventReceivers.h"
#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "objects/MeshActorManager.h"
#include "platform/ai/AI.h"
#include "platform/gx/CommandProcessor.h"
#include "platform/gx/EmbeddedFrameBuffer.h"
#include "platform/gx/GpuPipeline.h"
#include "scene/GameObjectFactory.h"
#include "player/Player/Player.h"
#include "render/CCamera.h"
#include "scene/CScene.h"
#include "script/triggers/Counter.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/Mission21Start.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/LocalPlayerOfPort.h"
#include "player/level/PlayerObjectives.h"
#include "ui/hud/CHeadsUpDisplay.h"
#include "ui/hud/Compass.h"
#include "ui/CStaticScreen.h"
#include "ui/hud/TutorialTextManager.h"

namespace demo_mission21_test {
namespace {

constexpr int kMostFrames = 1200;
// The frames after the turn to grey begins that are drawn: the first pair nearly in
// colour, the second nearly grey (the turn takes about 120 ticks, two a frame). Of
// each pair the first lays down the GPU state the frames before left undrawn.
constexpr int kNearlyColourFrame = 2;
constexpr int kNearlyGreyFrame = 56;
// The volumes' centres on the floor (level.txt): the checkpoint's cylinder of radius
// 1.5, the fire's of radius 1.5 and the end-of-level trigger's of radius 1.5.
const CVector3 kCheckpoint(4.0f, 3.0f, 0.0f);
const CVector3 kFire(0.0f, -6.0f, 0.0f);
const CVector3 kExit(10.0f, 11.0f, 0.0f);
constexpr float kVolumeRadius = 1.5f;

BSObject* ObjectNamed(const char* name) {
  for (TriggerObject* const* trigger = GetTriggersBegin(); trigger != GetTriggersEnd(); ++trigger) {
    if (std::string((*trigger)->GetName()) == name) return (*trigger)->GetBSObject();
  }
  return nullptr;
}

std::string StateOf(const BSObject* object) {
  const IEventReceiver* machine = object != nullptr ? object->GetStateMachine(0) : nullptr;
  const char* state = machine != nullptr ? machine->GetStateName() : nullptr;
  return state != nullptr ? state : "none";
}
std::string StateOf(const char* name) { return StateOf(ObjectNamed(name)); }

// Every trigger's state, by the trigger's name.
std::map<std::string, std::string> TriggerStates() {
  std::map<std::string, std::string> states;
  for (TriggerObject* const* trigger = GetTriggersBegin(); trigger != GetTriggersEnd(); ++trigger) {
    states[(*trigger)->GetName()] = StateOf((*trigger)->GetBSObject());
  }
  return states;
}

float GroundDistance(float x, float y, const CVector3& centre) { return std::hypot(x - centre.x, y - centre.y); }

// The soldiers' deaths, as everybody hears them: the dead soldier's trigger name.
class DeathWatcher : public IEventReceiver {
 public:
  bool HandleEventOrMessage(IEvent& event) override {
    const BSMessageEvent* message = event.AsBSMessageEvent();
    if (message == nullptr || event.GetUID() != ScriptMessage::kIDied) return false;
    deaths.push_back({frame, message->GetTrigger() != nullptr ? message->GetTrigger()->GetName() : ""});
    return false;
  }
  struct Death {
    int frame = 0;
    std::string soldier;
    bool operator==(const Death&) const = default;
  };
  std::vector<Death> deaths;
  int frame = 0;
};

// One frame as the test sees it.
struct Frame {
  float x = 0.0f, y = 0.0f, health = 0.0f;
  std::string checkpoint, alarm, door, shake, exit;
  std::string guardObjective, exitObjective;  // the two mission objectives' states
  bool guardDone = false, exitDone = false;   // their entries in the objective list
  bool exitBeadShown = false;                 // the marker's bead on the active compass
  int tally = 0;
  bool tutorialShowing = false;
  float shakeMagnitude = 0.0f;
  int meshActors = 0;  // the mesh actors in play
  int weatherMode = -1;  // player 0's weather (WeatherState::Mode); -1 without a manager
  std::string ambientTrack, ambience;  // the track selected and the ambience trigger's state
  bool grey = false;        // the black-and-white filter's turn runs or holds
  int greyLevel = 0;        // how grey the picture is drawn: 0 colour to 128 grey
  bool endOfLevel = false;  // the end-of-level filter's blur is under way
  bool operator==(const Frame&) const = default;
};

struct MissionRun {
  std::vector<Frame> frames;
  int checkpointFrame = -1;  // the frame the checkpoint was stored in
  CVector3 stored;           // the player's position, as the checkpoint holds it
  std::map<std::string, std::string> statesAtCheckpoint;
  int deathFrame = -1;  // the frame the level finished for a restart from the checkpoint
  bool completedAtDeath = true;
  CVector3 afterRestart;
  float healthAfterRestart = 0.0f;
  std::map<std::string, std::string> statesAfterRestart;  // after the restart's first frame
  std::vector<DeathWatcher::Death> deaths;
  int endFrame = -1;
  bool completed = false;
  uint32_t levelAfterEnd = 0;
  int greyFrom = -1;  // the frame the turn to grey began in
  std::vector<uint8_t> nearlyColour, nearlyGrey;  // the pictures drawn during the turn
  std::vector<uint64_t> audioFrames;  // the audio frames each frame took (96 samples each)
};

// How coloured a picture is: the mean spread of its pixels' red, green and blue.
double MeanChroma(const std::vector<uint8_t>& rgb) {
  double sum = 0.0;
  for (size_t pixel = 0; pixel + 2 < rgb.size(); pixel += 3) {
    sum += std::max({rgb[pixel], rgb[pixel + 1], rgb[pixel + 2]}) - std::min({rgb[pixel], rgb[pixel + 1], rgb[pixel + 2]});
  }
  return rgb.empty() ? 0.0 : sum / static_cast<double>(rgb.size() / 3);
}

MissionRun PlayTheMission() {
  MissionRun run;
  kestrel::test::FramedInputFile remote(KESTREL_SOURCE_DIR "/tests/app/mission21_input.txt");
  kestrel::test::BeginMission21(remote);
  DeathWatcher watcher;
  EventReceivers::Add(watcher);
  kestrel::gx::EmbeddedFrameBuffer frameBuffer;
  kestrel::gx::GpuPipeline pipeline(frameBuffer, 1);
  for (int frame = 0; frame < kMostFrames; ++frame) {
    watcher.frame = frame;
    const int intoGrey = run.greyFrom >= 0 ? frame - run.greyFrom : -1;
    const bool drawn = intoGrey == kNearlyColourFrame - 1 || intoGrey == kNearlyColourFrame ||
                       intoGrey == kNearlyGreyFrame - 1 || intoGrey == kNearlyGreyFrame;
    if (drawn) {
      kestrel::gx::CommandProcessorWaitIdle();
      kestrel::gx::SetCommandSink(&pipeline);
    }
    const uint64_t audioBefore = AIGetFrameCount();
    Gameloop_Update(&g_StaticScreen);
    run.audioFrames.push_back(AIGetFrameCount() - audioBefore);
    if (drawn) {
      if (intoGrey == kNearlyColourFrame) run.nearlyColour = kestrel::test::PresentedPicture();
      if (intoGrey == kNearlyGreyFrame) run.nearlyGrey = kestrel::test::PresentedPicture();
      kestrel::gx::CommandProcessorWaitIdle();
      kestrel::gx::SetCommandSink(nullptr);
    }
    ++remote.frame;
    const Player* player = kestrel::test::LocalPlayerOfPort(0);
    if (player == nullptr) break;
    Frame seen;
    seen.x = player->GetPosition().x;
    seen.y = player->GetPosition().y;
    seen.health = player->GetHealth();
    seen.checkpoint = StateOf("MissionCheckpoint");
    seen.alarm = StateOf("FireAlarm");
    seen.door = StateOf("FireDoor");
    seen.shake = StateOf("FuelDrumShake");
    seen.exit = StateOf("MissionExit");
    seen.guardObjective = StateOf("GuardObjective");
    seen.exitObjective = StateOf("ExitObjective");
    seen.guardDone = PlayerObjectives::Instance()->GetObjectiveStatus(1);
    seen.exitDone = PlayerObjectives::Instance()->GetObjectiveStatus(2);
    CHeadsUpDisplay* hud = CHeadsUpDisplay::sm_pActiveHUD;
    const BSObject* bead = ObjectNamed("ExitBead");
    seen.exitBeadShown = hud != nullptr && bead != nullptr && hud->GetCompass() != nullptr &&
                          hud->GetCompass()->FindBead(bead->GetTrigger()) != nullptr;
    const Counter* tally = Counter::Of(ObjectNamed("KillTally"));
    seen.tally = tally != nullptr ? tally->GetCount() : -1;
    const TutorialTextManager* texts = TutorialTextManager::GetSingleton();
    seen.tutorialShowing = texts != nullptr && texts->IsShowing();
    if (CCamera* camera = CScene::g_scene.GetCamera(0)) seen.shakeMagnitude = camera->GetShaker().GetMagnitude();
    seen.meshActors = MeshActor::Manager::GetPool()->GetUsed();
    if (const WeatherManager* weather = WeatherManager::GetSingleton()) seen.weatherMode = weather->GetState(0).mode;
    seen.ambientTrack = AmbientTrack_GetState().alias;
    seen.ambience = StateOf("StartAmbience");
    seen.grey = CBlackAndWhiteFilter::m_bActive;
    seen.greyLevel = CBlackAndWhiteFilter::GetSingleton()->GetLevel();
    seen.endOfLevel = CEndOfLevelFilter::m_BlurLevel > 0.0f;
    run.frames.push_back(seen);
    if (run.greyFrom < 0 && seen.grey) run.greyFrom = frame;
    if (run.checkpointFrame < 0 && CheckpointMgr::GetSingleton()->HasCheckpoint()) {
      run.checkpointFrame = frame;
      run.stored = CheckpointMgr::GetSingleton()->GetStoredPlayer()->position;
      run.statesAtCheckpoint = TriggerStates();
    }
    if (run.deathFrame >= 0 && frame == run.deathFrame + 1) run.statesAfterRestart = TriggerStates();
    if (Game::s_Game.gameFlow.levelFinished && Game::s_Game.gameFlow.restartFromCheckpoint && run.deathFrame < 0) {
      // The game loop restarts the level from the checkpoint.
      run.deathFrame = frame;
      run.completedAtDeath = g_GameSettings.IsLevelCompleted();
      Gameloop_RestartLevel();
      Game::s_Game.gameFlow.inPlay = 1;
      const Player* back = kestrel::test::LocalPlayerOfPort(0);
      if (back == nullptr) break;
      run.afterRestart = back->GetPosition();
      run.healthAfterRestart = back->GetHealth();
      continue;
    }
    if (Game::s_Game.gameFlow.levelFinished) {
      run.endFrame = frame;
      break;
    }
  }
  EventReceivers::Remove(watcher);
  run.deaths = watcher.deaths;
  run.completed = g_GameSettings.IsLevelCompleted();
  if (run.endFrame < 0) Game::s_Game.gameFlow.changeRequested = 1;  // not finished: leave it
  // The game loop takes the finished level on: its end, then the next level's start.
  Gameloop_PlayLevel();
  Gameloop_EndLevel();
  const Level* next = Game::s_Game.levelInfo.GetCurrentLevel();
  run.levelAfterEnd = next != nullptr ? next->nameCrc : 0;
  Gameloop_BeginLevel();
  kestrel::test::EndLevelPlayedFromInput();
  return run;
}

// The first frame at or after `from` whose field differs from its value at `from`.
template <typename Field>
int FirstChange(const std::vector<Frame>& frames, int from, Field field) {
  for (int frame = from; frame < static_cast<int>(frames.size()); ++frame) {
    if (field(frames[frame]) != field(frames[from])) return frame;
  }
  return -1;
}

TEST(DemoMission21, TheCheckpointHoldsThroughADeathInTheFireAndTheMissionIsPlayedToItsObjectives) {
  const MissionRun run = PlayTheMission();
  ASSERT_GT(run.frames.size(), 10u);
  // The player starts inside the tutorial's volume: its pop-up shows from the start
  // until he answers it (mission21_input.txt).
  EXPECT_TRUE(run.frames[2].tutorialShowing);
  EXPECT_FALSE(run.frames[7].tutorialShowing);
  EXPECT_EQ(run.frames[2].weatherMode, WeatherState::kExterior);
  // The ambience trigger about the start selects the level's track once.
  EXPECT_EQ(run.frames[2].ambientTrack, "amb_wind");
  EXPECT_EQ(run.frames[2].ambience, "Deaf");
  EXPECT_EQ(AmbientTrack_GetState().selections, 0);  // the level's end let it go
  // The first objective is given at the start; the second waits for it.
  EXPECT_EQ(run.frames[2].guardObjective, "Active");
  EXPECT_EQ(run.frames[2].exitObjective, "Ready");
  EXPECT_FALSE(run.frames[2].exitBeadShown);

  // The checkpoint is stored as the player walks into its trigger's volume; the fire's
  // alarm has not sounded, the end trigger is not armed.
  ASSERT_GT(run.checkpointFrame, 0);
  EXPECT_LE(GroundDistance(run.stored.x, run.stored.y, kCheckpoint), kVolumeRadius + 0.3f);
  const Frame& stored = run.frames[run.checkpointFrame];
  EXPECT_EQ(stored.checkpoint, "Disabled");
  EXPECT_EQ(stored.door, "Inactive");
  EXPECT_EQ(stored.shake, "Enabled");
  EXPECT_EQ(stored.exit, "Inactive");
  EXPECT_EQ(stored.tally, 0);

  // Walking into the fire: the flames flare where he steps in, the alarm closes the
  // doorway and the drum's blast shakes the view (the drum within 8 units: half
  // strength, not weakened); the fire burns him to death where he stands.
  const int alarm = FirstChange(run.frames, run.checkpointFrame, [](const Frame& f) { return f.alarm; });
  ASSERT_GT(alarm, run.checkpointFrame);
  EXPECT_LE(GroundDistance(run.frames[alarm].x, run.frames[alarm].y, kFire), kVolumeRadius + 0.3f);
  EXPECT_EQ(run.frames[alarm].meshActors, run.frames[alarm - 1].meshActors + 1);  // the flames' actor
  EXPECT_EQ(run.frames[alarm].door, "Active");
  EXPECT_EQ(run.frames[alarm].shake, "Deaf");
  EXPECT_GT(run.frames[alarm].shakeMagnitude, 0.3f);
  EXPECT_LE(run.frames[alarm].shakeMagnitude, 0.5f);
  ASSERT_GT(run.deathFrame, alarm);
  const Frame& dead = run.frames[run.deathFrame];
  EXPECT_EQ(dead.health, 0.0f);
  EXPECT_LT(GroundDistance(dead.x, dead.y, kFire), kVolumeRadius);
  EXPECT_FALSE(run.completedAtDeath);

  // The restart puts him back where the checkpoint was stored, at full health, every
  // trigger in its stored state. The tutorial is not checkpointed: it begins again, and
  // he stands outside its volume.
  EXPECT_NEAR(run.afterRestart.x, run.stored.x, 0.01f);
  EXPECT_NEAR(run.afterRestart.y, run.stored.y, 0.01f);
  EXPECT_EQ(run.healthAfterRestart, 100.0f);
  ASSERT_FALSE(run.statesAfterRestart.empty());
  for (const auto& [name, state] : run.statesAtCheckpoint) {
    if (name == "MissionBriefing") continue;
    const auto restored = run.statesAfterRestart.find(name);
    EXPECT_EQ(restored != run.statesAfterRestart.end() ? restored->second : "gone", state) << name;
  }
  EXPECT_FALSE(run.frames[run.deathFrame + 1].tutorialShowing);

  // The first death after the restart is the guard's, shot by the player: the relay
  // passes it on, the tally reaches its target of one and completes the first
  // objective, whose success gives the second: its bead shows on the compass.
  const DeathWatcher::Death* guard = nullptr;
  for (const DeathWatcher::Death& death : run.deaths) {
    if (death.frame > run.deathFrame) {
      guard = &death;
      break;
    }
  }
  ASSERT_NE(guard, nullptr);
  EXPECT_EQ(guard->soldier, "Rifleman1");
  const int given = FirstChange(run.frames, run.deathFrame + 1, [](const Frame& f) { return f.exitObjective; });
  EXPECT_EQ(given, guard->frame);
  const Frame& atGuardsDeath = run.frames[given];
  EXPECT_EQ(atGuardsDeath.guardObjective, "Complete");
  EXPECT_TRUE(atGuardsDeath.guardDone);
  EXPECT_EQ(atGuardsDeath.exitObjective, "Active");
  EXPECT_FALSE(atGuardsDeath.exitDone);
  EXPECT_TRUE(atGuardsDeath.exitBeadShown);
  EXPECT_EQ(atGuardsDeath.exit, "Inactive");  // only the last objective ends the level
  EXPECT_EQ(atGuardsDeath.tally, 0);          // the count starts again once the target is met

  // He walks into the marker: the second objective is complete, its bead gone, and
  // its success arms the level's end and starts the picture's turn to grey.
  const int reached = FirstChange(run.frames, given, [](const Frame& f) { return f.exitObjective; });
  ASSERT_GT(reached, given);
  const Frame& atMarker = run.frames[reached];
  EXPECT_EQ(atMarker.exitObjective, "Complete");
  EXPECT_TRUE(atMarker.exitDone);
  EXPECT_FALSE(atMarker.exitBeadShown);
  EXPECT_EQ(atMarker.exit, "Wait");
  EXPECT_FALSE(run.frames[reached - 1].grey);
  EXPECT_TRUE(atMarker.grey);
  EXPECT_LE(GroundDistance(atMarker.x, atMarker.y, kExit), kVolumeRadius + 0.3f);
  // The turn is drawn for its two seconds (the level runs two ticks a frame), greyer
  // frame by frame, before the level ends in success with the end-of-level filter;
  // 2_2 comes next.
  ASSERT_GT(run.endFrame, reached + 50);
  ASSERT_LT(run.endFrame, reached + 70);
  for (int frame = reached + 1; frame < run.endFrame; ++frame) {
    EXPECT_GT(run.frames[frame].greyLevel, run.frames[frame - 1].greyLevel) << frame;
  }
  EXPECT_GT(run.frames[run.endFrame - 1].greyLevel, 120);
  // The turn is drawn: early on the picture keeps its colour, near its end it has lost
  // nearly all of it.
  EXPECT_EQ(run.greyFrom, reached);
  ASSERT_FALSE(run.nearlyColour.empty());
  ASSERT_FALSE(run.nearlyGrey.empty());
  EXPECT_GT(MeanChroma(run.nearlyColour), 20.0);
  EXPECT_LT(MeanChroma(run.nearlyGrey), MeanChroma(run.nearlyColour) / 4.0);
  // Once the turn's two seconds are over, the level's script plays the cut-scene full
  // screen before it ends the level: one frame holds the whole movie, a second of
  // audio (333 audio frames), the longest frame of the run.
  const auto longest = std::max_element(run.audioFrames.begin(), run.audioFrames.end());
  ASSERT_NE(longest, run.audioFrames.end());
  const int cutScene = static_cast<int>(longest - run.audioFrames.begin());
  EXPECT_GT(cutScene, reached + 50);
  EXPECT_LE(cutScene, run.endFrame);
  EXPECT_NEAR(static_cast<double>(*longest), 32000.0 / 96.0, 40.0);
  EXPECT_FALSE(run.frames[run.endFrame - 1].endOfLevel);
  EXPECT_EQ(run.frames[run.endFrame].exit, "EndLevel");
  EXPECT_TRUE(run.frames[run.endFrame].endOfLevel);
  EXPECT_TRUE(run.completed);
  EXPECT_EQ(run.levelAfterEnd, ZQ::CRC32::CalcIString("2_2"));
}

// `make demo` plays 2_1's mission to its end from its own input, its random generator
// seeded from the clock: from the tutorial past the checkpoint (out of the guard's
// sight) into the fire, where he burns to death; back at the checkpoint he shoots the
// guard dead, whose death gives the second objective; he walks into the marker, and the level's script
// ends the level in success. His walk keeps beyond the guard's sight, so that the
// guard's random bursts never come into it: under every seed nobody shoots him, before
// the fire or after the restart. Each seed gives a different sequence of draws.
TEST(DemoMission21, TheDemosOwnInputPlaysTheMissionToItsEnd) {
  for (const uint32_t seed : {kestrel::test::kLevelRunSeed, 1u, 2u, 3u, 4u, 5u, 0x9E3779B9u}) {
    kestrel::test::FramedInputFile remote(KESTREL_SOURCE_DIR "/demo/demo_input.txt");
    kestrel::test::BeginMission21(remote, seed);
    DeathWatcher watcher;
    EventReceivers::Add(watcher);
    bool tutorialShown = false;
    int checkpointFrame = -1;
    int alarmFrame = -1;
    int restartFrame = -1;
    int endFrame = -1;
    int restarts = 0;
    float shakeMagnitude = 0.0f;
    float lowestHealthBeforeFire = 100.0f;
    float lowestHealthAfterRestart = 100.0f;
    float healthAfterRestart = 0.0f;
    CVector3 stored, afterRestart;
    std::string exitState;
    for (int frame = 0; frame < kMostFrames; ++frame) {
      watcher.frame = frame;
      Gameloop_Update(&g_StaticScreen);
      ++remote.frame;
      const TutorialTextManager* texts = TutorialTextManager::GetSingleton();
      tutorialShown = tutorialShown || (texts != nullptr && texts->IsShowing());
      if (checkpointFrame < 0 && CheckpointMgr::GetSingleton()->HasCheckpoint()) {
        checkpointFrame = frame;
        stored = CheckpointMgr::GetSingleton()->GetStoredPlayer()->position;
      }
      if (alarmFrame < 0 && StateOf("FuelDrumShake") == "Deaf") alarmFrame = frame;
      if (CCamera* camera = CScene::g_scene.GetCamera(0)) {
        shakeMagnitude = std::fmax(shakeMagnitude, camera->GetShaker().GetMagnitude());
      }
      const Player* walker = kestrel::test::LocalPlayerOfPort(0);
      if (walker == nullptr) {
        ADD_FAILURE() << seed << ": no player at frame " << frame;
        break;
      }
      if (restartFrame < 0 &&
          GroundDistance(walker->GetPosition().x, walker->GetPosition().y, kFire) > kVolumeRadius + 0.5f) {
        lowestHealthBeforeFire = std::fmin(lowestHealthBeforeFire, walker->GetHealth());
      }
      if (restartFrame >= 0) lowestHealthAfterRestart = std::fmin(lowestHealthAfterRestart, walker->GetHealth());
      exitState = StateOf("MissionExit");
      if (Game::s_Game.gameFlow.levelFinished && Game::s_Game.gameFlow.restartFromCheckpoint) {
        // The game loop restarts the level from the checkpoint.
        ++restarts;
        Gameloop_RestartLevel();
        Game::s_Game.gameFlow.inPlay = 1;
        const Player* back = kestrel::test::LocalPlayerOfPort(0);
        if (back == nullptr) {
          ADD_FAILURE() << seed << ": no player after the restart at frame " << frame;
          break;
        }
        if (restartFrame < 0) {
          restartFrame = frame;
          afterRestart = back->GetPosition();
          healthAfterRestart = back->GetHealth();
        }
        continue;
      }
      if (Game::s_Game.gameFlow.levelFinished || Game::s_Game.gameFlow.changeRequested) {
        endFrame = frame;
        break;
      }
    }
    const bool completed = g_GameSettings.IsLevelCompleted();
    EventReceivers::Remove(watcher);
    EXPECT_TRUE(tutorialShown) << seed;
    EXPECT_GT(checkpointFrame, 100) << seed;  // after the shot
    EXPECT_GT(alarmFrame, 170) << seed;
    EXPECT_EQ(lowestHealthBeforeFire, 100.0f) << seed;  // nobody shot him on his way to the fire
    EXPECT_GT(shakeMagnitude, 0.1f) << seed;
    // He burns to death in the fire and comes back where the checkpoint was stored.
    ASSERT_GT(restartFrame, alarmFrame) << seed;
    EXPECT_NEAR(afterRestart.x, stored.x, 0.01f) << seed;
    EXPECT_NEAR(afterRestart.y, stored.y, 0.01f) << seed;
    EXPECT_EQ(healthAfterRestart, 100.0f) << seed;
    // After the restart he shoots the guard dead (the Allied paratrooper may fall before
    // or after him, as the draws go); the guard's death completes the first objective
    // and gives the second, to make for the marker, which he reaches: the level's
    // script ends the level in success.
    const auto guard = std::find_if(watcher.deaths.begin(), watcher.deaths.end(), [&](const DeathWatcher::Death& death) {
      return death.frame > restartFrame && death.soldier == "Rifleman1";
    });
    EXPECT_NE(guard, watcher.deaths.end()) << seed;
    EXPECT_EQ(lowestHealthAfterRestart, 100.0f) << seed;  // nobody shot him after the restart either
    ASSERT_GT(endFrame, 0) << seed << ": the level never ended";
    // The input's second level begins about where the first ends.
    EXPECT_NEAR(endFrame + 1, kestrel::test::kDemoFirstLevelFrames, 20) << seed;
    EXPECT_TRUE(completed) << seed;
    EXPECT_EQ(exitState, "EndLevel") << seed;
    const Player* player = kestrel::test::LocalPlayerOfPort(0);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(restarts, 1) << seed;
    EXPECT_GT(player->GetHealth(), 0.0f) << seed;
    kestrel::test::EndLevelPlayedFromInput();
  }
}

TEST(DemoMission21, TwoRunsPlayTheSameFrames) {
  const MissionRun first = PlayTheMission();
  const MissionRun second = PlayTheMission();
  ASSERT_FALSE(first.frames.empty());
  EXPECT_EQ(first.frames, second.frames);
  EXPECT_EQ(first.deaths, second.deaths);
  EXPECT_EQ(first.endFrame, second.endFrame);
}

}  // namespace
}  // namespace demo_mission21_test
