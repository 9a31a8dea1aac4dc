/*
 * Keeps timed colour effects in slots and turns each into one translucent quad a frame. The effect
 * calls (FadeIn, FadeOut, Flash, CrossFade) go through Start, which claims a slot, fills in its
 * times and sets the blend mode of its batch. Update then works out the colour from the elapsed
 * time, moves the time on and draws through the screen's 2D context. The singleton made by
 * InitClass holds the slots and batches, and the checkpoint code writes and reads both through one
 * routine.
 */
#include "effects/CFader.h"

#include <algorithm>

#include "core/ClassAllocation.h"
#include "core/NameCrc.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "game/ICheckpointable.h"
#include "game/SCoreGameSettings.h"
#include "gfxlib/DrawGouraudShared.h"
#include "gfxlib/GCBuffer.h"
#include "gfxlib/RenderContext.h"
#include "render/CColor.h"
#include "render/CDrawContext.h"
#include "render/CScreen.h"
#include "render/CViewport.h"

namespace {

// Written by SaveState and registered by InitClass: the two must agree for a checkpoint to find
// its handler.
constexpr uint32_t kFaderRestoreHandlerId = NameCrc("CFader");
constexpr int kFullScreenSlot = 0;
constexpr int kMaxPlayers = CFader::kSlotCount - 1;
constexpr float kFaderQuadDepth = 1.0f;

// The singleton: the five slots and the batch each slot draws through.
class Fader : public ICheckpointable {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  Fader() {
    for (ZQGL::DrawGouraudShared& batch : batches) SetUpBatch(batch);
    SetUpBatch(overlayBatch);
  }

  void SaveState() override;
  void RestoreState(const Command& command) override;

  CFader::SFaderData slots[CFader::kSlotCount];
  ZQGL::DrawGouraudShared batches[CFader::kSlotCount];
  // DrawFullScreen's own batch, always blending by alpha: the slots' blend modes are
  // theirs alone.
  ZQGL::DrawGouraudShared overlayBatch;

