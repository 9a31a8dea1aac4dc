// The interface's public operations: each fills its task object under the
// interface's own mutex and then starts it under the task mutex (never both at once).

#include <cstring>

#include "savedata/Locale.h"
#include "savedata/RVLInterface.h"
#include "savedata/TaskLock.h"

namespace Veskmc {

namespace {

// A flow's preparation: its own Clear, then the flow's Init for the game.
void PrepareFlow(TaskTrc& task, const CardID& card) {
  // Both resets come before any parameter is stored, so callers must set their own fields after
  // this call.
  task.Clear();
  task.TaskTrc::Init(true);
  task.mCardID = card;
}

void PreparePlain(RvlTask& task) { task.RvlTask::Init(true); }

void PreparePlain(RvlTask& task, const CardID& card) {
  // The qualified name picks RvlTask's Init even if the derived task has one of its own; fields
  // particular to the task are left to the caller.
  task.RvlTask::Init(true);
  task.mCardID = card;
}

void CopyName(char (&field)[kTaskNameBytes], const char* name) {
  // The name is copied, so the caller's string may go away once the operation returns. Clearing
  // first and copying one byte less than the field keeps it terminated; a longer name is cut and a
  // null one becomes empty.
  std::memset(field, 0, sizeof field);
  if (name != nullptr) std::strncpy(field, name, sizeof field - 1);
}

constexpr uint32_t kCardNameTextId = 10;
// Shared by the calls that pass no buffer; the 96 bytes hold 48 characters.
constinit uint16_t sCardName[RVLInterface::kCardNameBytes / 2] = {};

}  // namespace

template <class Fill>
void RVLInterface::StartPrepared(Task* task, Fill fill) {
  {
    // The inner block releases this lock before Start takes the other one. The fill functions
    // capture the operation's parameters by reference, which works because they run here, before
    // the operation returns.
    TaskLock lock(mMutex);
    fill();
  }
  Start(task);
}

void RVLInterface::TrcStartGame(const StartGameInfo& info) {
  CheckVersion();
  StartPrepared(&mTaskTrcStartGame, [&] {
    PrepareFlow(mTaskTrcStartGame, info.cardId);
    mTaskTrcStartGame.mStartInfo = info;
  });
}

void RVLInterface::TrcCardExists(const CardID& card) {
  StartPrepared(&mTaskTrcCardExists, [&] {
    PrepareFlow(mTaskTrcCardExists, card);
  });
}

void RVLInterface::TrcGetCardInfo(const CardID& card) {
  StartPrepared(&mTaskTrcGetCardInfo, [&] {
    PrepareFlow(mTaskTrcGetCardInfo, card);
    // The flow copies these fields into its end message without filling them itself, so what is
    // set here is what the game receives.
    mTaskTrcGetCardInfo.mCardInfo = CardInfo{};
    mTaskTrcGetCardInfo.mCardInfo.card = card;
  });
}

void RVLInterface::TrcLoadFile(const CardID& card, const FileInfo& file) {
  StartPrepared(&mTaskTrcLoadFile, [&] {
    PrepareFlow(mTaskTrcLoadFile, card);
    mTaskTrcLoadFile.mFileInfo = file;
  });
}

void RVLInterface::TrcSaveFile(const CardID& card, const FileInfo& file) {
  StartPrepared(&mTaskTrcSaveFile, [&] {
    PrepareFlow(mTaskTrcSaveFile, card);
    mTaskTrcSaveFile.mFileInfo = file;
    mTaskTrcSaveFile.mpRequestedName = file.name;
  });
}

void RVLInterface::TrcCheckSpace(const CardID& card, const FileInfo& file) {
  StartPrepared(&mTaskTrcCheckSpace, [&] {
    TaskTrcCheckSpace& task = mTaskTrcCheckSpace;  // no Clear and no Init: a sub-flow's fields too
    task.mResult = -1;
    // Makes the flow show the game each matching file and wait for its answer. The save flow
    // clears this flag when it runs the same task as a sub-flow.
    task.mNotify = true;
    task.mState = 0;
    task.mCardID = card;
    task.mFileInfo = file;
    // The task counts as its own parent here, which gives its questions the default decline label.
    task.mParentTaskID = TASK_TRC_CHECK_SPACE;
    task.mOutcome = 0;
    task.mpFound = nullptr;
    task.mBlocksNeeded = 0;
    task.mFilesNeeded = 0;
    task.mFileExists = false;
  });
}

void RVLInterface::TrcListFiles(const CardID& card, const FileInfo& file) {
  StartPrepared(&mTaskTrcListFiles, [&] {
    PrepareFlow(mTaskTrcListFiles, card);
    mTaskTrcListFiles.mFileInfo = file;
  });
}

void RVLInterface::TrcDeleteFile(const CardID& card, const FileInfo& file) {
  StartPrepared(&mTaskTrcDeleteFile, [&] {
    PrepareFlow(mTaskTrcDeleteFile, card);
    mTaskTrcDeleteFile.mFileInfo = file;
  });
}

void RVLInterface::CardExists(const CardID& card) {
  StartPrepared(&mTaskCardExists, [&] {
    PreparePlain(mTaskCardExists, card);
  });
}

void RVLInterface::GetCardInfo(const CardID& card) {
  StartPrepared(&mTaskGetCardInfo, [&] {
    PreparePlain(mTaskGetCardInfo, card);
  });
}

void RVLInterface::Mount(const CardID& card) {
  StartPrepared(&mTaskMount, [&] {
    PreparePlain(mTaskMount, card);
  });
}

void RVLInterface::Unmount(const CardID& card) {
  StartPrepared(&mTaskUnmount, [&] {
    PreparePlain(mTaskUnmount, card);
  });
}

void RVLInterface::OpenFile(const CardID& card, const FileInfo& file, FileOpenMode mode) {
  StartPrepared(&mTaskOpen, [&] {
    PreparePlain(mTaskOpen, card);
    // Keeps the address, not a copy: the FileInfo must stay alive until MSG_OPEN_FILE has arrived,
    // since the worker reads it in a later step and takes the name for the message from it.
    mTaskOpen.mpFileInfo = &file;
    mTaskOpen.mOpenMode = mode;
  });
}

void RVLInterface::CloseFile(OpenFileDescriptor* file) {
  StartPrepared(&mTaskClose, [&] {
    PreparePlain(mTaskClose);
    mTaskClose.mpFile = file;
  });
}

void RVLInterface::Read(OpenFileDescriptor* file, void* buffer, int size) {
  StartPrepared(&mTaskRead, [&] {
    PreparePlain(mTaskRead);
    mTaskRead.mpFile = file;
    // The worker fills this buffer after the call has returned, so it must stay valid until
    // MSG_READ.
    mTaskRead.mpBuffer = buffer;
    mTaskRead.mSize = size;
  });
}

void RVLInterface::Write(OpenFileDescriptor* file, const void* buffer, int size) {
  StartPrepared(&mTaskWrite, [&] {
    PreparePlain(mTaskWrite);
    mTaskWrite.mpFile = file;
    // The data is read in a later worker step, so the game must leave the buffer unchanged until
    // MSG_WRITE.
    mTaskWrite.mpBuffer = buffer;
    mTaskWrite.mSize = size;
  });
}

void RVLInterface::Seek(OpenFileDescriptor* file, int offset, SeekFrom origin) {
  StartPrepared(&mTaskSeek, [&] {
    PreparePlain(mTaskSeek);
    mTaskSeek.mpFile = file;
    // Offset and origin are recorded, but the update routine answers 0 without using them.
    mTaskSeek.mOffset = offset;
    mTaskSeek.mSeekFrom = origin;
  });
}

void RVLInterface::Flush(OpenFileDescriptor* file) {
  StartPrepared(&mTaskFlush, [&] {
    PreparePlain(mTaskFlush);
    mTaskFlush.mpFile = file;
  });
}

void RVLInterface::DeleteFile(const CardID& card, const char*, const char* name) {
  // The directory argument has no name and is ignored; the file is found by card and name alone.
  StartPrepared(&mTaskDelete, [&] {
    PreparePlain(mTaskDelete, card);
    CopyName(mTaskDelete.mName, name);
  });
}

void RVLInterface::SetFileAttribute(const CardID& card, const char*, const char* name, FileAttribute attribute) {
  StartPrepared(&mTaskSetAttribute, [&] {
    PreparePlain(mTaskSetAttribute, card);
    CopyName(mTaskSetAttribute.mName, name);
    mTaskSetAttribute.mAttribute = attribute;
  });
}

void RVLInterface::FindFile(const CardID& card, const char*, const char* pattern) {
  StartPrepared(&mTaskFind, [&] {
    PreparePlain(mTaskFind, card);
    // The pattern travels in the name field; Find hands it to WildCardCompare, where '*' stands
    // for any run of characters and '?' for one.
    CopyName(mTaskFind.mName, pattern);
    mTaskFind.mFoundCount = 0;
  });
}

const uint16_t* RVLInterface::GetCardName(const CardID& card) {
  // The result points at the shared buffer, so the next call of this form overwrites it.
  return GetCardName(card, sCardName, static_cast<int>(sizeof sCardName));
}

uint16_t* RVLInterface::GetCardName(const CardID& card, uint16_t* buffer, int size) {
  if (buffer == nullptr || size <= 0) return buffer;
  TaskLock lock(mMutex);
  // size counts bytes, not characters. The whole buffer is zeroed first, so whatever the name does
  // not cover reads as the end of the string.
  std::memset(buffer, 0, static_cast<size_t>(size));
  // A one-letter string for the slot: slot 0 gives "A" and slot 1 gives "B".
  const uint16_t slot[2] = {static_cast<uint16_t>('A' + card.slot), 0};
  const uint16_t* name = Locale::GetString(kCardNameTextId, "s", slot);
  // Each character takes two bytes, so size / 2 is what fits: 96 bytes allow 48.
  const int characters = std::min(Locale::GetWstrLength(name), size / 2);
  if (characters > 0) std::memcpy(buffer, name, static_cast<size_t>(characters) * 2);
  return buffer;
}

}  // namespace Veskmc
