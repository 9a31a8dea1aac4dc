#pragma once
// A script event for tests whose data word is the console address of what it points
// to (a record, a scene node), as the sequences' events carry one.

#include <cstdint>

#include "game/IEvent.h"
#include "platform/arena/ConsoleAddress.h"

namespace testsupport {

class DataEvent : public SimpleEvent {
 public:
  DataEvent(uint32_t id, const void* data) : SimpleEvent(id), m_data(kestrel::ToConsole(data)) {}
  uint32_t GetData() const override { return m_data; }

 private:
  uint32_t m_data;
};

}  // namespace testsupport
