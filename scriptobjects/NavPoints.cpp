#include "scriptobjects/NavPoints.h"

#include <map>

#include "scriptobjects/PlacedTriggerFields.h"
#include "scriptobjects/PropertyCreationCallbackObject.h"
#include "scriptobjects/TriggerObject.h"

namespace NavPoints {
namespace {

// The points by number; filled while the table is built, at level start and restart.
std::map<int32_t, TriggerObject*>& Points() {
  static std::map<int32_t, TriggerObject*> points;
  return points;
}

PropertyCreationCallbackObject s_navPointProperty(kClassName, RegisterNavPoint);

}  // namespace

void RegisterNavPoint(TriggerObject* trigger) {
  if (trigger == nullptr) return;
  Points()[trigger->GetProperty().GetInt(PlacedTriggerField::kId)] = trigger;
}

const TriggerObject* FindNavPoint(int32_t id) {
  const auto found = Points().find(id);
  return found != Points().end() ? found->second : nullptr;
}

int GetNumNavPoints() { return static_cast<int>(Points().size()); }

void ForgetNavPoints() { Points().clear(); }

}  // namespace NavPoints
