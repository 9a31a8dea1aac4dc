#include "tools/gfxview/LevelView.h"

#include "game/flow/FrameLoop.h"
#include "game/flow/GameLoop.h"
#include "game/flow/GameMain.h"
#include "game/flow/StartUp.h"
#include "gfxlib/RenderContext.h"
#include "gfxlib/ViewPort.h"
#include "gfxlib/ViewPortPrivate.h"
#include "platform/dvd/DVD.h"
#include "platform/gx/CommandProcessor.h"
#include "platform/vi/FramePresenter.h"
#include "platform/vi/VI.h"
#include "platform/wpad/HostInput.h"
#include "player/interfaces/ILocalPlayer.h"
#include "render/CCamera.h"
#include "render/CDrawContextZQGL.h"
#include "render/CScreenZQGL.h"
#include "scene/CScene.h"
#include "scene/SceneNode.h"
#include "tools/gfxview/NavigationOverlay.h"
#include "tools/gfxview/ViewPose.h"
#include "ui/CStaticScreen.h"

namespace gfxview {

namespace {

// Frames run at a place before the screen shows it (see ShowView).
constexpr int kFramesUntilShown = 2;

// The first remote while the game starts up: a button held, as a player answering the
// start-up reminders at once, so that the viewer waits only for their fades.
class ReminderAnswer final : public kestrel::wpad::InputSource {
 public:
  kestrel::wpad::RemoteSample Sample(int32_t, int64_t) override {
    kestrel::wpad::RemoteSample sample = kestrel::wpad::IdleRemote();
    sample.buttons = WPAD_BUTTON_A;
    return sample;
  }
};

}  // namespace

bool BeginLevel(std::string* error) {
  GameMain_Prepare();
  if (!DVDIsDiscPresent()) {
    *error = std::string("no disc found in ") + DVDGetDiscFolder();
    return false;
  }
  static ReminderAnswer answer;
  kestrel::wpad::InputSource* const remote = kestrel::wpad::GetChannelSource(0);
  kestrel::wpad::SetChannelSource(0, &answer);
  GameStartUp();
  kestrel::wpad::SetChannelSource(0, remote);
  Gameloop_BeginLevel();
  if (CScene::g_scene.GetAvatar(0) == nullptr) {
    *error = "the level has no player to see it through";
    return false;
  }
  return true;
}

// The player carries the view where the stop puts it, in the air too: its physics is
// frozen, so the world neither drops nor pushes it.
void PlaceView(const CameraStop& stop) {
  SceneNode* player = CScene::g_scene.GetAvatar(0);
  if (player == nullptr) return;
  if (ILocalPlayer* walker = SceneNodeCast<ILocalPlayer>(player)) walker->SetPhysicsFrozen(true);
  // A clockwise heading is a turn the other way from the placement's yaw.
  player->SetTMLocalToWorld(ViewPlacement(CVector3(stop.x, stop.y, stop.z), -stop.heading, stop.pitch));
}

void RunLevelFrame() { Gameloop_Update(&g_StaticScreen); }

void ShowView(const CameraStop& stop) {
  PlaceView(stop);
  for (int frame = 0; frame < kFramesUntilShown; ++frame) RunLevelFrame();
}

void RunCameraPath(const std::vector<CameraStop>& path, int steps) {
  if (path.empty()) return;
  PlaceView(path.front());
  RunLevelFrame();
  for (size_t next = 1; next < path.size(); ++next) {
    for (int step = 1; step <= steps; ++step) {
      PlaceView(CameraStopBetween(path[next - 1], path[next], static_cast<float>(step) / static_cast<float>(steps)));
      RunLevelFrame();
    }
  }
  ShowView(path.back());
}

bool WriteNavigationPicture(const std::string& file, const CVector3* destination, std::string* error) {
  // The frames run so far are drawn and shown before the picture is read.
  while (!ZQGL::RenderContext::IsEndFrameProcessed()) VIWaitForRetrace();
  while (!kestrel::gx::CommandProcessorWaitIdle()) VIWaitForRetrace();
  SceneNode* player = CScene::g_scene.GetAvatar(0);
  auto* context = static_cast<CDrawContextZQGL*>(CDrawContextZQGL::GetCurrentDrawContext());
  const ZQGL::ViewPort* view = context != nullptr ? context->GetViewPort() : nullptr;
  void* xfb = nullptr;
  GXRenderModeObj* mode = nullptr;
  g_screen.GetRenderContext()->Extension().GetXFBInformation(xfb, mode);
  if (player == nullptr || view == nullptr || xfb == nullptr || mode == nullptr) {
    *error = "the level shows no picture to draw the navigation on";
    return false;
  }
  // World to clip as the frame was drawn: the viewport's view, then its projection
  // (both take row vectors on the left).
  const MATRIX4& world = view->GetViewMatrix();
  const MATRIX4& projection = view->Private().mProjection;
  CMatrix worldToClip;
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += world.m[row][k] * projection.m[k][column];
      worldToClip.m[row][column] = sum;
    }
  }
  std::vector<uint8_t> rgb(size_t{mode->fbWidth} * mode->xfbHeight * 3);
  kestrel::vi::XfbToRgb(static_cast<const uint8_t*>(xfb), mode->fbWidth, mode->xfbHeight, rgb.data());
  if (!DrawNavigationOverlay(rgb, mode->fbWidth, mode->xfbHeight, worldToClip, player->GetPosition(), destination)) {
    *error = "the level has no area network, or no path to the destination";
    return false;
  }
  return kestrel::vi::WriteRgbPng(file, rgb.data(), mode->fbWidth, mode->xfbHeight, error);
}

}  // namespace gfxview
