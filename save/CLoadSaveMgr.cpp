/*
 * Carries save requests from the main thread to a worker and their results back. A starter copies
 * its arguments into the manager and calls Queue, which marks it busy and hands a static job
 * function to the worker. The job works through g_hMemoryCard, asks its questions through
 * messages_, leaves a text in result_ or a list in profileList_, raises its post-work flag and
 * clears busy. Update pops messages while busy and runs the callback afterwards. The jobs share
 * callback_, profile_ and result_, so a new starter has to wait until the previous result has been
 * taken.
 */
#include "save/CLoadSaveMgr.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/AllocInfo.h"
#include "core/CoreThread.h"
#include "core/Print.h"
#include "core/Services.h"
#include "core/Thread.h"
#include "game/CGameSettings.h"
#include "save/CMemoryCard.h"

namespace {

constinit CLoadSaveMgr* g_loadSaveMgr = nullptr;
constinit Thread* g_saveJobThread = nullptr;
constinit CLoadSaveMgr::MovieCall g_saveMovieCall = nullptr;
constexpr int kSaveJobPriority = -3;
// The longest Shutdown waits for a running job (its notices stay up 3 seconds each).
constexpr int kShutdownWaitMilliseconds = 20000;

// A bounded copy that always ends the text (a name from the movies may be long).
template <size_t N>
void CopySaveText(char (&field)[N], const char* text) {
  // Clearing the whole field keeps the last byte zero even when strncpy fills the other N - 1; a
  // 12-byte file name thus holds at most 11 characters. A null text leaves the field empty.
  std::memset(field, 0, N);
  if (text != nullptr) std::strncpy(field, text, N - 1);
}

// A profile name of something but blanks.
bool ValidProfileName(const char* name) {
  if (name == nullptr) return false;
  // One character other than a blank is enough: " A" passes, while "" and "   " do not.
  for (const char* c = name; *c != 0; ++c) {
    if (*c != ' ') return true;
  }
  return false;
}

const char* SaveResultText(int result) {
  switch (result) {
    case CMemoryCard::kDoneWithData: return "save_success";
    case CMemoryCard::kDoneWithoutData: return "save_nothing";
    case CMemoryCard::kDeclined: return "save_declined";
    default: return "save_failure";
  }
}

const char* DeleteResultText(int result) {
  switch (result) {
    case CMemoryCard::kDoneWithData: return "delete_success";
    case CMemoryCard::kDoneWithoutData: return "delete_nothing";
    case CMemoryCard::kDeclined: return "delete_declined";
    default: return "delete_failure";
  }
}

// The scan's table: keeps at most its capacity of the device's save files.
class FullScanTask final : public CMemoryCard::ScanTask {
 public:
  // The table is held by reference and belongs to the caller, so it must outlive the task.
  FullScanTask(std::vector<CLoadSaveMgr::SavedFileInfo>& table, int capacity) : table_(table), capacity_(capacity) {}
  void Execute(const char* fileName, int deviceIndex, uint32_t, uint32_t) override {
    // Files of devices other than 0 are skipped, and a capacity of zero or less keeps nothing.
    if (deviceIndex != 0 || capacity_ <= 0 || fileName == nullptr) return;
    CLoadSaveMgr::SavedFileInfo entry;
    CopySaveText(entry.fileName, fileName);
    if (static_cast<int>(table_.size()) < capacity_) {
      table_.push_back(entry);
    } else if (capacity_ > 1) {
      // With capacity 3 and files A, B, C, D, E in turn, D replaces A and E then replaces D,
      // leaving E, B, C. With capacity 1 the first file found stays.
      table_.front() = entry;  // a full table: the newest takes the first entry
    }
  }

 private:
  std::vector<CLoadSaveMgr::SavedFileInfo>& table_;
  int capacity_;
};

CLoadSaveMgr& SaveManager() { return *CLoadSaveMgr::GetSingleton(); }

// A storage operation of a job: the HOME button shows its not-available icon and the
// reset and power buttons wait until it is over.
constexpr int kHomeMenuIconMode = 1;

template <class Operation>
auto Bracketed(Operation operation) {
  const kestrel::core::Services& services = kestrel::core::g_services;
  // The earlier mode is read before it is changed, so it can be put back afterwards; without the
  // reading service, -1 stands in for it.
  const int previous = services.homeMenuMode != nullptr ? services.homeMenuMode() : -1;
  if (services.setHomeMenuMode != nullptr) services.setHomeMenuMode(kHomeMenuIconMode);
  CMemoryCard::AllowReset(false);
  // The result is kept in a local so that the menu mode and the buttons are restored before the
  // caller goes on, whether the operation succeeded or not.
  const auto result = operation();
  if (services.setHomeMenuMode != nullptr) services.setHomeMenuMode(previous);
  CMemoryCard::AllowReset(true);
  return result;
}

}  // namespace

