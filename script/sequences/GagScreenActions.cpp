/*
 * Builds the sequence actions that drive the screen, HUD, camera, controller rumble, pause menu
 * and movies, and carries them out. A static Create turns a record into a new action holding its
 * own values, and StartGagAction later works from those values without going back to the record.
 * Two of the Create methods return null for a kind out of range, so the caller must expect no
 * action. Much of the work goes through function pointers in the script steps and game services,
 * which are tested before use, so an unset one makes the action do nothing. No action here writes
 * the carry-on flag.
 */
#include "script/sequences/GagScreenActions.h"

#include <cstring>

#include "core/CRC32.h"
#include "core/Print.h"
#include "core/StringTable.h"
#include "effects/CBloomFilter.h"
#include "effects/CBlurFilter.h"
#include "effects/CFader.h"
#include "effects/CScreenFilters.h"
#include "effects/MotionBlur.h"
#include "game/Services.h"
#include "input/CInputManager.h"
#include "render/CCamera.h"
#include "render/CScreen.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "script/sequences/GagActionFields.h"
#include "script/services/ScriptSteps.h"
#include "script/services/SlowMotion.h"
#include "script/triggers/LocalPlayer.h"
#include "scriptobjects/TriggerObject.h"

namespace {

using namespace GagActionField;

// The view whose bloom and fades the sequences drive.
constexpr int kFirstView = 0;

// The cast keeps the low eight bits and does not clamp, so a record value of 256 becomes 0 and -1
// becomes 255.
uint8_t ByteOf(const FlexProp& property, uint32_t field) {
  return static_cast<uint8_t>(property.GetInt(field));
}

// Alpha comes from the caller because the records differ: the flash passes a constant, while the
// fade and the bloom read their own alpha field.
CColor ColorOf(const FlexProp& property, uint8_t alpha) {
  return CColor{ByteOf(property, kRed), ByteOf(property, kGreen), ByteOf(property, kBlue), alpha};
}

// Converting while the action is created lets StartGagAction pass the stored times straight to
// effects that count in frames. Fields read with plain GetFloat or GetInt keep the record's own
// unit.
float FramesOf(const FlexProp& property, uint32_t field) { return GagSecondsToFrames(property.GetFloat(field)); }

}  // namespace

// ---- Screen ---------------------------------------------------------------------------------

CScriptedGagAction* ActionBlackOut::Create(TriggerObject& record) {
  const FlexProp& property = record.GetProperty();
  return new ActionBlackOut(FramesOf(property, kFadeIn), FramesOf(property, kHold), FramesOf(property, kFadeOut));
}

// The panel covers the whole screen in the layout's units.
void ActionBlackOut::StartGagAction(IGagActor&, bool&) {
  auto blackOut = kestrel::script::g_steps.startBlackOut;
  if (blackOut == nullptr) return;
  // Dividing pixels by the scale gives layout units: 1280 pixels at a scale of 2 make 640. The
  // cast drops any fraction. ActionFadeText goes the other way and multiplies by the same scales.
  const auto width = static_cast<int32_t>(static_cast<float>(CScreen::m_sWidth) / CScreen::m_sWidthScale);
  const auto height = static_cast<int32_t>(static_cast<float>(CScreen::m_sHeight) / CScreen::m_sHeightScale);
  blackOut(m_fadeIn, m_hold, m_fadeOut, width, height);
}

// The hash skips the leading '$', so "$abc" looks up the CRC of "abc". When the lookup fails the
// text comes back with its '$' still in place. An empty text has no '$' and returns as it is. The
// result is never a new buffer, so the caller has nothing to free.
const char* ActionFadeText::ShownText(const char* text) {
  if (text[0] != '$') return text;
  const char* localised = System::StringTable::Find(ZQ::CRC32::CalcString(text + 1));
  return localised != nullptr ? localised : text;
}

// Either marker is enough, but one line break anywhere cancels it: "Press [$A]" is rich, and the
// same text followed by "\n" is not.
bool ActionFadeText::IsRichText(const char* text) {
  const bool markup = std::strstr(text, "[>") != nullptr || std::strstr(text, "[$") != nullptr;
  return markup && std::strchr(text, '\n') == nullptr;
}

// Each axis keeps one flag. If a record sets several on the same axis, the highest index wins,
// because later passes overwrite earlier ones; an axis with none set contributes 0.
uint32_t ActionFadeText::AlignmentOf(const FlexProp& property) {
  uint32_t horizontal = 0;
  uint32_t vertical = 0;
  for (int index = 0; index < 3; ++index) {
    if (property.GetBool(kAlignHorizontal[index])) horizontal = kAlignHorizontalFlags[index];
    if (property.GetBool(kAlignVertical[index])) vertical = kAlignVerticalFlags[index];
  }
  return horizontal | vertical;
}

