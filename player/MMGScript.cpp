#include "player/MMGScript.h"

#include "script/BSObjectClassInfo.h"

void MMGScript::InitClass() { static BSObjectClassInfo s_info(kClassId, &Creator, 1); }

void MMGScript::Creator(BSObject* object, bool create) {
  CreateOrDelete<MMGScript>(object, create, s_state_Ready, kClassId);
}

MMGScript* MMGScript::Of(BSObject* object) { return LSMContextBase::Of<MMGScript>(object, kClassId); }