// The manager is made once and lives for the program (its mutexes and the message
// queue with it); Shutdown returns it to its first state.
CLoadSaveMgr* CLoadSaveMgr::GetSingleton() {
  if (g_loadSaveMgr == nullptr) {
    AllocInfo label("LoadSaveMgr.cpp:1081");
    g_loadSaveMgr = new CLoadSaveMgr;
    // The mutex must exist before Reset, which locks it through SetPostWork.
    MUTEX_create(&g_loadSaveMgr->postWorkMutex_);
    g_loadSaveMgr->Reset();
  }
  // Tested on every call, not just the first: after Shutdown the manager still exists but the
  // memory card is gone, and the next call makes a new one.
  if (g_hMemoryCard == nullptr) g_hMemoryCard = CMemoryCard::Alloc();
  return g_loadSaveMgr;
}

void CLoadSaveMgr::Reset() {
  messages_.EmptyMessageQ();
  messages_.ClearCurrentMessage();
  messages_.CancelReplyRequest();
  // While this is set, CMemoryCard::Wait answers the back end's questions with their defaults.
  messages_.useDefaultReplies.store(true);
  messages_.dialogDisplay.store(false);
  delete[] profileList_;
  profileList_ = nullptr;
  std::memset(result_, 0, sizeof result_);
  std::memset(callbackNames_, 0, sizeof callbackNames_);
  for (Job job : {kJobStart, kJobSave, kJobLoad, kJobDelete, kJobScan}) SetPostWork(job, false);
  callback_ = nullptr;
  CopySaveText(fileName_, kDefaultFileName);
  deviceIndex_ = 0;
  profile_.TotalReset();
  maximumProfiles_ = 0;
  quietScan_ = false;
  busy_.store(false);
  creatingProfile_.store(false);
}

void CLoadSaveMgr::SetJobThread(Thread* thread) { g_saveJobThread = thread; }

void CLoadSaveMgr::SetMovieCall(MovieCall call) { g_saveMovieCall = call; }

bool CLoadSaveMgr::IsBusy() { return busy_.load(); }
void CLoadSaveMgr::SetBusyFlag() { busy_.store(true); }
void CLoadSaveMgr::ClearBusyFlag() { busy_.store(false); }

void CLoadSaveMgr::SetPostWork(Job job, bool value) {
  MUTEX_lock(&postWorkMutex_);
  postWork_[job] = value;
  MUTEX_unlock(&postWorkMutex_);
}

bool CLoadSaveMgr::TakePostWork(Job job) {
  MUTEX_lock(&postWorkMutex_);
  // Reading and clearing happen under one lock, so each raised flag is taken once and its callback
  // runs once.
  const bool set = postWork_[job];
  postWork_[job] = false;
  MUTEX_unlock(&postWorkMutex_);
  return set;
}

void CLoadSaveMgr::SetResult(const char* result) { CopySaveText(result_, result); }

// Two settings move together here and in DisableAutosave: switching autosave on clears the
// device-removed mark, switching it off sets it. The bare GetSingleton call makes sure the manager
// and the memory card exist.
void CLoadSaveMgr::EnableAutosave() {
  g_GameSettings.SetAutosaveEnabled(true);
  GetSingleton();
  SysPrintMsg("************ CLEAR device removed ********\n");
  g_GameSettings.SetDeviceRemovedSinceLastAutosave(false);
}

void CLoadSaveMgr::DisableAutosave() {
  g_GameSettings.SetAutosaveEnabled(false);
  GetSingleton();
  SysPrintMsg("************ SET device removed ********\n");
  g_GameSettings.SetDeviceRemovedSinceLastAutosave(true);
}

