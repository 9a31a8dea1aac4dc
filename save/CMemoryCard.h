#pragma once
// The platform-neutral half of saving (g_hMemoryCard) and the save image buffer.
//
// Each job operation (save this profile, load that file, scan the device) issues one
// request on the platform back end and polls it until it is finished, taking a
// waiting step between polls in which the player's reply, once the front end has
// one, is passed on. The back end fills the Issue and Check slots; every Check
// answers a CheckStatus.
//
// The object holds the save-data library: its construction makes the library's
// adapters and starts the library (its task thread runs from then on), its
// destruction releases the library, which stops and joins that thread.
//
// Threads: the job operations run on the game's "MemoryCard" worker;
// OnStartup_RebootVersion on the main thread while no job runs.

#include <atomic>
#include <cstdint>

#include "core/ClassAllocation.h"
#include "core/MemoryLibrary.h"
#include "game/SPlayerProfile.h"
#include "save/SaveImage.h"
#include "savedata/Interface.h"

class MCAllocator;
class MCMutex;
class MCThread;
struct ThreadJob;

class CMemoryCard {
  CORE_CLASS_ALLOCATION(MEMFLAG_CLASS_ALIGN)

 public:
  // What a Check answers.
  enum CheckStatus : int {
    kCheckRunning = 0,
    kCheckAwaitingReply = 1,
    kCheckFinished = 2,
    kCheckIssueAgain = 4,
  };
  // Results of Save, Autosave and Delete.
  static constexpr int kDoneWithData = 1;     // saved and data written / deleted and erased
  static constexpr int kDoneWithoutData = 2;  // finished without data written or erased
  static constexpr int kDeclined = -2;
  static constexpr int kFailed = -1;

  // Called once per save file a scan accepts.
  class ScanTask {
   public:
    virtual ~ScanTask() = default;
    virtual void Execute(const char* fileName, int deviceIndex, uint32_t date, uint32_t time) = 0;
  };

  // Makes the console's memory card object and starts the library; null when the
  // memory cannot be had.
  static CMemoryCard* Alloc();
  // Destroys the object made by Alloc.
  static void Free(CMemoryCard* card);
  virtual ~CMemoryCard();

  // The jobs.
  bool OnStartup(ThreadJob* job);
  bool OnStartup_RebootVersion();
  void OnEnterInteractiveMode(ThreadJob*) {}
  int Save(SPlayerProfile& profile, ThreadJob* job);
  int Autosave(SPlayerProfile& profile, ThreadJob* job);
  // True when the check finished, false when there is no room.
  bool CheckSpace(SPlayerProfile& profile, ThreadJob* job);
  bool Load(const char* fileName, uint32_t device, SPlayerProfile& profile, ThreadJob* job);
  int Delete(const char* fileName, uint32_t device, ThreadJob* job);
  // Device index -1 scans every device, any other only that one.
  void ScanQuietly(ScanTask& task, ThreadJob* job, int deviceIndex);
  void ScanVisibly(ScanTask& task, ThreadJob* job, int deviceIndex);

  // One waiting step: passes on the player's reply (or the default one) and sleeps
  // a tick.
  void Wait(ThreadJob* job);
  // The back end asks the player: in minimal interaction the default reply is taken
  // at once.
  void RequestReply();
  void CancelReplyRequest() { waitingForReply_.store(false); }
  bool WaitingForReply() const { return waitingForReply_.load(); }
  bool IsBusy() const { return busy_.load(); }
  bool IsMinimalInteraction() const { return minimalInteraction_.load(); }

  // The save image: checked when the library asks for the loaded data's verdict.
  static bool ScratchpadDataOkay();
  static uint8_t* GetScratchpad();
  static constexpr uint32_t GetScratchpadSize() { return kSaveImageBytes; }

  // Sets the language of the multi-language save texts from the game's language.
  void SetLanguageForMultiLangLOCFiles();
  // The save-data library, or null when it could not be made.
  Veskmc::Interface* GetLibrary() const { return library_; }

  // The back end's slots.
  virtual void TellTheGamecubeToShutUp(bool) {}
  virtual bool IsAutosaveEnabledOnStart() { return true; }
  virtual void IssueStart() = 0;
  virtual int CheckStart() = 0;
  virtual void IssueCheckSpace(int device, const char* name) = 0;
  virtual int CheckCheckSpace() = 0;
  virtual void IssueSave(const char* name, int device) = 0;
  virtual int CheckSave() = 0;
  virtual int CheckAutosave() = 0;
  virtual bool SaveSuccessful() = 0;
  virtual void IssueLoad(const char* name, int device) = 0;
  virtual int CheckLoad() = 0;
  virtual bool LoadSuccessful() = 0;
  virtual void IssueDelete(const char* name, int device) = 0;
  virtual int CheckDelete() = 0;
  virtual bool DeleteSuccessful() = 0;
  virtual void IssueScan(ScanTask* task, int device) = 0;
  virtual int CheckScan() = 0;
  void IssueTRCScan(ScanTask* task, int device) { IssueScan(task, device); }
  int CheckTRCScan() { return CheckScan(); }
  virtual void ProcessReply(uint32_t index) = 0;
  virtual uint32_t DefaultReply() = 0;
  virtual bool DeclinedToSave() = 0;
  bool WasDataWritten() { return SaveSuccessful(); }
  virtual bool DeclinedToDelete() = 0;
  bool WasDataErased() { return DeleteSuccessful(); }

  // Whether the console's reset and power buttons act now; saving holds them off
  // while it writes.
  static void AllowReset(bool allowed);

  // Tests: the start-up pass may run again.
  static void ForgetStartupForTests() { s_bStarted.store(false); }

 protected:
  CMemoryCard();

 private:
  CMemoryCard(const CMemoryCard&) = delete;
  CMemoryCard& operator=(const CMemoryCard&) = delete;

  // Issue, then Check until finished: an answer of kCheckIssueAgain issues again.
  template <class Issue, class Check>
  void RunRequest(ThreadJob* job, Issue issue, Check check);
  // The profile's device, chosen now when none is: the first available one.
  static int ChooseDevice(SPlayerProfile& profile);
  int SaveWith(SPlayerProfile& profile, ThreadJob* job, bool autosave);
  void Scan(ScanTask& task, ThreadJob* job, int deviceIndex, bool visibly);

  MCAllocator* allocator_ = nullptr;
  MCThread* thread_ = nullptr;
  MCMutex* mutex_ = nullptr;
  Veskmc::Interface* library_ = nullptr;

  static std::atomic<bool> s_bStarted;
  std::atomic<bool> minimalInteraction_{false};
  std::atomic<bool> waitingForReply_{false};
  std::atomic<bool> busy_{false};
};

// The memory-card object while the load/save manager holds one; null otherwise.
extern CMemoryCard* g_hMemoryCard;
