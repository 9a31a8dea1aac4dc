#include "script/CScriptedGag.h"

void CScriptedGag::InitGagActions() {}
void CScriptedGag::UnregisterAllGagActions() {}
void CScriptedGag::ShutdownGagActions() {}

CScriptedGag* CScriptedGag::FindGag(uint32_t) { return nullptr; }

// No actor ever has a current gag: there is no action to run.
void CScriptedGag::NextAction(IGagActor&, int&) {}

void IGagActor::StartGag(uint32_t gagId, int actionIndex) {
  m_pCurrentGag = CScriptedGag::FindGag(gagId);
  m_actionIndex = actionIndex;
}
