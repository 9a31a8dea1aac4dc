/*
 * Runs the save-data library's requests as a polled state machine. An Issue call fills
 * description_, starts its request and reads the timer once, so that the next Check measures from
 * there; the caller then repeats the matching Check until it stops reporting running or awaiting a
 * reply. When a question goes to the player, ProcessReply sends the answer back and the Checks
 * carry on. Saves and loads move their data through the scratchpad, using the descriptor kept in
 * openFile_. Start-up, space checks, saves and deletes lock the reset while they run, except while
 * a question is open.
 */
#include "save/MemoryCardREV.h"

#include <cstring>

#include "core/Locale.h"
#include "core/Print.h"
#include "core/Timer.h"
#include "game/CGameSettings.h"
#include "platform/os/OSRestart.h"
#include "save/CLoadSaveMgr.h"
#include "save/MemoryCardAdapters.h"
#include "save/SaveBanner.h"
#include "savedata/BlockCalculator.h"
#include "savedata/CMCDevice.h"

constinit CMemoryCardREV* g_pMCInstance = nullptr;

namespace {

using Veskmc::Message;
using Veskmc::UserMessage;

// The save's describing texts, shared by every request.
constinit uint16_t g_wszTitleName[CMemoryCardREV::kTitleCharacters + 1] = {};
constinit uint16_t g_wszFileType[CMemoryCardREV::kFileTypeCharacters + 1] = {};
constinit uint16_t g_wszFileContent[CMemoryCardREV::kFileContentCharacters + 1] = {};
constinit uint16_t g_wszComment[CMemoryCardREV::kCommentCharacters + 1] = {};
constinit std::atomic<bool> g_bVerbose{true};

// Strings of the second save-message table that describe the save.
constexpr int32_t kTitleString = 9;
constexpr int32_t kFileTypeString = 10;
constexpr int32_t kFileContentString = 11;
constexpr int32_t kCommentString = 12;

// Results of the start-up and the requests, as the library reports them.
constexpr int32_t kResultIssueAgain = 24;
constexpr int32_t kResultSystemMenu = 26;
// The load flow's questions whose second option deletes the save.
constexpr uint32_t kDeleteQuestion = 18;
constexpr uint32_t kCorruptedQuestion = 22;

template <size_t N>
void CopyMemoryCardText(uint16_t (&field)[N], const uint16_t* text) {
  // Clears the whole field first, so a shorter text leaves nothing of the previous one and the
  // last unit stays zero. The loop stops at N - 1: the title field has 25 units, so a 30-character
  // title keeps its first 24.
  std::memset(field, 0, sizeof field);
  if (text == nullptr) return;
  for (size_t i = 0; i + 1 < N && text[i] != 0; ++i) field[i] = text[i];
}

const uint16_t* MiscString(int32_t id) {
  const void* table = g_pMiscTextDatabase.load();
  return table != nullptr ? LOCALE_getstr(table, id) : nullptr;
}

// The bytes of a 16-bit text before its first zero byte.
uint32_t CommentLength(const uint16_t* text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  uint32_t length = 0;
  while (length < sizeof g_wszComment && bytes[length] != 0) ++length;
  return length;
}

// The card of a device index: the device's own, or the console's one card.
Veskmc::CardID CardOf(int device) {
  const CMCDevice* chosen = CMCDevice::GetDevice(device);
  return chosen != nullptr ? chosen->mCardID : Veskmc::CardID{};
}

bool OneOf(uint32_t id, std::initializer_list<uint32_t> ids) {
  for (uint32_t each : ids) {
    if (each == id) return true;
  }
  return false;
}

}  // namespace

CMemoryCardREV::CMemoryCardREV() { g_pMCInstance = this; }

CMemoryCardREV::~CMemoryCardREV() {
  // Another instance may have registered itself since, and its pointer must survive this one's
  // end.
  if (g_pMCInstance == this) g_pMCInstance = nullptr;
}

void CMemoryCardREV::TellTheGamecubeToShutUp(bool quiet) { g_bVerbose.store(!quiet); }

bool CMemoryCardREV::IsOurs(const Message::DetailInfo::FileInfo& file) {
  return file.isOurs && file.name != nullptr && std::strlen(file.name) <= kNameCharacters;
}

