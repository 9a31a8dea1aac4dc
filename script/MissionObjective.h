#pragma once
// A mission objective placed in the level (class "MissionObjective"): when the level's
// script objects are made (at its start and at each restart) it enters its text (the
// localised text of its text id) in the player's objective list (player/PlayerObjectives.h) at its index, with its kind, its
// sub-objective count, whether it is shown, counted apart or already complete, and its
// place in the world. The objective screens and the level's completed-objectives
// summary read the list. Main thread.

#include <cstdint>

#include "core/NameCrc.h"

class TriggerObject;

namespace MissionObjectiveField {
constexpr const char* kClassName = "MissionObjective";
constexpr uint32_t kIndex = NameCrc("ObjectiveIndex");  // int, 1 to 15
constexpr uint32_t kText = NameCrc("ObjectiveText");  // id of a localised text
constexpr uint32_t kPrimary = NameCrc("Primary");  // int, non-zero for the primary kind
constexpr uint32_t kThirdKind = NameCrc("ThirdKind");  // int, non-zero for the third kind
constexpr uint32_t kVisible = NameCrc("Visible");  // int
constexpr uint32_t kCountedApart = NameCrc("CountedApart");  // int
constexpr uint32_t kAlreadyComplete = NameCrc("Complete");  // int, non-zero when listed complete
constexpr uint32_t kSubObjectives = NameCrc("SubObjectives");  // int, the sub-objective total
}  // namespace MissionObjectiveField

// Enters the placed objective in the player's objective list.
void CreateMissionObjective(TriggerObject* trigger);
