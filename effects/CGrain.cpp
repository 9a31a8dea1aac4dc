// The film grain: a faint grain image tiled over each view after the first-person
// hands, shifted and mirrored at random every frame and added weighted by the level's
// intensity.

#include "core/AllocInfo.h"
#include "core/BigEndian.h"
#include "core/ClassAllocation.h"
#include "core/MathRandom.h"
#include "core/NameCrc.h"
#include "core/Print.h"
#include "effects/BackBufferCopy.h"
#include "effects/CScreenFilters.h"
#include "effects/GrainFields.h"
#include "effects/ScreenPixels.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "game/ICheckpointable.h"
#include "game/Services.h"
#include "gfxlib/Device.h"
#include "gfxlib/DrawTexturedShared.h"
#include "gfxlib/GeoPrimState.h"
#include "gfxlib/RenderContext.h"
#include "gfxlib/Shape.h"
#include "gfxlib/TAR.h"
#include "gfxlib/ViewPort.h"
#include "render/CColor.h"
#include "render/CViewport.h"
#include "render/GCRenderUtil.h"

namespace {

constinit CGrain s_grain;
constexpr uint32_t kGrainRestoreHandlerId = NameCrc("CGrain");
constexpr const char* kImageName = "CommonDataType GrainImage";
constexpr float kGrainQuadDepth = 0.5f;
// Byte 12 of an image block: its flags word (gfxlib/Shape.h).
constexpr int kShapeFlagsOffset = 12;

// The grain's part of the checkpoints, alive from Init to Shutdown.
class GrainCheckpoint : public ICheckpointable {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  void SaveState() override { s_grain.SaveState(); }
  void RestoreState(const Command&) override { s_grain.RestoreState(); }
};

constinit GrainCheckpoint* s_checkpoint = nullptr;

ICheckpointable* FindGrainCheckpoint(int32_t) { return s_checkpoint; }

int32_t LevelInt(uint32_t id) {
  const auto levelDataInt = kestrel::game::g_services.levelDataInt;
  return levelDataInt != nullptr ? levelDataInt(id) : 0;
}

// The grain image: the first image of the shared record's shape file, its pixels read
// as rows and tiled into a copy the GPU samples. Null, said, when the file is missing
// or unsound.
void* TiledGrainImage() {
  const auto commonDataAsset = kestrel::game::g_services.commonDataAsset;
  uint32_t size = 0;
  void* file = commonDataAsset != nullptr ? commonDataAsset(GrainField::kImage, &size) : nullptr;
  if (file == nullptr) return nullptr;
  if (!SHAPE_checkfile(file, size, kImageName)) return nullptr;
  auto* image = static_cast<uint8_t*>(SHAPE_fileshape(file, 0));
  if (image == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "%s: the shape file holds no image\n", kImageName);
    return nullptr;
  }
  // The grain's pixels are stored in rows whatever the flag says.
  kestrel::StoreBE32(image + kShapeFlagsOffset,
                     kestrel::LoadBE32(image + kShapeFlagsOffset) & ~static_cast<uint32_t>(SHAPE_FLAG_TILED));
  AllocInfo label("grain:image");
  void* tiled = SHAPE_swizzle(image);
  if (tiled == nullptr) PRINT_string(PRINT_CHANNEL_ALERT, "%s: the image cannot be tiled\n", kImageName);
  return tiled;
}

}  // namespace

CGrain* CGrain::GetSingleton() { return &s_grain; }

void CGrain::Init() {
  if (s_checkpoint == nullptr) s_checkpoint = new GrainCheckpoint;
  CheckpointMgr::RegisterRestoreHandler(kGrainRestoreHandlerId, &FindGrainCheckpoint);
  if (s_m_grainTex == nullptr) {
    s_m_grainShape = TiledGrainImage();
    if (s_m_grainShape != nullptr) {
      AllocInfo label("grain:texture");
      s_m_grainTex = new ZQGL::TAR(s_m_grainShape);
      s_m_grainTex->SetClampMode(ZQGL::CM_WRAP);
      s_m_grainTex->SetFilterMode(ZQGL::FM_BILINEAR);
      s_m_grainTexSize = static_cast<float>(ZQGL::TARImageWidth(s_m_grainShape));
    }
    s_m_grainIntensity = LevelInt(GrainField::kIntensity);
    s_m_grainSize = LevelInt(GrainField::kSize);
  }
}

void CGrain::Shutdown() {
  delete s_m_grainTex;
  s_m_grainTex = nullptr;
  if (s_m_grainShape != nullptr) SHAPE_destroy(s_m_grainShape);
  s_m_grainShape = nullptr;
  delete s_checkpoint;
  s_checkpoint = nullptr;
  s_grain.m_coords = TexCoords{};
}

