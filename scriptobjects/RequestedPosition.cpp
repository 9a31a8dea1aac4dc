/*
 * Takes the payload of whichever of the two event kinds this is and reads it as a vector without a
 * type check, so the event's data must be a position or null. The result points at the payload
 * itself.
 */
#include "scriptobjects/RequestedPosition.h"

#include <cmath>

#include "core/CVector3.h"
#include "scriptobjects/BSObject.h"

const CVector3* RequestedPosition(const IEvent& event) {
  const void* data = nullptr;
  if (const BSMessageEvent* message = event.AsBSMessageEvent()) {
    data = message->GetPayload();
  } else if (const BSScriptEvent* script = event.AsBSScriptEvent()) {
    data = script->GetPayload();
  }
  const auto* position = static_cast<const CVector3*>(data);
  if (position == nullptr) return nullptr;
  const bool finite = std::isfinite(position->x) && std::isfinite(position->y) && std::isfinite(position->z);
  return finite ? position : nullptr;
}
