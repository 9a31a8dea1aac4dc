#pragma once
// The "TacticsListType" record of the level resource stream, shared by the tactic
// manager (ai/agent/TacticManager.h) and the level writer in tools/: one record per tactics
// list, its resource id the CRC-32 of the list's name; the field below lists the
// name CRCs of its tactics, highest priority first. Other fields are ignored. Header
// only.

#include <cstdint>

#include "core/NameCrc.h"

namespace TacticsListField {
constexpr const char* kTypeName = "TacticsListType";
constexpr uint32_t kTactic = NameCrc("Tactic");  // a list of tactic name CRCs
// The most tactics one list holds.
constexpr int kMaxTactics = 16;
}  // namespace TacticsListField
