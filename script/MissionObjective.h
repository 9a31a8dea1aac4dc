#pragma once
// A mission objective placed in the level (class "MissionObjective"): when the level's
// script objects are made (at its start and at each restart) it enters its text (the
// localised text of its text id) in the player's objective list (player/PlayerObjectives.h) at its index, with its kind, its
// sub-objective count, whether it is shown, counted apart or already complete, and its
// place in the world. The objective screens and the level's completed-objectives
// summary read the list. Main thread.

#include <cstdint>

class TriggerObject;

namespace MissionObjectiveField {
constexpr const char* kClassName = "MissionObjective";
constexpr uint32_t kIndex = 0x43F5B91C;          // "ObjectiveIndex": int, 1 to 15
constexpr uint32_t kText = 0xB1DB1B3A;           // "ObjectiveText": id of a localised text
constexpr uint32_t kPrimary = 0xD8F8D31A;        // "Primary": int, non-zero for the primary kind
constexpr uint32_t kThirdKind = 0x447D0750;      // "ThirdKind": int, non-zero for the third kind
constexpr uint32_t kVisible = 0xB50DD1C5;        // "Visible": int
constexpr uint32_t kCountedApart = 0x14ECBA3C;   // "CountedApart": int
constexpr uint32_t kComplete = 0xBB11B275;       // "Complete": int
constexpr uint32_t kSubObjectives = 0xCF02C6EA;  // "SubObjectives": int, the sub-objective total
}  // namespace MissionObjectiveField

// Enters the placed objective in the player's objective list.
void CreateMissionObjective(TriggerObject* trigger);
