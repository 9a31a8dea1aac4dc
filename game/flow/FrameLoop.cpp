#include "game/flow/FrameLoop.h"

#include <chrono>
#include <cstdint>

#include "audio/NPCVocalMan.h"
#include "audio/Sound.h"
#include "audio/SoundMan.h"
#include "core/AllocInfo.h"
#include "core/UpdateVESK.h"
#include "core/Vesk.h"
#include "effects/CFader.h"
#include "effects/CFog.h"
#include "effects/CGlare.h"
#include "effects/CPSManager.h"
#include "effects/CRefraction.h"
#include "effects/MotionBlur.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "game/flow/FrameTiming.h"
#include "game/flow/Game.h"
#include "game/flow/HomeMenuService.h"
#include "game/flow/MultiplayerClock.h"
#include "game/flow/RunSummary.h"
#include "game/flow/SlowMotion.h"
#include "game/flow/StartUp.h"
#include "game/flow/Views.h"
#include "gfxlib/Device.h"
#include "gfxlib/RenderContext.h"
#include "gfxlib/TevStage.h"
#include "input/CInputManager.h"
#include "input/Calibration.h"
#include "objects/HeadLip.h"
#include "platform/host/HostOptions.h"
#include "player/CPlayerController.h"
#include "player/Player.h"
#include "render/CDestructorQueue.h"
#include "render/CScene.h"
#include "render/FreeFlyCamera.h"
#include "save/CLoadSaveMgr.h"
#include "script/BSUtil.h"
#include "script/MultiPlayerLevelEnder.h"
#include "script/MultiPlayerObjectivesMgr.h"
#include "ui/CHeadsUpDisplay.h"
#include "ui/CHomeMenu.h"
#include "ui/CPauseMenu.h"
#include "ui/CStaticScreen.h"
#include "ui/CUIManager.h"
#include "ui/PauseTransitionObject.h"
#include "ui/SubtitleHandler.h"

bool g_bGameLoopDrawNeedsWait = false;
bool g_DrawLoadingBeforeWaitScreenRVL = false;
bool g_bMPEndLevel = false;
float g_MPShowScoreTimer = 1.0f;
bool g_bBeginMPEndGameFadeOut = false;
float g_countTickPlayDemoMovie = 0.0f;
float g_autoPlayDemoMovie = 0.0f;

