/*
 * Turns each save-memory operation into a request on the platform back end and polls it to its
 * end. A save packs the profile into g_Scratchpad before the request is issued; a load unpacks it
 * from there once the request has succeeded. Between polls Wait passes on a reply when
 * waitingForReply_ says the back end asked for one, or just sleeps in minimal interaction. Both
 * start-up passes share s_bStarted, so the save memory is checked by whichever comes first.
 */
#include "save/CMemoryCard.h"

#include <algorithm>

#include "core/AllocInfo.h"
#include "core/CoreThread.h"
#include "core/Print.h"
#include "core/Timer.h"
#include "game/CGameSettings.h"
#include "game/QorLoader.h"
#include "save/CLoadSaveMgr.h"
#include "save/MemoryCardAdapters.h"
#include "save/MemoryCardREV.h"
#include "savedata/CMCDevice.h"

constinit CMemoryCard* g_hMemoryCard = nullptr;
constinit std::atomic<bool> CMemoryCard::s_bStarted{false};

namespace {

// The save image, zero at program start and never freed: a save after a load keeps
// the loaded bytes beyond the profile.
alignas(32) constinit uint8_t g_Scratchpad[kSaveImageBytes] = {};

constexpr int kVisibleScanMilliseconds = 1000;

template <class T>
T* NewMemoryCardAdapter(const char* labelText) {
  AllocInfo label(labelText);
  return new T;
}

// The run began from a restart that kept the game data: questions take their
// default. (The game data is valid after every finished level too; that is no restart.)
bool MemoryCardRestartKeptData() {
  const QorLoaderRvl* loader = QorLoaderRvl::InstanceRvl();
  return loader != nullptr && loader->IsRestartWithGameData();
}

}  // namespace

CMemoryCard* CMemoryCard::Alloc() {
  AllocInfo label("MemoryCardREV.cpp:165");
  return new CMemoryCardREV;
}

void CMemoryCard::Free(CMemoryCard* card) { delete card; }

// The library's configuration is built from this object's own adapters every time,
// so a memory-card object made after an earlier one was destroyed never hands the
// library adapters that are gone.
CMemoryCard::CMemoryCard()
    : allocator_(NewMemoryCardAdapter<MCAllocator>("MemoryCard.cpp:332")),
      thread_(NewMemoryCardAdapter<MCThread>("MemoryCard.cpp:333")),
      mutex_(NewMemoryCardAdapter<MCMutex>("MemoryCard.cpp:334")) {
  // If an adapter is missing, no library is made: library_ stays null and CMCDevice::Init receives
  // that null.
  if (allocator_ != nullptr && thread_ != nullptr && mutex_ != nullptr) {
    Veskmc::ConfigSettings config;
    config.allocator = allocator_;
    config.thread = thread_;
    config.mutex = mutex_;
    config.getString = MCLocaleGetStrCallback;
    library_ = Veskmc::Interface::CreateInstance(config);
  }
  CMCDevice::Init(library_);
}

CMemoryCard::~CMemoryCard() {
  // The order matters: the devices let go of the library first, then it is released, and the
  // adapters go last because the library was configured with pointers to them.
  CMCDevice::Init(nullptr);
  if (library_ != nullptr) library_->Release();
  library_ = nullptr;
  delete mutex_;
  delete thread_;
  delete allocator_;
}

void CMemoryCard::AllowReset(bool allowed) {
  if (QorLoaderRvl* loader = QorLoaderRvl::InstanceRvl()) loader->SetResetAllowed(allowed);
}

uint8_t* CMemoryCard::GetScratchpad() { return g_Scratchpad; }

bool CMemoryCard::ScratchpadDataOkay() {
  const std::string fault = SaveImageFault(g_Scratchpad, g_GameSettings.GetVersionInfo().GetVersionAsInt());
  if (fault.empty()) return true;
  SysPrintMsg("save data: the loaded save is damaged (%s); it is left as it is\n", fault.c_str());
  return false;
}

void CMemoryCard::RequestReply() {
  if (minimalInteraction_.load()) {
    // The reply is processed inside the back end's own call, and waitingForReply_ is never raised
    // for it.
    ProcessReply(DefaultReply());
    return;
  }
  waitingForReply_.store(true);
}

