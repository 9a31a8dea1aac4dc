#include "game/flow/FrameLoop.h"

#include <chrono>
#include <cstdint>

#include "audio/NPCVocalMan.h"
#include "audio/Sound.h"
#include "audio/SoundMan.h"
#include "core/AllocInfo.h"
#include "core/MathFun.h"
#include "core/UpdateVESK.h"
#include "core/Vesk.h"
#include "effects/CFader.h"
#include "effects/CGlare.h"
#include "effects/CPSManager.h"
#include "effects/CRefraction.h"
#include "effects/CScreenFilters.h"
#include "effects/MotionBlur.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "game/Services.h"
#include "game/flow/FrameTiming.h"
#include "game/flow/Game.h"
#include "game/flow/HomeMenuService.h"
#include "game/flow/MultiplayerClock.h"
#include "game/flow/RunSummary.h"
#include "game/flow/SplitScreenLayouts.h"
#include "game/flow/StartUp.h"
#include "game/flow/Views.h"
#include "gfxlib/Device.h"
#include "gfxlib/RenderContext.h"
#include "gfxlib/TevStage.h"
#include "input/CInputManager.h"
#include "input/Calibration.h"
#include "input/IInputPlayer.h"
#include "objects/HeadLip.h"
#include "objects/ObjectCreation.h"
#include "platform/host/HostOptions.h"
#include "platform/vi/VI.h"
#include "platform/wpad/HostInput.h"
#include "render/CCamera.h"
#include "render/CDrawContext.h"
#include "render/CFog.h"
#include "render/CFrustum.h"
#include "render/FreeFlyCamera.h"
#include "save/CLoadSaveMgr.h"
#include "scene/CDestructorQueue.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "script/match/MultiPlayerLevelEnder.h"
#include "script/match/MultiPlayerObjectivesMgr.h"
#include "script/services/PlacedCharacters.h"
#include "script/services/SlowMotion.h"
#include "scriptobjects/BSUtil.h"
#include "ui/CHomeMenu.h"
#include "ui/CPauseMenu.h"
#include "ui/CStaticScreen.h"
#include "ui/CUIManager.h"
#include "ui/hud/HeadsUpDisplays.h"
#include "ui/hud/PauseTransitionObject.h"
#include "ui/hud/SubtitleHandler.h"

bool g_bGameLoopDrawNeedsWait = false;
bool g_DrawLoadingBeforeWaitScreenRVL = false;
bool g_bMPEndLevel = false;
float g_MPShowScoreTimer = 1.0f;
bool g_bBeginMPEndGameFadeOut = false;
float g_countTickPlayDemoMovie = 0.0f;
float g_autoPlayDemoMovie = 0.0f;

