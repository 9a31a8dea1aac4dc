/*
 * Registers the script class whose callback makes or deletes the mode object, passing on objective
 * type 12.
 */
#include "script/objectives/ObjectiveBES.h"

#include "scriptobjects/BSObjectClassInfo.h"

void ObjectiveBES::InitClass() { static BSObjectClassInfo s_info(kClassId, &ObjectiveBESConstructor, 1); }

void ObjectiveBES::ObjectiveBESConstructor(BSObject* object, bool create) {
  CreateOrDeleteBombMode<ObjectiveBES>(object, create, kObjectiveType);
}