CGrain::TexCoords CGrain::ComputeTexCoords(float w, float h, float textureSize, int32_t grainSize, int r1, int r2,
                                           int r3) {
  const float ox = static_cast<float>(r1) / 32768.0f;
  const float oy = static_cast<float>(r2) / 32768.0f;
  const int k = static_cast<int>(4.0f * static_cast<float>(r3) / 32768.0f);
  const float size = grainSize != 0 ? static_cast<float>(grainSize) : 1.0f;
  const float su = textureSize > 0.0f ? (w / textureSize) / size : 0.0f;
  const float sv = textureSize > 0.0f ? (h / textureSize) / size : 0.0f;
  // The corners (0, 0) and (1, 1) under the shift and a turn by 0, 90, 180 or 270 degrees.
  static constexpr float kSigns[4][2] = {{1.0f, 1.0f}, {1.0f, -1.0f}, {-1.0f, -1.0f}, {-1.0f, 1.0f}};
  const float* signs = kSigns[k & 3];
  TexCoords coords;
  coords.left = ox * su;
  coords.top = oy * sv;
  coords.right = coords.left + signs[0] * su;
  coords.bottom = coords.top + signs[1] * sv;
  return coords;
}

void CGrain::Prepare(CDrawContext&) {
  if (s_m_grainIntensity <= 0) return;
  const CViewport& view = g_viewport;
  // Three steps of the game's one generator (its rand()), in this order.
  const int r1 = kestrel::core::RandomStep();
  const int r2 = kestrel::core::RandomStep();
  const int r3 = kestrel::core::RandomStep();
  m_coords = ComputeTexCoords(view.Width(), view.Height(), s_m_grainTexSize, s_m_grainSize, r1, r2, r3);
}

// One quad over the view's pixels, the grain texture at the chosen coordinates, white
// with the intensity as alpha, added to the frame (source alpha, one).
void CGrain::Apply(CDrawContext&) {
  if (s_m_grainIntensity <= 0 || s_m_grainTex == nullptr) return;
  ZQGL::RenderContext* context = ScreenPixels::CurrentContext();
  if (context == nullptr) return;
  GCRenderUtil::GraphicStateSave saved(true);
  ScreenPixels::SetUp(*context, static_cast<float>(BackBufferCopy::m_RCW), static_cast<float>(BackBufferCopy::m_RCH));

  static ZQGL::DrawTexturedShared batch;
  ZQGL::GeoPrimState& state = batch.GetState();
  state.SetTransparencyMethod(ZQGL::TM_ALPHA);
  state.SetAlphaTestEnable(false);
  state.SetAlphaTestMethod(ZQGL::ATM_ALWAYS);
  state.SetDepthTestMethod(ZQGL::DTM_ALWAYS);
  state.SetZWritesEnable(false);
  state.SetCullEnable(false);
  state.SetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_ONE, GX_LO_CLEAR);
  batch.SetTexture(s_m_grainTex);
  batch.SetPrimitiveType(GX_QUADS);

  const CViewport& view = g_viewport;
  const float left = view.Left(), top = view.Top();
  const float right = left + view.Width(), bottom = top + view.Height();
  const auto alpha = static_cast<uint8_t>(s_m_grainIntensity > 255 ? 255 : s_m_grainIntensity);
  const uint32_t colour = PackColorWord(255, 255, 255, alpha);
  const TexCoords& c = m_coords;
  batch.AddVertex(left, top, kGrainQuadDepth, c.left, c.top, colour);
  batch.AddVertex(right, top, kGrainQuadDepth, c.right, c.top, colour);
  batch.AddVertex(right, bottom, kGrainQuadDepth, c.right, c.bottom, colour);
  batch.AddVertex(left, bottom, kGrainQuadDepth, c.left, c.bottom, colour);
  ScreenPixels::EndBatch(batch);
}

void CGrain::SaveState() {
  ICheckpointable::Command command{kGrainRestoreHandlerId, 0};
  command.SerializeValue(g_GameSettings);
  SerializeState();
}

void CGrain::RestoreState() { SerializeState(); }

void CGrain::SerializeState() {
  int intensity = s_m_grainIntensity;
  g_GameSettings.SerializeValue(intensity, 32);
  s_m_grainIntensity = intensity;
  int size = s_m_grainSize;
  g_GameSettings.SerializeValue(size, 32);
  s_m_grainSize = size;
  g_GameSettings.SerializeValue(m_coords.left);
  g_GameSettings.SerializeValue(m_coords.top);
  g_GameSettings.SerializeValue(m_coords.right);
  g_GameSettings.SerializeValue(m_coords.bottom);
}
