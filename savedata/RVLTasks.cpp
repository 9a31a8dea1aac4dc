// The plain tasks: each calls the driver once in the step it first runs, turns the
// driver's code into its own result, ends, and answers the game when the game started
// it. The find task and the directory search step are here too.

#include <cstring>

#include "savedata/RVLInterface.h"

namespace Veskmc {

namespace {

// The driver's codes as the open, the read and write, and the delete and set-attribute
// tasks report them.
int OpenResult(int code) {
  // Codes without a case of their own, DRIVER_NO_MEMORY included, become the general failure 1.
  switch (code) {
    case DRIVER_OK: return 0;
    case DRIVER_CORRUPT: return 14;
    case DRIVER_NO_SUCH_ENTRY: return 11;
    default: return 1;
  }
}

int TransferResult(int code) {
  switch (code) {
    case DRIVER_OK: return 0;
    case DRIVER_ACCESS_DENIED: return 8;
    case DRIVER_CORRUPT: return 14;
    case DRIVER_TOO_MANY_BLOCKS: return 9;
    case DRIVER_TOO_MANY_FILES: return 7;
    // A missing entry is 10 here but 11 for the open and delete tasks, which is why the tables
    // cannot be merged.
    case DRIVER_NO_SUCH_ENTRY: return 10;
    default: return 1;
  }
}

int RemoveResult(int code) {
  switch (code) {
    case DRIVER_OK: return 0;
    case DRIVER_ACCESS_DENIED: return 8;
    case DRIVER_NO_SUCH_ENTRY: return 11;
    default: return 1;
  }
}

// Keeps success or failure and drops the reason.
int PassFail(int code) { return code == DRIVER_OK ? 0 : 1; }

// The search record of Find.
constinit FindInfoStruct g_findRecord{};

constexpr int32_t kFindStart = 0;
constexpr int32_t kFindFirst = 12;
constexpr int32_t kFindNext = 13;
constexpr int32_t kFindEnd = 123;

}  // namespace

void RVLInterface::EndPlainTask(RvlTask& task, MessageType type, int result) {
  // The task is ended before the message is built; reading mNotify afterwards works because task
  // objects are static. A task started without notification ends silently.
  mTaskManager.EndTask(&task);
  if (!task.mNotify) return;
  // This wipes the detail, so the update routines fill it in after calling EndPlainTask. Anything
  // they stored there earlier would be lost.
  mTaskMsg.Empty();
  mTaskMsg.type = type;
  mTaskMsg.result = result;
}

void RVLInterface::UpdateTaskCardExists() {
  RvlTask& task = mTaskCardExists;
  const int result = PassFail(DriverCall([&](RVLDriver& driver) { return driver.CardExists(task.mCardID); }));
  task.mResult = result;
  EndPlainTask(task, MSG_CARD_EXISTS, result);
  if (task.mNotify) mTaskMsg.detail.cardId = task.mCardID;
}

void RVLInterface::UpdateTaskGetCardInfo() {
  // Answers at once without asking the driver: result 0 and two zero values.
  EndPlainTask(mTaskGetCardInfo, MSG_GET_CARD_INFO, 0);
  if (mTaskGetCardInfo.mNotify) {
    mTaskMsg.detail.cardInfo[0] = 0;
    mTaskMsg.detail.cardInfo[1] = 0;
  }
}

void RVLInterface::UpdateTaskMount() {
  RvlTask& task = mTaskMount;
  const int result = PassFail(DriverCall([&](RVLDriver& driver) { return driver.Mount(task.mCardID); }));
  task.mResult = result;
  EndPlainTask(task, MSG_MOUNT, result);
}

void RVLInterface::UpdateTaskUnmount() {
  const int result =
      PassFail(DriverCall([&](RVLDriver& driver) { return driver.Unmount(mTaskUnmount.mCardID); }));
  EndPlainTask(mTaskUnmount, MSG_UNMOUNT, result);
}

void RVLInterface::UpdateTaskOpen() {
  TaskOpen& task = mTaskOpen;
  // Stays null unless the driver stores a descriptor, so the game can tell a failed open by the
  // descriptor as well as by the result.
  OpenFileDescriptor* opened = nullptr;
  const int result = OpenResult(DriverCall(
      [&](RVLDriver& driver) { return driver.OpenFile(task.mCardID, task.mpFileInfo, task.mOpenMode, &opened); }));
  EndPlainTask(task, MSG_OPEN_FILE, result);
  if (task.mNotify) {
    mTaskMsg.detail.descriptor = opened;
    mTaskMsg.detail.fileName = task.mpFileInfo != nullptr ? task.mpFileInfo->name : nullptr;
  }
}

void RVLInterface::UpdateTaskClose() {
  const int result = PassFail(DriverCall([&](RVLDriver& driver) { return driver.CloseFile(mTaskClose.mpFile); }));
  EndPlainTask(mTaskClose, MSG_CLOSE_FILE, result);
}

void RVLInterface::UpdateTaskRead() {
  TaskRead& task = mTaskRead;
  int count = 0;
  const int result = TransferResult(
      DriverCall([&](RVLDriver& driver) { return driver.ReadFile(task.mpFile, task.mpBuffer, task.mSize, &count); }));
  // The load flow has no direct view of the game's own reads and polls this flag while it waits. A
  // later successful read does not reset it; the flow clears it when it posts its next read
  // request.
  if (result != 0) mReadFailed = true;
  EndPlainTask(task, MSG_READ, result);
  if (task.mNotify) mTaskMsg.detail.bytesRead = count;
}

void RVLInterface::UpdateTaskWrite() {
  TaskWrite& task = mTaskWrite;
  int count = 0;
  const int result = TransferResult(
      DriverCall([&](RVLDriver& driver) { return driver.WriteFile(task.mpFile, task.mpBuffer, task.mSize, &count); }));
  // The same signal for the save flow, which clears it as it posts its write request.
  if (result != 0) mWriteFailed = true;
  EndPlainTask(task, MSG_WRITE, result);
  if (task.mNotify) mTaskMsg.detail.bytesWritten = count;
}

// The position does not change: the library reads and writes its files in order.
void RVLInterface::UpdateTaskSeek() { EndPlainTask(mTaskSeek, MSG_SEEK, 0); }

void RVLInterface::UpdateTaskFlush() {
  const int result =
      PassFail(DriverCall([&](RVLDriver& driver) { return driver.FlushWriteBuffer(mTaskFlush.mpFile); }));
  EndPlainTask(mTaskFlush, MSG_FLUSH, result);
}

void RVLInterface::UpdateTaskDelete() {
  // The driver's delete takes a FileInfo; the name points into the static task object, which
  // outlives the call.
  FileInfo description;
  description.name = mTaskDelete.mName;
  const int result =
      RemoveResult(DriverCall([&](RVLDriver& driver) { return driver.DeleteFile(mTaskDelete.mCardID, &description); }));
  EndPlainTask(mTaskDelete, MSG_DELETE_FILE, result);
}

void RVLInterface::UpdateTaskSetAttribute() {
  TaskSetAttribute& task = mTaskSetAttribute;
  const int result = RemoveResult(
      DriverCall([&](RVLDriver& driver) { return driver.SetAttributes(task.mCardID, task.mName, task.mAttribute); }));
  EndPlainTask(task, MSG_SET_FILE_ATTRIBUTE, result);
}

void RVLInterface::UpdateTaskFindFile() {
  TaskFind& task = mTaskFind;
  // The first search happens in the very step that leaves the start state.
  if (task.mState == kFindStart) task.mState = kFindFirst;
  if (task.mState == kFindFirst || task.mState == kFindNext) {
    const FindResult* found = Find(task.mCardID, task.mName, task.mState == kFindFirst);
    // Find reports a driver error, a missing driver and a non-matching entry with this same code,
    // so each of them ends the search here.
    if (found->message.result == DRIVER_NO_SUCH_ENTRY) {
      // Ends without a message; the next step posts MSG_FIND_FILE. Two matching entries thus take
      // four steps: found, found, a silent one, and the end.
      task.mState = kFindEnd;
      return;
    }
    ++task.mFoundCount;
    if (task.mNotify) {
      mTaskMsg.type = MSG_FILE_FOUND;
      mTaskMsg.result = 0;
      mTaskMsg.detail = found->message.detail;
      mTaskMsg.argCount = found->message.argCount;
      std::memcpy(mTaskMsg.args, found->message.args, sizeof mTaskMsg.args);
    }
    task.mState = kFindNext;
    return;
  }
  EndPlainTask(task, MSG_FIND_FILE, 0);
}

FindResult* RVLInterface::Find(const CardID& card, const char* pattern, bool first) {
  mFindResult.message.Empty();
  std::memset(mFindResult.name, 0, sizeof mFindResult.name);
  mFindResult.message.type = MSG_FILE_FOUND;
  // Preset to "not found", so the early return below needs no result of its own.
  mFindResult.message.result = DRIVER_NO_SUCH_ENTRY;
  // The record is wiped for each call but keeps its card. FindNext takes no argument, so it
  // continues in the record FindFirst was given: that must be this same static object, and one
  // search at a time can use it. The find task, the check-space flow and the list flow share it.
  const CardID kept = g_findRecord.card;
  g_findRecord = FindInfoStruct{};
  g_findRecord.card = kept;
  // Goes in as the pattern and is read back below as the name of the entry found.
  g_findRecord.name = pattern;
  const int code = DriverCall([&](RVLDriver& driver) {
    return first ? driver.FindFirst(card, &g_findRecord) : driver.FindNext();
  });
  if (code != DRIVER_OK || WildCardCompare(pattern, g_findRecord.name) != 0) return &mFindResult;
  mFindResult.message.result = 0;
  Message::DetailInfo::FileInfo& entry = mFindResult.message.detail.fileInfo;
  entry.name = g_findRecord.name;
  entry.size = g_findRecord.length;
  entry.reserved = g_findRecord.extra[0];
  // mpDriver is not null here: without a driver, DriverCall would not have returned DRIVER_OK.
  entry.isOurs = mpDriver->IsOurFile(g_findRecord.name, "");
  entry.flags[0] = 0;
  entry.flags[1] = 0;
  // A copy of its own, since the next Find resets the record entry.name points into. The memset
  // above supplies the terminator for a name that fills the field.
  std::strncpy(mFindResult.name, g_findRecord.name, sizeof mFindResult.name - 1);
  return &mFindResult;
}

int WildCardCompare(const char* pattern, const char* name) {
  // Returns 0 for a match and a nonzero value otherwise, so a null argument counts as no match.
  if (pattern == nullptr || name == nullptr) return 1;
  const char* p = pattern;
  const char* n = name;
  // The part before the first '*' must match character by character. A pattern that runs out first
  // fails too, as its terminator differs from the name's character.
  while (*n != 0 && *p != '*') {
    if (*p != *n && *p != '?') return 1;
    ++p;
    ++n;
  }
  const char* retryPattern = nullptr;
  const char* retryName = nullptr;
  while (*n != 0) {
    // A star at the end matches whatever is left. Otherwise the place after the star is
    // remembered, together with the next start in the name to try.
    if (*p == '*') {
      if (*++p == 0) return 0;
      retryPattern = p;
      retryName = n + 1;
    } else if (*p == *n || *p == '?') {
      ++p;
      ++n;
    } else {
      // The text after the star did not fit here, so it is tried one character further on. For
      // "a*bc" and "abbc", "bc" fails at the first b, restarts at the second and matches.
      // retryPattern is set by then, because this loop is entered with the pattern at a star.
      p = retryPattern;
      n = retryName++;
    }
  }
  while (*p == '*') ++p;
  // The name is used up; a pattern that is too becomes 0, and a remainder gives its first
  // character: "ab" against "a" returns the code of 'b', 98.
  return static_cast<unsigned char>(*p);
}

}  // namespace Veskmc