void CMemoryCard::Wait(ThreadJob*) {
  // RequestReply has already answered in this mode, so there is nothing to pass on and the
  // manager's messages are left alone.
  if (minimalInteraction_.load()) {
    THREAD_yieldticks(1);
    return;
  }
  StorageMessages& messages = CLoadSaveMgr::GetSingleton()->Messages();
  // Default replies come first, so a pending question is settled even if the front end never
  // answers; Shutdown relies on this to end a running job.
  if (messages.useDefaultReplies.load() && waitingForReply_.load()) {
    SysPrintMsg("CMemoryCard::Wait - Using default replies!\n");
    ProcessReply(DefaultReply());
    waitingForReply_.store(false);
  } else if (waitingForReply_.load() && messages.IsReplyAvailable()) {
    ProcessReply(messages.GetReply());
    messages.CancelReplyRequest();
    waitingForReply_.store(false);
  }
  THREAD_yieldticks(1);
}

template <class Issue, class Check>
void CMemoryCard::RunRequest(ThreadJob* job, Issue issue, Check check) {
  issue();
  for (;;) {
    const int status = check();
    if (status == kCheckFinished) return;
    // The request is issued again and polled at once, without a waiting step. Running and
    // awaiting-reply both lead to Wait.
    if (status == kCheckIssueAgain) {
      issue();
      continue;
    }
    Wait(job);
  }
}

int CMemoryCard::ChooseDevice(SPlayerProfile& profile) {
  if (profile.deviceIndex == SPlayerProfile::kNoDevice) {
    // Device 0 is the fallback when none is available. If 0 is unavailable and 1 is available, 1
    // is stored in the profile, so later calls with it skip the search.
    profile.deviceIndex = 0;
    for (int i = 0; i < CMCDevice::GetCount(); ++i) {
      CMCDevice* device = CMCDevice::GetDevice(i);
      if (device != nullptr && device->IsAvailable()) {
        profile.deviceIndex = static_cast<uint32_t>(i);
        break;
      }
    }
  }
  return static_cast<int>(static_cast<uint32_t>(profile.deviceIndex));
}

int CMemoryCard::SaveWith(SPlayerProfile& profile, ThreadJob* job, bool autosave) {
  busy_.store(true);
  // An autosave does not search for a device; it goes to the one the profile names.
  const int device = autosave ? static_cast<int>(static_cast<uint32_t>(profile.deviceIndex)) : ChooseDevice(profile);
  // The image is built once, outside the request, so issuing the save again writes the same bytes.
  BuildSaveImage(g_Scratchpad, profile, g_GameSettings.GetVersionInfo().GetVersionAsInt());
  RunRequest(
      job, [&] { IssueSave(profile.saveName, device); },
      [&] { return autosave ? CheckAutosave() : CheckSave(); });
  busy_.store(false);
  CancelReplyRequest();
  // Success is asked first; a refusal only tells kDeclined from kFailed for a save that did not
  // succeed.
  if (SaveSuccessful()) return WasDataWritten() ? kDoneWithData : kDoneWithoutData;
  return DeclinedToSave() ? kDeclined : kFailed;
}

int CMemoryCard::Save(SPlayerProfile& profile, ThreadJob* job) { return SaveWith(profile, job, false); }

int CMemoryCard::Autosave(SPlayerProfile& profile, ThreadJob* job) { return SaveWith(profile, job, true); }

bool CMemoryCard::CheckSpace(SPlayerProfile& profile, ThreadJob* job) {
  const int device = ChooseDevice(profile);
  IssueCheckSpace(device, profile.saveName);
  for (;;) {
    const int status = CheckCheckSpace();
    // RunRequest does not fit here: for this check kCheckIssueAgain means there is no room, so it
    // ends the wait with false and does not issue again.
    if (status == kCheckFinished || status == kCheckIssueAgain) {
      CancelReplyRequest();
      return status == kCheckFinished;
    }
    Wait(job);
  }
}

bool CMemoryCard::Load(const char* fileName, uint32_t device, SPlayerProfile& profile, ThreadJob* job) {
  busy_.store(true);
  RunRequest(
      job, [&] { IssueLoad(fileName, static_cast<int>(device)); }, [&] { return CheckLoad(); });
  const bool loaded = LoadSuccessful();
  if (loaded) {
    // The language is noted before the image is read and set again afterwards, so loading a save
    // does not change the language in use.
    const int32_t language = g_GameSettings.GetLanguage();
    ReadSaveImage(g_Scratchpad, profile);
    g_GameSettings.SetLanguage(language);
    // The profile now names the device it was loaded from, which is where its autosaves will go.
    profile.deviceIndex = device;
  }
  busy_.store(false);
  CancelReplyRequest();
  return loaded;
}

