#pragma once
// The level's navigation points: placed objects of the property class "NavPoint" are
// handed to its creation callback (scriptobjects/PropertyCreationCallbackObject.h),
// which enters each trigger under its number (PlacedTriggerField::kId, 0 when it has
// none); a later point of the same number replaces the earlier. The trigger table
// (scriptobjects/PlacedTriggers.h) forgets them whenever it is built anew and at level
// end, as its triggers go. Main thread.

#include <cstdint>

class TriggerObject;

namespace NavPoints {

// The property class whose records are navigation points.
constexpr const char* kClassName = "NavPoint";

// The creation callback: enters the trigger under its number.
void RegisterNavPoint(TriggerObject* trigger);
// The point entered under the number; null when none is.
const TriggerObject* FindNavPoint(int32_t id);
int GetNumNavPoints();
void ForgetNavPoints();

}  // namespace NavPoints
