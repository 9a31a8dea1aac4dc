#include "ui/hud/HudSpecialTextObject.h"

#include <cstdio>

namespace hud {

void HudSpecialTextObject::SetDisplayMsg(const char* title, const char* body, uint32_t id, float seconds,
                                         int32_t icon, bool) {
  ++m_shown;
  std::snprintf(m_title, sizeof m_title, "%s", title != nullptr ? title : "");
  std::snprintf(m_body, sizeof m_body, "%s", body != nullptr ? body : "");
  m_id = id;
  m_seconds = seconds;
  m_icon = icon;
}

}  // namespace hud