void CLoadSaveMgr::Queue(Job job, const char* name, ResultCallback callback, void (*work)(ThreadJob*)) {
  // Everything the job or Update reads is set before Add, because the worker may start at once.
  // Busy goes up first, and clearing this job's flag drops a result of an earlier run that was not
  // taken yet.
  SetBusyFlag();
  SetPostWork(job, false);
  CopySaveText(callbackNames_[job], name);
  callback_ = callback;
  // Add answers nonzero when it did not take the job. No job function runs then, so Finish is
  // called from here and the caller still gets its callback, from a later Update and not from
  // inside the starter.
  if (g_saveJobThread == nullptr || g_hMemoryCard == nullptr ||
      g_saveJobThread->Add(work, nullptr, kSaveJobPriority, nullptr, nullptr) != 0) {
    SysPrintMsg("save: no worker for the save job; it fails\n");
    Finish(job, job == kJobStart || job == kJobLoad ? "false" : job == kJobDelete ? "delete_failure" : "save_failure");
  }
}

void CLoadSaveMgr::Finish(Job job, const char* result) {
  while (messages_.IsMessageAvailable()) THREAD_yieldticks(1);
  messages_.EmptyMessageQ();
  // SaveJob and AutosaveJob pass null because they have already stored their text with SetResult.
  if (result != nullptr) SetResult(result);
  // The order matters: the result is stored, then the flag is raised, then busy is cleared. Update
  // leaves the flags alone while busy, so once it sees the manager idle both the flag and the text
  // are in place.
  SetPostWork(job, true);
  ClearBusyFlag();
}

void CLoadSaveMgr::StartUp(const char* name, ResultCallback callback) { Queue(kJobStart, name, callback, StartUpJob); }

void CLoadSaveMgr::StartUpOnInteractive(const char* name, ResultCallback callback) {
  Queue(kJobStart, name, callback, StartUpInteractiveJob);
}

void CLoadSaveMgr::SaveProfile(const SPlayerProfile& profile, const char* name, ResultCallback callback) {
  // The job reads this copy on the worker, so the caller's profile may change or go away once the
  // starter returns.
  profile_ = profile;
  Queue(kJobSave, name, callback, SaveJob);
}

void CLoadSaveMgr::AutosaveProfile(const SPlayerProfile& profile, const char* name, ResultCallback callback) {
  profile_ = profile;
  Queue(kJobSave, name, callback, AutosaveJob);
}

void CLoadSaveMgr::LoadProfile(const char* fileName, uint32_t device, const char* name, ResultCallback callback) {
  CopySaveText(fileName_, fileName);
  deviceIndex_ = device;
  Queue(kJobLoad, name, callback, LoadJob);
}

void CLoadSaveMgr::DeleteProfile(const char* fileName, uint32_t device, const char* name, ResultCallback callback) {
  CopySaveText(fileName_, fileName);
  deviceIndex_ = device;
  Queue(kJobDelete, name, callback, DeleteJob);
}

void CLoadSaveMgr::ScanSavedProfiles(int16_t maximum, bool quiet, const char* name, ResultCallback callback) {
  maximumProfiles_ = maximum;
  quietScan_ = quiet;
  delete[] profileList_;
  profileList_ = nullptr;
  if (maximum > 0) {
    AllocInfo label("LoadSaveMgr.cpp:1863");
    // Each name gets 9 bytes, so a maximum of 4 takes 36, zeroed by the trailing parentheses. If
    // the allocation fails, or the maximum is not positive, the pointer stays null and Update
    // reports kNoProfileInfo.
    profileList_ = new (std::nothrow) char[static_cast<size_t>(maximum) * kProfileListEntryBytes]();
  }
  Queue(kJobScan, name, callback, ScanJob);
}

void CLoadSaveMgr::StartUpJob(ThreadJob* job) {
  const bool started = g_hMemoryCard->OnStartup(job);
  SaveManager().Finish(kJobStart, started ? "true" : "false");
}

void CLoadSaveMgr::StartUpInteractiveJob(ThreadJob* job) {
  g_hMemoryCard->OnEnterInteractiveMode(job);
  SaveManager().Finish(kJobStart, "true");
}

