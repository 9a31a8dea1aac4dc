#include "save/CLoadSaveMgr.h"

CLoadSaveMgr* CLoadSaveMgr::GetSingleton() {
  static constinit CLoadSaveMgr s_manager;
  return &s_manager;
}

void CLoadSaveMgr::Update() {}
void CLoadSaveMgr::SetLanguageForMultiLangLOCFiles() {}
void CLoadSaveMgr::Shutdown() {}
