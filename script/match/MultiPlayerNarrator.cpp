/*
 * Turns announcer message numbers into sound aliases and plays them. Each broadcast checks the
 * number, looks up the alias in a table and hands it to Play, which logs it and sends the sound
 * event. The lookups have no side effects and answer 0 for bad arguments, which Play treats as
 * silence. Two records shared by all callers, one of general messages and one of aliases, keep the
 * latest entries until ClearAnnounced.
 */
#include "script/match/MultiPlayerNarrator.h"

#include <cstddef>

#include "audio/GameSoundEvents.h"
#include "audio/SoundEmitter.h"
#include "core/Print.h"

namespace {

constexpr std::size_t kAnnouncedKept = 64;

// Team messages: {Allies, Axis}.
constexpr uint32_t kTeamAliases[MultiPlayerNarrator::kTeamMessages][2] = {
    {0xE0E08C82, 0xBFAC724B}, {0x963A322D, 0xF6262D0E}, {0xC4E0B796, 0xB69069DA}, {0x361BACB1, 0x73872B01},
    {0x57510D91, 0xC048F036}, {0xA6F92799, 0x517BC7B4}, {0x13C22BD4, 0xC993D8D5}, {0xFE05F343, 0x9862388A},
    {0x199949FC, 0x51BC664A}, {0x8C44A2E7, 0xEDB4A13D}, {0xD7D5F591, 0x4C29FC4F}, {0x03E4B916, 0x9818B0C8},
    {0x05867E05, 0x401AF9B5}, {0x586A4D57, 0x920C205A}, {0x73F85572, 0x098B366A}, {0x9C08632C, 0x402DD5D8},
    {0x074A79C8, 0xD35DBD16}, {0x8F10EEE1, 0x2EC18200}, {0x60D4E870, 0x63B5A67F}, {0x767564B0, 0xD7A40851},
    {0xEE2BDDF6, 0x4E296AED}, {0x09EFED58, 0xCFFE2789},
};

// Player messages by player index 0 to 3.
constexpr uint32_t kPlayerAliases[MultiPlayerNarrator::kPlayerMessages][4] = {
    {0xEE2BDDF6, 0x52CB1E86, 0x9DC3DABB, 0x4E296AED}, {0x60D4E870, 0xA011443E, 0x24FC105B, 0x63B5A67F},
    {0x767564B0, 0xDC9BA0FC, 0x7AB3830E, 0xD7A40851}, {0x7BDEBDB7, 0xCA44F03A, 0xBEC87ED8, 0x6D22CE8E},
    {0x09EFED58, 0x0C5AC5C8, 0x88B791AD, 0xCFFE2789}, {0x3354D0E9, 0x2778DEF0, 0xD0D1AF90, 0x7A486A4E},
    {0x17C6EDA2, 0x3A94BBBE, 0x5BEFED33, 0x623B0744}, {0xC3F7A125, 0xEEA5F739, 0x52044D49, 0xB60A4BC3},
    {0xFCE8B5D6, 0x4B49519F, 0xA148511C, 0x8885FDD9}, {0x99E3F16E, 0x59265D20, 0xDDCB0945, 0x9A82BF61},
    {0x8F10EEE1, 0x25FE2AAD, 0x83D6095F, 0x2EC18200},
};

// The hill capture by location: {Allies, Axis}.
constexpr uint32_t kHillAliases[MultiPlayerNarrator::kHillLocations][2] = {
    {0x2F176592, 0xE00589D1}, {0x2BECB2EC, 0x7EEBBCA4}, {0x1BFA1C4C, 0x93A227C6},
    {0x78C2626D, 0xEF2DE121}, {0x20BD7239, 0x04D69FBF},
};

// General messages; 0: no line.
constexpr uint32_t kGeneralAliases[MultiPlayerNarrator::kGeneralMessages] = {
    0, 0, 0xE3A2A106, 0xF7CBE6E9, 0x66CBCE26, 0xAE2B4156, 0xD4EB1236, 0x88EDE181, 0x3605E808, 0x6CCA33FD,
};

// Holds the record at 64 entries, oldest first: the 65th value pushes out the first. The equality
// test is enough because values are added one at a time, and only here.
template <typename T>
void Keep(std::vector<T>& kept, T value) {
  if (kept.size() == kAnnouncedKept) kept.erase(kept.begin());
  kept.push_back(value);
}

// Built on the first call, so it does not depend on the order in which static objects are
// initialised.
std::vector<int32_t>& AnnouncedGeneral() {
  static std::vector<int32_t> announced;
  return announced;
}

std::vector<uint32_t>& AnnouncedAliases() {
  static std::vector<uint32_t> announced;
  return announced;
}

// An alias of 0 leaves before the record and the log, so the alias record lists only lines that
// were sent to the sound system.
void Play(const char* kind, int32_t message, uint32_t alias) {
  if (alias == 0) return;
  Keep(AnnouncedAliases(), alias);
  PRINT_string(PRINT_CHANNEL_ANNOUNCER, "Announcer: %s message %d plays alias 0x%08X\n", kind, message, alias);
  // No emitter: everybody hears the announcer alike, at the alias's own pitch.
  SoundAliasEvent(alias, SceneNodeSoundEmitter{}, 1.0f).SendEvent();
}

// Checks the message number alone. A bad player index or hill location gets past it and ends
// silently through an alias of 0.
bool InRange(int32_t message, int32_t count) {
  if (message >= 0 && message < count) return true;
  PRINT_string(PRINT_CHANNEL_ANNOUNCER, "Oops!  MultiPlayerNarrator tried to broadcast a message that doesn't exist.\n");
  return false;
}

}  // namespace