int CMemoryCard::Delete(const char* fileName, uint32_t device, ThreadJob* job) {
  busy_.store(true);
  RunRequest(
      job, [&] { IssueDelete(fileName, static_cast<int>(device)); }, [&] { return CheckDelete(); });
  busy_.store(false);
  CancelReplyRequest();
  if (DeleteSuccessful()) return WasDataErased() ? kDoneWithData : kDoneWithoutData;
  return DeclinedToDelete() ? kDeclined : kFailed;
}

void CMemoryCard::Scan(ScanTask& task, ThreadJob* job, int deviceIndex, bool visibly) {
  busy_.store(true);
  // An index of -1 starts at 0 and runs through every device; an index of 1 starts at 1 and leaves
  // at the break below. An index past the last device scans nothing.
  for (int i = std::max(deviceIndex, 0); i < CMCDevice::GetCount(); ++i) {
    CMCDevice* device = CMCDevice::GetDevice(i);
    // A visible scan is issued even for an unavailable device; a quiet one skips it.
    if (visibly || (device != nullptr && device->IsAvailable())) {
      const uint32_t issued = TIMER_gettick();
      if (visibly) {
        IssueTRCScan(&task, i);
      } else {
        IssueScan(&task, i);
      }
      while ((visibly ? CheckTRCScan() : CheckScan()) != kCheckFinished) Wait(job);
      // A visible scan lasts at least a second. The product needs 64 bits: 1000 times a frequency
      // of 60,000,000 is 60 billion. The unsigned subtraction below stays right when the tick
      // counter wraps: issued at 0xFFFFFFF0 and read at 0x10, it gives 32 ticks.
      const uint32_t minimumTicks =
          static_cast<uint32_t>(static_cast<int64_t>(kVisibleScanMilliseconds) * TIMER_getfrequency() / 1000);
      while (visibly && TIMER_gettick() - issued < minimumTicks) Wait(job);
    }
    if (deviceIndex >= 0) break;
  }
  busy_.store(false);
  CancelReplyRequest();
}

void CMemoryCard::ScanQuietly(ScanTask& task, ThreadJob* job, int deviceIndex) { Scan(task, job, deviceIndex, false); }

void CMemoryCard::ScanVisibly(ScanTask& task, ThreadJob* job, int deviceIndex) { Scan(task, job, deviceIndex, true); }

bool CMemoryCard::OnStartup(ThreadJob* job) {
  // The exchange tests and claims the pass in one step, so a second caller returns true at once
  // without issuing anything.
  if (s_bStarted.exchange(true)) return true;
  minimalInteraction_.store(MemoryCardRestartKeptData());
  RunRequest(
      job, [&] { IssueStart(); }, [&] { return CheckStart(); });
  // Minimal interaction covers this pass only; later requests put their questions to the player
  // again.
  minimalInteraction_.store(false);
  CancelReplyRequest();
  return true;
}

// Only a run that began from a restart keeping the game data checks the save memory
// here, at its first level's load; a cold start leaves that to the front end's
// start-up job, and its later level loads (valid game data, no restart) wait for
// nothing on the main thread.
bool CMemoryCard::OnStartup_RebootVersion() {
  // This test comes before the exchange, so a cold start leaves s_bStarted unclaimed and OnStartup
  // can still run the check.
  if (!MemoryCardRestartKeptData()) return false;
  if (s_bStarted.exchange(true)) return true;
  minimalInteraction_.store(true);
  IssueStart();
  for (;;) {
    const int status = CheckStart();
    // A plain yield replaces Wait, as RequestReply answers questions by itself in minimal
    // interaction.
    THREAD_yield(1);
    if (status == kCheckIssueAgain) IssueStart();
    if (status == kCheckFinished) break;
  }
  minimalInteraction_.store(false);
  waitingForReply_.store(false);
  return true;
}

void CMemoryCard::SetLanguageForMultiLangLOCFiles() {}