// Fills in everything except the text, its id and the rich flag, which the constructor derives
// from its own copy. The position stays in layout units here and is scaled only when the action
// starts.
CScriptedGagAction* ActionFadeText::Create(TriggerObject& record) {
  const FlexProp& property = record.GetProperty();
  kestrel::script::NarrativeTextRequest look;
  look.fontType = record.GetCRCString(kFontType);
  look.fontSize = property.GetInt(kFontSize);
  look.colour = CColor{ByteOf(property, kTextRed), ByteOf(property, kTextGreen), ByteOf(property, kTextBlue),
                       ByteOf(property, kTextAlpha)};
  look.x = property.GetFloat(kTextX);
  look.y = property.GetFloat(kTextY);
  look.alignment = AlignmentOf(property);
  look.fadeIn = FramesOf(property, kFadeIn);
  look.hold = FramesOf(property, kHold);
  look.fadeOut = FramesOf(property, kFadeOut);
  // A record without a text yields an empty string, since the constructor measures and copies what
  // it is given and cannot take null.
  const char* text = property.GetString(kText);
  return new ActionFadeText(text != nullptr ? text : "", look);
}

// The copy has to exist before the body runs, because the request's text pointer, its id and its
// rich flag are all taken from it. The id is the CRC of the text as written, including any '$',
// not of the localised text.
ActionFadeText::ActionFadeText(const char* text, const kestrel::script::NarrativeTextRequest& look)
    : m_text(new char[std::strlen(text) + 1]), m_look(look) {
  std::strcpy(m_text, text);
  m_look.text = m_text;
  m_look.id = ZQ::CRC32::CalcString(m_text);
  m_look.rich = IsRichText(m_text);
}

// The stored request points into this same buffer, so it is freed once, here, and the request must
// not outlive the action.
ActionFadeText::~ActionFadeText() { delete[] m_text; }

void ActionFadeText::StartGagAction(IGagActor&, bool&) {
  const kestrel::script::Steps& steps = kestrel::script::g_steps;
  const IAvatarContext* player = SceneLocalPlayer();
  // Only a player who exists and is dying suppresses the text. With no local player at all the
  // text is still shown.
  if (player != nullptr && player->IsDying()) {
    if (steps.setNarrativeHudEnabled != nullptr) steps.setNarrativeHudEnabled(false);
    return;
  }
  if (steps.showNarrativeText == nullptr) return;
  // Scaling is done on a copy so that the stored position stays in layout units. Scaling the
  // member itself would compound on a second start: 100 at a scale of 1.5 would give 150, then
  // 225.
  kestrel::script::NarrativeTextRequest request = m_look;
  request.text = ShownText(m_text);
  request.x = m_look.x * CScreen::m_sWidthScale;
  request.y = m_look.y * CScreen::m_sHeightScale;
  steps.showNarrativeText(request);
}

CScriptedGagAction* ActionScreenFlash::Create(TriggerObject& record) {
  const FlexProp& property = record.GetProperty();
  return new ActionScreenFlash(ColorOf(property, kFlashAlpha), FramesOf(property, kRampIn),
                               FramesOf(property, kRampOut));
}

void ActionScreenFlash::StartGagAction(IGagActor&, bool&) {
  CFader::Flash(m_color, m_rampIn, m_rampOut, true, kFirstView, 0);
}

CScriptedGagAction* ActionFade::Create(TriggerObject& record) {
  const FlexProp& property = record.GetProperty();
  const int32_t kind = property.GetInt(kKind);
  // Inside this class kFadeIn and kFadeOut are the Kind values 1 and 0. They hide the record field
  // ids of the same names that the other Create methods read, so they cannot be used as fields
  // here.
  if (kind != kFadeIn && kind != kFadeOut) {
    PRINT_string(PRINT_CHANNEL_ALERT, "ActionFade '%s': Type %d is neither a fade in (1) nor a fade out (0)\n",
                 record.GetName(), kind);
    return nullptr;
  }
  return new ActionFade(ColorOf(property, ByteOf(property, kAlpha)), kind, FramesOf(property, kDuration));
}

// A kind other than the two leaves the screen alone. Create has already refused such a kind, but
// the constructor itself accepts one.
void ActionFade::StartGagAction(IGagActor&, bool&) {
  if (m_kind == kFadeIn) {
    CFader::FadeIn(m_color, m_frames, true, kFirstView, 0);
  } else if (m_kind == kFadeOut) {
    CFader::FadeOut(m_color, m_frames, true, kFirstView, 0);
  }
}

