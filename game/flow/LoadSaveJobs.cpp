/*
 * Fills the g_loadSaveJobs table with small functions that forward to the load/save manager, the
 * UI manager and the campaign. None of them captures anything: each looks up its target when it is
 * called, not when the table is filled. The storage alert goes the other way, handed to the
 * manager as a function it can call.
 */
#include "game/flow/LoadSaveJobs.h"

#include "game/flow/Game.h"
#include "save/CLoadSaveMgr.h"
#include "ui/CUIManager.h"
#include "ui/frontend/UILoadSaveHandler.h"
#include "vui/Vyx.h"

namespace {

// Looked up and dereferenced on every call, so the manager must exist before a job that uses it
// runs.
CLoadSaveMgr& LoadSaveManager() { return *CLoadSaveMgr::GetSingleton(); }

void ShowStorageAlert(const char* function) { VyxCallFunction(function, nullptr, 0, nullptr, 0, nullptr); }

}  // namespace

void FillLoadSaveJobs() {
  LoadSaveJobs& jobs = g_loadSaveJobs;
  jobs.isBusy = [] { return LoadSaveManager().IsBusy(); };
  // Maps one flag onto the manager's separate set and clear calls.
  jobs.setBusy = [](bool busy) {
    if (busy) {
      LoadSaveManager().SetBusyFlag();
    } else {
      LoadSaveManager().ClearBusyFlag();
    }
  };
  // The name and callback go through unchanged on both paths; the flag only picks which start-up
  // call receives them.
  jobs.startUp = [](bool onInteractive, const char* name, LoadSaveJobs::ResultCallback callback) {
    if (onInteractive) {
      LoadSaveManager().StartUpOnInteractive(name, callback);
    } else {
      LoadSaveManager().StartUp(name, callback);
    }
  };
  // Autosave and ordinary save take the same profile, name and callback, and differ only in the
  // manager call chosen.
  jobs.saveProfile = [](const SPlayerProfile& profile, bool autosave, const char* name,
                        LoadSaveJobs::ResultCallback callback) {
    if (autosave) {
      LoadSaveManager().AutosaveProfile(profile, name, callback);
    } else {
      LoadSaveManager().SaveProfile(profile, name, callback);
    }
  };
  jobs.loadProfile = [](const char* fileName, uint32_t device, const char* name, LoadSaveJobs::ResultCallback callback) {
    LoadSaveManager().LoadProfile(fileName, device, name, callback);
  };
  jobs.deleteProfile = [](const char* fileName, uint32_t device, const char* name,
                          LoadSaveJobs::ResultCallback callback) {
    LoadSaveManager().DeleteProfile(fileName, device, name, callback);
  };
  jobs.scanProfiles = [](int16_t maximum, bool quiet, const char* name, LoadSaveJobs::ResultCallback callback) {
    LoadSaveManager().ScanSavedProfiles(maximum, quiet, name, callback);
  };
  // The declared return type makes this a pointer to const, so the handler can read the profile
  // through it but not change it.
  jobs.profile = []() -> const SPlayerProfile* { return &LoadSaveManager().GetProfile(); };
  jobs.fileName = []() -> const char* { return LoadSaveManager().GetFileName(); };
  jobs.setCreatingProfile = [](bool creating) { LoadSaveManager().SetCreatingProfile(creating); };
  jobs.setAutosave = [](bool enabled) {
    if (enabled) {
      CLoadSaveMgr::EnableAutosave();
    } else {
      CLoadSaveMgr::DisableAutosave();
    }
  };
  jobs.messages = []() -> StorageMessages* { return &LoadSaveManager().Messages(); };
  jobs.defaultDevice = [] { return CLoadSaveMgr::GetDefaultDeviceIndex(); };
  // The old state must be read before it is replaced; it is returned so that the caller can later
  // pass it to setGameState.
  jobs.enterMemoryCardState = [] {
    const int32_t previous = CUIManager::GetGameState();
    CUIManager::SetGameState(CUIManager::GS_MEMORY_CARD);
    return previous;
  };
  jobs.inMemoryCardState = [] { return CUIManager::GetGameState() == CUIManager::GS_MEMORY_CARD; };
  jobs.setGameState = [](int32_t state) { CUIManager::SetGameState(state); };
  jobs.setMemoryCardStartup = [](bool running) { CUIManager::s_bMemoryCardStarup = running; };
  jobs.levelId = [](int campaign, int mission) { return Game::s_Game.campaign.GetLevelID(campaign, mission); };
  // Not a table entry: this registers the alert function with the manager's class at once.
  CLoadSaveMgr::SetMovieCall(ShowStorageAlert);
}
