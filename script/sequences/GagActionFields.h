#pragma once
// The record fields of the sequence actions that steer the sequence, send messages,
// drive the screen, the HUD and the camera, and act on the local player
// (script/sequences/GagFlowActions.h, script/sequences/GagScreenActions.h, script/sequences/GagPlayerActions.h), by
// field id: the CRC-32 of the field's name where the name is known. Each action reads
// its record once, when the trigger table makes it; an absent field reads as 0, false,
// the empty text or the empty list. Times the records give in seconds are kept in
// frames (GagSecondsToFrames). Header only: the actions and the level writer's
// sources read them here.

#include <cstdint>

#include "ai/squads/ObjectivePointFields.h"
#include "core/GameTicks.h"
#include "core/NameCrc.h"
#include "core/ResourceFields.h"
#include "script/sequences/GagWorldActions.h"
#include "script/triggers/LogicTriggerFields.h"
#include "scriptobjects/PlacedTriggerFields.h"
#include "scriptobjects/ScriptMessages.h"
#include "vehicles/SmartObjectFields.h"

// A time of the records, in seconds, as the frames (1/59.94 s) the actions count.
constexpr float GagSecondsToFrames(float seconds) { return seconds * kTicksPerSecond; }

namespace GagActionField {

// Shared by many actions.
constexpr uint32_t kGroups = PlacedTriggerField::kGroups;  // list: target broadcast groups
constexpr uint32_t kX = NameCrc("X");  // float: a world position
constexpr uint32_t kY = NameCrc("Y");
constexpr uint32_t kZ = NameCrc("Z");
constexpr uint32_t kKind = NameCrc("Type");  // integer: which variant of the action
constexpr uint32_t kSequenceName = 0xA4458B81;  // text: the sequence to start or jump to
constexpr uint32_t kSceneObject = 0xE842B76E;  // text: a scene node's name
constexpr uint32_t kBoneIndex = GagWorldActionField::kBone;  // integer: attach point on that node

// Flow.
constexpr uint32_t kDelay = 0xE06B307A;  // float seconds
constexpr uint32_t kShortestDelay = 0xECA06A44;  // float seconds
constexpr uint32_t kLongestDelay = 0x5586F135;  // float seconds
constexpr uint32_t kWaitedFor = NameCrc("Message");  // id: the message a wait ends on

// Messages, squads and soldiers.
constexpr uint32_t kMessages = 0x22747CC0;  // list: message ids
constexpr uint32_t kSquad = AI::ObjectivePointField::kSquadId;  // text CRC or id: a squad's id
constexpr uint32_t kSquadBehavior = 0xC2DDC2E6;  // id: a squad behaviour (0 to 3)
constexpr uint32_t kSupplyDropGroups = 0x99236EAE;  // list: the supply drop's groups
constexpr uint32_t kFirstState = 0x7012D5E8;  // text: a soldier state's name
constexpr uint32_t kSecondState = 0xB63908E8;  // text
constexpr uint32_t kInterruptAI = NameCrc("InterruptAI");  // bool
constexpr uint32_t kParachuteObject = 0x53E18ED0;  // text: a scene node's name
constexpr uint32_t kParachuteGroups = 0x4A5BA2B9;  // list
constexpr uint32_t kEnableAlliedAID = NameCrc("EnableAlliedAID");  // bool
constexpr uint32_t kEnableAxisAID = NameCrc("EnableAxisAID");  // bool
constexpr uint32_t kDisableAlliedAID = NameCrc("DisableAlliedAID");  // bool
constexpr uint32_t kDisableAxisAID = NameCrc("DisableAxisAID");  // bool

// Screen, HUD and camera: colours as four integers (bytes), times in seconds.
constexpr uint32_t kRed = 0x90786E43;
constexpr uint32_t kGreen = 0xE60B1C40;
constexpr uint32_t kBlue = 0x0C8E5D1E;
constexpr uint32_t kAlpha = 0xE671CB0B;
constexpr uint32_t kRampIn = 0x6061019A;
constexpr uint32_t kHold = 0x5EC96C36;
constexpr uint32_t kRampOut = 0x6F1F0F1C;
constexpr uint32_t kFadeIn = 0x5D77E0F5;
constexpr uint32_t kFadeOut = 0xB22F6534;
constexpr uint32_t kDuration = LogicTriggerField::kShakeSeconds;  // "Duration": float seconds here
constexpr uint32_t kMagnitude = LogicTriggerField::kShakeMagnitude;  // float
constexpr uint32_t kShakeRate = LogicTriggerField::kShakeRate;  // float: shakes a second
constexpr uint32_t kHudEnable = ScriptMessage::kEnable;  // bool "Enable": the field shares the message's name
constexpr uint32_t kTimeScale = 0xE5F03EB3;  // float
constexpr uint32_t kBloomStrength = 0x070C521F;  // integer, 0 to 255
constexpr uint32_t kBloomLevel = NameCrc("Level");  // integer, 0 to 3
constexpr uint32_t kBloomTransition = 0x43C1EA72;  // integer frames
constexpr uint32_t kStaticCamera = 0x695DE26C;  // integer: 0 leaves the static camera
constexpr uint32_t kGreyOn = 0xF53CDA27;  // bool: true turns the picture grey, false back to colour
constexpr uint32_t kGreyTime = 0xFCBA78AF;  // float seconds of the turn

// A fading narrative text: its own colour fields, screen position, font and alignment.
constexpr uint32_t kText = NameCrc("Text");  // text: "$name" names a localised text
static_assert(kText == 0x9BB908F9);
constexpr uint32_t kTextX = 0xF8D29E9F;  // float screen units
constexpr uint32_t kTextY = 0x8FD5AE09;
constexpr uint32_t kTextRed = ResourceField::kRed;
constexpr uint32_t kTextGreen = ResourceField::kGreen;
constexpr uint32_t kTextBlue = ResourceField::kBlue;
constexpr uint32_t kTextAlpha = 0x0DC59729;
constexpr uint32_t kFontType = 0x16D70E0E;  // text: the font's name, kept as its CRC-32
constexpr uint32_t kFontSize = 0xBF345462;  // integer
// Alignment bools with the flags they give, in reading order: a later one set wins.
constexpr uint32_t kAlignHorizontal[3] = {0x836C8CC2, 0x7E68DEAC, 0x28C77C84};
constexpr uint32_t kAlignHorizontalFlags[3] = {0x60, 0x08, 0x10};
constexpr uint32_t kAlignVertical[3] = {0xF46BBC54, 0xCAC6CE4C, 0x79CCECE9};
constexpr uint32_t kAlignVerticalFlags[3] = {0x04, 0x01, 0x02};

// A full-screen movie.
constexpr uint32_t kMovie = NameCrc("Movie");  // text: the movie's name in data/shared/movies
constexpr uint32_t kSkippable = NameCrc("Skippable");  // bool: a skip press ends it

// The local player.
constexpr uint32_t kLock = NameCrc("Lock");  // bool: the first lock
constexpr uint32_t kSecondLock = 0xAC20AB4F;  // bool
constexpr uint32_t kKeepLetterBox = 0xB10575DB;  // bool
constexpr uint32_t kLetterBoxSeconds = 0x3BE67F12;  // float
constexpr uint32_t kHideWeapon = ScriptMessage::kHideWeapon;  // bool "HideWeapon"
constexpr uint32_t kStandUp = ScriptEvent::kAirDropStage2;  // bool: the player's arms play the stand-up
constexpr uint32_t kInvincibleOn = NameCrc("Invincible");  // bool
constexpr uint32_t kInvincibleSeconds = 0xCFA6377B;  // float seconds
constexpr uint32_t kInvincibleDamagePercent = 0x285DCC07;  // integer
constexpr uint32_t kShellShockKind = 0xBE0CF2BC;  // id
constexpr uint32_t kAirDropStage = kShellShockKind;  // id: the drop's stage, 0 to 4
constexpr uint32_t kLookAt = 0x8B789071;  // text: its presence starts a look; absent: the look ends
constexpr uint32_t kLookAtWait = 0x3FC7D087;  // text: its presence makes the sequence wait for the look
constexpr uint32_t kLookAtFirstSeconds = 0x014F0ED3;  // float seconds
constexpr uint32_t kLookAtHoldSeconds = 0x67668B5D;  // float seconds: on the target once aligned
constexpr uint32_t kEndSuccess = LogicTriggerField::kEndLevelSuccess;  // bool
constexpr uint32_t kEndTimer = NameCrc("Timer");  // float seconds
// bool: fade out rather than snap to the colour (the smart objects' fade field's id)
constexpr uint32_t kEndFadeOut = SmartObjectField::Definition::kFadeDistance;

}  // namespace GagActionField