// Message 16 for team 1 gives 0x074A79C8. Any team other than 1 takes the second column, so a
// caller has to rule out "no team" first, as the level ender does.
uint32_t MultiPlayerNarrator::TeamAlias(int32_t message, int team) {
  if (message < 0 || message >= kTeamMessages) return 0;
  return kTeamAliases[message][team == 1 ? 0 : 1];
}

// The literal 3 is the last column of the table and must change with its width. Message 8 for
// player 2 gives 0xA148511C.
uint32_t MultiPlayerNarrator::PlayerAlias(int32_t message, int playerIndex) {
  if (message < 0 || message >= kPlayerMessages || playerIndex < 0 || playerIndex > 3) return 0;
  return kPlayerAliases[message][playerIndex];
}

// The table is indexed by location and side only, so 0 is the one message it can serve.
uint32_t MultiPlayerNarrator::BlitzkriegAlias(int32_t message, int location, int team) {
  if (message != 0 || location < 0 || location >= kHillLocations) return 0;
  return kHillAliases[location][team == 1 ? 0 : 1];
}

// A result of 0 can also come from a valid number: messages 0 and 1 exist but have no line.
uint32_t MultiPlayerNarrator::GeneralAlias(int32_t message) {
  if (message < 0 || message >= kGeneralMessages) return 0;
  return kGeneralAliases[message];
}

void MultiPlayerNarrator::BroadcastTeamSpecificMessage(int32_t message, int team) {
  if (InRange(message, kTeamMessages)) Play("team", message, TeamAlias(message, team));
}

void MultiPlayerNarrator::BroadcastPlayerSpecificMessage(int32_t message, int playerIndex) {
  if (InRange(message, kPlayerMessages)) Play("player", message, PlayerAlias(message, playerIndex));
}

void MultiPlayerNarrator::BroadcastBlitzkriegSpecificMessage(int32_t message, int location, int team) {
  // The count of 1 matches the message test in BlitzkriegAlias; a second hill message would need
  // both changed.
  if (InRange(message, 1)) Play("hill", message, BlitzkriegAlias(message, location, team));
}

void MultiPlayerNarrator::BroadcastGeneralMessage(int32_t message) {
  if (!InRange(message, kGeneralMessages)) return;
  // Kept before Play, so messages 0 and 1 are recorded although they make no sound.
  Keep(AnnouncedGeneral(), message);
  Play("general", message, GeneralAlias(message));
}

// Refers to the live record: a later broadcast can shift or reallocate it, so copy it to hold on
// to a result.
const std::vector<int32_t>& MultiPlayerNarrator::GetAnnouncedGeneralMessages() { return AnnouncedGeneral(); }

const std::vector<uint32_t>& MultiPlayerNarrator::GetAnnouncedAliases() { return AnnouncedAliases(); }

void MultiPlayerNarrator::ClearAnnounced() {
  AnnouncedGeneral().clear();
  AnnouncedAliases().clear();
}