void CLoadSaveMgr::SaveJob(ThreadJob* job) {
  CLoadSaveMgr& manager = SaveManager();
  StorageMessages& messages = manager.messages_;
  const bool valid = ValidProfileName(manager.profile_.saveName);
  bool confirmed = true;
  // Space is checked before any question is put, and the check also picks a device for a profile
  // that has none, which the save below then uses.
  const bool space = g_hMemoryCard->CheckSpace(manager.profile_, job);
  if (manager.creatingProfile_.load() && space) {
    if (!valid) {
      messages.CustomMsgWithOptions("$MEM_Invalid_profile_name_message", 0, "$MEMNGC_Ok", nullptr);
    } else if (g_GameSettings.IsProfileInUse()) {
      confirmed = messages.CustomMsgWithOptions("$MEM_Change_profile_warning", 1, "$MEMNGC_Yes", "$MEMNGC_No") != 0;
    }
  }
  const char* result = nullptr;
  // An unusable name ends the job here even when no profile is being created; only the message
  // above depends on that.
  if (!valid || !confirmed) {
    result = "save_no_profile_change";
  } else if (!space) {
    result = "save_failure";
  } else {
    // Leaving the loop without a single attempt therefore reports save_failure; otherwise the last
    // attempt decides the text.
    int saved = CMemoryCard::kFailed;
    for (;;) {
      // A zero answer skips the save and goes on to the second question. The loop ends when data
      // was written or the second question is answered with nonzero; a zero there starts again
      // from the top.
      if (messages.CustomMsgWithOptions("$MEM_Do_you_want_to_save", 0, "$MEMNGC_Yes", "$MEMNGC_No") != 0) {
        // Only the save itself is bracketed, so the menu and the buttons work normally while this
        // loop's own questions are up.
        saved = Bracketed([&] { return g_hMemoryCard->Save(manager.profile_, job); });
        if (saved == CMemoryCard::kDoneWithData) break;
      }
      if (messages.CustomMsgWithOptions(StorageMessages::kContinueWithoutSavingKey, 1, "$MEMNGC_No", "$MEMNGC_Yes") != 0)
        break;
    }
    result = SaveResultText(saved);
  }
  manager.SetResult(result);
  manager.Finish(kJobSave, nullptr);
}

void CLoadSaveMgr::AutosaveJob(ThreadJob* job) {
  CLoadSaveMgr& manager = SaveManager();
  // With autosave switched off the loop is skipped, and this value makes the job report
  // save_failure.
  int saved = CMemoryCard::kFailed;
  if (g_GameSettings.IsAutosaveEnabled()) {
    for (;;) {
      saved = Bracketed([&] { return g_hMemoryCard->Autosave(manager.profile_, job); });
      if (saved == CMemoryCard::kDoneWithData) break;
      if (manager.messages_.CustomMsgWithOptions(StorageMessages::kContinueWithoutSavingKey, 1, "$MEMNGC_No",
                                                 "$MEMNGC_Yes") != 0)
        break;
    }
  }
  manager.SetResult(SaveResultText(saved));
  manager.Finish(kJobSave, nullptr);
}

void CLoadSaveMgr::LoadJob(ThreadJob* job) {
  CLoadSaveMgr& manager = SaveManager();
  // The load goes into a separate profile that is copied over only on success, so a failed or
  // refused load leaves profile_ as it was.
  auto loaded = std::make_unique<SPlayerProfile>();
  loaded->TotalReset();
  bool ok = false;
  // The question is put only when a profile is in use; a zero answer skips the load and reports
  // "false", just as a failed load does.
  if (!g_GameSettings.IsProfileInUse() ||
      manager.messages_.CustomMsgWithOptions("$MEM_Change_profile_warning", 1, "$MEMNGC_Yes", "$MEMNGC_No") != 0) {
    ok = Bracketed([&] { return g_hMemoryCard->Load(manager.fileName_, manager.deviceIndex_, *loaded, job); });
  }
  if (ok) manager.profile_ = *loaded;
  manager.Finish(kJobLoad, ok ? "true" : "false");
}

void CLoadSaveMgr::DeleteJob(ThreadJob* job) {
  CLoadSaveMgr& manager = SaveManager();
  const int deleted = Bracketed([&] { return g_hMemoryCard->Delete(manager.fileName_, manager.deviceIndex_, job); });
  manager.Finish(kJobDelete, DeleteResultText(deleted));
}