namespace {

constexpr uint16_t kPauseReasonHome = 0x40;
constexpr uint16_t kPauseReasonTutorial = 0x200;
constexpr float kDemoIdleTicks = 5400.0f;
constexpr float kDemoRestartTicks = 1800.0f;
constexpr int32_t kLoadingModeTitle = 2;
constexpr int kFirstPauseMenuFrame = 4;
constexpr float kEndOfMatchFadeTicks = 60.0f;

using HostClock = std::chrono::steady_clock;

uint16_t PauseReasons() { return g_PauseScreen.GetPauseReasons(); }

// The graphics library's draws finish before the frame's drawing starts (only once
// a graphics device exists).
void WaitForGraphicsDraws() {
  if (ZQGL::Device::Get() != nullptr) ZQGL::RenderContextExtension::WaitForDrawsToComplete();
}

// Frames counted towards --frames: the frame loop's, and the passes of disc-change
// waits. Main thread.
int64_t g_framesTowardsLimit = 0;

// --frames N ends the run cleanly after N frames: --frames 0 runs none.
void EndRunAtFrameLimit() {
  const int64_t limit = kestrel::host::GetHostOptions().frames;
  if (limit >= 0 && g_framesTowardsLimit >= limit) VESK_exit();
}

void BindFirstAvatarController() {
  static bool s_done = false;
  if (s_done) return;
  s_done = true;
  auto* player = dynamic_cast<Player*>(CScene::g_scene.GetAvatar(0));
  if (player != nullptr && player->GetController() != nullptr) {
    player->GetController()->SetControllerID(player->GetPlayerIndex());
  }
}

void UpdateDemoIdleTimer(float dt) {
  GameFlow& flow = Game::s_Game.gameFlow;
  if (g_inputMgr.GetInputAnyDevice()) {
    g_countTickPlayDemoMovie = g_autoPlayDemoMovie != 0.0f ? kDemoRestartTicks : 0.0f;
    g_autoPlayDemoMovie = 0.0f;
    if (g_StaticScreen.GetMode() == kLoadingModeTitle) g_StaticScreen.SetMode(0);
    return;
  }
  g_countTickPlayDemoMovie += dt;
  if (g_countTickPlayDemoMovie >= kDemoIdleTicks && g_StaticScreen.GetMode() == kLoadingModeTitle) {
    g_autoPlayDemoMovie = 1.0f;
    flow.changeRequested = 1;
  }
}

void RunSimulation(float dt) {
  g_GameTicks += g_frameDel.load();
  SlowQOR_Update(dt);
  BSUtilUpdate(dt);
  UpdateMultiplayerClock(dt);
  GameFlow& flow = Game::s_Game.gameFlow;
  if (flow.endTimer > 0.0f && PauseReasons() == 0) flow.UpdateEndTimer(dt);
  if (g_GameSettings.IsMultiplayer() && MultiPlayerLevelEnder::IsUsingStaticCam()) return;
  MotionBlur::Update(dt);
  CRefraction::Update(dt);
  HeadLip::PropagateJawValues();
  CDestructorQueue::Execute();
  CScene::g_scene.Update(dt);
  CPSManager::Update(dt);
}

void UpdatePaused(float dt) {
  MotionBlur::Pause();
  if ((PauseReasons() & ~kPauseReasonTutorial) != 0 && CHeadsUpDisplay::sm_pActiveHUD != nullptr) {
    CHeadsUpDisplay::sm_pActiveHUD->UpdatePauseHud(dt);
  }
}

void UpdateInterface(float dt) {
  SubtitleHandler::UpdateSubtitles(g_frameDel.load());
  Vantor::SoundMan::Instance()->Update(dt);
  NPCVocalMan::Update(dt);
  if (g_logicalFrameNum >= kFirstPauseMenuFrame && !(g_GameSettings.IsLevelCompleted() && !g_GameSettings.IsMultiplayer())) {
    const int32_t loopState = g_LoopState;
    g_PauseScreen.Update(dt);
    g_LoopState = loopState;
  }
  if (PauseReasons() != kPauseReasonTutorial) CUIManager::Update(dt);
  if (g_GameSettings.IsMultiplayer()) MultiPlayerObjectivesMgr::DisplayMPObjectiveText();
}

void DrawSceneView(float dt) {
  CFog& fog = g_fog[0];
  fog.UpdateSettings(dt);
  if (g_pDrawContext != nullptr && !CHomeMenu::GetInstance()->IsActive()) CScene::g_scene.Draw(*g_pDrawContext, fog);
}

void DrawOverlays(float dt) {
  const uint16_t reasons = PauseReasons();
  if (reasons != 0 && reasons != kPauseReasonHome && g_GameSettings.GetLocalPlayerCount() > 1) {
    CFader::DrawFullScreen(CColor{0, 0, 0, 255});
  } else {
    const bool running = (reasons == 0 || reasons == kPauseReasonHome) && !g_GameSettings.IsLevelCompleted();
    CFader::Update(running ? dt : 0.0f);
  }
  if (!g_GameSettings.IsMultiplayer() && !Game::s_Game.gameFlow.shell && CHeadsUpDisplay::sm_pActiveHUD != nullptr) {
    CHeadsUpDisplay::sm_pActiveHUD->DrawPause(dt);
  }
  if (g_GameSettings.GetLocalPlayerCount() > 1) PauseTransitionObject::Draw();
  CUIManager::Draw(nullptr, dt);
  for (int port = 0; port < CInputManager::kNumPorts; ++port) {
    const uint8_t* deadzones = configuringDeadzones(port);
    const uint8_t* aiming = configuringAimingCalibration(port);
    if (deadzones != nullptr && *deadzones != 0) drawDeadzoneConfigurationScreen(port);
    if (aiming != nullptr && *aiming != 0) drawAimingCalibrationScreen(port);
  }
  SubtitleHandler::Draw();
  g_PauseScreen.Draw();
}

void UpdateEndOfMatch(float dt) {
  if (!g_bMPEndLevel) return;
  g_MPShowScoreTimer -= dt;
  if (g_MPShowScoreTimer <= 0.0f && g_bBeginMPEndGameFadeOut) {
    CFader::FadeOut(CColor{0, 0, 0, 255}, kEndOfMatchFadeTicks, false, 0, 0);
    g_bBeginMPEndGameFadeOut = false;
  }
  if (!CFader::IsFading() && !g_bBeginMPEndGameFadeOut) {
    g_GameSettings.SetLevelCompleted(true);
    Game::s_Game.gameFlow.SetLevelFinished(true);
  }
}

}  // namespace

