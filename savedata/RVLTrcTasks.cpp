// The user-message flows: the library's long operations as state machines the worker
// advances one step a cycle. A flow mounts the save memory through the mount sub-flow,
// does its file work, tells the player what happens (a notice held up for the message
// timer, or a question whose answer it waits for), and ends by posting its end
// message with its result. Each step posts at most one message; the worker runs no
// further step until the game has fetched it.

#include <cstring>
#include <initializer_list>

#include "platform/nand/NAND.h"
#include "platform/os/OSRestart.h"
#include "savedata/RVLInterface.h"
#include "savedata/SaveFileFormat.h"

namespace Veskmc {

namespace {

// The states the flows share: start, mount phase (resumed in sub-state 105 once the
// mount sub-flow ends), finishing and end.
constexpr int32_t kTrcStart = 0;
constexpr int32_t kTrcMount = 101;
constexpr int32_t kTrcMounted = 105;
constexpr int32_t kTrcFinish = 123;
constexpr int32_t kTrcEnd = 124;

// The mount sub-flow's own states.
constexpr int32_t kTrcMountTakeOver = 102;
constexpr int32_t kTrcMountDecide = 103;

// Option labels (library string ids).
constexpr uint32_t kLabelGiveUp = 11;
constexpr uint32_t kLabelKeepFile = 12;
constexpr uint32_t kLabelDeclineLoad = 13;
constexpr uint32_t kLabelDecline = 14;
constexpr uint32_t kLabelDelete = 20;
constexpr uint32_t kLabelKeepExisting = 35;
constexpr uint32_t kLabelRetry = 39;
constexpr uint32_t kLabelOverwrite = 49;
constexpr uint32_t kLabelSystemMenu = 50;

// Question and notice texts.
constexpr uint32_t kTextConfirmDelete = 18;
constexpr uint32_t kTextDeleteFailed = 19;
constexpr uint32_t kTextDeleting = 21;
constexpr uint32_t kTextCorrupted = 22;
constexpr uint32_t kTextLoadFailed = 29;
constexpr uint32_t kTextLoading = 32;
constexpr uint32_t kTextSaveFailed = 40;
constexpr uint32_t kTextNoBlocks = 41;
constexpr uint32_t kTextTitleFiles = 42;
constexpr uint32_t kTextUserFiles = 43;
constexpr uint32_t kTextOverwrite = 44;
constexpr uint32_t kTextSaving = 46;

// Flow results the game reads.
constexpr int32_t kTrcDeclined = 20;
constexpr int32_t kTrcCorruptDeleted = 21;
constexpr int32_t kTrcMenuChosen = 26;
constexpr int32_t kTrcCorrupt = 14;
constexpr int32_t kTrcReadFailed = 15;
constexpr int32_t kTrcFailed = 1;
constexpr int32_t kTrcNoSuchFile = 10;
constexpr int32_t kTrcNotFound = 11;
// A mount result that counts as mounted besides 0.
constexpr int32_t kTrcMountedToo = 3;

// Answer bits of the questions.
constexpr int kOptRetry = 0x1;
// ConvertUmsgToOption gives the n-th button the n-th lowest bit of the mask, so a question's
// labels must be listed in the order of its bits. A retry and decline question uses 0x1 and 0x4:
// the first button is retry, the second decline.
constexpr int kOptDecline = 0x4;
constexpr int kOptDelete = 0x20;
constexpr int kOptFirst = 0x80;
constexpr int kOptSecond = 0x100;
constexpr int kOptSystemMenu = 0x400;
// Waiting: the player has not answered.
constexpr int kTrcNoAnswer = -1;

// Static, so a pointer to it stays valid in an argument list after the function that took it has
// returned.
const uint16_t kTrcEmptyText[] = {0};

void TrcSetState(Task& task, int32_t state) {
  task.mState = state;
  // Each state is entered with sub-state 0, which the routines take as "first step here: ask, post
  // or start". Setting mState directly would skip this reset.
  task.mSubState = 0;
}

// The start of a flow with a mount phase: the card is not mounted; on to the mount.
void TrcStart(TaskTrc& task) {
  // The flows call this on each step; past the start state it does nothing. On the first step the
  // caller's switch goes on directly into the mount state.
  if (task.mState != kTrcStart) return;
  task.mMounted = false;
  TrcSetState(task, kTrcMount);
}

uintptr_t TrcTextArgument(const uint16_t* text) {
  // Text arguments travel as integers, and a null text is replaced by an empty one so that the
  // formatter gets a readable pointer.
  return reinterpret_cast<uintptr_t>(text != nullptr ? text : kTrcEmptyText);
}

uintptr_t TrcSlotArgument(const TaskTrc& task) {
  return TrcTextArgument(RVLMessage::LcGetSlotString(task.mCardID.slot));
}

// The decline label of a question asked on behalf of `taskId`.
uint32_t TrcDeclineLabel(TaskID taskId) {
  switch (taskId) {
    case TASK_TRC_LOAD_FILE: return kLabelDeclineLoad;
    case TASK_TRC_DELETE_FILE: return kLabelKeepFile;
    default: return kLabelDecline;
  }
}

}  // namespace

// Helpers of the flows; members for the library's static state.
namespace {

struct TrcSteps {
  // A notice without options, held up by the message timer.
  static void Notice(const TaskTrc& task, uint32_t textId) {
    const uintptr_t slot = TrcSlotArgument(task);
    RVLInterface::mTaskMsg.LC_msg(textId, "s", &slot, 1, nullptr, 0);
    // The flows that show notices return at once while the timer holds, so what follows the notice
    // waits until the time is up or the game sends UMSG_STOP_TIMER.
    RVLInterface::mMsgTimer.Start();
  }
  // A question; the flow waits in `waitSubState` for the answer.
  static void Ask(TaskTrc& task, uint32_t textId, const char* signature, const uintptr_t* arguments,
                  int argumentCount, std::initializer_list<uint32_t> labels, int32_t waitSubState) {
    uint32_t ids[kMaxOptions] = {};
    int count = 0;
    // Labels beyond kMaxOptions are dropped, which keeps the array within bounds.
    for (uint32_t label : labels) {
      if (count < kMaxOptions) ids[count++] = label;
    }
    RVLInterface::mTaskMsg.LC_msg(textId, signature, arguments, argumentCount, ids, count);
    // Drops the answer to an earlier question, which would otherwise be taken as the answer to
    // this one. The worker holds the task mutex during the step, so no answer can arrive between
    // building the question and this reset.
    RVLInterface::mUserMsg = UMSG_NONE;
    task.mSubState = waitSubState;
  }
  static void AskWithSlot(TaskTrc& task, uint32_t textId, std::initializer_list<uint32_t> labels,
                          int32_t waitSubState) {
    const uintptr_t slot = TrcSlotArgument(task);
    Ask(task, textId, "s", &slot, 1, labels, waitSubState);
  }
  // The option bit of the player's answer, 0 for one that is not a choice among
  // `mask`, or kTrcNoAnswer while none has come.
  static int Answer(int mask, TaskID taskId) {
    // Reading does not use the answer up: it stays in mUserMsg until the next question or request
    // clears it.
    if (RVLInterface::mUserMsg == UMSG_NONE) return kTrcNoAnswer;
    return RVLInterface::ConvertUmsgToOption(RVLInterface::mUserMsg, mask, taskId);
  }
  static void Unmount(TaskTrc& task) {
    // The flag makes a second call do nothing, so the flows can call this on any path to their
    // end.
    if (!task.mMounted) return;
    RVLInterface::DriverCall([&](RVLDriver& driver) { return driver.Unmount(task.mCardID); });
    task.mMounted = false;
  }
  static void Post(MessageType type, int32_t result) {
    // Clears the detail as well, so callers set the message's detail after Post.
    RVLInterface::mTaskMsg.Empty();
    RVLInterface::mTaskMsg.type = type;
    RVLInterface::mTaskMsg.result = result;
  }
  // Unmounts, ends the flow and posts its end message with its result.
  static void End(TaskTrc& task, MessageType type) {
    Unmount(task);
    // The end message is posted after the task has ended, so by the time the game fetches it the
    // manager is done with this flow.
    task.mpManager->EndTask(&task);
    Post(type, task.mResult);
  }
  // Starts the mount sub-flow; the parent resumes in its current state at 105.
  static void StartMount(TaskTrc& parent) {
    // Set before the sub-flow starts: when the parent becomes current again, this sub-state tells
    // it to read the mount's result instead of starting another mount.
    parent.mSubState = kTrcMounted;
    TaskTrcMount& mount = RVLInterface::mTaskTrcMount;
    mount.mResult = -1;
    // The sub-flow posts nothing of its own; the parent reads its result from the static task
    // object.
    mount.mNotify = false;
    mount.mState = 0;
    mount.mCardID = parent.mCardID;
    mount.mOption = 0;
    mount.mKeepMounted = false;
    mount.mpManager->StartTask(&mount);
  }
  // The mount phase's first sub-step: a card still mounted from an earlier pass is
  // unmounted, then the sub-flow starts.
  static void Remount(TaskTrc& task) {
    Unmount(task);
    StartMount(task);
  }
  static void CloseOpenFile(TaskTrc& task, OpenFileDescriptor* file) {
    if (!task.mFileOpened) return;
    // Cleared before the driver call, so an error path and the finish state can both ask for the
    // close while the driver gets it once.
    task.mFileOpened = false;
    RVLInterface::DriverCall([&](RVLDriver& driver) { return driver.CloseFile(file); });
  }
};

}  // namespace

// Starts the mount operation, takes over its findings when it has ended and leaves with result 0.
// The states run 0, 101, 102, 103, 123, one per worker step.
void RVLInterface::UpdateTaskTrcMountCard() {
  TaskTrcMount& task = mTaskTrcMount;
  switch (task.mState) {
    case kTrcStart: TrcSetState(task, kTrcMount); break;
    case kTrcMount: {
      TrcSteps::Unmount(task);
      TaskTrcMountOperation& operation = mTaskTrcMountOperation;
      operation.mResult = -1;
      operation.mNotify = false;
      operation.mState = 0;
      operation.mCardID = task.mCardID;
      operation.mOption = 0;
      operation.mMounted = false;
      operation.mCardFound = false;
      operation.mMountSucceeded = false;
      // Set before the operation starts, so this flow resumes at the take-over once the operation
      // has ended.
      TrcSetState(task, kTrcMountTakeOver);
      task.mpManager->StartTask(&operation);
      break;
    }
    case kTrcMountTakeOver: {
      // The operation object still holds its values after EndTask. A successful mount leaves
      // mOption at 0, which leads on to the next state.
      const TaskTrcMountOperation& operation = mTaskTrcMountOperation;
      task.mMounted = operation.mMounted;
      task.mKeepMounted = operation.mMountSucceeded;
      task.mOption = operation.mOption;
      task.mCardID = operation.mCardID;
      CheckCard(task.mCardID);
      if (task.mOption == 0) TrcSetState(task, kTrcMountDecide);
      break;
    }
    case kTrcMountDecide:
      if (task.mOption != 1) TrcSetState(task, kTrcFinish);
      break;
    case kTrcFinish:
      // After a successful mount the card stays mounted for the parent, which must then unmount it
      // itself.
      if (!task.mKeepMounted) TrcSteps::Unmount(task);
      task.mResult = 0;
      task.mpManager->EndTask(&task);
      break;
    default: break;
  }
}

void RVLInterface::UpdateTaskTrcMountCardOperation() {
  TaskTrcMountOperation& task = mTaskTrcMountOperation;
  switch (task.mState) {
    case kTrcStart:
      // A failed check leaves the state unchanged, so the check is repeated on each later step,
      // about every 5 ms, without a message to the game.
      if (DriverCall([&](RVLDriver& driver) { return driver.CardExists(task.mCardID); }) == DRIVER_OK) {
        task.mCardFound = true;
        TrcSetState(task, kTrcMount);
      }
      break;
    case kTrcMount:
      // A failed mount is likewise tried again on the next step; the operation gets to its finish
      // state by succeeding.
      task.mMountResult = DriverCall([&](RVLDriver& driver) { return driver.Mount(task.mCardID); });
      mUserMsg = UMSG_NONE;
      if (task.mMountResult == DRIVER_OK) {
        task.mMounted = true;
        task.mMountSucceeded = true;
        task.mOption = 0;
        TrcSetState(task, kTrcFinish);
      }
      break;
    case kTrcFinish: task.mpManager->EndTask(&task); break;
    default: break;
  }
}

// The host's save memory has no fast mode to switch on: the start-up flow goes
// straight to its mount phase.
void RVLInterface::UpdateTaskTrcStartGame() {
  if (mMsgTimer.Holds()) return;
  TaskTrcStartGame& task = mTaskTrcStartGame;
  TrcStart(task);
  switch (task.mState) {
    case kTrcMount:
      // The first step starts the sub-flow. The next time this routine runs in this state, the
      // sub-flow has ended and its result is there to read.
      if (task.mSubState == 0) {
        TrcSteps::Remount(task);
        break;
      }
      task.mMountResult = mTaskTrcMount.mResult;
      // Results 0 and 3 both count as mounted, yet the message at the end carries the mount's own
      // number, not a plain success.
      task.mMounted = task.mMountResult == 0 || task.mMountResult == kTrcMountedToo;
      if (task.mMounted) task.mCardID = mTaskTrcMount.mCardID;
      TrcSetState(task, kTrcFinish);
      break;
    case kTrcFinish:
      // The mount served as a check, so the card is not left mounted, in contrast to the
      // card-exists flow below.
      TrcSteps::Unmount(task);
      task.mpManager->EndTask(&task);
      TrcSteps::Post(MSG_TRC_START_GAME, task.mMountResult);
      break;
    default: break;
  }
}

// Ends with the card mounted and always reports it there.
void RVLInterface::UpdateTaskTrcCardExists() {
  TaskTrcCardExists& task = mTaskTrcCardExists;
  TrcStart(task);
  switch (task.mState) {
    case kTrcMount:
      task.mState = kTrcMounted;  // the sub-flow resumes this flow in its own state 105
      TrcSteps::StartMount(task);
      break;
    case kTrcMounted:
      task.mMounted = true;
      task.mResult = 0;
      // Ends the task directly instead of through TrcSteps::End, which would unmount the card.
      task.mpManager->EndTask(&task);
      TrcSteps::Post(MSG_TRC_CARD_EXISTS, 0);
      mTaskMsg.detail.cardId = task.mCardID;
      break;
    default: break;
  }
}

void RVLInterface::UpdateTaskTrcGetCardInfo() {
  TaskTrcGetCardInfo& task = mTaskTrcGetCardInfo;
  TrcStart(task);
  switch (task.mState) {
    case kTrcMount:
      task.mState = kTrcMounted;
      TrcSteps::StartMount(task);
      break;
    case kTrcMounted: {
      const int32_t mounted = mTaskTrcMount.mResult;
      task.mResult = mounted;
      task.mMounted = mounted == 0 || mounted == kTrcMountedToo;
      // Turns a mount result of 3 into 0; other results reach the game as they are.
      if (task.mMounted) task.mResult = 0;  // the card information holds nothing more to read
      TrcSteps::Unmount(task);
      task.mpManager->EndTask(&task);
      TrcSteps::Post(MSG_TRC_GET_CARD_INFO, task.mResult);
      mTaskMsg.detail.cardId = task.mCardInfo.card;
      mTaskMsg.detail.cardInfo[0] = task.mCardInfo.values[0];
      mTaskMsg.detail.cardInfo[1] = task.mCardInfo.values[1];
      break;
    }
    default: break;
  }
}

namespace {

// The load flow's states.
constexpr int32_t kLoadCardCheck = 100;
constexpr int32_t kLoadOpen = 81;
// Shares the number 77 with kLoadReadWait without a clash: this one is a state, the other a
// sub-state, and they are kept in separate fields.
constexpr int32_t kLoadRead = 77;
constexpr int32_t kLoadReadRequest = 76;
constexpr int32_t kLoadReadWait = 77;
constexpr int32_t kLoadVerify = 79;
constexpr int32_t kLoadVerifyWait = 80;
constexpr int32_t kLoadError = 114;
constexpr int32_t kLoadErrorWait = 115;
constexpr int32_t kTrcConfirmDelete = 87;
constexpr int32_t kTrcConfirmDeleteWait = 88;
constexpr int32_t kTrcDelete = 89;
constexpr int32_t kTrcDeleteFailed = 116;
constexpr int32_t kTrcDeleteFailedWait = 117;

// The mount phase of the load, save and delete flows: the card mounted, on to `next`;
// else the mount's result ends the flow at `failed`.
void TrcMountPhase(TaskTrc& task, int32_t next, int32_t failed, bool mountedTooCounts) {
  // Starts the mount on the first step and judges its result on the next. A retry re-enters with
  // sub-state 0, so a card left mounted by the earlier attempt is unmounted first.
  if (task.mSubState == 0) {
    TrcSteps::Remount(task);
    return;
  }
  const int32_t result = RVLInterface::mTaskTrcMount.mResult;
  if (result == 0 || (mountedTooCounts && result == kTrcMountedToo)) {
    task.mMounted = true;
    TrcSetState(task, next);
  } else {
    task.mMounted = false;
    // The mount's number becomes the flow's result; the flow's own state `failed` decides whether
    // the player is asked about it.
    task.mResult = result;
    TrcSetState(task, failed);
  }
}

// The question whether to delete the file (load and delete flows): keeping it ends
// the flow declined, deleting goes on to the delete step.
void TrcConfirmDelete(TaskTrc& task, TaskID taskId) {
  RVLInterface::CheckCard(task.mCardID);
  if (task.mSubState == 0) {
    // The button order follows the bits of the mask below. With 0x24, UMSG_OPTION_1 gives 0x4 and
    // keeps the file, and UMSG_OPTION_2 gives 0x20 and deletes it.
    TrcSteps::Ask(task, kTextConfirmDelete, nullptr, nullptr, 0, {kLabelKeepFile, kLabelDelete}, kTrcConfirmDeleteWait);
    return;
  }
  // No answer yet (-1) and an invalid one (0) match neither branch, so the question stays open.
  const int answer = TrcSteps::Answer(kOptDecline | kOptDelete, taskId);
  if (answer == kOptDecline) {
    task.mResult = kTrcDeclined;
    TrcSetState(task, kTrcFinish);
  } else if (answer == kOptDelete) {
    TrcSetState(task, kTrcDelete);
  }
}

// A failure question offering a retry and `declineLabel` (save, load and delete
// flows): declining ends the flow with `declinedResult` at `declinedState`; a retry
// mounts again, and so does any other answer when `othersRetry`.
void TrcRetryQuestion(TaskTrc& task, TaskID taskId, uint32_t textId, uint32_t declineLabel, int32_t waitSubState,
                      int32_t declinedResult, int32_t declinedState, bool othersRetry) {
  RVLInterface::CheckCard(task.mCardID);
  if (task.mSubState == 0) {
    // Retry comes first because its bit 0x1 is the lowest; declineLabel belongs to 0x4.
    TrcSteps::AskWithSlot(task, textId, {kLabelRetry, declineLabel}, waitSubState);
    return;
  }
  const int answer = TrcSteps::Answer(kOptRetry | kOptDecline, taskId);
  if (answer == kOptDecline) {
    task.mResult = declinedResult;
    TrcSetState(task, declinedState);
  } else if (answer == kOptRetry || (othersRetry && answer != kTrcNoAnswer)) {
    // Goes back to the mount, not to the step that failed, so the whole flow is repeated. With
    // othersRetry, an answer of 0, such as UMSG_OPTION_3 to a two-button question, also leads
    // here.
    TrcSetState(task, kTrcMount);
  }
}

// The delete step of the load and delete flows: the notice, then the driver's delete.
int TrcDeleteWithNotice(TaskTrc& task, const FileInfo& file) {
  // The game can fetch this notice after the step is over, when the delete has been done. The
  // timer it starts then delays the flow's next state, which keeps the notice up.
  TrcSteps::Notice(task, kTextDeleting);
  return RVLInterface::DriverCall([&](RVLDriver& driver) { return driver.DeleteFile(task.mCardID, &file); });
}

}  // namespace

// Mounts, opens the file, lets the game read it and judge the data, and ends with 0. Failures meet
// in kLoadError, where a corrupt file can be deleted and other errors can be retried; these paths
// end in kTrcFinish or go back to the mount.
void RVLInterface::UpdateTaskTrcLoadFile() {
  if (mMsgTimer.Holds()) return;
  TaskTrcLoadFile& task = mTaskTrcLoadFile;
  TrcStart(task);
  switch (task.mState) {
    case kTrcMount:
      // Resets the result once per pass, so a retry does not start with that of the failed
      // attempt.
      if (task.mSubState == 0) task.mResult = -1;
      TrcMountPhase(task, kLoadCardCheck, kTrcFinish, true);
      break;
    case kLoadCardCheck: TrcSetState(task, kLoadOpen); break;
    case kLoadOpen: {
      task.mFileOpened = false;
      OpenFileDescriptor* file = nullptr;
      const int opened =
          DriverCall([&](RVLDriver& driver) { return driver.OpenFile(task.mCardID, &task.mFileInfo, FILE_OPEN_EXISTING, &file); });
      if (opened == DRIVER_OK) {
        TrcSteps::Post(MSG_OPEN_FILE, 0);
        task.mFileOpened = true;
        task.mpOpenFile = file;
        // The open succeeded, so mpDriver is not null. A size of UINT32_MAX marks the file as
        // corrupt: the game still gets MSG_OPEN_FILE, but without a descriptor to read from.
        if (mpDriver->GetOpenFileSize(file) == UINT32_MAX) {
          task.mResult = kTrcCorrupt;
          TrcSetState(task, kLoadError);
        } else {
          mTaskMsg.detail.descriptor = file;
          mTaskMsg.detail.fileName = task.mFileInfo.name;
          TrcSetState(task, kLoadRead);
        }
      } else {
        // A missing file also becomes kTrcFailed here, so it leads to the retry question and not
        // to the offer to delete.
        task.mResult = opened == DRIVER_CORRUPT ? kTrcCorrupt : kTrcFailed;
        TrcSetState(task, kLoadError);
      }
      break;
    }
    case kLoadRead:
      // Runs through sub-states 0, 76 and 77: the notice, then the request once the notice's time
      // is up, then the wait. The game reads with its own Read calls and afterwards sends
      // UMSG_READ_DONE.
      if (task.mSubState == 0) {
        TrcSteps::Notice(task, kTextLoading);
        task.mSubState = kLoadReadRequest;
      } else if (task.mSubState == kLoadReadRequest) {
        TrcSteps::Post(MSG_READ_REQUEST, 0);
        // Failures and answers from before this request must not count, so both are reset in the
        // step that posts it.
        mReadFailed = false;
        mUserMsg = UMSG_NONE;
        task.mSubState = kLoadReadWait;
      } else if (mReadFailed) {
        // Tested before the game's answer, so a failed read wins even if the game reports that it
        // is done.
        task.mResult = kTrcReadFailed;
        TrcSetState(task, kLoadError);
      } else if (mUserMsg == UMSG_READ_DONE) {
        TrcSetState(task, kLoadVerify);
      }
      break;
    case kLoadVerify:
      if (task.mSubState == 0) {
        // The library cannot tell whether the contents make sense, so the game decides:
        // UMSG_DATA_VALID ends the load with 0, UMSG_DATA_CORRUPT leads to the delete offer.
        TrcSteps::Post(MSG_VERIFY_REQUEST, 0);
        mUserMsg = UMSG_NONE;
        task.mSubState = kLoadVerifyWait;
      } else if (mUserMsg == UMSG_DATA_VALID) {
        task.mResult = 0;
        TrcSetState(task, kTrcFinish);
      } else if (mUserMsg == UMSG_DATA_CORRUPT) {
        task.mResult = kTrcCorrupt;
        TrcSetState(task, kLoadError);
      }
      break;
    case kLoadError:
      // Closed on the first step of this state, so that a retry can open the file again and a
      // delete does not meet it open.
      if (task.mSubState == 0) TrcSteps::CloseOpenFile(task, task.mpOpenFile);
      // mResult selects the question and must keep its value until the answer has been handled.
      if (task.mResult != kTrcCorrupt) {
        TrcRetryQuestion(task, TASK_TRC_LOAD_FILE, kTextLoadFailed, TrcDeclineLabel(TASK_TRC_LOAD_FILE), kLoadErrorWait,
                         kTrcDeclined, kTrcFinish, false);
      } else if (task.mSubState == 0) {
        CheckCard(task.mCardID);
        // The order has to match the signature and the placeholders of the text: title, contents,
        // slot.
        const uintptr_t arguments[] = {TrcTextArgument(task.mFileInfo.title), TrcTextArgument(task.mFileInfo.fileContent),
                                       TrcSlotArgument(task)};
        TrcSteps::Ask(task, kTextCorrupted, "sss", arguments, 3, {kLabelDeclineLoad, kLabelDelete}, kLoadErrorWait);
      } else {
        CheckCard(task.mCardID);
        const int answer = TrcSteps::Answer(kOptDecline | kOptDelete, TASK_TRC_LOAD_FILE);
        if (answer == kOptDecline) {
          task.mResult = kTrcDeclined;
          TrcSetState(task, kTrcFinish);
        } else if (answer == kOptDelete) {
          TrcSetState(task, kTrcConfirmDelete);
        }
      }
      break;
    case kTrcConfirmDelete: TrcConfirmDelete(task, TASK_TRC_LOAD_FILE); break;
    case kTrcDelete:
      if (TrcDeleteWithNotice(task, task.mFileInfo) == DRIVER_OK) {
        // Tells the game that there is no save left, as opposed to one that was merely not loaded.
        task.mResult = kTrcCorruptDeleted;
        TrcSetState(task, kTrcFinish);
      } else {
        task.mResult = kTrcFailed;
        TrcSetState(task, kTrcDeleteFailed);
      }
      break;
    case kTrcDeleteFailed:
      // A retry starts over at the mount, so the file is opened and judged again before another
      // delete. Declining reports the failure itself, not kTrcDeclined.
      TrcRetryQuestion(task, TASK_TRC_LOAD_FILE, kTextDeleteFailed, kLabelKeepFile, kTrcDeleteFailedWait, kTrcFailed,
                       kTrcFinish, true);
      break;
    case kTrcFinish:
      // After a good load the file is still open here; after an error it has been closed already
      // and the call does nothing.
      TrcSteps::CloseOpenFile(task, task.mpOpenFile);
      TrcSteps::End(task, MSG_TRC_LOAD_FILE);
      break;
    default: break;
  }
}

namespace {

// The save flow's states.
constexpr int32_t kSaveCheckSpace = 26;
constexpr int32_t kSaveAfterSpace = 27;
constexpr int32_t kSaveOverwrite = 62;
constexpr int32_t kSaveOverwriteWait = 63;
constexpr int32_t kSaveCardCheck = 110;
constexpr int32_t kSaveNotice = 81;
// A sub-state with the same number as the state kSaveNotice; the two are held in different fields.
constexpr int32_t kSaveCreate = 81;
constexpr int32_t kSaveWrite = 68;
constexpr int32_t kSaveWriteWait = 69;
constexpr int32_t kSaveFailed = 71;
constexpr int32_t kSaveFailedWait = 72;

}  // namespace

// Mounts, has the check-space task run as a sub-flow, asks before overwriting, creates the file
// and waits while the game writes it. kTrcFinish closes the file and chooses between the end and
// the failure question, so each failure after the mount phase begins passes through it.
void RVLInterface::UpdateTaskTrcSaveFile() {
  if (mMsgTimer.Holds()) return;
  TaskTrcSaveFile& task = mTaskTrcSaveFile;
  TrcStart(task);
  switch (task.mState) {
    case kTrcMount:
      if (task.mSubState == 0) task.mResult = -1;
      TrcMountPhase(task, kSaveCheckSpace, kTrcFinish, true);
      break;
    case kSaveCheckSpace: {
      TaskTrcCheckSpace& check = mTaskTrcCheckSpace;
      if (task.mSubState == 0) {
        // Set before the sub-flow starts, so this state goes on to read the outcome when the flow
        // is current again.
        task.mSubState = kSaveAfterSpace;
        check.mResult = -1;
        // The sub-flow then looks for the file by itself instead of asking the game about each
        // match.
        check.mNotify = false;
        check.mState = 0;
        check.mCardID = task.mCardID;
        check.mFileInfo = task.mFileInfo;
        // Questions about missing space are asked on behalf of the save, which decides their
        // decline label and how answers are converted.
        check.mParentTaskID = TASK_TRC_SAVE_FILE;
        check.mOutcome = 0;
        check.mFileExists = false;
        task.mpManager->StartTask(&check);
        break;
      }
      // The result alone does not tell a refusal from a failure, so the branches go by mOutcome:
      // the bit of the player's answer, or 0 if there was nothing to ask.
      task.mResult = check.mResult;
      if (check.mOutcome == kOptDecline) {
        task.mResult = kTrcDeclined;
        TrcSetState(task, kTrcFinish);
      } else if (check.mOutcome == kOptSystemMenu) {
        OSReturnToMenu();
      } else if (check.mOutcome == 0) {
        // An existing file goes through the overwrite question; a new one skips it.
        TrcSetState(task, check.mFileExists ? kSaveOverwrite : kSaveCardCheck);
      }
      break;
    }
    case kSaveOverwrite:
      CheckCard(task.mCardID);
      if (task.mSubState == 0) {
        const uintptr_t arguments[] = {TrcTextArgument(task.mFileInfo.title), TrcTextArgument(task.mFileInfo.fileType),
                                       TrcTextArgument(task.mFileInfo.fileContent), TrcSlotArgument(task)};
        // Keeping the existing file is the first button and so bit 0x80, overwriting the second
        // and bit 0x100.
        TrcSteps::Ask(task, kTextOverwrite, "ssss", arguments, 4, {kLabelKeepExisting, kLabelOverwrite},
                      kSaveOverwriteWait);
      } else {
        const int answer = TrcSteps::Answer(kOptFirst | kOptSecond, TASK_TRC_SAVE_FILE);
        if (answer == kOptSecond) {
          TrcSetState(task, kSaveCardCheck);
        } else if (answer == kOptFirst) {
          task.mResult = kTrcDeclined;
          TrcSetState(task, kTrcFinish);
        }
      }
      break;
    case kSaveCardCheck: TrcSetState(task, kSaveNotice); break;
    case kSaveNotice:
      if (task.mSubState == 0) {
        TrcSteps::Notice(task, kTextSaving);
        // The file is created in a later step, after the notice's time, unlike in the delete
        // flows, where the driver call follows the notice at once.
        task.mSubState = kSaveCreate;
        break;
      }
      {
        OpenFileDescriptor* file = nullptr;
        const int opened =
            DriverCall([&](RVLDriver& driver) { return driver.OpenFile(task.mCardID, &task.mFileInfo, FILE_OPEN_CREATE, &file); });
        if (opened == DRIVER_OK) {
          task.mpSaveFile = file;
          task.mFileOpened = true;
          task.mResult = 0;
          TrcSteps::Post(MSG_OPEN_FILE, 0);
          mTaskMsg.detail.descriptor = file;
          // Set after Post, which empties the message. The descriptor is what the game passes to
          // Write.
          mTaskMsg.detail.fileName = task.mFileInfo.name;
          TrcSetState(task, kSaveWrite);
        } else {
          task.mResult = kTrcFailed;
          TrcSetState(task, kTrcFinish);
        }
      }
      break;
    case kSaveWrite:
      if (task.mSubState == 0) {
        TrcSteps::Post(MSG_WRITE_REQUEST, 0);
        // Cleared with the request, so that a write that failed earlier does not end this save.
        mWriteFailed = false;
        mUserMsg = UMSG_NONE;
        task.mSubState = kSaveWriteWait;
      } else if (mWriteFailed) {
        // A failed write takes precedence over UMSG_WRITE_DONE, so the game's report cannot turn
        // it into a success.
        task.mResult = kTrcFailed;
        TrcSetState(task, kTrcFinish);
      } else if (mUserMsg == UMSG_WRITE_DONE) {
        task.mResult = 0;
        TrcSetState(task, kTrcFinish);
      }
      break;
    case kTrcFinish:
      TrcSteps::CloseOpenFile(task, task.mpSaveFile);
      // Not yet the end in this flow: success and a refusal go on to kTrcEnd, and any other
      // result, a failed mount included, brings up the failure question.
      TrcSetState(task, task.mResult == 0 || task.mResult == kTrcDeclined ? kTrcEnd : kSaveFailed);
      break;
    case kSaveFailed:
      // Declining reports kTrcDeclined and goes straight to kTrcEnd. A retry mounts again and
      // repeats the space check.
      TrcRetryQuestion(task, TASK_TRC_SAVE_FILE, kTextSaveFailed, TrcDeclineLabel(TASK_TRC_SAVE_FILE), kSaveFailedWait,
                       kTrcDeclined, kTrcEnd, true);
      break;
    case kTrcEnd: TrcSteps::End(task, MSG_TRC_SAVE_FILE); break;
    default: break;
  }
}

// Mounts, asks for confirmation, deletes and, on failure, offers another try. A retry passes
// through the mount and the confirmation again.
void RVLInterface::UpdateTaskTrcDeleteFile() {
  if (mMsgTimer.Holds()) return;
  TaskTrcDeleteFile& task = mTaskTrcDeleteFile;
  TrcStart(task);
  switch (task.mState) {
    case kTrcMount:
      if (task.mSubState == 0) task.mResult = -1;
      // Here a mount result of 3 does not count as mounted, and a failed mount ends the flow with
      // its number, without a question.
      TrcMountPhase(task, kTrcConfirmDelete, kTrcEnd, false);
      break;
    case kTrcConfirmDelete: TrcConfirmDelete(task, TASK_TRC_DELETE_FILE); break;
    case kTrcDelete: {
      const int deleted = TrcDeleteWithNotice(task, task.mFileInfo);
      // A file that does not exist has a result of its own, 10; it still goes to the failure
      // question in the next state but one.
      task.mResult = deleted == DRIVER_OK ? 0 : deleted == DRIVER_NO_SUCH_ENTRY ? kTrcNoSuchFile : kTrcFailed;
      TrcSetState(task, kTrcFinish);
      break;
    }
    case kTrcFinish:
      TrcSetState(task, task.mResult == 0 || task.mResult == kTrcDeclined ? kTrcEnd : kTrcDeleteFailed);
      break;
    case kTrcDeleteFailed:
      TrcRetryQuestion(task, TASK_TRC_DELETE_FILE, kTextDeleteFailed, kLabelKeepFile, kTrcDeleteFailedWait, kTrcDeclined,
                       kTrcEnd, true);
      break;
    case kTrcEnd: TrcSteps::End(task, MSG_TRC_DELETE_FILE); break;
    default: break;
  }
}

namespace {

// The check-space flow's states.
constexpr int32_t kSpaceSearchStart = 20;
constexpr int32_t kSpaceFirst = 12;
// The list flow uses this number too, as its sub-state for "not the first entry".
constexpr int32_t kSpaceNext = 13;
constexpr int32_t kSpaceFound = 15;
constexpr int32_t kSpaceGameAnswer = 5;
constexpr int32_t kSpaceCounted = 111;
constexpr int32_t kSpaceCheck = 26;
constexpr int32_t kSpaceWait = 30;

// The list flow's listing state.
constexpr int32_t kListEntries = 14;

// The banner file the save will create when it is missing: two blocks and an entry.
constexpr uint32_t kBannerBlocks = 2;

bool TrcIsOurFile(const char* name) {
  // Without a driver no name counts as ours, so callers need no test of their own.
  return RVLInterface::mpDriver != nullptr && RVLInterface::mpDriver->IsOurFile(name, "");
}

}  // namespace

// Works out the blocks and files the save needs, searches the directory for a file of that name,
// then compares the need with the free space and asks the player if it does not fit. It runs for
// the game or as a step of the save flow; mNotify and mParentTaskID carry the difference.
void RVLInterface::UpdateTaskTrcCheckSpace() {
  TaskTrcCheckSpace& task = mTaskTrcCheckSpace;
  const char* name = task.mFileInfo.name != nullptr ? task.mFileInfo.name : "";
  switch (task.mState) {
    case kTrcStart: {
      task.mOutcome = 0;
      task.mBlocksNeeded = mpDriver != nullptr ? mpDriver->GetFileBlocks(task.mCardID, &task.mFileInfo, nullptr) : 0;
      task.mFilesNeeded = 1;
      NANDFileInfo banner{};
      // Opened just to see whether it exists, and closed again at once.
      if (NANDOpen(kSaveBannerFileName, &banner, NAND_ACCESS_READ) == NAND_RESULT_NO_SUCH_ENTRY) {
        // A save of 3 blocks without a banner present needs 5 blocks and 2 files.
        task.mBlocksNeeded += kBannerBlocks;
        task.mFilesNeeded += 1;
      } else {
        NANDClose(&banner);
      }
      TrcSetState(task, kSpaceSearchStart);
      break;
    }
    case kSpaceSearchStart:
    case kSpaceFirst:
    case kSpaceNext: {
      const bool first = task.mState != kSpaceNext;
      // The result lives in a static object that the next Find refills, so mpFound describes the
      // latest entry and nothing older.
      task.mpFound = Find(task.mCardID, name, first);
      if (task.mpFound->message.result == kTrcNotFound) {
        TrcSetState(task, kSpaceCheck);
      } else if (TrcIsOurFile(name)) {
        TrcSetState(task, kSpaceFound);
      } else {
        TrcSetState(task, kSpaceNext);
      }
      break;
    }
    case kSpaceFound:
      // Find matches by pattern, so an exact comparison decides whether this entry is the
      // requested file itself.
      if (std::strcmp(task.mpFound->name, name) == 0) task.mFileExists = true;
      if (task.mNotify) {
        TrcSteps::Post(MSG_TRC_FILE_EXISTS, 0);
        // Filled after Post, which would wipe it. The game answers with one of two options, read
        // in the next state.
        mTaskMsg.detail = task.mpFound->message.detail;
        mUserMsg = UMSG_NONE;
        TrcSetState(task, kSpaceGameAnswer);
      } else {
        // Both ways lead back to the search, which runs until Find reports the end.
        TrcSetState(task, task.mFileExists ? kSpaceCounted : kSpaceNext);
      }
      break;
    case kSpaceGameAnswer: {
      const int answer = TrcSteps::Answer(kOptFirst | kOptSecond, task.mParentTaskID);
      if (answer == kTrcNoAnswer) break;
      task.mOutcome = answer;
      TrcSetState(task, answer == kOptFirst ? kSpaceCounted : kSpaceNext);
      break;
    }
    case kSpaceCounted: TrcSetState(task, kSpaceNext); break;
    case kSpaceCheck: {
      // Game answers about single files were kept here during the search. They are cleared because
      // the save flow takes a nonzero value as the player's reply about space.
      task.mOutcome = 0;
      uint32_t answer = 0;
      const int fits = DriverCall([&](RVLDriver& driver) { return driver.CanCreateFiles(task.mBlocksNeeded, task.mFilesNeeded, &answer); });
      const bool ours = TrcIsOurFile(name);
      if (ours) task.mFileExists = true;
      // A name of ours passes even when the driver reports too little room. It also sets
      // mFileExists, which makes the save flow ask before overwriting.
      if (fits == DRIVER_OK || ours) {
        task.mResult = 0;
        TrcSetState(task, kTrcFinish);
        break;
      }
      // Two numbers follow the title, as "sdd" requires: the files needed, then the blocks.
      const uintptr_t arguments[] = {TrcTextArgument(task.mFileInfo.title), task.mFilesNeeded, task.mBlocksNeeded};
      const uint32_t decline = TrcDeclineLabel(task.mParentTaskID);
      if (answer == 1) {
        TrcSteps::Ask(task, kTextNoBlocks, "sdd", arguments, 3, {decline, kLabelSystemMenu}, 0);
      } else if (answer == 8) {
        TrcSteps::Ask(task, kTextUserFiles, "sdd", arguments, 3, {decline, kLabelSystemMenu}, 0);
      } else {
        // The single button is the first option and so maps to the lowest bit of the mask used in
        // the wait, 0x4: giving up counts as declining.
        TrcSteps::Ask(task, kTextTitleFiles, "sdd", arguments, 3, {kLabelGiveUp}, 0);
      }
      // The wait is a state of its own here, so the sub-state passed to Ask has no part in it.
      TrcSetState(task, kSpaceWait);
      break;
    }
    case kSpaceWait: {
      const int answer = TrcSteps::Answer(kOptDecline | kOptSystemMenu, task.mParentTaskID);
      if (answer == kTrcNoAnswer) break;
      task.mOutcome = answer;
      if (answer == kOptDecline) {
        // The task reports a plain failure, but the save flow looks at mOutcome first and turns
        // the refusal into kTrcDeclined.
        task.mResult = kTrcFailed;
      } else if (answer == kOptSystemMenu) {
        OSReturnToMenu();
        // Matters in case the call above returns.
        task.mResult = kTrcMenuChosen;
      } else if (answer != 0) {
        task.mResult = kTrcFailed;
      }
      task.mpManager->EndTask(&task);
      TrcSteps::Post(MSG_TRC_CHECK_SPACE, task.mResult);
      break;
    }
    case kTrcFinish:
      task.mpManager->EndTask(&task);
      // Posted whether or not mNotify is set, so during a save too the game fetches this message
      // before the worker goes on.
      TrcSteps::Post(MSG_TRC_CHECK_SPACE, task.mResult);
      break;
    default: break;
  }
}

void RVLInterface::UpdateTaskTrcListFiles() {
  if (mMsgTimer.Holds()) return;
  TaskTrcListFiles& task = mTaskTrcListFiles;
  const char* pattern = task.mFileInfo.name != nullptr ? task.mFileInfo.name : "";
  if (task.mState == kTrcStart) {
    // This flow does its own start because it also resets the result. mMounted is false from here,
    // so the mount can start without the unmount that Remount would do.
    task.mMounted = false;
    task.mResult = -1;
    TrcSetState(task, kTrcMount);
  }
  switch (task.mState) {
    case kTrcMount:
      if (task.mSubState == 0) {
        TrcSteps::StartMount(task);
        break;
      }
      // A mount result of 3 is not accepted here; it ends the flow and becomes its result.
      if (mTaskTrcMount.mResult == 0) {
        task.mMounted = true;
        task.mResult = 0;
        TrcSetState(task, kListEntries);
      } else {
        task.mResult = mTaskTrcMount.mResult;
        TrcSetState(task, kTrcFinish);
      }
      break;
    case kListEntries: {
      const bool first = task.mSubState == 0;
      const FindResult* found = Find(task.mCardID, pattern, first);
      if (found->message.result == kTrcNotFound) {
        // An empty listing is reported as 11, while running out after at least one entry leaves 0.
        // With two entries of ours the game gets two MSG_FILE_FOUND and then MSG_TRC_LIST_FILES
        // with 0.
        if (first) task.mResult = kTrcNotFound;
        TrcSetState(task, kTrcFinish);
        break;
      }
      if (TrcIsOurFile(pattern)) {
        // Copies the whole message, whose name points into the search record; GetMessage makes the
        // game's own copy before the next step can change it.
        static_cast<RVLMessage&>(mTaskMsg) = found->message;
        mTaskMsg.type = MSG_FILE_FOUND;
        mTaskMsg.result = 0;
      }
      // Any nonzero value would do: it makes the next step continue the search instead of
      // beginning it again.
      task.mSubState = kSpaceNext;
      break;
    }
    case kTrcFinish: TrcSteps::End(task, MSG_TRC_LIST_FILES); break;
    default: break;
  }
}

}  // namespace Veskmc
