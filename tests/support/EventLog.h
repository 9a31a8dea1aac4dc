#pragma once
// An event receiver for tests: records the ids of the events it is handed.

#include <cstdint>
#include <vector>

#include "game/EventReceivers.h"
#include "game/IEvent.h"

namespace testsupport {

class EventLog : public IEventReceiver {
 public:
  bool HandleEventOrMessage(IEvent& event) override {
    ids.push_back(event.GetUID());
    return true;
  }
  std::vector<uint32_t> ids;
};

}  // namespace testsupport
