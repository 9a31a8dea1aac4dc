#pragma once
// The placed volume that relays messages to whoever stands in it (class
// "BroadcastZone"): it keeps the script objects (the player, soldiers, vehicles, smart
// objects) that entered and have not left, died or been destroyed, and a message to
// everybody (group 0) from an object that shares one of the zone's groups is handed
// again to each of them, addressed to that object's own groups. Level scripts address
// everyone in an area without knowing who it is. Built on the object-oriented state
// machine with one state; it names no script object, so of the group messages it hears
// only those to everybody, besides the events fired at its object. Not checkpointed:
// the proximity events rebuild the list. Main thread only.

#include <cstdint>
#include <vector>

#include "core/NameCrc.h"
#include "game/CState.h"
#include "scriptobjects/BSObjectClassInfo.h"

class BSObject;
class BSMessageEvent;
class TriggerObject;

class BroadcastZone : public ESM::CState {
  CORE_CLASS_ALLOCATION(0)

 public:
  // The script class "BroadcastZone" (its CRC-32), also the zone's state id.
  static constexpr uint32_t kClassId = NameCrc("BroadcastZone");

  // Start-up: registers the script class.
  static void InitClass();
  // The class's callback: builds the zone of a script object with an empty list
  // (message 0) or destroys it (message 1).
  static bool CreateBroadcastZone(BSObject* object, uint32_t classKey, BSObjectCallbackMsg message, void* data);
  static BroadcastZone* Of(BSObject* object);

  explicit BroadcastZone(const TriggerObject* trigger) : m_trigger(trigger) {}

  uint32_t GetCRC() override { return kClassId; }
  void RegisterEventHandlers() override;
  const char* GetStateName() const override { return "BroadcastZone"; }
  // The zone's own handlers first; a group message none of them took is relayed when
  // it comes from the zone's groups.
  bool HandleEventOrMessage(IEvent& event) override;

  // Appends the object (an object that enters twice is listed, and served, twice).
  void RememberObject(BSObject* object);
  // Drops every entry of the object.
  void ForgetObject(BSObject* object);
  // Hands a copy of the message (its id and data, from no one) to each object inside
  // that is still the object that entered, in order of entry.
  void RebroadcastMessage(const BSMessageEvent& message);
  // The objects inside, in order of entry (entries of objects gone since included).
  int GetNumMembers() const { return static_cast<int>(m_members.size()); }

 private:
  // An object inside, with the number it had when it entered: a script object's slot
  // may be taken by another object once it is gone, with another number.
  struct Member {
    BSObject* object;
    int16_t uniqueId;
  };

  bool OnEnter(IEvent& event);
  bool OnExit(IEvent& event);
  bool OnGone(IEvent& event);
  bool FromZoneGroups(const BSMessageEvent& message) const;

  const TriggerObject* m_trigger = nullptr;  // the record's trigger; not owned
  std::vector<Member> m_members;
};