int CMemoryCardREV::ElapsedMilliseconds() {
  const int32_t frequency = TIMER_getfrequency();
  const uint64_t ticks = TIMER_elapsedticks();
  // Multiplies before dividing to keep fractions of a second: 16,700 ticks at 1,000,000 per second
  // give 16 ms. A frequency of zero or less yields 0 instead of a division by zero.
  return frequency > 0 ? static_cast<int>(ticks * 1000 / static_cast<uint64_t>(frequency)) : 0;
}

void CMemoryCardREV::Describe(const char* name) {
  description_ = Veskmc::FileInfo{};
  std::memset(name_, 0, sizeof name_);
  // A null name selects the library's all-files name. Copying one byte less than the cleared
  // buffer holds keeps the last byte zero, so a long name is cut but stays terminated.
  std::strncpy(name_, name != nullptr ? name : Veskmc::FILENAME_ALL_FILES, sizeof name_ - 1);
  description_.name = name_;
  description_.size = GetScratchpadSize();
  description_.title = g_wszTitleName;
  description_.headerText1 = g_wszComment;
  description_.headerText1Length = CommentLength(g_wszComment);
  description_.headerText2 = "";
  description_.headerText2Length = 0;
  description_.iconData = &SaveIconData();
  description_.bannerData = &SaveBannerData();
  description_.fileType = g_wszFileType;
  description_.fileContent = g_wszFileContent;
  description_.flag = 0;
}

// Only the name's first characters show as the file's content.
static void NameAsContent(const char* name, uint16_t (&content)[CMemoryCardREV::kNameCharacters + 1]) {
  std::memset(content, 0, sizeof content);
  // Eight characters at most fill the nine cleared units, so a terminator remains: "Profile01"
  // becomes "Profile0". The cast keeps bytes above 127 from being sign-extended.
  for (int i = 0; i < CMemoryCardREV::kNameCharacters && name != nullptr && name[i] != 0; ++i)
    content[i] = static_cast<uint8_t>(name[i]);
}

void CMemoryCardREV::Ask(uint32_t defaultReply) {
  // Stored before the request is raised, so that DefaultReply already gives this question's answer
  // when it is read. The value is an option index as ProcessReply takes it: 0 is the first option,
  // 1 the second.
  defaultReply_ = defaultReply;
  RequestReply();
}

void CMemoryCardREV::Show(const Message& message) { CLoadSaveMgr::GetSingleton()->Messages().PushTRCMsg(message.detail.trc); }

int CMemoryCardREV::Status(const Progress& progress, bool allowReset, bool clearPending) {
  // An open question outranks everything else in the result. Progress lives only for one Check, so
  // an end that arrived while a reply was still wanted would be lost; that is why the Checks call
  // CancelReplyRequest on their end message.
  if (WaitingForReply()) {
    if (allowReset) AllowReset(true);
    return kCheckAwaitingReply;
  }
  // Comes before the finished test and so skips the clearing below: a request that must be issued
  // again leaves operationPending_ and the reset state as they are.
  if (progress.again) return kCheckIssueAgain;
  if (!progress.finished) return kCheckRunning;
  if (clearPending) {
    operationPending_ = false;
    AllowReset(true);
  }
  return kCheckFinished;
}

void CMemoryCardREV::IssueStart() {
  // Filled before Describe, which measures the comment text. The second message table must be
  // loaded by now, or all four fields come out empty.
  CopyMemoryCardText(g_wszTitleName, MiscString(kTitleString));
  CopyMemoryCardText(g_wszFileType, MiscString(kFileTypeString));
  CopyMemoryCardText(g_wszFileContent, MiscString(kFileContentString));
  CopyMemoryCardText(g_wszComment, MiscString(kCommentString));
  AllowReset(false);
  operationPending_ = true;
  autosaveEnabledOnStart_ = true;
  Describe(nullptr);
  startInfo_ = Veskmc::StartGameInfo{};
  startInfo_.fileInfo = description_;
  uint32_t blocks = 0;
  if (Veskmc::BlockCalculator* calculator = Library() != nullptr ? Library()->GetBlockCalculator() : nullptr) {
    calculator->Clear();
    calculator->SetFileInfo({}, description_);
    blocks = calculator->GetResult();
  }
  startInfo_.blocksNeeded = blocks;
  startInfo_.altBlocksNeeded = blocks;
  startInfo_.filesNeeded = 1;
  if (Library() != nullptr) Library()->TrcStartGame(startInfo_);
  ElapsedMilliseconds();
}