// ---- HUD ------------------------------------------------------------------------------------

CScriptedGagAction* ActionSetHudDrawEnable::Create(TriggerObject& record) {
  return new ActionSetHudDrawEnable(record.GetProperty().GetBool(kHudEnable));
}

// The stored flag goes to the HUD service as it is; the action does not remember the earlier
// state.
void ActionSetHudDrawEnable::StartGagAction(IGagActor&, bool&) {
  const kestrel::game::Services& services = kestrel::game::g_services;
  if (services.hudSetDrawEnabled != nullptr) services.hudSetDrawEnabled(m_enable);
}

// ---- Post-processing and slow motion -------------------------------------------------------

CScriptedGagAction* ActionPushBloom::Create(TriggerObject& record) {
  // The transition is read as a whole number and not converted from seconds, so a record value of
  // 30 means 30 frames.
  const FlexProp& property = record.GetProperty();
  return new ActionPushBloom(property.GetInt(kBloomStrength), ColorOf(property, ByteOf(property, kAlpha)),
                             property.GetInt(kBloomLevel), property.GetInt(kBloomTransition));
}

void ActionPushBloom::StartGagAction(IGagActor&, bool&) {
  if (CBloomFilter* bloom = CBloomFilter::GetSingleton()) {
    bloom->Set(kFirstView, m_strength, m_color, m_level, m_transition, true);
  }
}

CScriptedGagAction* ActionPopBloom::Create(TriggerObject& record) {
  return new ActionPopBloom(record.GetProperty().GetInt(kBloomTransition));
}

// Pops the same view that ActionPushBloom pushes to, so the two work as a pair across a sequence.
// The transition belongs to the pop and may differ from the push's.
void ActionPopBloom::StartGagAction(IGagActor&, bool&) {
  if (CBloomFilter* bloom = CBloomFilter::GetSingleton()) bloom->Pop(kFirstView, m_transition);
}

CScriptedGagAction* ActionMotionBlur::Create(TriggerObject& record) {
  const FlexProp& property = record.GetProperty();
  return new ActionMotionBlur(property.GetFloat(kMagnitude), FramesOf(property, kRampIn), FramesOf(property, kHold),
                              FramesOf(property, kRampOut));
}

// The blur takes its ramp-out before its hold.
void ActionMotionBlur::StartGagAction(IGagActor&, bool&) { MotionBlur::SetFrameBlur(m_magnitude, m_rampIn, m_rampOut, m_hold); }

CScriptedGagAction* ActionBlackAndWhiteFilter::Create(TriggerObject& record) {
  // The time stays in seconds because the filter's Setup takes it that way, unlike the frame
  // counts of the neighbouring actions.
  const FlexProp& property = record.GetProperty();
  return new ActionBlackAndWhiteFilter(property.GetBool(kGreyOn), property.GetFloat(kGreyTime));
}

void ActionBlackAndWhiteFilter::StartGagAction(IGagActor&, bool&) {
  CBlackAndWhiteFilter::GetSingleton()->Setup(m_on, m_seconds);
}

CScriptedGagAction* ActionSlowQOR::Create(TriggerObject& record) {
  const FlexProp& property = record.GetProperty();
  return new ActionSlowQOR(property.GetFloat(kTimeScale), FramesOf(property, kRampIn), FramesOf(property, kHold),
                           FramesOf(property, kRampOut));
}

// The scale goes after the three times here but comes first in the constructor. All four are
// floats, so the compiler would not notice a swap.
void ActionSlowQOR::StartGagAction(IGagActor&, bool&) { SlowQOR_Start(m_rampIn, m_hold, m_rampOut, m_scale, nullptr); }

// ---- Camera and controller ------------------------------------------------------------------

CScriptedGagAction* ActionCameraShake::Create(TriggerObject& record) {
  const FlexProp& property = record.GetProperty();
  return new ActionCameraShake(property.GetFloat(kShakeRate), property.GetFloat(kMagnitude),
                               property.GetFloat(kDuration));
}

void ActionCameraShake::StartGagAction(IGagActor&, bool&) {
  CCamera* camera = CScene::g_scene.GetCamera(0);
  if (camera == nullptr) return;
  // The record's seconds are kept unconverted because both uses need them: a rate of 4 over 1.5
  // seconds gives 6 cycles, while the duration is the same 1.5 seconds turned into frames.
  CCameraShaker::CameraShakeInitalizer shake;
  shake.magnitude = m_magnitude;
  shake.cycles = m_rate * m_seconds;
  shake.duration = GagSecondsToFrames(m_seconds);
  camera->StartCameraShake(shake, nullptr);
}

