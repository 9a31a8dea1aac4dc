/*
 * Keeps each player's stack of radial blur settings, fades the shown one towards the top, and
 * draws it as repeated enlarged copies of the view. Strength, colour and pass step fade gradually
 * in Update; direction, blending, masking, pass count and alpha level cannot, so they switch only
 * while the shown blur is too weak to see. Apply picks the setting of the view's player and
 * Apply_NGC draws it. The mask texture is shared by all players and lives from Init to Shutdown.
 */
#include "effects/CBlurFilter.h"

#include <algorithm>

#include "core/AllocInfo.h"
#include "core/Print.h"
#include "effects/BackBufferCopy.h"
#include "effects/BlurFields.h"
#include "game/CGameSettings.h"
#include "game/Services.h"
#include "gfxlib/Shape.h"
#include "gfxlib/TAR.h"
#include "render/GCRenderUtil.h"
#include "render/CScreen.h"

namespace {

constinit CBlurFilter s_blur;
constexpr const char* kMaskName = "LevelSpecificDataType BlurMask";

void LerpTowards(float& value, float target, float t) { value += t * (target - value); }

// The cast truncates, so a strength of 0.9 counts as invisible and 1.0 as visible.
bool Invisible(const CBlurFilter::Setting& setting) { return static_cast<int>(setting.strength) == 0; }

// Clamping comes first because converting a float outside the byte's range is undefined; the
// fraction is then dropped, so 254.9 gives 254.
uint8_t ToByte(float value) { return static_cast<uint8_t>(std::clamp(value, 0.0f, 255.0f)); }

// A tiled copy of the first image of the level's mask file, which the GPU samples;
// null, said, when the file is missing or unsound (a level without the field has no
// mask, silently).
void* TiledMaskImage() {
  // The service is a pointer that may be unset, which counts as a level without a mask.
  const auto levelDataAsset = kestrel::game::g_services.levelDataAsset;
  uint32_t size = 0;
  void* file = levelDataAsset != nullptr ? levelDataAsset(BlurField::kMask, &size) : nullptr;
  if (file == nullptr) return nullptr;
  if (!SHAPE_checkfile(file, size, kMaskName)) return nullptr;
  const void* image = SHAPE_fileshape(file, 0);
  if (image == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "%s: the shape file holds no image\n", kMaskName);
    return nullptr;
  }
  AllocInfo label("blur:mask");
  // The tiled image becomes the caller's: Init keeps it in s_maskShape and Shutdown destroys it.
  void* tiled = SHAPE_swizzle(image);
  if (tiled == nullptr) PRINT_string(PRINT_CHANNEL_ALERT, "%s: the image cannot be tiled\n", kMaskName);
  return tiled;
}

}  // namespace

void CBlurFilter::Init() {
  // A mask already loaded is kept, so a repeated Init only resets the settings.
  if (s_mask == nullptr) {
    s_maskShape = TiledMaskImage();
    if (s_maskShape != nullptr) {
      AllocInfo label("blur:mask texture");
      s_mask = new ZQGL::TAR(s_maskShape);
      if (s_mask != nullptr) {
        s_mask->SetClampMode(ZQGL::CM_CLAMP);
        s_mask->SetFilterMode(ZQGL::FM_BILINEAR);
      }
    }
  }
  s_blur.Reset();
}

void CBlurFilter::Shutdown() {
  // The texture was built over the tiled shape, so it goes before the shape's memory does.
  delete s_mask;
  s_mask = nullptr;
  if (s_maskShape != nullptr) SHAPE_destroy(s_maskShape);
  s_maskShape = nullptr;
  s_blur.Reset();
}
CBlurFilter* CBlurFilter::GetSingleton() { return &s_blur; }

// Copies the parts that have no in-between values. The pass step is left out because _UpdateFade
// moves it gradually.
void CBlurFilter::TakeShape(Setting& current, const Setting& top) {
  current.outward = top.outward;
  current.additive = top.additive;
  current.masked = top.masked;
  current.passes = top.passes;
  current.alphaLevel = top.alphaLevel;
}

bool CBlurFilter::Set(int player, int strength, const CColor& colour, int passes, float passStep, int alphaLevel,
                      bool outward, bool additive, bool masked, float fadeSeconds, bool push) {
  if (!IsPlayer(player)) return false;
  Player& p = m_players[player];
  // Refused before any write, so a full stack keeps its settings and its running fade.
  if (push && p.depth >= kTopDepth) return false;
  p.enabled = true;
  if (push) ++p.depth;
  // Without push this is the setting on top, whatever the depth: at depth 1 slot 1 is replaced and
  // the base in slot 0 stays.
  Setting& record = p.stack[p.depth];
  // The whole record is replaced, so nothing survives from an earlier use of the slot. Strength
  // and passes are clamped; the pass step and alpha level are stored as given.
  record = Setting{static_cast<float>(std::clamp(strength, 0, kMaxStrength)),
                   CColor4f{static_cast<float>(colour.r), static_cast<float>(colour.g), static_cast<float>(colour.b),
                            static_cast<float>(colour.a)},
                   std::clamp(passes, 0, kMaxPasses),
                   passStep,
                   alphaLevel,
                   outward,
                   additive,
                   masked};
  // A blur still on screen keeps its old shape, since a sudden change would show; _UpdateFade
  // takes the new one if the strength falls below 1.
  if (Invisible(p.current)) TakeShape(p.current, record);
  p.fadeTimeLeft = fadeSeconds;
  return true;
}