void ClearTimer() {
  g_frameDel.store(1.0f);
  CScreen::ResetTimer();
}

void PlayDemoMovie_Reset() {
  g_countTickPlayDemoMovie = 0.0f;
  g_autoPlayDemoMovie = 0.0f;
}

void WaitScreen() {
  if (g_DrawLoadingBeforeWaitScreenRVL) {
    g_StaticScreen.DrawLoadingText();
    g_inputMgr.Update(1.0f);
    ServiceHomeMenuAndDraw();
  }
  g_bGameLoopDrawNeedsWait = false;
  g_LoopState = LOOP_STATE_WAITED;
  g_screen.Flip();
  const int retraces = g_screen.Wait();
  g_frameDel.store(static_cast<float>(retraces) * CScreen::m_sTickValue);
}

void CountFrameTowardsLimit() {
  ++g_framesTowardsLimit;
  EndRunAtFrameLimit();
}

void Gameloop_Update(CStaticScreen*) {
  EndRunAtFrameLimit();
  const HostClock::time_point frameStart = HostClock::now();
  AllocInfo label("Gameloop_Update");
  float dt = g_frameDel.load();
  g_LoopState = LOOP_STATE_UPDATING;
  g_numTicks = dt;
  ++g_logicalFrameNum;
  g_viewport = g_mpViewports[0];

  g_inputMgr.Update(dt);
  BindFirstAvatarController();
  UpdateDemoIdleTimer(dt);
  if (PauseReasons() == 0 && !g_GameSettings.IsLevelCompleted()) {
    RunSimulation(dt);
  } else {
    UpdatePaused(dt);
  }
  UpdateInterface(dt);
  Gameloop_Draw(dt);
  UpdateVESK();
  SoundSync(dt);
  if (g_GameSettings.IsMultiplayer()) g_viewport = g_mpViewports[0];
  const GameFlow& flow = Game::s_Game.gameFlow;
  if (!flow.levelFinished && !flow.changeRequested) WaitScreen();
  CLoadSaveMgr::GetSingleton()->Update();
  RecordFrameHostTime(std::chrono::duration_cast<std::chrono::nanoseconds>(HostClock::now() - frameStart).count());
  CountFrameTowardsLimit();
}

void Gameloop_Draw(float dt) {
  AllocInfo label("Gameloop_Draw");
  if (g_bGameLoopDrawNeedsWait) WaitScreen();
  g_bGameLoopDrawNeedsWait = true;
  WaitForGraphicsDraws();
  CFog::Enable();
  CGlare::AdvanceFrameId();
  if (!Game::s_Game.gameFlow.shell) {
    g_viewport = g_mpViewports[0];
    DrawSceneView(dt);
    FreeFlyCameraUpdate();
  }
  CFog::Disable();
  if (g_GameSettings.IsMultiplayer() && g_GameSettings.GetLocalPlayerCount() > 1 && !MultiPlayerLevelEnder::IsUsingStaticCam()) {
    GameLoop_DrawViewportGap();
  }
  if (!g_GameSettings.IsMultiplayer() && CHeadsUpDisplay::sm_pActiveHUD != nullptr) {
    if (PauseReasons() != 0) CHeadsUpDisplay::sm_pActiveHUD->Update(dt);
    CHeadsUpDisplay::sm_pActiveHUD->Draw(dt);
  }
  DrawOverlays(dt);
  UpdateEndOfMatch(dt);
  ZQGL::TevStage::SetPS2StyleOverBright(false, false);
}
