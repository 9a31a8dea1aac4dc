/*
 * Copies a placed objective's fields, localised text and position into the player's objective
 * list; a null trigger adds nothing.
 */
#include "script/MissionObjective.h"

#include "core/StringTable.h"
#include "player/PlayerObjectives.h"
#include "scriptobjects/TriggerObject.h"

void CreateMissionObjective(TriggerObject* trigger) {
  if (trigger == nullptr) return;
  namespace Field = MissionObjectiveField;
  const FlexProp& fields = trigger->GetProperty();
  CVector3 position;
  trigger->GetPosition(position);
  const char* text = System::StringTable::Find(fields.GetEnum(Field::kText));
  // The flags after the text go in the order counted apart, visible, already complete. All are
  // bools, so a swap would compile unnoticed.
  PlayerObjectives::Instance()->AddObjective(fields.GetInt(Field::kIndex), text,
                                             fields.GetBool(Field::kCountedApart), fields.GetBool(Field::kVisible),
                                             fields.GetBool(Field::kAlreadyComplete), fields.GetInt(Field::kSubObjectives),
                                             fields.GetBool(Field::kPrimary), fields.GetBool(Field::kThirdKind),
                                             position);
}
