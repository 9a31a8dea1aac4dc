/*
 * Builds the HUD from a layout file as the XML parser reports its tags. BeginLayout picks the HUD
 * type to load; ElementStart then tracks the current section, skips elements of other types, and
 * passes the rest to a reader from the table or to the widget readers. Readers create an object,
 * fill it through the shared steps, add it to a manager layer and place it. Animated sprites and
 * animations span several tags, so they are held in static pointers between start and end, which
 * means one layout is read at a time.
 */
#include "ui/hud/HudHandler.h"

#include <cstring>

#include "core/CRC32.h"
#include "core/Print.h"
#include "core/Services.h"
#include "core/XmlParser.h"
#include "effects/CFont.h"
#include "script/match/MPUtilities.h"
#include "ui/hud/CFontManager.h"
#include "ui/hud/CHeadsUpDisplay.h"
#include "ui/hud/FontObject.h"
#include "ui/hud/HudHandlerSteps.h"
#include "ui/hud/HudHandlerWidgets.h"
#include "ui/hud/HudLayoutNames.h"
#include "ui/hud/RichTextObject.h"
#include "ui/hud/SpriteAnimation.h"

namespace Xml {

// m_getHUDType is the type wanted and m_curHUDType the section being read, 0 outside the sections.
// Elements other than the bitmaps are read when the two are equal.
int32_t HudHandler::m_getHUDType = 0;
int32_t HudHandler::m_curHUDType = 0;
// These two own their objects until the end tag hands them over or EndLayout deletes them.
hud::AnimatedSpriteObject* HudHandler::m_pCurAnimSprite = nullptr;
hud::SpriteAnimation* HudHandler::m_pCurSpriteAnimation = nullptr;
hud::HealthMeter* HudHandler::m_pCurHealthMeter = nullptr;
hud::SprintMeter* HudHandler::m_pCurSprintMeter = nullptr;
hud::OverheatMeter* HudHandler::m_pCurOverheatMeter = nullptr;
hud::RallyMeter* HudHandler::m_pCurRallyMeter = nullptr;
hud::DemoChargeMeter* HudHandler::m_pCurDemoChargeMeter = nullptr;

using namespace hudread;

namespace {

// The animation started when an animated sprite's element ends.
constexpr unsigned int kStartAnimation = 0x18360EDC;
// Colour channels when the element gives none.
constexpr uint8_t kFullChannel = 255;

// The HUD-type sections, types 1 to 5 in order.
constexpr uint32_t kSections[] = {hudxml::kTwoPlayers.id, hudxml::kThreePlayers.id, hudxml::kFourPlayers.id,
                                  hudxml::kStackedViews.id, hudxml::kQuarterViews.id};

// A layer switch: the pause layer, else the narrative layer when allowed, else main.
HudManager& LayerOf(const Element& element, bool narrativeAllowed) {
  // The pause layer wins when an element asks for both layers.
  if (Bool(element.attributes, hudxml::kPauseMenu.id, false)) {
    return element.hud.GetManager(CHeadsUpDisplay::kPauseLayer);
  }
  if (narrativeAllowed && Bool(element.attributes, hudxml::kNarrativeLayer.id, false)) {
    return element.hud.GetManager(CHeadsUpDisplay::kNarrativeLayer);
  }
  return element.hud.GetMainManager();
}

// Bitmaps are created whichever HUD type is being loaded, because ElementStart handles them before
// its type test.
bool ReadBitmap(const Element& element) {
  const char* name = Text(element.attributes, hudxml::kName.id);
  if (name[0] == 0) return Refuse(element, "a bitmap needs a name");
  CHeadsUpDisplay::CreateSprite(name, 1, 0.0f, 0.0f, 1.0f, 1.0f);
  return true;
}

bool ReadBitmapElement(const Element& element) {
  const char** a = element.attributes;
  const uint32_t parent = IdOf(Text(a, hudxml::kParent.id));
  // Without a parent bitmap there is nothing to attach to; the element is passed over quietly and
  // counts as read.
  if (parent == 0) return true;
  CHeadsUpDisplay::AttachElement(static_cast<int>(parent), Text(a, hudxml::kName.id), Int(a, hudxml::kStartX.id, 0),
                                 Int(a, hudxml::kStartY.id, 0), Int(a, hudxml::kEndX.id, 0),
                                 Int(a, hudxml::kEndY.id, 0));
  return true;
}

bool ReadText(const Element& element) {
  CFont* font = nullptr;
  float scale = 16.0f;
  // Font and scale are settled before the object exists; when the font is not found the text is
  // still made, with a null font and scale 16.
  FontStep(element, font, scale);
  FontObject* text = new FontObject(static_cast<unsigned int>(NameId(element)));
  if (text == nullptr) return Refuse(element, "no memory for the text");
  OffsetStep(element, *text);
  text->SetText("");
  text->m_font = font;
  text->m_scale = scale;
  const uint32_t data = IdOf(Text(element.attributes, hudxml::kData.id));
  // The data id is stored only when one is given and it differs, so the text is not marked changed
  // for nothing.
  if (data != 0 && data != text->m_dataId) {
    text->m_dataId = data;
    text->m_bChanged = true;
  }
  HudManager& layer = LayerOf(element, true);
  // Adding comes before Place, since Place may link the object by its id within the same layer.
  AddWithSecondMode(element, layer, text);
  Place(element, layer, *text);
  return true;
}

bool ReadSprite(const Element& element) {
  SpriteObject* sprite = new SpriteObject(NameId(element));
  if (sprite == nullptr) return Refuse(element, "no memory for the sprite");
  OffsetStep(element, *sprite);
  SpriteStep(element, *sprite);
  SizeStep(element, *sprite);
  ColourStep(element, *sprite, kFullChannel, true);
  HudManager& layer = LayerOf(element, true);
  AddWithSecondMode(element, layer, sprite);
  Place(element, layer, *sprite);
  // Hiding comes last, once the sprite is in its layer and placed, and is asked for with the
  // children included.
  if (!Bool(element.attributes, hudxml::kShow.id, true)) sprite->SetVisibility(false, HudObject::kWithChildren);
  return true;
}

bool ReadRichText(const Element& element) {
  CFont* font = nullptr;
  float scale = 16.0f;
  FontStep(element, font, scale);
  RichTextObject* text = new RichTextObject(static_cast<unsigned int>(NameId(element)));
  if (text == nullptr) return Refuse(element, "no memory for the rich text");
  text->SetFont(font);
  text->SetFontScale(scale);
  OffsetStep(element, *text);
  text->SetIconWidth(Int(element.attributes, hudxml::kIconWidth.id, 0));
  text->SetIconHeight(Int(element.attributes, hudxml::kIconHeight.id, 0));
  text->SetText("");
  // Rich text goes to the pause or main layer; a narrative layer switch on it is ignored.
  HudManager& layer = LayerOf(element, false);
  AddWithSecondMode(element, layer, text);
  Place(element, layer, *text);
  return true;
}

// Opens an animated sprite and leaves it in m_pCurAnimSprite, so that the animations nested in it
// can find it. It joins no manager until its end tag, when EndAnimSprite adds it.
bool ReadAnimSprite(const Element& element) {
  if (HudHandler::m_pCurAnimSprite != nullptr) return Refuse(element, "an animated sprite inside another");
  hud::AnimatedSpriteObject* sprite = new hud::AnimatedSpriteObject(NameId(element));
  if (sprite == nullptr) return Refuse(element, "no memory for the animated sprite");
  // Placed against the screen: a link attribute is not read here, since the sprite is not yet in a
  // manager.
  ScreenPlace(element, *sprite);
  HudHandler::m_pCurAnimSprite = sprite;
  SpriteStep(element, *sprite);
  SizeStep(element, *sprite);
  OffsetStep(element, *sprite);
  return true;
}

// Opens an animation that collects the keys nested in it. The sprite receives it at the end tag,
// so until then the static pointer is its owner.
bool ReadAnimation(const Element& element) {
  if (HudHandler::m_pCurAnimSprite == nullptr) return Refuse(element, "an animation outside an animated sprite");
  if (HudHandler::m_pCurSpriteAnimation != nullptr) return Refuse(element, "an animation inside another");
  hud::SpriteAnimation* animation = new hud::SpriteAnimation(NameId(element), false);
  if (animation == nullptr) return Refuse(element, "no memory for the animation");
  HudHandler::m_pCurSpriteAnimation = animation;
  return true;
}

// Adds a key that changes the colour, with 255 for each channel not given, alpha included. Delay
// and duration default to 0.
bool ReadColorKey(const Element& element) {
  if (HudHandler::m_pCurSpriteAnimation == nullptr) return Refuse(element, "an animation key outside an animation");
  const char** a = element.attributes;
  HudHandler::m_pCurSpriteAnimation->AddKey(new hud::SpriteTransitionToColorAnimKey(
      Float(a, hudxml::kDelay.id, 0.0f), Float(a, hudxml::kDuration.id, 0.0f), ColourOf(element, kFullChannel, true)));
  return true;
}

// Show and looping both default to false, so a key without attributes hides the sprite.
bool ReadShowKey(const Element& element) {
  if (HudHandler::m_pCurSpriteAnimation == nullptr) return Refuse(element, "an animation key outside an animation");
  const char** a = element.attributes;
  HudHandler::m_pCurSpriteAnimation->AddKey(
      new hud::SpriteShowAnimKey(Float(a, hudxml::kDelay.id, 0.0f), Float(a, hudxml::kDuration.id, 0.0f),
                                 Bool(a, hudxml::kShow.id, false), Bool(a, hudxml::kLooping.id, false)));
  return true;
}

// Links two objects by name. Both names are turned into ids here, and the alignment is read in the
// parent's terms when a parent is named, otherwise in the screen's.
bool ReadLink(const Element& element) {
  const char** a = element.attributes;
  HudManager& layer = LayerOf(element, false);
  const char* parentName = Text(a, hudxml::kParent.id);
  const int32_t child = static_cast<int32_t>(IdOf(Text(a, hudxml::kChild.id)));
  const CVector3 offset{Float(a, hudxml::kX.id, 0.0f), Float(a, hudxml::kY.id, 0.0f), 0.0f};
  // An offset shorter than 0.001 counts as not given, and the child keeps the offset from its own
  // element. With x 5 and y 0 the squared length is 25, so the offset is replaced.
  if (offset.LengthSquared() >= 0.000001f) {
    if (HudObject* object = layer.GetObject(child)) {
      object->m_offset = offset;
      object->m_bChanged = true;
    }
  }
  // An absent insert-before name becomes id 0.
  layer.Link(static_cast<int>(IdOf(parentName)), child, HudHandler::GetAlignFlags(a, parentName),
             static_cast<int>(IdOf(Text(a, hudxml::kInsertBefore.id))));
  return true;
}

bool ReadTeamColor(const Element& element) {
  const int team = Int(element.attributes, hudxml::kTeam.id, 1);
  // The team is checked before it is used as an index; a missing attribute means team 1.
  if (team < 0 || team >= MPUtilities::kTeamColors) return Refuse(element, "a team colour's team is not 0 to 2");
  // Alpha is not read from the element; the colour is stored opaque.
  MPUtilities::SetTeamColor(team, ColourOf(element, kFullChannel, false));
  return true;
}

bool ReadPlayerColor(const Element& element) {
  const int index = Int(element.attributes, hudxml::kIndex.id, 0);
  if (index < 0 || index >= MPUtilities::kPlayerColors) return Refuse(element, "a player colour's index is not 0 to 3");
  MPUtilities::SetPlayerColor(index, ColourOf(element, kFullChannel, false));
  return true;
}

struct BasicElement {
  uint32_t id;
  bool (*read)(const Element& element);
};
// ElementStart searches this table before it tries the widget readers, so an id listed here is
// never offered to them.
constexpr BasicElement kBasicElements[] = {
    {hudxml::kText.id, ReadText},
    {hudxml::kSprite.id, ReadSprite},
    {hudxml::kRichText.id, ReadRichText},
    {hudxml::kAnimSprite.id, ReadAnimSprite},
    {hudxml::kAnimation.id, ReadAnimation},
    {hudxml::kColorKey.id, ReadColorKey},
    {hudxml::kShowKey.id, ReadShowKey},
    {hudxml::kLink.id, ReadLink},
    {hudxml::kTeamColor.id, ReadTeamColor},
    {hudxml::kPlayerColor.id, ReadPlayerColor},
};

// Hands the finished sprite to the main manager. With no sprite open it does nothing, which covers
// an end tag whose start was skipped or refused.
void EndAnimSprite(CHeadsUpDisplay& hud) {
  hud::AnimatedSpriteObject* sprite = HudHandler::m_pCurAnimSprite;
  if (sprite == nullptr) return;
  // The nested animations were attached at their own end tags, so the one to start can be present
  // by now.
  sprite->PlayAnimation(kStartAnimation);
  hud.GetMainManager().Add(sprite, HudManager::kModeNormal);
  // Cleared without a delete: the sprite now belongs to the HUD, and EndLayout must not free it.
  HudHandler::m_pCurAnimSprite = nullptr;
}

void EndAnimation() {
  hud::SpriteAnimation* animation = HudHandler::m_pCurSpriteAnimation;
  if (animation == nullptr) return;
  // The open sprite takes over the animation under its id. With no sprite to take it, the
  // animation is deleted here so it does not leak.
  if (HudHandler::m_pCurAnimSprite != nullptr) {
    HudHandler::m_pCurAnimSprite->AddAnimation(static_cast<unsigned int>(animation->GetId()), animation);
  } else {
    delete animation;
  }
  HudHandler::m_pCurSpriteAnimation = nullptr;
}

}  // namespace

// Clears whatever an earlier layout left open before setting the new type. Call it before parsing,
// since ElementStart compares each section with this type.
void HudHandler::BeginLayout(int hudType) {
  EndLayout();
  m_getHUDType = hudType;
}

// An animated sprite or animation still open (a file that ended inside one) is not
// left to the next file: the sprite is freed with its animations.
void HudHandler::EndLayout() {
  // An open animation is not yet attached to the sprite, so it needs its own delete. Both pointers
  // are cleared, which makes a second call harmless.
  delete m_pCurSpriteAnimation;
  m_pCurSpriteAnimation = nullptr;
  delete m_pCurAnimSprite;
  m_pCurAnimSprite = nullptr;
  m_curHUDType = 0;
  // The meter pointers are only forgotten here, not deleted, unlike the two above.
  m_pCurHealthMeter = nullptr;
  m_pCurSprintMeter = nullptr;
  m_pCurOverheatMeter = nullptr;
  m_pCurRallyMeter = nullptr;
  m_pCurDemoChargeMeter = nullptr;
}

// Routes one start tag; the order of the tests matters. The root and the section tags are
// recognised first, then the bitmaps, and only then does the type test drop elements of other
// layouts. False is returned for skipped elements as well as refused ones, but only a refusal
// prints a message.
bool HudHandler::ElementStart(const Parser& parser, uint32_t elementCrc, const char* elementName,
                              const char** attributes) {
  CHeadsUpDisplay* hud = CHeadsUpDisplay::sm_pActiveHUD;
  if (hud == nullptr || attributes == nullptr) return false;
  const Element element{parser, elementName != nullptr ? elementName : "", attributes, *hud};
  if (elementCrc == hudxml::kHud.id) return true;
  for (int index = 0; index < static_cast<int>(std::size(kSections)); ++index) {
    if (kSections[index] != elementCrc) continue;
    // Sections do not nest: a single number holds the current one, and an inner end tag would
    // reset it to 0 too early.
    if (m_curHUDType != 0) return Refuse(element, "a HUD-type section inside another");
    // Types count from 1, so the third section, at index 2, is type 3.
    m_curHUDType = index + 1;
    return true;
  }
  if (elementCrc == hudxml::kBitmap.id) return ReadBitmap(element);
  if (elementCrc == hudxml::kBitmapElement.id) return ReadBitmapElement(element);
  // When type 2 is loaded, a text in the second section is read, while one in another section or
  // outside them all is skipped. When type 0 is loaded, only elements outside the sections are
  // read.
  if (m_getHUDType != m_curHUDType) return false;
  for (const BasicElement& basic : kBasicElements) {
    if (basic.id == elementCrc) return basic.read(element);
  }
  // Separates an unknown element, refused here, from a known one whose reader returned false for
  // its own reasons.
  bool known = false;
  const bool read = hudread::ReadWidgetElement(element, elementCrc, known);
  if (!known) return Refuse(element, "not an element of the HUD layout");
  return read;
}

// Closes what ElementStart opened. There is no type test: for elements of a skipped section the
// static pointers are null, so the end steps find nothing to do.
bool HudHandler::ElementEnd(const Parser&, uint32_t elementCrc, const char*) {
  CHeadsUpDisplay* hud = CHeadsUpDisplay::sm_pActiveHUD;
  if (elementCrc == hudxml::kAnimSprite.id) {
    if (hud != nullptr) EndAnimSprite(*hud);
    return true;
  }
  if (elementCrc == hudxml::kAnimation.id) {
    EndAnimation();
    return true;
  }
  for (uint32_t section : kSections) {
    if (section != elementCrc) continue;
    // Back outside the sections, so what follows counts as type 0 again.
    m_curHUDType = 0;
    return true;
  }
  return hudread::EndWidgetElement(elementCrc);
}

// Builds alignment flags from two sources, combined with OR: short codes in the alignment text and
// nine yes/no attributes. With no parent name the flags are the screen's, otherwise the parent's.
// The two sets use the same bits for different meanings, so the result must be stored where that
// parent choice says, as Place does.
uint32_t HudHandler::GetAlignFlags(const char** attributes, const char* parentName) {
  const char* words = nullptr;
  const bool haveWords = Parser::AttQueryString(attributes, hudxml::kAlignment.id, words);
  // A code matches anywhere in the text, so "vc hc", "vc,hc" and "vchc" all give the same result.
  const auto has = [&](const char* part) { return haveWords && std::strstr(words, part) != nullptr; };
  // The order of these nine must match both kSwitchFlags tables below.
  const bool b[9] = {
      Bool(attributes, hudxml::kHorizCenter.id, false),     Bool(attributes, hudxml::kHorizLeft.id, false),
      Bool(attributes, hudxml::kHorizLeftInside.id, false), Bool(attributes, hudxml::kHorizRight.id, false),
      Bool(attributes, hudxml::kHorizRightInside.id, false), Bool(attributes, hudxml::kVertCenter.id, false),
      Bool(attributes, hudxml::kVertTop.id, false),         Bool(attributes, hudxml::kVertBottom.id, false),
      Bool(attributes, hudxml::kVertBottomInside.id, false),
  };
  uint32_t flags = 0;
  if (parentName == nullptr || parentName[0] == 0) {
    // Within each axis the first matching code wins, so centre beats an edge when both are
    // written.
    if (has("vc")) {
      flags |= HudObject::kScreenVCentre;
    } else if (has("vt")) {
      flags |= HudObject::kScreenTop;
    } else if (has("vb")) {
      flags |= HudObject::kScreenBottom;
    }
    if (has("hc")) {
      flags |= HudObject::kScreenHCentre;
    } else if (has("hl")) {
      flags |= HudObject::kScreenLeft;
    } else if (has("hr")) {
      flags |= HudObject::kScreenRight;
    }
    // The zeros are the "inside" switches, which have no effect against the screen. Horizontal
    // centre with vertical top gives 0x20 | 0x1 = 0x21.
    constexpr uint32_t kSwitchFlags[9] = {0x20, 0x8, 0, 0x10, 0, 0x4, 0x1, 0x2, 0};
    for (int index = 0; index < 9; ++index) {
      if (b[index]) flags |= kSwitchFlags[index];
    }
    return flags;
  }
  // The longer codes are tested before the shorter ones they contain: "vti" also contains "vt", so
  // the other order would place an inside alignment above the parent.
  if (has("vc")) {
    flags |= HudObject::kParentVCentre;
  } else if (has("vti")) {
    flags |= HudObject::kParentTopIn;
  } else if (has("vt")) {
    flags |= HudObject::kParentAbove;
  } else if (has("vbi")) {
    flags |= HudObject::kParentBottomIn;
  } else if (has("vb")) {
    flags |= HudObject::kParentBelow;
  }
  if (has("hc")) {
    flags |= HudObject::kParentHCentre;
  } else if (has("hli")) {
    flags |= HudObject::kParentLeftIn;
  } else if (has("hl")) {
    flags |= HudObject::kParentLeftOf;
  } else if (has("hri")) {
    flags |= HudObject::kParentRightIn;
  } else if (has("hr")) {
    flags |= HudObject::kParentRightOf;
  }
  // Horizontal and vertical centre give 0x40 | 0x2 = 0x42. Switches do not exclude one another, so
  // two on one axis set both bits.
  constexpr uint32_t kSwitchFlags[9] = {0x40, 0x20, 0x100, 0x80, 0x200, 0x2, 0x1, 0x4, 0x10};
  for (int index = 0; index < 9; ++index) {
    if (b[index]) flags |= kSwitchFlags[index];
  }
  return flags;
}

void InstallHudHandler() {
  // Registers the two callbacks with the core services, through which the XML side reaches this
  // handler.
  kestrel::core::g_services.xmlHudHandler = {&HudHandler::ElementStart, &HudHandler::ElementEnd};
}

// ---- Shared steps -------------------------------------------------------------------

namespace hudread {

// With a non-null default the result is never null, so callers can test the first character
// directly.
const char* Text(const char** attributes, uint32_t id, const char* otherwise) {
  const char* value = nullptr;
  return Parser::AttQueryString(attributes, id, value) && value != nullptr ? value : otherwise;
}

int32_t Int(const char** attributes, uint32_t id, int32_t otherwise) {
  // The default goes in first because the query's result is ignored; an absent attribute leaves it
  // in place. Float and Bool work the same way.
  int32_t value = otherwise;
  Parser::AttQueryInt32(attributes, id, value);
  return value;
}

float Float(const char** attributes, uint32_t id, float otherwise) {
  float value = otherwise;
  Parser::AttQueryFloat32(attributes, id, value);
  return value;
}

bool Bool(const char** attributes, uint32_t id, bool otherwise) {
  bool value = otherwise;
  Parser::AttQueryBool(attributes, id, value);
  return value;
}

// Null and empty text give 0, which the readers treat as "no name" instead of hashing it.
uint32_t IdOf(const char* text) { return text != nullptr && text[0] != 0 ? ZQ::CRC32::CalcString(text) : 0; }

int32_t NameId(const Element& element) {
  return static_cast<int32_t>(IdOf(Text(element.attributes, hudxml::kName.id)));
}

// Always returns false, so a reader can report and leave in one statement.
bool Refuse(const Element& element, const char* why) {
  PRINT_string(PRINT_CHANNEL_ALERT, "HUD layout %s, line %u: <%s name=\"%s\"> refused: %s\n",
               element.parser.GetDocumentName(), element.parser.GetCurrentLineNumber(), element.name,
               Text(element.attributes, hudxml::kName.id), why);
  return false;
}

void AddWithSecondMode(const Element& element, HudManager& manager, HudObject* object) {
  manager.Add(object, HudManager::kModeNormal);
  // The same object is registered in both modes, not copied, so a change to it shows in either.
  if (Bool(element.attributes, hudxml::kSecondMode.id, false)) manager.Add(object, HudManager::kModeSecond);
}

// Flags and parent must agree: GetAlignFlags gets the same parent name that is tested here.
// Without a parent the flags are kept on the object as screen alignment; with one they go to the
// link. The object must already be in the manager.
void Place(const Element& element, HudManager& manager, HudObject& object) {
  const char* parent = Text(element.attributes, hudxml::kLink.id);
  const uint32_t flags = HudHandler::GetAlignFlags(element.attributes, parent);
  if (parent[0] == 0) {
    object.m_screenAlignFlags = flags;
    object.m_bChanged = true;
    return;
  }
  manager.Link(static_cast<int>(IdOf(parent)), object.m_crc, flags, 0);
}

void ScreenPlace(const Element& element, HudObject& object) {
  // The empty parent name selects the screen's flags.
  object.m_screenAlignFlags = HudHandler::GetAlignFlags(element.attributes, "");
  object.m_bChanged = true;
}

// A sprite the art lacks leaves the object without one (it draws nothing), said once
// per element.
void SpriteStep(const Element& element, SpriteObject& object) {
  const char* texture = Text(element.attributes, hudxml::kTexture.id);
  const hud::SpriteElement sprite = CHeadsUpDisplay::GetSprite(static_cast<int>(IdOf(texture)));
  // An element that names no texture is left without a sprite silently; only a name that is not
  // found is reported.
  if (sprite.sprite == nullptr && texture[0] != 0) {
    PRINT_string(PRINT_CHANNEL_ALERT, "HUD layout %s, line %u: <%s name=\"%s\"> names the sprite \"%s\", which the art lacks: it draws nothing\n",
                 element.parser.GetDocumentName(), element.parser.GetCurrentLineNumber(), element.name,
                 Text(element.attributes, hudxml::kName.id), texture);
  }
  object.AddSprite(sprite, 0);
}

void SizeStep(const Element& element, HudObject& object) {
  // A missing width or height is passed on as 0.
  object.SetSize(Int(element.attributes, hudxml::kWidth.id, 0), Int(element.attributes, hudxml::kHeight.id, 0));
}

void OffsetStep(const Element& element, HudObject& object) {
  object.m_offset =
      CVector3{Float(element.attributes, hudxml::kX.id, 0.0f), Float(element.attributes, hudxml::kY.id, 0.0f), 0.0f};
  object.m_bChanged = true;
}

CColor ColourOf(const Element& element, uint8_t otherwise, bool withAlpha) {
  const char** a = element.attributes;
  // Channel values should lie in 0 to 255: the cast keeps the low eight bits, so 256 would become
  // 0.
  const auto channel = [&](uint32_t id) { return static_cast<uint8_t>(Int(a, id, otherwise)); };
  // Without withAlpha the alpha attribute is ignored and the colour is opaque.
  return CColor{channel(hudxml::kRed.id), channel(hudxml::kGreen.id), channel(hudxml::kBlue.id),
                withAlpha ? channel(hudxml::kAlpha.id) : uint8_t{255}};
}

void ColourStep(const Element& element, HudObject& object, uint8_t otherwise, bool withAlpha) {
  object.m_color = ColourOf(element, otherwise, withAlpha);
  object.m_bChanged = true;
}

void FontStep(const Element& element, CFont*& font, float& scale) {
  const uint32_t type = IdOf(Text(element.attributes, hudxml::kFont.id));
  const int size = Int(element.attributes, hudxml::kFontSize.id, 16);
  font = nullptr;
  scale = 16.0f;
  // A failed search resets both outputs, so the caller gets either a found font with its scale or
  // null with 16, never a mix.
  if (!CFontManager::GetInstance()->FindFont(type, size, &font, &scale, nullptr)) {
    font = nullptr;
    scale = 16.0f;
  }
}

}  // namespace hudread

}  // namespace Xml