 private:
  // The quad covers the picture whatever depth is stored there, and leaves the depth buffer as it
  // was. Of these states, Start and a checkpoint restore change just the blend mode.
  static void SetUpBatch(ZQGL::DrawGouraudShared& batch) {
    ZQGL::GeoPrimState& state = batch.GetState();
    state.SetTransparencyMethod(ZQGL::TM_ALPHA);
    state.SetAlphaBlendMode(ZQGL::ABM_BLEND);
    state.SetDepthTestMethod(ZQGL::DTM_ALWAYS);
    state.SetAlphaTestMethod(ZQGL::ATM_ALWAYS);
    state.SetCullEnable(false);
    state.SetZWritesEnable(false);
    batch.SetPrimitiveType(GX_TRIANGLESTRIP);
  }
};

// Null until InitClass; the functions that reach the slots test it or are called after such a
// test.
constinit Fader* g_pFader = nullptr;
constinit CFader::PlayerViewportFunction s_playerViewport = nullptr;
constinit CFader::LetterboxCurtainFunction s_letterboxCurtain = nullptr;

// The counts and last arguments are recorded before a slot is claimed, so refused requests are
// included.
int s_fades = 0;
CFader::FadeRequest s_lastFade;
int s_crossFades = 0;
CFader::CrossFadeRequest s_lastCrossFade;
int s_flashes = 0;
CFader::FlashRequest s_lastFlash;

ICheckpointable* FindFader(int32_t) { return g_pFader; }

bool IsFadingSlot(const CFader::SFaderData& slot) {
  if (slot.elapsed < slot.riseTime) return true;
  // A finished fade out holds its colour and is no longer fading. Without this test the sum below
  // would be so large that the slot counted as fading for good.
  if (slot.fallTime == CFader::kNever) return false;
  return slot.elapsed < slot.riseTime + slot.fallTime;
}

// The slot a call names, or -1 for a player outside 0 to 3.
int SlotOf(bool fullScreen, int player) {
  if (fullScreen) return kFullScreenSlot;
  return player >= 0 && player < kMaxPlayers ? player + 1 : -1;
}

// The slot a new effect may take: a running mode-1 effect yields only to mode 1.
CFader::SFaderData* Claim(bool fullScreen, int player, int mode) {
  if (g_pFader == nullptr) return nullptr;
  const int slot = SlotOf(fullScreen, player);
  if (slot < 0) return nullptr;
  CFader::SFaderData& data = g_pFader->slots[slot];
  // A locked fade out that has reached its colour no longer runs, so a mode-0 effect can replace
  // it.
  if (mode != CFader::kModeLocked && data.mode == CFader::kModeLocked && IsFadingSlot(data)) return nullptr;
  return &data;
}

// Needs an existing fader and a valid player, since SlotOf's -1 would index outside the batches;
// Start calls it only after Claim has checked both.
void SetBlend(bool fullScreen, int player, ZQGL::AlphaBlendMode mode) {
  g_pFader->batches[SlotOf(fullScreen, player)].GetState().SetAlphaBlendMode(mode);
}

void ToFloats(const CColor& colour, float out[4]) {
  out[0] = colour.r;
  out[1] = colour.g;
  out[2] = colour.b;
  out[3] = colour.a;
}

// Starts an effect in the slot a request may take: the colour rises over `rise` ticks
// and falls over `fall`, drawn with `blend`. Null when the slot refuses the request.
CFader::SFaderData* Start(const CColor& colour, float rise, float fall, bool fullScreen, int player, int mode,
                          ZQGL::AlphaBlendMode blend) {
  CFader::SFaderData* slot = Claim(fullScreen, player, mode);
  if (slot == nullptr) return nullptr;
  // The delay fields are left alone, so a delay set before the effect still holds it back. An old
  // startColour may remain too, but it is not read while crossFade is false.
  ToFloats(colour, slot->colour);
  slot->riseTime = rise;
  slot->fallTime = fall;
  slot->elapsed = 0.0f;
  slot->crossFade = false;
  slot->mode = mode;
  // Set only once the slot is claimed, so a refused flash can't change how the running fade
  // blends.
  SetBlend(fullScreen, player, blend);
  return slot;
}

void Scale(const float colour[4], float k, float out[4]) {
  for (int c = 0; c < 4; ++c) out[c] = colour[c] * k;
}

// The colour of a slot at its elapsed time (steps 2 to 5 of a frame); a running rise
// or fall moves on by dt.
void SlotColour(CFader::SFaderData& slot, float dt, float out[4]) {
  // A rise time of 0 fails this test, which also keeps the division from seeing zero. The colour
  // is taken before the time moves on: a 30-tick rise stepped by 1 shows 0, then 1/30, then 2/30
  // of the colour.
  if (slot.elapsed < slot.riseTime) {
    Scale(slot.colour, slot.elapsed / slot.riseTime, out);
    slot.elapsed += dt;
  } else if (slot.fallTime == CFader::kNever) {
    Scale(slot.colour, 1.0f, out);
  } else if (slot.elapsed < slot.riseTime + slot.fallTime) {
    // With a rise of 10 and a fall of 20, an elapsed time of 15 gives k = 0.25. A flash then shows
    // 75% of its colour, while a cross-fade from red 0 to red 200 shows red 50.
    const float k = std::clamp((slot.elapsed - slot.riseTime) / slot.fallTime, 0.0f, 1.0f);
    for (int c = 0; c < 4; ++c) {
      out[c] = slot.crossFade ? slot.startColour[c] + (slot.colour[c] - slot.startColour[c]) * k
                              : slot.colour[c] * (1.0f - k);
    }
    slot.elapsed += dt;
  } else {
    // Past the end a cross-fade stays on its end colour and the others show nothing. A slot
    // cleared by Reset also lands here, as all its times are 0.
    Scale(slot.colour, slot.crossFade ? 1.0f : 0.0f, out);
  }
}

// The full-screen slot's delay (step 1): true, with the full colour, while it runs.
bool DelayColour(CFader::SFaderData& slot, float dt, float out[4]) {
  // The time waited is kept apart from the effect's own elapsed time, which does not move while
  // this returns true.
  if (!(slot.delay > 0.0f) || !(slot.delayTimer < slot.delay)) return false;
  slot.delayTimer += dt;
  Scale(slot.colour, 1.0f, out);
  if (slot.delayTimer > slot.delay) slot.delay = 0.0f;
  return true;
}

// Graphics are set up: there is a volatile buffer to stream into.
bool CanDraw() {
  ZQGL::GCBuffer* buffer = ZQGL::RenderContextExtension::GetCurrentVolatileBuffer();
  return buffer != nullptr && buffer->mbegin != nullptr;
}

// Draws through the screen's 2D draw context, whose orthographic camera maps the
// quad's corners to screen pixels.
void DrawQuad(ZQGL::DrawGouraudShared& batch, float left, float top, float right, float bottom, uint32_t colour) {
  // Both early returns come before BeginDraw, so each BeginDraw has its EndDraw.
  if (!CanDraw()) return;
  CDrawContext* context = CScreen::m_spScreen != nullptr ? CScreen::m_spScreen->GetOrthographicDrawContext() : nullptr;
  if (context == nullptr) return;
  context->BeginDraw(false);
  batch.SetPrimitiveType(GX_TRIANGLESTRIP);
  // Strip order: the two triangles share the edge from top right to bottom left, so another order
  // would leave part of the rectangle uncovered.
  batch.AddVertex(left, top, kFaderQuadDepth, colour);
  batch.AddVertex(right, top, kFaderQuadDepth, colour);
  batch.AddVertex(left, bottom, kFaderQuadDepth, colour);
  batch.AddVertex(right, bottom, kFaderQuadDepth, colour);
  batch.End();
  context->EndDraw();
}

// The whole screen, or the picture between the cinematic bars while they are held.
void DrawScreenQuad(ZQGL::DrawGouraudShared& batch, uint32_t colour) {
  // With a height of 480 and bars of 60, the quad runs from 60 to 420.
  const float curtain = s_letterboxCurtain != nullptr ? s_letterboxCurtain() : 0.0f;
  const float height = static_cast<float>(CScreen::m_sHeight);
  DrawQuad(batch, 0.0f, curtain, static_cast<float>(CScreen::m_sWidth), height - curtain, colour);
}

void UpdatePlayerSlots(float dt) {
  // The clamp keeps player + 1 within the slots.
  const int players = std::clamp(g_GameSettings.GetLocalPlayerCount(), 0, kMaxPlayers);
  for (int player = 0; player < players; ++player) {
    const CViewport* view = s_playerViewport != nullptr ? s_playerViewport(player) : nullptr;
    // A player without a view is not stepped either, so the effect waits until there is one.
    if (view == nullptr) continue;
    float colour[4];
    SlotColour(g_pFader->slots[player + 1], dt, colour);
    // SlotColour has already moved the time on, so skipping an invisible quad does not hold up the
    // effect.
    if (colour[3] == 0.0f) continue;
    DrawQuad(g_pFader->batches[player + 1], view->Left(), view->Top(), view->Right(), view->Bottom(),
             CFader::PackDrawnColour(colour));
  }
}

// Serves both saving and restoring, which keeps the order of the values the same in both. A change
// here changes the checkpoint layout.
void SerializeSlot(CFader::SFaderData& slot, ZQGL::DrawGouraudShared& batch) {
  for (float& c : slot.colour) g_GameSettings.SerializeValue(c);
  for (float& c : slot.startColour) g_GameSettings.SerializeValue(c);
  g_GameSettings.SerializeValue(slot.riseTime);
  g_GameSettings.SerializeValue(slot.fallTime);
  g_GameSettings.SerializeValue(slot.elapsed);
  g_GameSettings.SerializeValue(slot.crossFade);
  // Passed through a local and stored back, so that a value read on restore reaches the slot.
  int mode = slot.mode;
  g_GameSettings.SerializeValue(mode, 32);
  slot.mode = mode;
  // The blend mode lives in the batch, not in the slot, and is stored with it so that a flash
  // caught by a checkpoint is still drawn additively.
  ZQGL::AlphaBlendMode blend = ZQGL::ABM_BLEND;
  batch.GetState().GetAlphaBlendMode(blend);
  int blendWord = blend;
  g_GameSettings.SerializeValue(blendWord, 32);
  // A blend outside the enumeration is refused and the batch keeps its own.
  batch.GetState().SetAlphaBlendMode(static_cast<ZQGL::AlphaBlendMode>(blendWord));
}

void Fader::SaveState() {
  // The command with the handler's id goes first and the slots follow; RestoreState reads only the
  // slots.
  Command command{kFaderRestoreHandlerId, 0};
  command.SerializeValue(g_GameSettings);
  for (int slot = 0; slot < CFader::kSlotCount; ++slot) SerializeSlot(slots[slot], batches[slot]);
}

void Fader::RestoreState(const Command&) {
  for (int slot = 0; slot < CFader::kSlotCount; ++slot) SerializeSlot(slots[slot], batches[slot]);
}

}  // namespace

