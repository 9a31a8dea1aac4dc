/*
 * Gives every name the HUD files use as a constant that pairs its spelling with an id worked out
 * at compile time. Named makes the pair from one string, so spelling and id cannot drift apart.
 * Two tables at the end, kElements and kAttributes, then say which names may stand as elements and
 * which as attributes; a name used as both is declared once and entered in both. A new name
 * therefore needs two edits: its constant and its table entry.
 */
#pragma once
// The names of the HUD layout and art files' elements and attributes. The files match
// them by the CRC-32 of the upper-cased name (NameCrcIgnoringCase), so they read in any
// letter case; the reader (ui/hud/HudHandler.h) switches on these ids and the writer
// (kestrel-pack hudxml) accepts only these names. Values that name objects, sprites,
// fonts and data are matched case-sensitively by their own CRC-32.

#include <cstdint>
#include <string_view>

#include "core/NameCrc.h"

namespace hudxml {

// The text only views the characters handed to Named. String literals live as long as the program,
// so a Name can be copied freely; one built from a temporary string would be left with a dangling
// view.
struct Name {
  std::string_view text;
  uint32_t id;
};
// The true asks Crc32OfName to ignore letter case, so hud, Hud and HUD give one id. The ids are
// constant expressions and can be case labels, and two names with equal ids in one switch would
// fail to compile. Renaming a constant leaves the files alone, while altering its string changes
// the id, and files with the old spelling stop matching.
constexpr Name Named(std::string_view text) { return Name{text, kestrel::core::Crc32OfName(text, true)}; }

// ---- elements ----
inline constexpr Name kHud = Named("hud");  // the root
// The HUD-type sections: a display reads the one of its layout type (1 to 5).
inline constexpr Name kTwoPlayers = Named("two_players");
inline constexpr Name kThreePlayers = Named("three_players");
inline constexpr Name kFourPlayers = Named("four_players");
inline constexpr Name kStackedViews = Named("stacked_views");
inline constexpr Name kQuarterViews = Named("quarter_views");
// Art.
inline constexpr Name kBitmap = Named("bitmap");
inline constexpr Name kBitmapElement = Named("bitmapelement");
// Basic objects.
inline constexpr Name kText = Named("text");
inline constexpr Name kSprite = Named("sprite");
inline constexpr Name kRichText = Named("richtext");
inline constexpr Name kAnimSprite = Named("animsprite");
inline constexpr Name kAnimation = Named("animation");
// The constants for the animation keys are shortened. A file has to spell out the whole string,
// because only the string goes into the id.
inline constexpr Name kColorKey = Named("spritetransitiontocoloranimkey");
inline constexpr Name kShowKey = Named("spriteshowanimkey");
// One id serves both uses, so it cannot tell an element from an attribute; the code that meets it
// must know which of the two it is reading.
inline constexpr Name kLink = Named("link");  // also the parent attribute
inline constexpr Name kTeamColor = Named("teamcolor");
inline constexpr Name kPlayerColor = Named("playercolor");
// Widgets.
inline constexpr Name kCompass = Named("compass");
inline constexpr Name kDPadMenu = Named("dpadmenu");
inline constexpr Name kObjectiveMeter = Named("objectivemeter");
inline constexpr Name kObjectiveMeterFlag = Named("objectivemeterflag");
// Files spell this invasionobjectivemeter, though the constant drops the middle word.
inline constexpr Name kInvasionMeter = Named("invasionobjectivemeter");
inline constexpr Name kDynCrosshair = Named("dyncrosshair");
inline constexpr Name kHitIndicator = Named("hitindicator");
inline constexpr Name kCommandIcons = Named("commandicons");
inline constexpr Name kBuddyStatus = Named("buddystatus");
inline constexpr Name kStanceIndicator = Named("stanceindicator");
inline constexpr Name kClassIndicator = Named("classindicator");
inline constexpr Name kGrenadeIndicator = Named("grenadeindicator");
inline constexpr Name kStopWatchTimer = Named("stopwatchtimer");
inline constexpr Name kHealthMeter = Named("healthmeter");
inline constexpr Name kSprintMeter = Named("sprintmeter");
inline constexpr Name kOverheatMeter = Named("overheatmeter");
inline constexpr Name kRallyMeter = Named("rallymeter");
inline constexpr Name kDemoChargeMeter = Named("demochargemeter");
// One plain bar, and one bar each on the stems of the overheat, rally and demo charge meters. No
// bar name is built on healthmeter or sprintmeter, so healthmeterbar, for example, is in neither
// table.
inline constexpr Name kMeterBar = Named("meterbar");
inline constexpr Name kOverheatMeterBar = Named("overheatmeterbar");
inline constexpr Name kRallyMeterBar = Named("rallymeterbar");
inline constexpr Name kDemoChargeMeterBar = Named("demochargemeterbar");
inline constexpr Name kStopWatchMeter = Named("stopwatchmeter");
inline constexpr Name kSpecialText = Named("specialtextobject");
inline constexpr Name kNotificationText = Named("notificationtext");
inline constexpr Name kObjectivesOverlay = Named("objectivesoverlay");
inline constexpr Name kTextDisplay = Named("textdisplay");
inline constexpr Name kFragCounter = Named("fragcounter");
inline constexpr Name kRanking = Named("ranking");
inline constexpr Name kTimer = Named("timer");
inline constexpr Name kBombTimer = Named("bombtimer");
inline constexpr Name kAirStrikeTimer = Named("airstriketimer");
inline constexpr Name kAnimatedBombTimer = Named("animatedbombtimer");
// Like link, this stands in both tables; taking it out of one forbids only that use.
inline constexpr Name kPauseMenu = Named("pause_menu");  // also the pause-layer attribute
inline constexpr Name kLetterBox = Named("letterboxoverlay");

// ---- attributes ----
inline constexpr Name kName = Named("name");
inline constexpr Name kTexture = Named("texture");
inline constexpr Name kWidth = Named("width");
inline constexpr Name kHeight = Named("height");
// An object's place and its text's place have separate names, locx and fontlocx for instance,
// because XML forbids repeating an attribute within one element.
inline constexpr Name kX = Named("locx");
inline constexpr Name kY = Named("locy");
inline constexpr Name kFont = Named("fontname");
inline constexpr Name kFontSize = Named("fontsize");
inline constexpr Name kTextX = Named("fontlocx");
inline constexpr Name kTextY = Named("fontlocy");
inline constexpr Name kRed = Named("red");
inline constexpr Name kGreen = Named("green");
inline constexpr Name kBlue = Named("blue");
inline constexpr Name kAlpha = Named("alpha");
inline constexpr Name kSecondMode = Named("second_mode");
inline constexpr Name kNarrativeLayer = Named("narrative_hud");
inline constexpr Name kAlignment = Named("alignment");
// The notes beside these nine names run from B0 to B8 without a gap in the order of declaration.
// Keep that order when editing, so that a name's place and its note still agree.
inline constexpr Name kHorizCenter = Named("horiz_center");  // B0
inline constexpr Name kHorizLeft = Named("horiz_left");  // B1
inline constexpr Name kHorizLeftInside = Named("horiz_left_inside");  // B2
inline constexpr Name kHorizRight = Named("horiz_right");  // B3
inline constexpr Name kHorizRightInside = Named("horiz_right_inside");  // B4
inline constexpr Name kVertCenter = Named("vert_center");  // B5
inline constexpr Name kVertTop = Named("vert_top");  // B6
inline constexpr Name kVertBottom = Named("vert_bottom");  // B7
inline constexpr Name kVertBottomInside = Named("vert_bottom_inside");  // B8
inline constexpr Name kParent = Named("parent");  // the link's and the bitmap element's
// The rectangle is given by two corners, not by a corner and a size, so moving it means changing
// all four values.
inline constexpr Name kStartX = Named("startx");  // a bitmap element's rectangle, texels
inline constexpr Name kStartY = Named("starty");
inline constexpr Name kEndX = Named("endx");
inline constexpr Name kEndY = Named("endy");
inline constexpr Name kData = Named("data_source");
inline constexpr Name kShow = Named("show");
inline constexpr Name kIconWidth = Named("iconwidth");
inline constexpr Name kIconHeight = Named("iconheight");
// Spelled starttime in the files although the constant says delay; search the files for the
// string.
inline constexpr Name kDelay = Named("starttime");
inline constexpr Name kDuration = Named("duration");
inline constexpr Name kLooping = Named("looping");
inline constexpr Name kChild = Named("child");
// The only string here with a capital letter inside. Named folds the case, so insertbefore gives
// the same id, but a direct comparison of the text would tell the two apart.
inline constexpr Name kInsertBefore = Named("insertBefore");
inline constexpr Name kTeam = Named("team");
inline constexpr Name kIndex = Named("index");
inline constexpr Name kRadius = Named("radius");
inline constexpr Name kMaxRadius = Named("maxradius");
inline constexpr Name kStanceStand = Named("stancestand");
inline constexpr Name kStanceCrouch = Named("stancecrouch");
inline constexpr Name kStanceProne = Named("stanceprone");
inline constexpr Name kClassSoldier = Named("classsoldier");
inline constexpr Name kClassSniper = Named("classsniper");
inline constexpr Name kClassHeavy = Named("classheavy");
inline constexpr Name kClassRifleman = Named("classrifleman");
inline constexpr Name kClassGeneral = Named("classgeneral");
inline constexpr Name kScale = Named("scale");
inline constexpr Name kDial = Named("stopwatch_dial");
inline constexpr Name kHand = Named("stopwatch_hand");
inline constexpr Name kTargetX = Named("target_loc_x");  // also the rally meter's movement
inline constexpr Name kTargetY = Named("target_loc_y");
inline constexpr Name kAnimate = Named("animate");
inline constexpr Name kSound = Named("sound");
inline constexpr Name kOffsetX = Named("offsetx");  // the rally meter's award start
inline constexpr Name kOffsetY = Named("offsety");
inline constexpr Name kDirection = Named("direction");
inline constexpr Name kArc = Named("arc");
inline constexpr Name kThetaStart = Named("thetastart");
inline constexpr Name kThetaEnd = Named("thetaend");
inline constexpr Name kThickness = Named("thickness");
inline constexpr Name kOwner = Named("owner");
// HudNotificationText keeps a matching pair in its Setup: the rate paces the typing in and out,
// and the period sets how long the typed text blinks.
inline constexpr Name kCharsPerSecond = Named("chars_per_second");
inline constexpr Name kBlinkPeriod = Named("blink_period");
// The seven icon names stand in the order in which HudNotificationText::Init assigns its icons:
// objective, checkpoint, then the five medals. This is why checkpoint_icon comes between numbers 0
// and 1.
inline constexpr Name kNotifyIcon0 = Named("notify_icon_0");
inline constexpr Name kCheckpointIcon = Named("checkpoint_icon");
inline constexpr Name kNotifyIcon1 = Named("notify_icon_1");
inline constexpr Name kNotifyIcon2 = Named("notify_icon_2");
inline constexpr Name kNotifyIcon3 = Named("notify_icon_3");
inline constexpr Name kNotifyIcon4 = Named("notify_icon_4");
inline constexpr Name kNotifyIcon5 = Named("notify_icon_5");
// Two more colour triples beside red, green and blue. As an attribute cannot be repeated, each
// further colour on an element needs its own name for every channel.
inline constexpr Name kCompletedRed = Named("completed_red");
inline constexpr Name kCompletedGreen = Named("completed_green");
inline constexpr Name kCompletedBlue = Named("completed_blue");
inline constexpr Name kActiveRed = Named("active_red");
inline constexpr Name kActiveGreen = Named("active_green");
inline constexpr Name kActiveBlue = Named("active_blue");
inline constexpr Name kTextureWidth = Named("texturewidth");
inline constexpr Name kTextureHeight = Named("textureheight");
inline constexpr Name kAnimationDuration = Named("animation_duration");
inline constexpr Name kMenuItem1 = Named("menu_item_1");
inline constexpr Name kMenuItem2 = Named("menu_item_2");
inline constexpr Name kMenuItem3 = Named("menu_item_3");
inline constexpr Name kMenuItem4 = Named("menu_item_4");
inline constexpr Name kAlertBox = Named("alert_box");
inline constexpr Name kSelectPrompt = Named("select_prompt");

// Every element name the files may use, and every attribute name.
inline constexpr Name kElements[] = {
    kHud, kTwoPlayers, kThreePlayers, kFourPlayers, kStackedViews, kQuarterViews, kBitmap, kBitmapElement, kText,
    kSprite, kRichText, kAnimSprite, kAnimation, kColorKey, kShowKey, kLink, kTeamColor, kPlayerColor, kCompass,
    kDPadMenu, kObjectiveMeter, kObjectiveMeterFlag, kInvasionMeter, kDynCrosshair, kHitIndicator, kCommandIcons,
    kBuddyStatus, kStanceIndicator, kClassIndicator, kGrenadeIndicator, kStopWatchTimer, kHealthMeter, kSprintMeter,
    kOverheatMeter, kRallyMeter, kDemoChargeMeter, kMeterBar, kOverheatMeterBar, kRallyMeterBar, kDemoChargeMeterBar,
    kStopWatchMeter, kSpecialText, kNotificationText, kObjectivesOverlay, kTextDisplay, kFragCounter, kRanking, kTimer,
    kBombTimer, kAirStrikeTimer, kAnimatedBombTimer, kPauseMenu, kLetterBox,
};
// Separate from kElements because being valid as one kind does not make a name valid as the other:
// sprite is only in the first table, width only in this one. The array's length follows its list.
// Nothing ties the list to the constants above, so a constant left out still compiles but is
// absent for code that walks the table.
inline constexpr Name kAttributes[] = {
    kName, kTexture, kWidth, kHeight, kX, kY, kLink, kFont, kFontSize, kTextX, kTextY, kRed, kGreen, kBlue, kAlpha,
    kSecondMode, kPauseMenu, kNarrativeLayer, kAlignment, kHorizCenter, kHorizLeft, kHorizLeftInside, kHorizRight,
    kHorizRightInside, kVertCenter, kVertTop, kVertBottom, kVertBottomInside, kParent, kStartX, kStartY, kEndX, kEndY,
    kData, kShow, kIconWidth, kIconHeight, kDelay, kDuration, kLooping, kChild, kInsertBefore, kTeam, kIndex, kRadius,
    kMaxRadius, kStanceStand, kStanceCrouch, kStanceProne, kClassSoldier, kClassSniper, kClassHeavy, kClassRifleman,
    kClassGeneral, kScale, kDial, kHand, kTargetX, kTargetY, kAnimate, kSound, kOffsetX, kOffsetY, kDirection, kArc,
    kThetaStart, kThetaEnd, kThickness, kOwner, kCharsPerSecond, kBlinkPeriod, kNotifyIcon0, kCheckpointIcon,
    kNotifyIcon1, kNotifyIcon2, kNotifyIcon3, kNotifyIcon4, kNotifyIcon5, kCompletedRed, kCompletedGreen,
    kCompletedBlue, kActiveRed, kActiveGreen, kActiveBlue, kTextureWidth, kTextureHeight, kAnimationDuration,
    kMenuItem1, kMenuItem2, kMenuItem3, kMenuItem4, kAlertBox, kSelectPrompt,
};

}  // namespace hudxml
