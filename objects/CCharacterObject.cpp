#include "objects/CCharacterObject.h"

void CCharacterObject::InitClass() {}
void CCharacterObject::Startup() {}
void CCharacterObject::ResetCharObj() {}
void CCharacterObject::Shutdown() {}
