#include "script/CScriptedGag.h"

void CScriptedGag::InitGagActions() {}
void CScriptedGag::UnregisterAllGagActions() {}
void CScriptedGag::ShutdownGagActions() {}
bool CScriptedGag::IsValidGag(unsigned) { return false; }