void CLoadSaveMgr::ScanJob(ThreadJob* job) {
  CLoadSaveMgr& manager = SaveManager();
  std::vector<SavedFileInfo> table;
  // The clamp matters because a negative maximum cast to size_t would ask for an enormous table.
  table.reserve(static_cast<size_t>(std::max<int16_t>(manager.maximumProfiles_, 0)));
  manager.messages_.SetUserDefinedMessage(false, "$MEMNGC_Scanning_For_Profiles", 0, nullptr, nullptr);
  FullScanTask task(table, manager.maximumProfiles_);
  if (manager.quietScan_) {
    g_hMemoryCard->ScanQuietly(task, job, static_cast<int>(GetDefaultDeviceIndex()));
  } else {
    g_hMemoryCard->ScanVisibly(task, job, static_cast<int>(GetDefaultDeviceIndex()));
  }
  // strcmp compares bytes, so SLOT10 comes before SLOT2 and capitals come before small letters.
  std::sort(table.begin(), table.end(),
            [](const SavedFileInfo& a, const SavedFileInfo& b) { return std::strcmp(a.fileName, b.fileName) < 0; });
  while (manager.messages_.IsMessageAvailable()) THREAD_yieldticks(1);
  // These are Finish's steps without SetResult, since a scan's answer travels in profileList_. The
  // list has to be complete before the flag is raised and busy cleared.
  manager.messages_.EmptyMessageQ();
  manager.ConstructProfileList(static_cast<int>(table.size()), table.data());
  manager.SetPostWork(kJobScan, true);
  manager.ClearBusyFlag();
}

void CLoadSaveMgr::ConstructProfileList(int count, const SavedFileInfo* table) {
  if (profileList_ == nullptr) return;
  const size_t capacity = static_cast<size_t>(maximumProfiles_) * kProfileListEntryBytes;
  // memcpy below adds no terminator; the zeros already in the buffer end the text wherever the
  // filling stops.
  std::memset(profileList_, 0, capacity);
  if (count <= 0 || table == nullptr) {
    std::strncpy(profileList_, kNoProfileInfo, capacity - 1);
    return;
  }
  size_t used = 0;
  for (int i = 0; i < count; ++i) {
    // At most 8 characters of a name are listed, which is what a 9-byte entry has room for beside
    // its comma or terminator.
    const size_t length = strnlen(table[i].fileName, kProfileListEntryBytes - 1);
    const size_t needed = length + (i > 0 ? 1 : 0);
    // The extra 1 keeps room for the terminator. With a maximum of 2 the capacity is 18: two
    // 8-character names use 8 and then 9 bytes, 17 in all, and just fit.
    if (used + needed + 1 > capacity) break;
    if (i > 0) profileList_[used++] = ',';
    std::memcpy(profileList_ + used, table[i].fileName, length);
    used += length;
  }
}

void CLoadSaveMgr::Update() {
  if (IsBusy()) {
    // The message is popped before the other two tests, so the queue drains even when no dialog
    // can be shown; a job in Finish waits for exactly that.
    if (messages_.PopTRCMsg() && messages_.dialogDisplay.load() && g_saveMovieCall != nullptr)
      g_saveMovieCall(kAlertFunction);
    THREAD_yieldticks(1);
    return;
  }
  for (Job job : {kJobStart, kJobSave, kJobLoad, kJobDelete}) {
    // The flag is taken first, so it is cleared even when there is no callback to run.
    if (TakePostWork(job) && callback_ != nullptr) callback_(callbackNames_[job], result_);
  }
  if (TakePostWork(kJobScan)) {
    // The list is freed right after this call, so a callback that needs it later must copy the
    // text.
    if (callback_ != nullptr) callback_(callbackNames_[kJobScan], profileList_ != nullptr ? profileList_ : kNoProfileInfo);
    delete[] profileList_;
    profileList_ = nullptr;
  }
  messages_.ClearCurrentMessage();
}

void CLoadSaveMgr::SetLanguageForMultiLangLOCFiles() {
  if (g_hMemoryCard != nullptr) g_hMemoryCard->SetLanguageForMultiLangLOCFiles();
}

void CLoadSaveMgr::Shutdown() {
  // A job still running takes the default answers and ends before its memory card
  // goes (a default answer never deletes or overwrites the player's save).
  if (IsBusy() && g_saveJobThread != nullptr) {
    messages_.useDefaultReplies.store(true);
    for (int waited = 0; IsBusy() && waited < kShutdownWaitMilliseconds; ++waited) {
      // Update does not run during this wait, so messages are popped here; otherwise the job would
      // wait in Finish for the main thread while the main thread waits for the job.
      messages_.PopTRCMsg();
      THREAD_yield(1);
    }
  }
  Reset();
  CMemoryCard::Free(g_hMemoryCard);
  // Clearing the pointer lets the next GetSingleton make a new memory card.
  g_hMemoryCard = nullptr;
}