int CMemoryCardREV::CheckStart() {
  Progress progress;
  Message* message = Library() != nullptr ? Library()->GetMessage(ElapsedMilliseconds()) : nullptr;
  if (message == nullptr) return Status(progress, true, true);
  switch (message->type) {
    case Veskmc::MSG_TRC_START_GAME:
      progress.finished = true;
      if (message->result == kResultSystemMenu) OSResetSystem(OS_RESET_HOTRESET, 0, true);
      if (message->result == kResultIssueAgain) progress.again = true;
      // With these results the request still ends as finished, but autosave goes off and
      // IsAutosaveEnabledOnStart answers false until the next IssueStart.
      if (message->result == 2 || message->result == 9 || message->result == 20) {
        g_GameSettings.SetAutosaveEnabled(false);
        autosaveEnabledOnStart_ = false;
      }
      CancelReplyRequest();
      break;
    case Veskmc::MSG_TRC_USER_MESSAGE: {
      // Minimal interaction hides only the text. The questions below are still raised, so the
      // Check still reports that it awaits a reply.
      if (!IsMinimalInteraction()) Show(*message);
      const uint32_t id = message->detail.trc.textId;
      // Ids not listed in this chain are only shown, with no reply asked. Ask(1) makes the second
      // option the default, Ask(2) the third.
      if (OneOf(id, {4, 17, 36, 41, 42, 48})) Ask(1);
      else if (id == 15) Ask(2);
      else if (id == 24) RequestReply();
      break;
    }
    case Veskmc::MSG_TRC_FILE_EXISTS: Library()->SendMessage(Veskmc::UMSG_OPTION_2, 0); break;
    case Veskmc::MSG_TRC_CHECK_SPACE: break;
    default: SysPrintMsg("Unhandled msg: %d\n", static_cast<int>(message->type)); break;
  }
  return Status(progress, true, true);
}

void CMemoryCardREV::IssueCheckSpace(int device, const char* name) {
  AllowReset(false);
  operationPending_ = true;
  Describe(name);
  if (Library() != nullptr) Library()->TrcCheckSpace(CardOf(device), description_);
  ElapsedMilliseconds();
}

int CMemoryCardREV::CheckCheckSpace() {
  Progress progress;
  Message* message = Library() != nullptr ? Library()->GetMessage(ElapsedMilliseconds()) : nullptr;
  if (message == nullptr) return Status(progress, true, false);
  switch (message->type) {
    case Veskmc::MSG_TRC_CHECK_SPACE: {
      progress.finished = true;
      // Cleared here rather than by Status, because the refusal below returns early and would skip
      // it.
      operationPending_ = false;
      AllowReset(true);
      const int32_t result = message->result;
      CancelReplyRequest();
      if (result == 0) g_GameSettings.SetAutosaveEnabled(true);
      if (result == 1 || result == 2 || result == 9 || result == 20) {
        g_GameSettings.SetAutosaveEnabled(false);
        autosaveEnabledOnStart_ = false;
        return kCheckIssueAgain;  // no room: CheckSpace answers false
      }
      break;
    }
    case Veskmc::MSG_TRC_FILE_EXISTS: Library()->SendMessage(Veskmc::UMSG_OPTION_2, 0); break;
    case Veskmc::MSG_TRC_USER_MESSAGE:
      Show(*message);
      if (OneOf(message->detail.trc.textId, {41, 42, 43})) Ask(1);
      break;
    default: break;
  }
  return Status(progress, true, false);
}

void CMemoryCardREV::IssueSave(const char* name, int device) {
  AllowReset(false);
  operationPending_ = true;
  saveSuccessful_ = false;
  openFile_ = nullptr;
  Describe(name);
  // The fields set from here on override what Describe filled in, so they must follow it. name_ is
  // used rather than the parameter because it is never null and already cut to size.
  std::memset(headerName_, 0, sizeof headerName_);
  std::strncpy(headerName_, name_, sizeof headerName_ - 1);
  description_.headerText2 = headerName_;
  description_.headerText2Length = static_cast<uint32_t>(std::strlen(headerName_));
  NameAsContent(name_, fileContent_);
  description_.fileContent = fileContent_;
  if (Library() != nullptr) Library()->TrcSaveFile(CardOf(device), description_);
  ElapsedMilliseconds();
}

