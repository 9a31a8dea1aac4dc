#include "ui/TextMessageHandler.h"

#include <cstdio>

void TextMessageHandler::AddMessage(int32_t type, const char* text, uint32_t id) {
  ++m_added;
  m_lastType = type;
  std::snprintf(m_lastText, sizeof m_lastText, "%s", text != nullptr ? text : "");
  m_lastId = id;
}