void CFader::InitClass() {
  if (g_pFader == nullptr) g_pFader = new Fader;
  CheckpointMgr::RegisterRestoreHandler(kFaderRestoreHandlerId, &FindFader);
}

void CFader::Reset() {
  if (g_pFader == nullptr) return;
  // The batches keep their blend modes, which does no harm as Start sets one for each new effect.
  for (SFaderData& slot : g_pFader->slots) slot = SFaderData{};
}

void CFader::FadeIn(const CColor& color, float time, bool fullScreen, int player, int mode) {
  ++s_fades;
  s_lastFade = FadeRequest{true, color, time, fullScreen, player, mode};
  // No rise: the full colour shows at once and falls to nothing. With a time of 0 nothing is
  // shown.
  Start(color, 0.0f, time, fullScreen, player, mode, ZQGL::ABM_BLEND);
}

void CFader::FadeOut(const CColor& color, float time, bool fullScreen, int player, int mode) {
  ++s_fades;
  s_lastFade = FadeRequest{false, color, time, fullScreen, player, mode};
  // The rise carries the colour in and kNever then holds it. With a time of 0 the full colour
  // shows from the first step.
  Start(color, time, kNever, fullScreen, player, mode, ZQGL::ABM_BLEND);
}

void CFader::Flash(const CColor& color, float riseTime, float fallTime, bool fullScreen, int player, int mode) {
  ++s_flashes;
  s_lastFlash = FlashRequest{color, {riseTime, fallTime}, fullScreen, player, mode};
  Start(color, riseTime, fallTime, fullScreen, player, mode, ZQGL::ABM_ADD);
}