namespace {

constexpr float kDemoIdleTicks = 5400.0f;
constexpr float kDemoRestartTicks = 1800.0f;
constexpr int32_t kLoadingModeTitle = 2;
constexpr int kFirstPauseMenuFrame = 4;
constexpr float kEndOfMatchFadeTicks = 60.0f;
using kestrel::core::kDegreesToRadians;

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

// Frames the game presented before its first frame of play (the start-up's screens
// and the first level's load), and whether play has begun. Main thread.
int64_t g_startUpFramesPresented = 0;
bool g_playBegun = false;

// --frames N ends the run cleanly after N frames: --frames 0 runs none. The frames
// already drawn are shown first (the GPU finishes them, their display copy included,
// and a retrace presents the last), so a run of N frames presents the same pictures
// however quickly the host drew them.
void EndRunAtFrameLimit() {
  const int64_t limit = kestrel::host::GetHostOptions().frames;
  if (limit < 0 || g_framesTowardsLimit < limit) return;
  WaitForGraphicsDraws();
  VIWaitForRetrace();
  VESK_exit();
}

// Waits out the frame on the video clock and keeps its length as the next frame's
// ticks. A replay waits for the retraces its recording gives the frame and runs that
// many ticks, whatever its own clock gave; --record keeps what each frame took.
void PaceFrame() {
  const int64_t frame = InputFrame();
  const int32_t replayed = kestrel::wpad::ReplayedRetraces(frame);
  const int32_t usual = CScreen::m_VblanksToWait;
  if (replayed > 0) CScreen::m_VblanksToWait = replayed;
  int retraces = g_screen.Wait();
  CScreen::m_VblanksToWait = usual;
  if (replayed > 0) retraces = replayed;
  kestrel::wpad::ObserveFrameRetraces(frame, retraces);
  g_frameDel.store(static_cast<float>(retraces) * CScreen::m_sTickValue);
}

void BindFirstAvatarController() {
  static bool s_done = false;
  if (s_done) return;
  s_done = true;
  if (IInputPlayer* input = SceneNodeCast<IInputPlayer>(CScene::g_scene.GetAvatar(0))) input->TellControllerOfPlayerIndex();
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

// dt may shrink in slow motion; the shrunk step reaches every later step of the frame.
void RunSimulation(float& dt) {
  g_GameTicks += g_frameDel.load();
  SlowQOR_Update(dt);
  BSUtilUpdate(dt);
  UpdateObjectCreation();
  UpdateMultiplayerClock(dt);
  GameFlow& flow = Game::s_Game.gameFlow;
  if (flow.endTimer > 0.0f && PauseReasons() == 0) flow.UpdateEndTimer(dt);
  if (g_GameSettings.IsMultiplayer() && MultiPlayerLevelEnder::IsUsingStaticCam()) {
    MultiPlayerLevelEnder::UpdateBehindStaticCam(dt);
    return;
  }
  MotionBlur::Update(dt);
  CRefraction::Update(dt);
  HeadLip::PropagateJawValues();
  CDestructorQueue::Execute();
  PlacedCharacters::Update();
  CScene::g_scene.Update(dt);
  CPSManager::Update(dt);
}

// Paused, the views still follow their cameras: in multiplayer each avatar's camera
// takes the tuning's field of view again.
void UpdatePaused(float dt) {
  MotionBlur::Pause();
  if ((PauseReasons() & ~CPauseMenu::PT_HOME_MENU) != 0 && HeadsUpDisplays::Exists()) {
    HeadsUpDisplays::UpdatePause(dt);
  }
  if (!g_GameSettings.IsMultiplayer()) {
    if (CCamera* camera = CScene::g_scene.GetCamera(0)) camera->PostUpdate(dt);
    return;
  }
  const kestrel::game::PlayerTuning tuning = kestrel::game::CurrentPlayerTuning();
  for (int index = 0; index < CScene::g_scene.GetNumCameras(); ++index) {
    CCamera* camera = CScene::g_scene.GetCamera(index);
    if (tuning.fieldOfView > 0.0f) {
      camera->CalculateAndSetPerspective(kDegreesToRadians * tuning.fieldOfView);
    }
    camera->PostUpdate(dt);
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
  if (PauseReasons() != CPauseMenu::PT_HOME_MENU) CUIManager::Update(dt);
  if (g_GameSettings.IsMultiplayer()) MultiPlayerObjectivesMgr::DisplayMPObjectiveText();
  if (g_GameSettings.IsMultiplayer() && g_GameSettings.GetLocalPlayerCount() > 1) HeadsUpDisplays::UpdateMPGlobal(dt);
}

// Behind the pause screens the stopped scene shows blurred: the frame so far is laid
// over itself once at the full amount. The amount the blur effect set is put back, so
// the frame's end does not lay the blurred copy over the pause screens drawn after it.
void DrawPausedBlur() {
  ZQGL::RenderContext* context = g_screen.GetRenderContext();
  if (context == nullptr) return;
  ZQGL::RenderContextExtension& blur = context->Extension();
  const float amount = blur.GetMotionBlurFactor();
  const bool halfSize = blur.GetMotionBlurHalfSize();
  blur.EnableMotionBlur(1.0f, halfSize);
  context->DrawMotionBlur();
  blur.EnableMotionBlur(amount, halfSize);
}

// One view of the 3D pass: the camera's view volume and published matrices for this
// viewport, then the scene filed into the draw context's bins inside its pass.
// view: the local player's index, whose fog object the view uses; viewer: that
// player in multiplayer, whose camera the other avatars fade out of; blurPaused: the
// single view of a paused game, blurred behind the pause screens.
void DrawView(CCamera& camera, CViewport& viewport, float dt, int view, SceneNode* viewer, bool blurPaused) {
  CFrustum& cameraFrustum = camera.GetCameraFrustum();
  cameraFrustum.Set(camera, g_screen, viewport);
  CFrustum& worldFrustum = camera.GetWorldFrustum();
  worldFrustum = cameraFrustum;
  worldFrustum.Transform(camera.GetTMLocalToWorld());
  camera.UpdateRendermethodGlobals();
  g_pDrawContext->SetCamera(camera);
  g_pDrawContext->SetViewport(viewport);
  g_pDrawContext->BeginDraw(false);
  CFog& fog = g_fog[view];
  fog.UpdateSettings(dt);
  if (viewer != nullptr) {
    for (int index = 0; index < CScene::g_scene.GetNumAvatars(); ++index) {
      SceneNode* node = CScene::g_scene.GetAvatar(index);
      IAvatarContext* other = MultiplayerPlayerContextOf(node);
      if (other != nullptr && node != viewer) other->ComputePenetrationFading(viewer);
    }
  }
  if (!CHomeMenu::GetInstance()->IsActive()) CScene::g_scene.Draw(*g_pDrawContext, fog);
  if (blurPaused) DrawPausedBlur();
  g_pDrawContext->EndDraw();
}

// The sniper scope covers a view whose player holds a scoped weapon.
void SetSniperScope(const IAvatarContext& player, const CCamera& camera) {
  CSniperScopeFilter* scope = CSniperScopeFilter::GetSingleton();
  if (scope == nullptr) return;
  if (const void* texture = player.GetScopeTexture()) {
    scope->TurnOn(texture, camera.GetLayout());
  } else {
    scope->TurnOff();
  }
}

// The 3D pass: one view per local player in a split-screen match, else the scene
// camera's view of the whole screen.
void Draw3DPass(float dt) {
  if (g_pDrawContext == nullptr) return;
  const bool splitViews = g_GameSettings.IsMultiplayer() && !MultiPlayerLevelEnder::IsUsingStaticCam();
  if (splitViews) {
    const int players = CScene::g_scene.GetNumAvatars();
    for (int index = 0; index < players; ++index) {
      SceneNode* node = CScene::g_scene.GetAvatar(index);
      const IAvatarContext* player = PlayerContextOf(node);
      CCamera* camera = CScene::g_scene.GetCamera(index);
      if (player == nullptr || camera == nullptr) continue;
      SetSniperScope(*player, *camera);
      g_viewport = g_mpViewports[SplitScreenLayoutOfPlayer(index, players)];
      DrawView(*camera, g_viewport, dt, index, node, false);
    }
    return;
  }
  CCamera* camera = CScene::g_scene.GetCamera(0);
  if (camera == nullptr) return;
  if (const IAvatarContext* player = PlayerContextOf(CScene::g_scene.GetAvatar(0))) SetSniperScope(*player, *camera);
  g_viewport = g_mpViewports[0];
  const bool blurPaused = (PauseReasons() & ~(CPauseMenu::PT_TUTORIAL | CPauseMenu::PT_HOME_MENU)) != 0;
  DrawView(*camera, g_viewport, dt, 0, nullptr, blurPaused);
}

// Each local player's display in a 2D pass over his view.
void DrawViewDisplays(float dt) {
  const int players = CScene::g_scene.GetNumAvatars();
  for (int index = 0; index < players; ++index) {
    CCamera* camera = CScene::g_scene.GetCamera(index);
    if (camera == nullptr || PlayerContextOf(CScene::g_scene.GetAvatar(index)) == nullptr) continue;
    HeadsUpDisplays::DrawView(*camera, g_mpViewports[SplitScreenLayoutOfPlayer(index, players)], dt);
  }
}

void DrawOverlays(float dt) {
  const uint16_t reasons = PauseReasons();
  if (reasons == 0 && g_GameSettings.IsMultiplayer() && g_GameSettings.GetLocalPlayerCount() > 1) {
    HeadsUpDisplays::DrawMPGlobal(dt);
  }
  if (reasons != 0 && reasons != CPauseMenu::PT_TUTORIAL && g_GameSettings.GetLocalPlayerCount() > 1) {
    CFader::DrawFullScreen(CColor{0, 0, 0, 255});
  } else {
    const bool running = (reasons == 0 || reasons == CPauseMenu::PT_TUTORIAL) && !g_GameSettings.IsLevelCompleted();
    CFader::Update(running ? dt : 0.0f);
  }
  if (!g_GameSettings.IsMultiplayer() && !Game::s_Game.gameFlow.shell && HeadsUpDisplays::Exists()) {
    HeadsUpDisplays::DrawPause(dt);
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
  PaceFrame();
  if (!g_playBegun) ++g_startUpFramesPresented;
}

int64_t FramesTowardsLimit() { return g_framesTowardsLimit; }

int64_t InputFrame() {
  return g_playBegun ? g_framesTowardsLimit : kestrel::wpad::StartUpFrame(g_startUpFramesPresented);
}

void CountFrameTowardsLimit() {
  g_playBegun = true;
  ++g_framesTowardsLimit;
  EndRunAtFrameLimit();
}

void Gameloop_Update(CStaticScreen*) {
  EndRunAtFrameLimit();
  g_playBegun = true;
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
  if (g_GameSettings.IsMultiplayer()) {
    g_viewport = g_mpViewports[0];
    if (g_pDrawContext != nullptr) g_pDrawContext->SetViewport(g_viewport);
  }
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
    Draw3DPass(dt);
    FreeFlyCameraUpdate();
  }
  CFog::Disable();
  if (g_GameSettings.IsMultiplayer() && g_GameSettings.GetLocalPlayerCount() > 1 && !MultiPlayerLevelEnder::IsUsingStaticCam()) {
    GameLoop_DrawViewportGap();
  }
  if (g_GameSettings.IsMultiplayer() && !MultiPlayerLevelEnder::IsUsingStaticCam()) {
    DrawViewDisplays(dt);
  } else if (!g_GameSettings.IsMultiplayer() && HeadsUpDisplays::Exists()) {
    if (PauseReasons() != 0) HeadsUpDisplays::Update(dt);
    HeadsUpDisplays::Draw(dt);
  }
  DrawOverlays(dt);
  UpdateEndOfMatch(dt);
  ZQGL::TevStage::SetPS2StyleOverBright(false, false);
}