// One save runs through several Checks: the library opens the file, asks for the data, reports the
// write, is told UMSG_WRITE_DONE and sends the end of the request. Autosave takes the same path
// and differs mainly in which questions reach the player.
int CMemoryCardREV::CheckSaveOrAutosave(bool autosave) {
  Progress progress;
  Message* message = Library() != nullptr ? Library()->GetMessage(ElapsedMilliseconds()) : nullptr;
  if (message != nullptr) {
    switch (message->type) {
      case Veskmc::MSG_TRC_SAVE_FILE:
        progress.finished = true;
        progress.again = message->result == kResultIssueAgain;
        CancelReplyRequest();
        if (!progress.again && !autosave) g_GameSettings.SetAutosaveEnabled(true);
        break;
      case Veskmc::MSG_OPEN_FILE: openFile_ = message->detail.descriptor; break;
      // The descriptor comes from the earlier MSG_OPEN_FILE, so that message must have been
      // handled first. The whole scratchpad is written, the same size that Describe announced.
      case Veskmc::MSG_WRITE_REQUEST: Library()->Write(openFile_, GetScratchpad(), static_cast<int>(GetScratchpadSize())); break;
      case Veskmc::MSG_WRITE:
        Library()->SendMessage(Veskmc::UMSG_WRITE_DONE, 0);
        saveSuccessful_ = true;
        break;
      case Veskmc::MSG_TRC_USER_MESSAGE: {
        const uint32_t id = message->detail.trc.textId;
        if (!autosave) {
          Show(*message);
          // The two modes ask about different ids: 44 and 45 are questions here but are answered
          // by the code in an autosave, while 43 raises a question only there.
          if (OneOf(id, {17, 24, 36, 40, 41, 42, 44, 45, 48})) Ask(1);
          else if (id == 15) Ask(2);
        } else if (id == 44) {
          Library()->SendMessage(Veskmc::UMSG_OPTION_2, 0);
        } else if (id == 45) {
          Library()->SendMessage(Veskmc::UMSG_OPTION_1, 0);
        } else if (id == 46) {
          CLoadSaveMgr::GetSingleton()->Messages().SetUserDefinedMessage(false, "$MEMNGC_Autosave_warning", 0, nullptr,
                                                                         nullptr);
        } else {
          Show(*message);
          if (OneOf(id, {17, 24, 36, 40, 41, 42, 43, 48})) Ask(1);
          else if (id == 15) Ask(2);
        }
        break;
      }
      default: break;
    }
  }
  return Status(progress, true, true);
}

int CMemoryCardREV::CheckSave() { return CheckSaveOrAutosave(false); }

int CMemoryCardREV::CheckAutosave() { return CheckSaveOrAutosave(true); }

void CMemoryCardREV::IssueLoad(const char* name, int device) {
  // A load leaves the reset state alone: nothing is locked here, and with operationPending_ false
  // ProcessReply does not lock it either.
  operationPending_ = false;
  loadSuccessful_ = false;
  openFile_ = nullptr;
  Describe(name);
  NameAsContent(name_, fileContent_);
  description_.fileContent = fileContent_;
  if (Library() != nullptr) Library()->TrcLoadFile(CardOf(device), description_);
  ElapsedMilliseconds();
}

// Mirrors a save with one step more: once the data is in the scratchpad the library asks for a
// check, and loadSuccessful_ is set only if ScratchpadDataOkay accepts it. Bad data is reported as
// corrupt, and the request runs on to its own end message.
int CMemoryCardREV::CheckLoad() {
  Progress progress;
  Message* message = Library() != nullptr ? Library()->GetMessage(ElapsedMilliseconds()) : nullptr;
  if (message != nullptr) {
    switch (message->type) {
      case Veskmc::MSG_TRC_LOAD_FILE:
        progress.finished = true;
        progress.again = message->result == kResultIssueAgain;
        CancelReplyRequest();
        if (!progress.again) g_GameSettings.SetAutosaveEnabled(true);
        break;
      case Veskmc::MSG_OPEN_FILE: openFile_ = message->detail.descriptor; break;
      case Veskmc::MSG_READ_REQUEST: Library()->Read(openFile_, GetScratchpad(), static_cast<int>(GetScratchpadSize())); break;
      case Veskmc::MSG_READ: Library()->SendMessage(Veskmc::UMSG_READ_DONE, 0); break;
      case Veskmc::MSG_VERIFY_REQUEST:
        if (ScratchpadDataOkay()) {
          Library()->SendMessage(Veskmc::UMSG_DATA_VALID, 0);
          loadSuccessful_ = true;
        } else {
          Library()->SendMessage(Veskmc::UMSG_DATA_CORRUPT, 0);
        }
        break;
      case Veskmc::MSG_TRC_USER_MESSAGE: {
        Show(*message);
        const uint32_t id = message->detail.trc.textId;
        // Unanswered, the corrupted-save and delete questions keep the file.
        if (id == kCorruptedQuestion || id == kDeleteQuestion) Ask(0);
        else if (OneOf(id, {17, 24, 29, 31, 36, 48})) Ask(1);
        else if (id == 15) Ask(2);
        break;
      }
      default: break;
    }
  }
  return Status(progress, false, false);
}

