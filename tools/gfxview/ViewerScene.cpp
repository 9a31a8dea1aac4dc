/*
 * Draws one frame in two passes: a 3D pass through the scene's own camera and draw context, then a
 * line of text through the screen's orthographic context. In the 3D pass nothing is drawn
 * directly; callbacks are filed as commands with two 32-bit arguments and run when the bins are
 * executed. The frame number is the only input that changes, so the same number gives the same
 * pose. The constructor also installs and starts the font driver, which the text pass relies on.
 */
#include "tools/gfxview/ViewerScene.h"

#include <cmath>
#include <utility>

#include "core/MathFun.h"
#include "gfxlib/DrawGouraudShared.h"
#include "gfxlib/Font.h"
#include "gfxlib/Model.h"
#include "gfxlib/Transform.h"
#include "gfxlib/ZQGLFont.h"
#include "platform/arena/ConsoleAddress.h"
#include "render/CCamera.h"
#include "render/CDrawContext.h"
#include "render/CScreenZQGL.h"
#include "render/CViewport.h"

namespace gfxview {

namespace {

// Render bins: the model before the shape, as a scene's opaque meshes come before
// its effects.
constexpr int kModelBin = 8;
constexpr int kShapeBin = 20;

// Static storage, so the viewport is still there after the constructor has made a draw context
// over it.
CViewport g_fullScreen{0.0f, 0.0f, 640.0f, 448.0f, 0};

// A fan of colour-shaded triangles turning about the view axis, in front of the model.
void DrawShape(CDrawContext*, uint32_t* arguments) {
  const float angle = static_cast<float>(arguments[0]) * 0.15f;
  ZQGL::DrawGouraudShared batch;
  batch.SetPrimitiveType(GX_TRIANGLES);
  // With culling off, the triangles show whichever way they wind.
  batch.GetState().SetCullEnable(false);
  constexpr int kPoints = 6;
  constexpr uint32_t kColours[kPoints] = {0xFF4040FF, 0xFFC040FF, 0x40FF40FF, 0x40C0FFFF, 0x4040FFFF, 0xC040FFFF};
  const float centreX = 1.7f, centreY = -0.7f, radius = 0.6f, depth = 0.0f;
  for (int point = 0; point < kPoints; ++point) {
    const float a0 = angle + point * kestrel::core::kTwoPi / kPoints;
    // Each triangle has its own three vertices, 18 in all. Neighbours meet at the same angle with
    // the same colour, and the modulo gives the sixth triangle colour 0 at its far edge, which
    // closes the ring without a seam.
    const float a1 = angle + (point + 1) * kestrel::core::kTwoPi / kPoints;
    batch.AddVertex(centreX, centreY, depth, 0xFFFFFFFF);
    batch.AddVertex(centreX + radius * std::cos(a0), centreY + radius * std::sin(a0), depth, kColours[point]);
    batch.AddVertex(centreX + radius * std::cos(a1), centreY + radius * std::sin(a1), depth,
                    kColours[(point + 1) % kPoints]);
  }
  batch.End();
}

// The model turning about its vertical axis and tipped towards the camera.
void DrawModel(CDrawContext*, uint32_t* arguments) {
  // Command arguments are 32 bits wide, so Draw files the model as a console address and it is
  // turned back into a host pointer here.
  auto* model = kestrel::ToHost<ZQGL::Model>(arguments[0]);
  const float yaw = static_cast<float>(arguments[1]) * 0.12f + 0.6f;
  const float pitch = 0.5f;
  ZQGL::Transform turn;
  turn.BuildIdentity();
  MATRIX4 yawMatrix = turn.GetMatrix();
  yawMatrix.m[0][0] = std::cos(yaw);
  yawMatrix.m[0][2] = -std::sin(yaw);
  yawMatrix.m[2][0] = std::sin(yaw);
  yawMatrix.m[2][2] = std::cos(yaw);
  // `turn` is still the identity, so this matrix starts without the yaw written above.
  MATRIX4 pitchMatrix = turn.GetMatrix();
  pitchMatrix.m[1][1] = std::cos(pitch);
  pitchMatrix.m[1][2] = std::sin(pitch);
  pitchMatrix.m[2][1] = -std::sin(pitch);
  pitchMatrix.m[2][2] = std::cos(pitch);
  // The order matters: the model spins about its own vertical axis first, then gets the fixed tip,
  // then moves. With the tip first, it would swing round with the spin.
  turn.BuildMatrix(yawMatrix);
  turn.AppendMatrix(pitchMatrix);
  turn.AppendTranslate(-0.5f, 0.2f, 0.0f);
  model->Draw(turn.GetMatrix(), 0);
}

void FileCommand(CDrawContext& context, int bin, CDrawContext::ExecuteFunction execute, uint32_t first,
                 uint32_t second) {
  CDrawContext::DrawCommandElement* command = context.AllocateEmptyDrawCommand();
  // When no command can be allocated the item is left out of the frame and the rest is still
  // drawn.
  if (command == nullptr) return;
  command->execute = execute;
  command->args[0] = first;
  command->args[1] = second;
  context.AddPreAllocatedCommand(static_cast<ERenderBins>(bin), command);
}

}  // namespace

ViewerScene::ViewerScene(CScreenZQGL& screen, ZQGL::Model* model, std::string text)
    : m_screen(screen), m_model(model), m_text(std::move(text)) {
  m_camera = new CCamera;
  if (m_camera == nullptr) return;
  m_camera->SetNearPlane(0.1f);
  m_camera->SetFarPlane(100.0f);
  m_camera->CalculateAndSetPerspective(0.6108652f);
  // World x to the right and y up the screen; the camera stands back on +z and looks
  // along -z at the x-y plane.
  m_camera->SetBasis(CVector3{1.0f, 0.0f, 0.0f}, CVector3{0.0f, 0.0f, -1.0f}, CVector3{0.0f, 1.0f, 0.0f});
  // The shape lies at z = 0, so it is 6 units from the camera, inside the near and far planes of
  // 0.1 and 100.
  m_camera->SetPosition(CVector3{0.0f, 0.0f, 6.0f});
  m_drawContext = screen.NewDrawContext(*m_camera, g_fullScreen);
  FONT_installdriver(&ZQGL::ZQGLFont::kDriver);
  FONT_installdriverextensions(&ZQGL::ZQGLFont::kExtensions);
  FONT_init();
}

ViewerScene::~ViewerScene() {
  FONT_restore();
  // The context was made from the camera, so it goes before the camera is deleted.
  if (m_drawContext != nullptr) m_screen.DeleteDrawContext(m_drawContext);
  delete m_camera;
}

// Needs Ready() to be true, since the draw context is used without a test.
void ViewerScene::Draw(int frame) {
  CDrawContext& context = *m_drawContext;
  m_camera->PostUpdate(0.0f);  // the view and projection from the camera's placement
  context.BeginDraw(true);
  context.InitCommands(CDrawContext::COMMANDS_ALL_BINS);
  // Filed before the model yet drawn after it, because the bin decides the order: 8 runs before
  // 20.
  FileCommand(context, kShapeBin, DrawShape, static_cast<uint32_t>(frame), 0);
  if (m_model != nullptr) FileCommand(context, kModelBin, DrawModel, kestrel::ToConsole(m_model), static_cast<uint32_t>(frame));
  context.ExecCommands(CDrawContext::COMMANDS_ALL_BINS);
  context.EndDraw();
  DrawText();
}

void ViewerScene::DrawText() {
  CDrawContext* context = m_screen.GetOrthographicDrawContext();
  if (context == nullptr || FONTstand == nullptr) return;
  context->BeginDraw(false);
  FONT_drawtexta(FONTstand, 40.0f, 400.0f, m_text.c_str());
  context->EndDraw();
}

}  // namespace gfxview
