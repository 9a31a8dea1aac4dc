/*
 * Turns the widget elements of a HUD layout into live HUD objects. ReadWidgetElement looks the
 * element's id up in kWidgetElements and runs the matching reader, which creates the widget, fills
 * it from the attributes, registers it with a manager and often with the display, and lets it
 * build its own parts. Meter holders leave themselves in HudHandler's static members, where the
 * bar elements that follow find them until EndWidgetElement clears them. Objective-meter flags and
 * stop watch meters find their owner through the display instead, so that owner must have been
 * read earlier.
 */
#include "ui/hud/HudHandlerWidgets.h"

#include <string>

#include "core/CRC32.h"
#include "core/StringTable.h"
#include "core/XmlParser.h"
#include "ui/hud/BuddyStatus.h"
#include "ui/hud/CHeadsUpDisplay.h"
#include "ui/hud/Compass.h"
#include "ui/hud/DPadMenu.h"
#include "ui/hud/DemoChargeMeter.h"
#include "ui/hud/DynamicCrosshair.h"
#include "ui/hud/GrenadeIndicator.h"
#include "ui/hud/HudHandler.h"
#include "ui/hud/HudLayoutNames.h"
#include "ui/hud/HudNotificationText.h"
#include "ui/hud/HudObjectivesOverlay.h"
#include "ui/hud/HudPauseMenu.h"
#include "ui/hud/HudRanking.h"
#include "ui/hud/HudSpecialTextObject.h"
#include "ui/hud/HudTextDisplay.h"
#include "ui/hud/HudTimer.h"
#include "ui/hud/Meters.h"
#include "ui/hud/ObjectiveMeters.h"
#include "ui/hud/PlayerStatusWidgets.h"
#include "ui/hud/RallyMeter.h"
#include "ui/hud/RichTextObject.h"

