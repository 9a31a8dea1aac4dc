#include "ui/hud/FontObject.h"

#include <cstdio>

namespace hud {

void FontObject::SetText(const char* text) { std::snprintf(m_text, sizeof m_text, "%s", text != nullptr ? text : ""); }

}  // namespace hud