void CMemoryCardREV::IssueDelete(const char* name, int device) {
  AllowReset(false);
  operationPending_ = true;
  deleteSuccessful_ = false;
  Describe(name);
  if (Library() != nullptr) Library()->TrcDeleteFile(CardOf(device), description_);
  ElapsedMilliseconds();
}

int CMemoryCardREV::CheckDelete() {
  Progress progress;
  Message* message = Library() != nullptr ? Library()->GetMessage(ElapsedMilliseconds()) : nullptr;
  if (message != nullptr) {
    switch (message->type) {
      case Veskmc::MSG_TRC_DELETE_FILE:
        progress.finished = true;
        progress.again = message->result == kResultIssueAgain;
        if (message->result == 0) deleteSuccessful_ = true;
        CancelReplyRequest();
        break;
      case Veskmc::MSG_TRC_USER_MESSAGE: {
        const uint32_t id = message->detail.trc.textId;
        if (id == 36) {
          Library()->SendMessage(Veskmc::UMSG_OPTION_2, 0);
          break;
        }
        Show(*message);
        if (OneOf(id, {17, 18, 19, 24, 48})) Ask(1);
        else if (id == 15) Ask(2);
        break;
      }
      default: break;
    }
  }
  return Status(progress, true, true);
}

void CMemoryCardREV::IssueScan(ScanTask* task, int device) {
  // The task is only borrowed: CheckScan calls it for each matching file and drops the pointer at
  // the end, so it must outlive the scan.
  scanTask_ = task;
  scanDevice_ = device;
  Describe(nullptr);
  if (Library() != nullptr) Library()->Mount(CardOf(device));
  ElapsedMilliseconds();
}

// Works through a chain in which one step's message starts the next: mount, card info, file
// search, unmount. A failed mount or card query goes straight to Unmount, because only MSG_UNMOUNT
// ends the scan. Files arrive during the search, one per MSG_FILE_FOUND, and MSG_FIND_FILE closes
// it.
int CMemoryCardREV::CheckScan() {
  Progress progress;
  Message* message = Library() != nullptr ? Library()->GetMessage(ElapsedMilliseconds()) : nullptr;
  const Veskmc::CardID card = CardOf(scanDevice_);
  if (message != nullptr) {
    switch (message->type) {
      case Veskmc::MSG_MOUNT:
        if (message->result == 0) Library()->GetCardInfo(card);
        else Library()->Unmount(card);
        break;
      case Veskmc::MSG_GET_CARD_INFO:
        if (message->result == 0) Library()->FindFile(card, Veskmc::ROOT_DIRECTORY_NAME, Veskmc::FILENAME_ALL_FILES);
        else Library()->Unmount(card);
        break;
      case Veskmc::MSG_FILE_FOUND:
        if (message->result == 0 && IsOurs(message->detail.fileInfo) && scanTask_ != nullptr)
          scanTask_->Execute(message->detail.fileInfo.name, scanDevice_, 0, 0);
        break;
      case Veskmc::MSG_FIND_FILE: Library()->Unmount(card); break;
      case Veskmc::MSG_UNMOUNT:
        progress.finished = true;
        CancelReplyRequest();
        break;
      default: SysPrintMsg("Unhandled msg: %d\n", static_cast<int>(message->type)); break;
    }
  }
  if (WaitingForReply()) return kCheckAwaitingReply;
  if (!progress.finished) return kCheckRunning;
  scanTask_ = nullptr;
  scanDevice_ = 0;
  return kCheckFinished;
}

void CMemoryCardREV::ProcessReply(uint32_t index) {
  // Status opened the reset for the time of the question; the answer closes it again while the
  // request is still running.
  if (operationPending_) AllowReset(false);
  if (index > 3) {
    SysPrintMsg("CMemoryCardREV::ProcessReply() received an unknown reply!\n");
    return;
  }
  // Maps the index onto the option messages: 0 sends UMSG_OPTION_1 and 3 the value three above it.
  if (Library() != nullptr) Library()->SendMessage(static_cast<UserMessage>(Veskmc::UMSG_OPTION_1 + index), 0);
}
