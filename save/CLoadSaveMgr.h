#pragma once
// The game's one entry point to its save memory: the start-up check, saving,
// autosaving, loading and deleting the player profile, and listing the saved
// profiles.
//
// A starter (main thread) copies its request in, sets the busy flag and queues a job
// on the "MemoryCard" worker; the job runs the memory card's request, which may
// wait many frames for the player's answers (its questions reach the front end
// through Messages()); when it ends it leaves a result text and sets its post-work
// flag. Update, every frame on the main thread, shows the queued messages and, once
// idle, calls the front end's result callback with the job's callback name and
// result text.
//
// Locks: the busy flag, the post-work flags and the messages' queue and reply slot
// each have their own mutex; none is held with another. Fields a starter writes are
// read only by its job; what a job writes is read by Update after it sees the job's
// post-work flag.

#include <atomic>
#include <cstdint>

#include "core/Mutex.h"
#include "game/SPlayerProfile.h"
#include "savedata/StorageMessages.h"

class Thread;
struct ThreadJob;

class CLoadSaveMgr {
 public:
  using ResultCallback = void (*)(const char* name, const char* result);

  static constexpr int kResultCharacters = 25;
  static constexpr int kCallbackNameBytes = 101;
  static constexpr int kFileNameBytes = 12;
  static constexpr int kProfileListEntryBytes = 9;  // 8 characters and a comma or the end
  static constexpr char kDefaultFileName[] = "SLOT1";
  static constexpr char kNoProfileInfo[] = "scan_no_profile_info";
  // The movie function that shows a storage message.
  static constexpr char kAlertFunction[] = "loadMemcardAlert";

  // One saved profile a scan found.
  struct SavedFileInfo {
    char fileName[kFileNameBytes] = {};
    uint32_t deviceIndex = 0;
    uint32_t stamp = 0;
  };

  // Never null. Makes the manager and, while there is none, the memory-card object.
  static CLoadSaveMgr* GetSingleton();
  // The worker the jobs run on (the game's "MemoryCard" thread); none: jobs cannot be
  // queued and their starters finish at once with a failure.
  static void SetJobThread(Thread* thread);
  // A front-end movie call: the alert function with no arguments.
  using MovieCall = void (*)(const char* function);
  static void SetMovieCall(MovieCall call);

  // The starters.
  void StartUp(const char* name, ResultCallback callback);
  void StartUpOnInteractive(const char* name, ResultCallback callback);
  void SaveProfile(const SPlayerProfile& profile, const char* name, ResultCallback callback);
  void AutosaveProfile(const SPlayerProfile& profile, const char* name, ResultCallback callback);
  void LoadProfile(const char* fileName, uint32_t device, const char* name, ResultCallback callback);
  void DeleteProfile(const char* fileName, uint32_t device, const char* name, ResultCallback callback);
  void ScanSavedProfiles(int16_t maximum, bool quiet, const char* name, ResultCallback callback);

  // The main-thread step, once per frame.
  void Update();
  // Picks the language of the multi-language save texts for the current language.
  void SetLanguageForMultiLangLOCFiles();
  // Returns the manager to its first state and destroys the memory-card object, which stops the
  // save-data library.
  void Shutdown();

  bool IsBusy();
  void SetBusyFlag();
  void ClearBusyFlag();
  static uint32_t GetDefaultDeviceIndex() { return 0; }
  static void EnableAutosave();
  static void DisableAutosave();
  void SetCreatingProfile(bool creating) { creatingProfile_.store(creating); }

  // The profile a load brought in (valid once the load's callback has run).
  const SPlayerProfile& GetProfile() const { return profile_; }
  const char* GetFileName() const { return fileName_; }
  StorageMessages& Messages() { return messages_; }

 private:
  enum Job { kJobStart, kJobSave, kJobLoad, kJobDelete, kJobScan, kJobCount };

  CLoadSaveMgr() = default;
  void Reset();

  void Queue(Job job, const char* name, ResultCallback callback, void (*work)(ThreadJob*));
  // The common ending of a job: waits until the main thread has taken every queued
  // message, empties the queue, stores the result, sets the post-work flag, clears busy.
  void Finish(Job job, const char* result);
  void SetResult(const char* result);
  void SetPostWork(Job job, bool value);
  bool TakePostWork(Job job);
  void ConstructProfileList(int count, const SavedFileInfo* table);

  static void StartUpJob(ThreadJob* job);
  static void StartUpInteractiveJob(ThreadJob* job);
  static void SaveJob(ThreadJob* job);
  static void AutosaveJob(ThreadJob* job);
  static void LoadJob(ThreadJob* job);
  static void DeleteJob(ThreadJob* job);
  static void ScanJob(ThreadJob* job);

  char result_[kResultCharacters + 1] = {};
  char callbackNames_[kJobCount][kCallbackNameBytes] = {};
  bool postWork_[kJobCount] = {};
  char* profileList_ = nullptr;
  ResultCallback callback_ = nullptr;
  char fileName_[kFileNameBytes] = {};
  uint32_t deviceIndex_ = 0;
  SPlayerProfile profile_;
  int16_t maximumProfiles_ = 0;
  bool quietScan_ = false;
  std::atomic<bool> busy_{false};
  std::atomic<bool> creatingProfile_{false};
  MUTEX postWorkMutex_{};
  StorageMessages messages_;
};