CScriptedGagAction* ActionControllerRumble::Create(TriggerObject& record) {
  const FlexProp& property = record.GetProperty();
  const int32_t kind = property.GetInt(kKind);
  // Both ends are checked because StartGagAction narrows the kind to a byte, where -1 would turn
  // into 255.
  if (kind < 0 || kind > LogicTriggerField::kHighestRumbleEffect) {
    PRINT_string(PRINT_CHANNEL_ALERT, "ActionControllerRumble '%s': Type %d is no rumble effect (0 to %d)\n",
                 record.GetName(), kind, LogicTriggerField::kHighestRumbleEffect);
    return nullptr;
  }
  return new ActionControllerRumble(property.GetFloat(kMagnitude), property.GetFloat(kDuration), kind);
}

void ActionControllerRumble::StartGagAction(IGagActor&, bool&) {
  const IAvatarContext* player = SceneLocalPlayer();
  if (player == nullptr) return;
  // The player's index selects the controller. The duration is passed on as the record gives it,
  // without conversion to frames.
  g_inputMgr.SetFeedback(static_cast<uint8_t>(player->GetPlayerIndex()), static_cast<uint8_t>(m_kind), 0, m_magnitude,
                         m_duration);
}

void ActionStaticCamera::StartGagAction(IGagActor&, bool&) {
  IAvatarContext* player = SceneLocalPlayer();
  // This test comes before the filters are touched, so a missing or dead player leaves bloom, blur
  // and view as they were.
  if (player == nullptr || player->GetHealth() <= 0.0f) return;
  // The first view's bloom and blur stay off while it shows the static camera.
  const bool staticCamera = m_camera != 0;
  // The same two calls serve both directions: a camera id other than 0 switches the filters off,
  // and 0 lets them work again.
  CBloomFilter::GetSingleton()->SetOff(0, staticCamera);
  CBlurFilter::GetSingleton()->SetOff(0, staticCamera);
  if (staticCamera) {
    MotionBlur::StopFrameBlur();
    player->SetStaticCameraInUse(true, m_camera);
  } else {
    // Releasing passes -1 as the camera, not the stored id, which is 0 on this path.
    player->SetStaticCameraInUse(false, -1);
  }
}

CScriptedGagAction* ActionStaticCamera::Create(TriggerObject& record) {
  return new ActionStaticCamera(record.GetProperty().GetInt(kStaticCamera));
}

// ---- Pause menu -----------------------------------------------------------------------------

CScriptedGagAction* ActionEnablePauseMenu::Create(TriggerObject&) { return new ActionEnablePauseMenu; }

// Turns pausing on whatever its state was before. ActionDisablePauseMenu has no undo of its own,
// so a sequence that disables the menu needs this action to bring it back.
void ActionEnablePauseMenu::StartGagAction(IGagActor&, bool&) {
  if (auto enable = kestrel::script::g_steps.setPauseGameEnabled) enable(true);
}

CScriptedGagAction* ActionDisablePauseMenu::Create(TriggerObject&) { return new ActionDisablePauseMenu; }

void ActionDisablePauseMenu::StartGagAction(IGagActor&, bool&) {
  if (auto enable = kestrel::script::g_steps.setPauseGameEnabled) enable(false);
}

CScriptedGagAction* ActionPlayMovie::Create(TriggerObject& record) {
  const FlexProp& property = record.GetProperty();
  // A missing name becomes an empty string, which the constructor can copy and which
  // StartGagAction recognises as nothing to play.
  const char* movie = property.GetString(kMovie);
  return new ActionPlayMovie(movie != nullptr ? movie : "", property.GetBool(kSkippable));
}

// The extra byte holds the terminator. The action owns this copy until its destructor, so the name
// does not depend on the record's string staying in place.
ActionPlayMovie::ActionPlayMovie(const char* movie, bool skippable)
    : m_movie(new char[std::strlen(movie) + 1]), m_skippable(skippable) {
  std::strcpy(m_movie, movie);
}

ActionPlayMovie::~ActionPlayMovie() { delete[] m_movie; }

void ActionPlayMovie::StartGagAction(IGagActor&, bool&) {
  if (m_movie[0] == '\0') return;
  if (auto play = kestrel::script::g_steps.playMovie) play(m_movie, m_skippable);
}