namespace Xml::hudread {

namespace {

// The objects the overheat and demolition-charge meters show and hide with them.
constexpr uint32_t kOverheatFrameId = 0x769B4C3E;
constexpr uint32_t kDemoChargeChildId = 0xCE12088B;
// The pause menu's select prompt text.
constexpr uint32_t kMenuActionSelect = NameCrc("MenuActionSelect");

// Default for an absent colour channel on indicators, meters and bomb timers: untinted white when
// the element gives no colour at all.
constexpr uint8_t kFullChannel = 255;
// Default channel for the notification text and the objectives overlay, a light grey when no
// colour is given.
constexpr uint8_t kTextChannel = 200;

// The manager that takes most widgets. The notification text goes to the upper layer's manager,
// the objectives overlay and the pause menu to the pause layer's.
HudManager& Main(const Element& element) { return element.hud.GetMainManager(); }

// An absent attribute reads as empty text, so the id is 0. Readers pass that 0 on to the widget
// and don't refuse the element for it.
uint32_t IdAttribute(const Element& element, const hudxml::Name& name) {
  return IdOf(Text(element.attributes, name.id));
}

// Where a widget's text goes, read from attributes separate from the widget's own offset, so the
// two can be moved independently in the layout.
CVector3 TextPosition(const Element& element) {
  return CVector3{Float(element.attributes, hudxml::kTextX.id, 0.0f), Float(element.attributes, hudxml::kTextY.id, 0.0f),
                  0.0f};
}

// The x and y attributes as a point for widgets that take their position directly or through their
// Init call instead of through OffsetStep.
CVector3 Position(const Element& element) {
  return CVector3{Float(element.attributes, hudxml::kX.id, 0.0f), Float(element.attributes, hudxml::kY.id, 0.0f), 0.0f};
}

// The default of 16 is the same number FontStep uses as its scale when the element has no font.
int FontSize(const Element& element) { return Int(element.attributes, hudxml::kFontSize.id, 16); }
// Empty when the element names no font. Some widgets take this name as text, others take IdOf of
// it, which is then 0; check the Init or CreateTimer call before changing either.
const char* FontName(const Element& element) { return Text(element.attributes, hudxml::kFont.id); }

// The common rows of the compass and the d-pad menu: create; Sprite; Size; Offset.
template <typename Widget>
Widget* SpriteWidget(const Element& element) {
  // The widget comes back filled but in no manager and unknown to the display; the caller must do
  // both. Widget has to derive from SpriteObject, because SpriteStep takes one.
  Widget* widget = new Widget(NameId(element));
  if (widget == nullptr) return nullptr;
  SpriteStep(element, *widget);
  SizeStep(element, *widget);
  OffsetStep(element, *widget);
  return widget;
}

// Returns Refuse's false, so a reader can report the failure and leave in one statement.
bool NoMemory(const Element& element) { return Refuse(element, "no memory for the widget"); }

// Stored in the display as well as added to the manager, so game code can reach the compass
// without looking it up by id. Place comes after Add and is given the same manager, since a named
// parent is looked for there.
bool ReadCompass(const Element& element) {
  hud::Compass* compass = SpriteWidget<hud::Compass>(element);
  if (compass == nullptr) return NoMemory(element);
  element.hud.SetCompass(compass);
  Main(element).Add(compass, HudManager::kModeNormal);
  Place(element, Main(element), *compass);
  return true;
}

bool ReadDPadMenu(const Element& element) {
  hud::DPadMenu* menu = SpriteWidget<hud::DPadMenu>(element);
  if (menu == nullptr) return NoMemory(element);
  element.hud.SetDPadMenu(menu);
  Main(element).Add(menu, HudManager::kModeNormal);
  Place(element, Main(element), *menu);
  return true;
}

// SetObjectiveMeter is also what makes a later flag element work: ReadObjectiveMeterFlag asks the
// display for this meter and refuses the flag when there is none.
bool ReadObjectiveMeter(const Element& element) {
  hud::ObjectiveMeter* meter = new hud::ObjectiveMeter(NameId(element));
  if (meter == nullptr) return NoMemory(element);
  OffsetStep(element, *meter);
  SizeStep(element, *meter);
  SpriteStep(element, *meter);
  element.hud.SetObjectiveMeter(meter);
  Main(element).Add(meter, HudManager::kModeNormal);
  Place(element, Main(element), *meter);
  return true;
}

bool ReadObjectiveMeterFlag(const Element& element) {
  hud::ObjectiveMeter* meter = element.hud.GetObjectiveMeter();
  // Checked before anything is created, so a refused flag leaves no object behind. The meter comes
  // from the display and not from a reader context member, so the flag need not be nested inside
  // the meter element.
  if (meter == nullptr) return Refuse(element, "a flag before its objective meter");
  SpriteObject* flag = new SpriteObject(NameId(element));
  if (flag == nullptr) return NoMemory(element);
  OffsetStep(element, *flag);
  SizeStep(element, *flag);
  SpriteStep(element, *flag);
  Main(element).Add(flag, HudManager::kModeNormal);
  // The meter needs the pointer although the flag is also in the manager: the flag is an ordinary
  // sprite with its own placement, and nothing else ties it to the meter unless the layout names a
  // parent.
  meter->SetFlag(flag);
  Place(element, Main(element), *flag);
  return true;
}

bool ReadInvasionMeter(const Element& element) {
  // The default 0 lies outside the accepted range on purpose: an element without an index is
  // refused instead of landing in the first slot.
  const int index = Int(element.attributes, hudxml::kIndex.id, 0);
  if (index < 1 || index > CHeadsUpDisplay::kInvasionMeters) {
    return Refuse(element, "an invasion meter's index is not 1 to 5");
  }
  hud::InvasionObjectiveMeter* meter = new hud::InvasionObjectiveMeter(NameId(element));
  if (meter == nullptr) return NoMemory(element);
  OffsetStep(element, *meter);
  SizeStep(element, *meter);
  ColourStep(element, *meter, kFullChannel, false);
  SpriteStep(element, *meter);
  // The layout counts from 1, the display's slots from 0: index 1 goes to slot 0 and index 5 to
  // slot 4. CreateFont below still gets the layout's own number, so don't shift index itself.
  element.hud.AddInvasionObjectiveMeter(index - 1, meter);
  Main(element).Add(meter, HudManager::kModeNormal);
  Place(element, Main(element), *meter);
  meter->CreateFont(index, FontName(element), FontSize(element), TextPosition(element), Main(element));
  return true;
}

bool ReadCrosshair(const Element& element) {
  hud::DynamicCrosshair* crosshair = new hud::DynamicCrosshair(NameId(element));
  if (crosshair == nullptr) return NoMemory(element);
  // ScreenPlace gets no manager, so it cannot link the crosshair under a parent; it only aligns it
  // to the screen.
  ScreenPlace(element, *crosshair);
  SizeStep(element, *crosshair);
  // Written straight to the member, where most widgets use OffsetStep.
  crosshair->m_position = Position(element);
  crosshair->SetRadii(Float(element.attributes, hudxml::kRadius.id, 0.0f),
                      Float(element.attributes, hudxml::kMaxRadius.id, 0.0f));
  element.hud.AddDynamicCrosshair(crosshair);
  Main(element).Add(crosshair, HudManager::kModeNormal);
  // Runs last, once size, position and radii are set and the crosshair is registered.
  crosshair->Init();
  return true;
}

bool ReadHitIndicator(const Element& element) {
  hud::HitIndicator* indicator = new hud::HitIndicator(NameId(element));
  if (indicator == nullptr) return NoMemory(element);
  SizeStep(element, *indicator);
  OffsetStep(element, *indicator);
  indicator->m_radius = Float(element.attributes, hudxml::kRadius.id, 0.0f);
  // Reads alpha too, so the layout can make the indicator translucent. Widgets that pass false
  // here get a fixed alpha of 255 whatever the element says.
  ColourStep(element, *indicator, kFullChannel, true);
  ScreenPlace(element, *indicator);
  element.hud.SetHitIndicator(indicator);
  Main(element).Add(indicator, HudManager::kModeNormal);
  // The texture goes in as an id, not through SpriteStep, so the indicator itself decides what to
  // build from it.
  indicator->Initialize(IdAttribute(element, hudxml::kTexture));
  return true;
}

bool ReadCommandIcons(const Element& element) {
  hud::CommandIcon* icons = new hud::CommandIcon(NameId(element));
  if (icons == nullptr) return NoMemory(element);
  SizeStep(element, *icons);
  OffsetStep(element, *icons);
  ColourStep(element, *icons, kFullChannel, true);
  ScreenPlace(element, *icons);
  element.hud.SetCommandIcons(icons);
  Main(element).Add(icons, HudManager::kModeNormal);
  // Takes no manager and no attributes: all that the layout says about the icons has to be set
  // before this call.
  icons->Initialize();
  return true;
}

bool ReadBuddyStatus(const Element& element) {
  hud::BuddyStatus* status = new hud::BuddyStatus(NameId(element));
  if (status == nullptr) return NoMemory(element);
  SizeStep(element, *status);
  OffsetStep(element, *status);
  ColourStep(element, *status, kFullChannel, true);
  element.hud.SetBuddyStatus(status);
  Main(element).Add(status, HudManager::kModeNormal);
  Place(element, Main(element), *status);
  // Is handed the manager so the widget can work with it while building its parts; kept after Add
  // and Place so the status itself is already registered and positioned.
  status->Initialize(Main(element));
  return true;
}

bool ReadStanceIndicator(const Element& element) {
  hud::StanceIndicator* indicator = new hud::StanceIndicator(NameId(element));
  if (indicator == nullptr) return NoMemory(element);
  SizeStep(element, *indicator);
  OffsetStep(element, *indicator);
  // A fixed ceiling, not a layout attribute: full opacity.
  indicator->m_maxAlpha = 255;
  element.hud.SetStanceIndicator(indicator);
  Main(element).Add(indicator, HudManager::kModeNormal);
  // The arguments are positional: standing, crouching, prone. All three are plain ids, so a
  // swapped pair would compile and show the wrong stance.
  indicator->CreateSprites(IdAttribute(element, hudxml::kStanceStand), IdAttribute(element, hudxml::kStanceCrouch),
                           IdAttribute(element, hudxml::kStanceProne));
  Place(element, Main(element), *indicator);
  return true;
}

bool ReadClassIndicator(const Element& element) {
  hud::ClassIndicator* indicator = new hud::ClassIndicator(NameId(element));
  if (indicator == nullptr) return NoMemory(element);
  SizeStep(element, *indicator);
  OffsetStep(element, *indicator);
  // The display gets no pointer to this widget, unlike the stance indicator; it is reachable only
  // through the manager, under the id of its name.
  Main(element).Add(indicator, HudManager::kModeNormal);
  // CreateSprites receives a bare array, so the order soldier, sniper, heavy, rifleman, general is
  // the whole contract. Keep it in step with the indicator's own class order when adding or moving
  // an entry.
  const uint32_t sprites[5] = {IdAttribute(element, hudxml::kClassSoldier), IdAttribute(element, hudxml::kClassSniper),
                               IdAttribute(element, hudxml::kClassHeavy), IdAttribute(element, hudxml::kClassRifleman),
                               IdAttribute(element, hudxml::kClassGeneral)};
  indicator->CreateSprites(sprites);
  Place(element, Main(element), *indicator);
  return true;
}

bool ReadGrenadeIndicator(const Element& element) {
  hud::GrenadeIndicator* indicator = new hud::GrenadeIndicator(NameId(element));
  if (indicator == nullptr) return NoMemory(element);
  ScreenPlace(element, *indicator);
  SizeStep(element, *indicator);
  indicator->m_position = Position(element);
  // An absent scale reads as 1, which leaves the size unscaled; a default of 0 would collapse it.
  indicator->SetScaleFactor(Float(element.attributes, hudxml::kScale.id, 1.0f));
  element.hud.SetGrenadeIndicator(indicator);
  Main(element).Add(indicator, HudManager::kModeNormal);
  indicator->Init();
  return true;
}

bool ReadStopWatch(const Element& element) {
  hud::StopWatchTimer* watch = new hud::StopWatchTimer(NameId(element));
  if (watch == nullptr) return NoMemory(element);
  SizeStep(element, *watch);
  OffsetStep(element, *watch);
  // A second point besides the offset from OffsetStep; both coordinates default to 0, so a layout
  // that uses the slide should give them.
  watch->m_target = CVector3{Float(element.attributes, hudxml::kTargetX.id, 0.0f),
                             Float(element.attributes, hudxml::kTargetY.id, 0.0f), 0.0f};
  // The slide and the sounds are on unless the layout turns them off.
  watch->m_slideIn = Bool(element.attributes, hudxml::kAnimate.id, true);
  watch->m_soundsEnabled = Bool(element.attributes, hudxml::kSound.id, true);
  // ReadStopWatchMeter finds the watch through this setter, so the ring's element must come later
  // in the layout.
  element.hud.SetStopWatchTimer(watch);
  Main(element).Add(watch, HudManager::kModeNormal);
  watch->CreateSprites(IdAttribute(element, hudxml::kDial), IdAttribute(element, hudxml::kHand));
  // The watch starts hidden. The call follows CreateSprites so that the dial and hand exist when
  // it runs.
  watch->SetTimerVisibility(false);
  Place(element, Main(element), *watch);
  return true;
}

// ---- meter holders and bars ----

template <typename Holder>
Holder* MakeHolder(const Element& element, bool screenPlaced) {
  // Shared start of the five meter holders. With screenPlaced false, as for health and sprint, the
  // holder gets only a size and an offset and no alignment at all. The caller still has to add it
  // to the manager and record it as the current holder.
  Holder* holder = new Holder(NameId(element));
  if (holder == nullptr) return nullptr;
  if (screenPlaced) ScreenPlace(element, *holder);
  SizeStep(element, *holder);
  OffsetStep(element, *holder);
  return holder;
}

bool ReadHealthMeter(const Element& element) {
  hud::HealthMeter* meter = MakeHolder<hud::HealthMeter>(element, false);
  if (meter == nullptr) return NoMemory(element);
  // From here until the element's end, a bar whose owner is the health meter is handed to this
  // object. The pointer is only borrowed for that span; the display is not told about the meter
  // here.
  HudHandler::m_pCurHealthMeter = meter;
  Main(element).Add(meter, HudManager::kModeNormal);
  return true;
}

bool ReadSprintMeter(const Element& element) {
  hud::SprintMeter* meter = MakeHolder<hud::SprintMeter>(element, false);
  if (meter == nullptr) return NoMemory(element);
  // Kept apart from the health meter's pointer, so that ReadMeterBar can serve both kinds and
  // choose by the bar's owner attribute.
  HudHandler::m_pCurSprintMeter = meter;
  Main(element).Add(meter, HudManager::kModeNormal);
  return true;
}

bool ReadOverheatMeter(const Element& element) {
  hud::OverheatMeter* meter = MakeHolder<hud::OverheatMeter>(element, true);
  if (meter == nullptr) return NoMemory(element);
  HudHandler::m_pCurOverheatMeter = meter;
  // The frame is looked up once, now, so its element must stand before the meter in the layout. It
  // is attached before the hide below so that the first change of visibility already concerns it.
  meter->SetVisibilityObject(Main(element).GetObject(static_cast<int>(kOverheatFrameId)));
  meter->SetVisibility(false);
  Main(element).Add(meter, HudManager::kModeNormal);
  return true;
}

bool ReadRallyMeter(const Element& element) {
  hud::RallyMeter* meter = MakeHolder<hud::RallyMeter>(element, true);
  if (meter == nullptr) return NoMemory(element);
  HudHandler::m_pCurRallyMeter = meter;
  const char** a = element.attributes;
  // Two points for the award indicators, the offset first and the target second.
  // SetupRallyAwardIndicators comes afterwards because it takes no arguments and can only work
  // from what the meter already holds.
  meter->SetAwardIndicators(CVector3{Float(a, hudxml::kOffsetX.id, 0.0f), Float(a, hudxml::kOffsetY.id, 0.0f), 0.0f},
                            CVector3{Float(a, hudxml::kTargetX.id, 0.0f), Float(a, hudxml::kTargetY.id, 0.0f), 0.0f});
  meter->SetupRallyAwardIndicators();
  Main(element).Add(meter, HudManager::kModeNormal);
  element.hud.SetRallyMeter(meter);
  return true;
}

bool ReadDemoChargeMeter(const Element& element) {
  hud::DemoChargeMeter* meter = MakeHolder<hud::DemoChargeMeter>(element, true);
  if (meter == nullptr) return NoMemory(element);
  HudHandler::m_pCurDemoChargeMeter = meter;
  // Same rule as the overheat frame: the child must already be in the main manager, and it is
  // attached before the meter is hidden.
  meter->SetOptionalChild(Main(element).GetObject(static_cast<int>(kDemoChargeChildId)));
  meter->SetVisibility(false);
  Main(element).Add(meter, HudManager::kModeNormal);
  element.hud.SetDemoChargeMeter(meter);
  return true;
}

// A bar as every bar element builds it: a straight or ring meter with the element's
// sprite, direction, size, offset and radius, and the ring's angles and band.
hud::Meter* MakeBar(const Element& element, bool arc, float progress) {
  // The finished bar is in no manager and has no owner; the caller must hand it to a holder or a
  // stop watch, together with the manager.
  const char** a = element.attributes;
  hud::Meter* bar = nullptr;
  hud::ArcMeter* ring = nullptr;
  if (arc) {
    // Both pointers refer to the same object. A non-null ring later marks the bar as an arc and
    // gives access to the members a straight meter lacks.
    bar = ring = new hud::ArcMeter(NameId(element), progress);
  } else {
    bar = new hud::Meter(NameId(element), progress);
  }
  if (bar == nullptr) return nullptr;
  ScreenPlace(element, *bar);
  SpriteStep(element, *bar);
  bar->SetDirection(Float(a, hudxml::kDirection.id, 1.0f));
  SizeStep(element, *bar);
  OffsetStep(element, *bar);
  bar->m_radius = Float(a, hudxml::kRadius.id, 0.0f);
  if (ring != nullptr) {
    // Both angles and the band's thickness default to 0, so a ring needs them in the layout to
    // cover any arc. A straight bar ignores these attributes.
    ring->SetThetaRange(Float(a, hudxml::kThetaStart.id, 0.0f), Float(a, hudxml::kThetaEnd.id, 0.0f));
    ring->m_bandWidth = Float(a, hudxml::kThickness.id, 0.0f);
  }
  return bar;
}

// A bar goes to its holder; without one it is refused and nothing is built.
bool HandOver(const Element& element, hud::MeterHolder* holder, bool arc, float progress) {
  // The holder is null when the bar stands outside its meter's element, or when a meter bar names
  // an unknown owner. Testing it before MakeBar means a refusal creates nothing that would need
  // deleting.
  if (holder == nullptr) return Refuse(element, "a bar outside its meter");
  hud::Meter* bar = MakeBar(element, arc, progress);
  if (bar == nullptr) return NoMemory(element);
  holder->SetMeter(bar, Main(element));
  return true;
}

bool ReadMeterBar(const Element& element) {
  // The owner attribute names the kind of meter, not the name of one object. It starts at 0, so a
  // missing or other owner matches neither test, the holder stays null and HandOver refuses the
  // bar. An owner of the health meter inside a sprint meter is refused too, because the health
  // pointer is null there.
  uint32_t owner = 0;
  Parser::AttQueryCrc32CaseIns(element.attributes, hudxml::kOwner.id, owner);
  hud::MeterHolder* holder = nullptr;
  if (owner == hudxml::kHealthMeter.id) holder = HudHandler::m_pCurHealthMeter;
  if (owner == hudxml::kSprintMeter.id) holder = HudHandler::m_pCurSprintMeter;
  return HandOver(element, holder, Bool(element.attributes, hudxml::kArc.id, false), 1.0f);
}

bool ReadOverheatBar(const Element& element) {
  // Always straight: the arc attribute is not read for this bar, while the rally and the health or
  // sprint bars may choose a ring.
  return HandOver(element, HudHandler::m_pCurOverheatMeter, false, 1.0f);
}

bool ReadRallyBar(const Element& element) {
  return HandOver(element, HudHandler::m_pCurRallyMeter, Bool(element.attributes, hudxml::kArc.id, false), 1.0f);
}

bool ReadDemoChargeBar(const Element& element) {
  // Starts at progress 0, where the other bars start at 1: a charge fills up from nothing.
  return HandOver(element, HudHandler::m_pCurDemoChargeMeter, false, 0.0f);
}

bool ReadStopWatchMeter(const Element& element) {
  hud::StopWatchTimer* watch = element.hud.GetStopWatchTimer();
  if (watch == nullptr) return Refuse(element, "a stop watch meter before its stop watch");
  hud::Meter* bar = MakeBar(element, true, 1.0f);
  if (bar == nullptr) return NoMemory(element);
  // The cast holds only because MakeBar was called with arc true, which makes it return an
  // ArcMeter. If that argument ever came from the layout, the cast would be wrong for a straight
  // bar.
  watch->SetMeter(static_cast<hud::ArcMeter*>(bar), Main(element));
  return true;
}

// ---- texts, timers and menus ----

bool ReadSpecialText(const Element& element) {
  hud::HudSpecialTextObject* text = new hud::HudSpecialTextObject(NameId(element));
  if (text == nullptr) return NoMemory(element);
  OffsetStep(element, *text);
  // Added before Init, which is handed the same manager. The second mode is the layout's choice,
  // through the element's switch.
  AddWithSecondMode(element, Main(element), text);
  Place(element, Main(element), *text);
  text->Init(IdOf(FontName(element)), FontSize(element), Position(element), Main(element));
  element.hud.SetSpecialTextObject(text);
  return true;
}

bool ReadNotificationText(const Element& element) {
  hud::HudNotificationText* text = new hud::HudNotificationText(NameId(element));
  if (text == nullptr) return NoMemory(element);
  // Everything below uses this manager, the parent lookup in Place included, so a parent named by
  // this element must live in the upper layer too.
  HudManager& upper = element.hud.GetManager(CHeadsUpDisplay::kUpperLayer);
  AddWithSecondMode(element, upper, text);
  Place(element, upper, *text);
  hud::HudNotificationText::Setup setup;
  setup.fontType = IdOf(FontName(element));
  setup.fontSize = FontSize(element);
  setup.position = Position(element);
  setup.colour = ColourOf(element, kTextChannel, false);
  // Position in this array is the icon's slot in the widget, so the order matters more than the
  // names: the checkpoint icon is slot 1, between kNotifyIcon0 and kNotifyIcon1. An entry added
  // here needs kIconCount raised with it.
  const hudxml::Name icons[hud::HudNotificationText::kIconCount] = {
      hudxml::kNotifyIcon0, hudxml::kCheckpointIcon, hudxml::kNotifyIcon1, hudxml::kNotifyIcon2,
      hudxml::kNotifyIcon3, hudxml::kNotifyIcon4,    hudxml::kNotifyIcon5};
  for (int index = 0; index < hud::HudNotificationText::kIconCount; ++index) {
    // An icon the element lacks becomes an empty name, not a null pointer.
    setup.icons[index] = Text(element.attributes, icons[index].id);
  }
  setup.charactersPerSecond = Int(element.attributes, hudxml::kCharsPerSecond.id, 20);
  // The default is 5/12, about 0.417; the float literals matter, as integer division would give 0.
  setup.blinkPeriod = Float(element.attributes, hudxml::kBlinkPeriod.id, 5.0f / 12.0f);
  text->Init(setup, upper);
  element.hud.SetNotificationText(text);
  return true;
}

bool ReadObjectivesOverlay(const Element& element) {
  hud::HudObjectivesOverlay* overlay = new hud::HudObjectivesOverlay(NameId(element));
  if (overlay == nullptr) return NoMemory(element);
  // The overlay lives in the pause layer, so its parent, if it names one, has to be there as well.
  HudManager& pause = element.hud.GetManager(CHeadsUpDisplay::kPauseLayer);
  AddWithSecondMode(element, pause, overlay);
  Place(element, pause, *overlay);
  const char** a = element.attributes;
  // Each channel defaults to 200 and is narrowed to eight bits, so layout values belong in 0 to
  // 255: 300 would wrap to 44.
  const auto channel = [&](const hudxml::Name& name) { return static_cast<uint8_t>(Int(a, name.id, kTextChannel)); };
  // The first colour is for completed objectives, the second for active ones. Both have the same
  // type, so only the order tells them apart. Alpha is fixed at 255.
  overlay->Init(IdOf(FontName(element)), FontSize(element), Position(element),
                CColor{channel(hudxml::kCompletedRed), channel(hudxml::kCompletedGreen), channel(hudxml::kCompletedBlue), 255},
                CColor{channel(hudxml::kActiveRed), channel(hudxml::kActiveGreen), channel(hudxml::kActiveBlue), 255},
                pause);
  element.hud.SetObjectivesOverlay(overlay);
  return true;
}

bool ReadTextDisplay(const Element& element) {
  hud::HudTextDisplay* display = new hud::HudTextDisplay(NameId(element));
  if (display == nullptr) return NoMemory(element);
  Main(element).Add(display, HudManager::kModeNormal);
  // Added to both modes without asking the element's second-mode switch, unlike the widgets that
  // use AddWithSecondMode.
  Main(element).Add(display, HudManager::kModeSecond);
  // Only y comes from the layout; an x attribute has no effect on this display.
  display->Init(FontName(element), FontSize(element), CVector3{0.0f, Float(element.attributes, hudxml::kY.id, 0.0f), 0.0f},
                Main(element));
  return true;
}

template <typename Widget>
Widget* ScoreWidget(const Element& element) {
  // Shared by the frag counter and the ranking. Neither goes through Place or OffsetStep: position
  // and alignment are handed to Init. The empty parent name makes GetAlignFlags return screen
  // alignment flags, so these widgets cannot be aligned to a parent.
  Widget* widget = new Widget(NameId(element));
  if (widget == nullptr) return nullptr;
  SizeStep(element, *widget);
  Main(element).Add(widget, HudManager::kModeNormal);
  widget->Init(IdOf(FontName(element)), FontSize(element), IdAttribute(element, hudxml::kTexture), Position(element),
               HudHandler::GetAlignFlags(element.attributes, ""), Main(element));
  return widget;
}

bool ReadFragCounter(const Element& element) {
  // The right-hand side runs only when the widget is null, so the message is printed just for a
  // failure.
  return ScoreWidget<hud::HudFragCounter>(element) != nullptr || NoMemory(element);
}

bool ReadRanking(const Element& element) {
  hud::HudRanking* ranking = ScoreWidget<hud::HudRanking>(element);
  if (ranking == nullptr) return NoMemory(element);
  element.hud.SetRankingDisplay(ranking);
  // Gives the display a valid place to show before the first real ranking arrives; it follows
  // Init, which builds the parts.
  ranking->SetRanking(1);
  return true;
}

bool ReadTimer(const Element& element) {
  hud::HudTimer* timer = new hud::HudTimer(NameId(element));
  if (timer == nullptr) return NoMemory(element);
  SizeStep(element, *timer);
  OffsetStep(element, *timer);
  AddWithSecondMode(element, Main(element), timer);
  // A non-empty texture attribute chooses the version with a background sprite. The text is copied
  // into a string, so the test is on its content and not on a pointer.
  const std::string texture = Text(element.attributes, hudxml::kTexture.id);
  if (!texture.empty()) {
    // The background's id comes from the first four characters of the timer's name: "MatchTimer"
    // gives the CRC of "Matc_BgTexture". Timers with backgrounds therefore need names that differ
    // within those four characters to get different ids. A shorter name is used whole.
    const std::string name = std::string(Text(element.attributes, hudxml::kName.id)).substr(0, 4) + "_BgTexture";
    SpriteObject* background = new SpriteObject(static_cast<int>(ZQ::CRC32::CalcString(name.c_str())));
    if (background != nullptr) {
      SpriteStep(element, *background);
      // Sized from the texture's own width and height attributes, because SizeStep would read the
      // size meant for the timer. Both default to 0, so the layout has to give them for the
      // background to show.
      background->SetSize(Int(element.attributes, hudxml::kTextureWidth.id, 0),
                          Int(element.attributes, hudxml::kTextureHeight.id, 0));
    }
    timer->CreateTimerWithBackground(FontName(element), TextPosition(element), FontSize(element), background,
                                     Main(element));
  } else {
    timer->CreateTimer(FontName(element), TextPosition(element), FontSize(element), Main(element));
  }
  Place(element, Main(element), *timer);
  return true;
}

bool ReadBombTimer(const Element& element) {
  // The default -1 is no valid team, so an element without one is refused. The team goes to
  // SetBombTimer unshifted, as 1 or 2, unlike the invasion meter's index.
  const int team = Int(element.attributes, hudxml::kTeam.id, -1);
  if (team != 1 && team != 2) return Refuse(element, "a bomb timer's team is not 1 or 2");
  hud::HudBombTimer* timer = new hud::HudBombTimer(NameId(element));
  if (timer == nullptr) return NoMemory(element);
  OffsetStep(element, *timer);
  SizeStep(element, *timer);
  element.hud.SetBombTimer(team, timer);
  Main(element).Add(timer, HudManager::kModeNormal);
  ColourStep(element, *timer, kFullChannel, false);
  Place(element, Main(element), *timer);
  // Gets the element's name as text besides the id the timer was created with, since a CRC cannot
  // be turned back into the name.
  timer->CreateTimer(Text(element.attributes, hudxml::kName.id), FontName(element), FontSize(element),
                     TextPosition(element), IdAttribute(element, hudxml::kTexture), Main(element));
  return true;
}

bool ReadAirStrikeTimer(const Element& element) {
  // Counted from 0, unlike the invasion meter, and an absent index is accepted as slot 0. Two
  // elements without an index would both address that slot.
  const int index = Int(element.attributes, hudxml::kIndex.id, 0);
  if (index < 0 || index >= CHeadsUpDisplay::kAirStrikeTimers) {
    return Refuse(element, "an air-strike timer's index is not 0 to 2");
  }
  // Comes from the display's factory where ReadBombTimer uses new, so keep creation there if the
  // two readers are ever merged.
  hud::HudBombTimer* timer = element.hud.GetBombTimerFactory().CreateBombTimer(NameId(element));
  if (timer == nullptr) return NoMemory(element);
  OffsetStep(element, *timer);
  SizeStep(element, *timer);
  element.hud.SetAirStrikeBombTimer(index, timer);
  Main(element).Add(timer, HudManager::kModeNormal);
  ColourStep(element, *timer, kFullChannel, false);
  Place(element, Main(element), *timer);
  // Passes 0 where the bomb timer passes its texture id; a texture attribute on this element is
  // not read.
  timer->CreateTimer(Text(element.attributes, hudxml::kName.id), FontName(element), FontSize(element),
                     TextPosition(element), 0, Main(element));
  return true;
}

bool ReadAnimatedBombTimer(const Element& element) {
  // The duration must be known at creation, as it is an argument of the factory call; it is 0 when
  // the attribute is absent.
  hud::AnimatedBombTimer* timer = element.hud.GetBombTimerFactory().CreateAnimatedBombTimer(
      NameId(element), Int(element.attributes, hudxml::kAnimationDuration.id, 0));
  if (timer == nullptr) return NoMemory(element);
  // Hidden from the start, children included, so nothing shows until something turns the timer on.
  timer->SetVisibility(false, HudObject::kWithChildren);
  SizeStep(element, *timer);
  SpriteStep(element, *timer);
  Main(element).Add(timer, HudManager::kModeNormal);
  Place(element, Main(element), *timer);
  return true;
}

bool ReadPauseMenu(const Element& element) {
  hud::HudPauseMenu* menu = new hud::HudPauseMenu(NameId(element));
  if (menu == nullptr) return NoMemory(element);
  HudManager& pause = element.hud.GetManager(CHeadsUpDisplay::kPauseLayer);
  OffsetStep(element, *menu);
  SizeStep(element, *menu);
  Place(element, pause, *menu);
  // The prompt is searched in the pause layer at this moment, so its element must come before the
  // menu. If it is absent or not a rich text object, the text is left alone and the menu is still
  // built.
  if (HudObject* prompt = pause.GetObject(static_cast<int>(IdAttribute(element, hudxml::kSelectPrompt)))) {
    if (RichTextObject* rich = prompt->AsRichTextObject()) {
      const char* text = System::StringTable::Find(kMenuActionSelect);
      // A missing string shows as "zzz" on screen, and SetText never receives null.
      rich->SetText(text != nullptr ? text : "zzz");
    }
  }
  pause.Add(menu, HudManager::kModeNormal);
  const uint32_t items[4] = {IdAttribute(element, hudxml::kMenuItem1), IdAttribute(element, hudxml::kMenuItem2),
                             IdAttribute(element, hudxml::kMenuItem3), IdAttribute(element, hudxml::kMenuItem4)};
  // Items go in by position, first to fourth, then the alert box. An attribute the element lacks
  // arrives as id 0.
  menu->Init(items[0], items[1], items[2], items[3], IdAttribute(element, hudxml::kAlertBox));
  element.hud.SetPauseMenu(menu);
  return true;
}

// The display keeps its own letter box, which sequences and the fader already use.
bool ReadLetterBox(const Element& element) { return Refuse(element, "the display keeps its own letter box"); }

// Ties an element's id to its reader. A reader returns true when the widget was built and false
// when it refused the element, after printing the reason.
struct WidgetElement {
  uint32_t id;
  bool (*read)(const Element& element);
};
// Adding a widget element takes a row here; without one it counts as unknown. An element that
// records a current holder also needs a branch in EndWidgetElement. Ids must be unique, since the
// search stops at the first match.
constexpr WidgetElement kWidgetElements[] = {
    {hudxml::kCompass.id, ReadCompass},
    {hudxml::kDPadMenu.id, ReadDPadMenu},
    {hudxml::kObjectiveMeter.id, ReadObjectiveMeter},
    {hudxml::kObjectiveMeterFlag.id, ReadObjectiveMeterFlag},
    {hudxml::kInvasionMeter.id, ReadInvasionMeter},
    {hudxml::kDynCrosshair.id, ReadCrosshair},
    {hudxml::kHitIndicator.id, ReadHitIndicator},
    {hudxml::kCommandIcons.id, ReadCommandIcons},
    {hudxml::kBuddyStatus.id, ReadBuddyStatus},
    {hudxml::kStanceIndicator.id, ReadStanceIndicator},
    {hudxml::kClassIndicator.id, ReadClassIndicator},
    {hudxml::kGrenadeIndicator.id, ReadGrenadeIndicator},
    {hudxml::kStopWatchTimer.id, ReadStopWatch},
    {hudxml::kHealthMeter.id, ReadHealthMeter},
    {hudxml::kSprintMeter.id, ReadSprintMeter},
    {hudxml::kOverheatMeter.id, ReadOverheatMeter},
    {hudxml::kRallyMeter.id, ReadRallyMeter},
    {hudxml::kDemoChargeMeter.id, ReadDemoChargeMeter},
    {hudxml::kMeterBar.id, ReadMeterBar},
    {hudxml::kOverheatMeterBar.id, ReadOverheatBar},
    {hudxml::kRallyMeterBar.id, ReadRallyBar},
    {hudxml::kDemoChargeMeterBar.id, ReadDemoChargeBar},
    {hudxml::kStopWatchMeter.id, ReadStopWatchMeter},
    {hudxml::kSpecialText.id, ReadSpecialText},
    {hudxml::kNotificationText.id, ReadNotificationText},
    {hudxml::kObjectivesOverlay.id, ReadObjectivesOverlay},
    {hudxml::kTextDisplay.id, ReadTextDisplay},
    {hudxml::kFragCounter.id, ReadFragCounter},
    {hudxml::kRanking.id, ReadRanking},
    {hudxml::kTimer.id, ReadTimer},
    {hudxml::kBombTimer.id, ReadBombTimer},
    {hudxml::kAirStrikeTimer.id, ReadAirStrikeTimer},
    {hudxml::kAnimatedBombTimer.id, ReadAnimatedBombTimer},
    {hudxml::kPauseMenu.id, ReadPauseMenu},
    {hudxml::kLetterBox.id, ReadLetterBox},
};

}  // namespace

// The false result has two meanings, and known tells them apart. A letter box gives known true and
// false: it was recognised, refused and already reported. An id not in the table gives known false
// and false with nothing printed, which leaves the caller to try other readers or report it.
bool ReadWidgetElement(const Element& element, uint32_t id, bool& known) {
  for (const WidgetElement& widget : kWidgetElements) {
    if (widget.id != id) continue;
    known = true;
    return widget.read(element);
  }
  known = false;
  return false;
}

// The sprint meter's end forgets its holder as the other holders' ends do, so a bar
// after it cannot reach it.
bool EndWidgetElement(uint32_t id) {
  // Only the reader's pointer is cleared; the meter itself stays in its manager. Each kind has its
  // own member, so the end of one holder leaves the others untouched.
  if (id == hudxml::kHealthMeter.id) {
    HudHandler::m_pCurHealthMeter = nullptr;
  } else if (id == hudxml::kSprintMeter.id) {
    HudHandler::m_pCurSprintMeter = nullptr;
  } else if (id == hudxml::kOverheatMeter.id) {
    HudHandler::m_pCurOverheatMeter = nullptr;
  } else if (id == hudxml::kRallyMeter.id) {
    HudHandler::m_pCurRallyMeter = nullptr;
  } else if (id == hudxml::kDemoChargeMeter.id) {
    HudHandler::m_pCurDemoChargeMeter = nullptr;
  } else {
    // The id belongs to no holder, so no state changed. That is no error: the other widget
    // elements keep no context to forget.
    return false;
  }
  return true;
}

}  // namespace Xml::hudread