void CFader::CrossFade(const CColor& from, const CColor& to, float time, bool fullScreen, int player, int mode) {
  ++s_crossFades;
  s_lastCrossFade = CrossFadeRequest{from, to, time, fullScreen, player, mode};
  // The end colour goes in as the slot's main colour, which SlotColour holds afterwards. The start
  // colour and flag must follow Start, because Start clears the flag.
  SFaderData* slot = Start(to, 0.0f, time, fullScreen, player, mode, ZQGL::ABM_BLEND);
  if (slot == nullptr) return;
  ToFloats(from, slot->startColour);
  slot->crossFade = true;
}

void CFader::SetFadeDelay(float delay, int slot) {
  if (g_pFader == nullptr || slot < 0 || slot >= kSlotCount) return;
  // Stored for any slot, but only slot 0's delay is read.
  g_pFader->slots[slot].delay = delay;
}

bool CFader::IsFading() { return g_pFader != nullptr && IsFadingSlot(g_pFader->slots[kFullScreenSlot]); }

const CFader::SFaderData* CFader::GetFullscreenState() {
  return g_pFader != nullptr ? &g_pFader->slots[kFullScreenSlot] : nullptr;
}

void CFader::SetFullscreenState(const SFaderData& state) {
  if (g_pFader == nullptr) return;
  const SFaderData copy = state;  // the record may be slot 0 itself
  for (SFaderData& slot : g_pFader->slots) slot = copy;
}

