#include "input/CInputManager.h"

constinit CInputManager g_inputMgr;

void CInputManager::Init() {}
void CInputManager::InitializeControllers() {}
void CInputManager::SetKeymap(int, SKeymapEntry*) {}
void CInputManager::Update(float) {}
void CInputManager::CheckControllers(bool) {}
int CInputManager::GetValue(int, int, int, int) const { return 0; }
bool CInputManager::GetInputAnyDevice() const { return false; }
void CInputManager::SetController(int, int) {}
void CInputManager::SetSPLockedPort(int) {}
void CInputManager::SetFeedback(int, int, int, float, float) {}
void CInputManager::StopAllVibrations() {}
void CInputManager::SetBlockVibrations(bool, int) {}
void CInputManager::SetMasterBlockVibrations(bool, int) {}
void CInputManager::Reset() {}
bool CInputManager::IsReady(int) const { return false; }
