#pragma once
// The glare script class: its key in the class registry and the placed object's text
// field naming the "GlareType" record it shows. Header only: the level writer in
// tools/ shares it.

#include <cstdint>

namespace GlareClass {
constexpr uint32_t kClassKey = 0x55215F92;
constexpr uint32_t kKindNameField = 0xC1252AED;  // text: the kind's name
}  // namespace GlareClass
