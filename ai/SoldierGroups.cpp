/*
 * Finds a soldier's groups by stepping from his scene node to its script object and then to the
 * placed record, giving an empty list when a link is null.
 */
#include "ai/SoldierGroups.h"

#include "ai/SoldierAI.h"
#include "scene/SceneNode.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/PlacedTriggerFields.h"
#include "scriptobjects/TriggerObject.h"

propertydata::FlexPropList SoldierGroupList(const SoldierAI* soldier) {
  SceneNode* node = soldier != nullptr ? soldier->GetGameObject() : nullptr;
  BSObject* script = node != nullptr ? node->GetScriptObject() : nullptr;
  const TriggerObject* record = script != nullptr ? script->GetTrigger() : nullptr;
  return record != nullptr ? record->GetList(PlacedTriggerField::kGroups) : propertydata::FlexPropList();
}
