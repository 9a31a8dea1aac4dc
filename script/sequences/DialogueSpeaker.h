#pragma once
// Who speaks a scripted line: the question a sequence's dialogue action asks its actor
// (DialogueQueryEvent, answered with a soldier or none), and what the dialogue triggers
// and that action share about soldiers: the soldier an enter, leave or death event
// names, whether he is on a team or carries a tag of a list (his script object's
// groups), the point the player is seen at, and letting a speaker's head go. Main
// thread only.

#include <cstdint>

#include "game/IEvent.h"
#include "scriptobjects/FlexPropDatabase.h"

class CSoldierObject;
class CVector3;

class DialogueQueryEvent : public IEvent {
 public:
  static constexpr uint32_t kUID = 0x480947D2;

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
constexpr uint32_t kSoldierTagsField = 0xAC016BC1;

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
