#pragma once
// Who speaks a scripted line: the question a sequence's dialogue action asks its actor
// (DialogueQueryEvent, answered with a soldier or none), and what the dialogue triggers
// and that action share about soldiers: the soldier an enter, leave or death event
// names, whether he is on a team or carries a tag of a list (his script object's
// groups), the point the player is seen at, and letting a speaker's head go. Main
// thread only.

#include <cstdint>

#include "effects/ParticleTypeFields.h"
#include "game/IEvent.h"
#include "scriptobjects/FlexPropDatabase.h"
#include "scriptobjects/PlacedTriggerFields.h"
#include "scriptobjects/ScriptMessages.h"

class CSoldierObject;
class CVector3;

// The property fields of dialogue lines and the dialogue triggers.
namespace DialogueField {
constexpr uint32_t kAlias = ProcParticleTypeField::kSoundAlias;  // integer: the line's alias CRC
constexpr uint32_t kTeam = PlacedTriggerField::kTeam;           // enumeration: the speaker's team
constexpr uint32_t kFilter = PlacedTriggerField::kGroupFilter;  // list: the speaker's tags
constexpr uint32_t kTags = 0x56CAF643;          // list: the line trigger's tags (team 3)
constexpr uint32_t kLipSync = 0x65B3FB76;       // bool: the speaker's jaw follows the line
constexpr uint32_t kLookAtPlayer = 0x48980D64;  // enumeration: not 0, the speaker looks at the player
constexpr uint32_t kDelay = 0x735BAF9F;         // float: seconds before the line
constexpr uint32_t kStartGroups = 0x99836DE6;   // lists: where and what to send as it starts
constexpr uint32_t kStartMessages = 0x92DE42F4;
constexpr uint32_t kEndGroups = 0xA7FF56AE;     // and as it ends
constexpr uint32_t kEndMessages = 0x69A4F5AD;
}  // namespace DialogueField

class DialogueQueryEvent : public IEvent {
 public:
  static constexpr uint32_t kUID = ScriptEvent::kQuerySpeaker;

  DialogueQueryEvent(int32_t team, const propertydata::FlexPropList& filter) : m_team(team), m_filter(filter) {}
  uint32_t GetUID() const override { return kUID; }

  int32_t GetTeam() const { return m_team; }
  const propertydata::FlexPropList& GetFilter() const { return m_filter; }
  CSoldierObject* GetSpeaker() const { return m_speaker; }
  // The answer; receivers hear events as const.
  void SetSpeaker(CSoldierObject* speaker) const { m_speaker = speaker; }

 private:
  int32_t m_team;
  propertydata::FlexPropList m_filter;
  mutable CSoldierObject* m_speaker = nullptr;
};

namespace DialogueSpeaker {

// A soldier's tags: the group list of his script object's record.
constexpr uint32_t kSoldierTagsField = PlacedTriggerField::kGroups;

// The soldier the event's data names (a proximity event's node, or the data of
// "IDied"); null for anything else.
CSoldierObject* SoldierOfEvent(const IEvent& event);
// The soldier's AI team equals the team (a soldier without an agent is on none).
bool IsOnTeam(const CSoldierObject& soldier, int32_t team);
// Any of the soldier's tags is in the list (an empty list on either side: false).
bool HasAnyTag(const CSoldierObject& soldier, const propertydata::FlexPropList& tags);
// The filter rule of dialogue lines: by tags when the list is not empty, else by team.
bool MatchesTeamOrTags(const CSoldierObject& soldier, int32_t team, const propertydata::FlexPropList& tags);
// Where the first local player is seen (his targetable object's visual aim point);
// false, with the output unchanged, without one.
bool PlayerAimPoint(CVector3& out);
// Turns the soldier's head to the player: the target is the player's aim point, and
// tracking is on.
void LookAtPlayer(CSoldierObject& soldier);
// Tracking off, no provider, mode 0.
void ReleaseHead(CSoldierObject& soldier);

}  // namespace DialogueSpeaker
