#pragma once
// The query events a soldier's tactic sends the receiver of a rig it found: the
// in-context-scene point, mounted-gun point or creative rig point that owns the rig
// writes itself into the event's answer. Main thread only.

#include <cstdint>

#include "ai/nav/IRigInstance.h"
#include "game/EventReceivers.h"
#include "game/IEvent.h"
#include "scriptobjects/ScriptMessages.h"

namespace AI::RuntimeRig {

class CreativeRigPoint;
class ICSPoint;
class MMGPoint;

template <uint32_t Id, typename T>
class RigPointQueryEvent : public IEvent {
 public:
  static constexpr uint32_t kUID = Id;
  uint32_t GetUID() const override { return kUID; }
  // The point that answered; null while none has.
  T* answer = nullptr;
};

using QueryICSEvent = RigPointQueryEvent<ScriptEvent::kQuerySpeaker, ICSPoint>;
using QueryMMGEvent = RigPointQueryEvent<0x93FEBC31, MMGPoint>;
using QueryCreativeRigEvent = RigPointQueryEvent<0xC3B1AF65, CreativeRigPoint>;

// Asks the rig's event receiver whether it is the kind of point the query names;
// the point, or null for no rig, no receiver or a receiver of another kind.
template <typename Query>
auto AskRigOwner(const IRigInstance* rig) -> decltype(Query::answer) {
  IEventReceiver* receiver = rig != nullptr ? rig->GetEventReceiver() : nullptr;
  if (receiver == nullptr) return nullptr;
  Query query;
  receiver->HandleEventOrMessage(query);
  return query.answer;
}

}  // namespace AI::RuntimeRig