void CFader::Update(float dt) {
  if (g_pFader == nullptr) return;
  // Only one kind of slot is stepped in a frame: in multiplayer the full-screen slot stands still,
  // otherwise the player slots do.
  if (g_GameSettings.IsMultiplayer()) {
    UpdatePlayerSlots(dt);
    return;
  }
  SFaderData& slot = g_pFader->slots[kFullScreenSlot];
  float colour[4];
  // While the delay runs SlotColour is not called, so the effect begins from its first moment
  // afterwards.
  if (!DelayColour(slot, dt, colour)) SlotColour(slot, dt, colour);
  if (colour[3] == 0.0f) return;
  DrawScreenQuad(g_pFader->batches[kFullScreenSlot], PackDrawnColour(colour));
}

void CFader::DrawFullScreen(const CColor& color) {
  if (g_pFader == nullptr) return;
  // Uses the colour as given, without the doubling in PackDrawnColour.
  DrawScreenQuad(g_pFader->overlayBatch, PackColorWord(color));
}

void CFader::GetSlotColour(int slot, float out[4]) {
  std::fill(out, out + 4, 0.0f);
  if (g_pFader == nullptr || slot < 0 || slot >= kSlotCount) return;
  // Works on a copy, because even with dt 0 DelayColour may write to the slot. An invalid slot
  // leaves the output at zero.
  SFaderData copy = g_pFader->slots[slot];
  if (slot == kFullScreenSlot && DelayColour(copy, 0.0f, out)) return;
  SlotColour(copy, 0.0f, out);
}

CColor CFader::GetCover() {
  float colour[4];
  GetSlotColour(kFullScreenSlot, colour);
  return CColor{static_cast<uint8_t>(colour[0]), static_cast<uint8_t>(colour[1]), static_cast<uint8_t>(colour[2]),
                static_cast<uint8_t>(colour[3])};
}

uint32_t CFader::PackDrawnColour(const float colour[4]) {
  uint32_t word = 0;
  for (int c = 0; c < 4; ++c) {
    // {100, 200, 0, 128} gives 200, 255 (400 cut off), 0 and 128, so the word is 0xC8FF0080. The
    // lower limit matters because converting a negative float to unsigned is undefined.
    const float value = std::min(c < 3 ? colour[c] * 2.0f : colour[c], 255.0f);
    word = (word << 8) | static_cast<uint32_t>(std::max(value, 0.0f));
  }
  return word;
}

// Passing null is allowed: no player quads are then drawn.
void CFader::SetPlayerViewportFunction(PlayerViewportFunction function) { s_playerViewport = function; }
void CFader::SetLetterboxCurtainFunction(LetterboxCurtainFunction function) { s_letterboxCurtain = function; }

int CFader::GetNumFades() { return s_fades; }
const CFader::FadeRequest& CFader::GetLastFade() { return s_lastFade; }
int CFader::GetNumCrossFades() { return s_crossFades; }
const CFader::CrossFadeRequest& CFader::GetLastCrossFade() { return s_lastCrossFade; }
int CFader::GetNumFlashes() { return s_flashes; }
const CFader::FlashRequest& CFader::GetLastFlash() { return s_lastFlash; }