void CBlurFilter::Pop(int player, float fadeSeconds) {
  if (!IsPlayer(player) || m_players[player].depth == 0) return;
  Player& p = m_players[player];
  --p.depth;
  // The uncovered setting's shape is taken at once only if nothing is showing, as in Set.
  if (Invisible(p.current)) TakeShape(p.current, p.stack[p.depth]);
  p.fadeTimeLeft = fadeSeconds;
}

int CBlurFilter::GetDepth(int player) const { return IsPlayer(player) ? static_cast<int>(m_players[player].depth) : 0; }

const CBlurFilter::Setting& CBlurFilter::GetTop(int player) const {
  return m_players[IsPlayer(player) ? player : 0].Top();
}

const CBlurFilter::Setting& CBlurFilter::GetCurrent(int player) const {
  return m_players[IsPlayer(player) ? player : 0].current;
}

void CBlurFilter::SetOff(int player, bool off) {
  if (IsPlayer(player)) m_players[player].off = off;
}

float CBlurFilter::Opacity(const Setting& setting) {
  // The alpha level reaches its full share at 128. With colour alpha 255, strength 128 and level
  // 64 the opacity is 255 * 128/255 * 128/255, about 64.
  const float levelShare = std::min(1.0f, 2.0f * static_cast<float>(setting.alphaLevel) / 255.0f);
  return setting.colour.a * (setting.strength / 255.0f) * levelShare;
}

void CBlurFilter::_UpdateFade(int player, float dt) {
  Player& p = m_players[player];
  const float step = dt * CScreen::m_sTickPerSecondInv;
  // The share is worked out before the time left is reduced below, so it is measured against the
  // time at the start of this step.
  const float t = p.FadeShare(step);
  const Setting& top = p.Top();
  LerpTowards(p.current.strength, top.strength, t);
  LerpTowards(p.current.colour.r, top.colour.r, t);
  LerpTowards(p.current.colour.g, top.colour.g, t);
  LerpTowards(p.current.colour.b, top.colour.b, t);
  LerpTowards(p.current.passStep, top.passStep, t);
  // Tested after the fade has moved, so a blur fading out changes shape in the very step its
  // strength drops below 1.
  if (Invisible(p.current)) TakeShape(p.current, top);
  // Held at zero, so a step longer than the rest of the fade leaves no negative time.
  p.fadeTimeLeft = std::max(0.0f, p.fadeTimeLeft - step);
}

void CBlurFilter::Update(float dt) {
  if (!(dt > 0.0f)) return;
  const int players = std::clamp(g_GameSettings.GetLocalPlayerCount(), 0, kMaxPlayers);
  for (int player = 0; player < players; ++player) {
    // A player's fade runs only once enabled, which Set does on its first accepted call.
    if (m_players[player].enabled) _UpdateFade(player, dt);
  }
}

void CBlurFilter::Reset() {
  for (Player& p : m_players) p.Reset();
}

void CBlurFilter::Apply(CDrawContext& drawContext) {
  const Player& p = m_players[PlayerOfView(drawContext)];
  // Only an exact zero stops here; faint strengths above it are caught by the opacity test in
  // Apply_NGC.
  if (p.off || !p.enabled || p.current.strength == 0.0f) return;
  Apply_NGC(p.current);
}

// The view's half-size copy drawn `passes` times over the view, each step a little
// more (outward) or less (inward) enlarged about the centre; a masked setting's passes
// are multiplied by the mask image stretched over the view (without a mask image they
// draw unmasked). Passes that would show nothing (opacity below one step) are not
// drawn.
void CBlurFilter::Apply_NGC(const Setting& setting) {
  const float opacity = Opacity(setting);
  // Tested before the copy is requested, so an invisible blur does not cost one.
  if (setting.passes <= 0 || ToByte(opacity) == 0) return;
  GCRenderUtil::CTextureBuffer* copy = BackBufferCopy::GetCopy(true);
  if (copy == nullptr) return;
  BackBufferCopy::RadialBlurImpl blur(*copy, setting.masked ? s_mask : nullptr, setting.additive);
  const uint8_t colour[4] = {ToByte(setting.colour.r), ToByte(setting.colour.g), ToByte(setting.colour.b),
                             ToByte(opacity)};
  // The offset moves before each draw, so inward starts one step beyond its first pass. With 3
  // passes and a step of 0.1, outward draws at 0.1, 0.2 and 0.3, while inward starts at 0.3 and
  // draws at 0.2, 0.1 and 0.
  float offset = setting.outward ? 0.0f : setting.passStep * static_cast<float>(setting.passes);
  for (int pass = 0; pass < setting.passes; ++pass) {
    offset += setting.outward ? setting.passStep : -setting.passStep;
    blur.Apply(colour, offset, offset);
  }
}
