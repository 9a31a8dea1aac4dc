#include "save/CLoadSaveMgr.h"

#include "save/CMemoryCard.h"

CLoadSaveMgr* CLoadSaveMgr::GetSingleton() {
  static constinit CLoadSaveMgr s_manager;
  if (g_hMemoryCard == nullptr) g_hMemoryCard = CMemoryCard::Alloc();
  return &s_manager;
}

void CLoadSaveMgr::Update() {}
void CLoadSaveMgr::SetLanguageForMultiLangLOCFiles() {}

void CLoadSaveMgr::Shutdown() {
  CMemoryCard::Free(g_hMemoryCard);
  g_hMemoryCard = nullptr;
}
