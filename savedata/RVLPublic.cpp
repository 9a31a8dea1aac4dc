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
  task.Clear();
  task.TaskTrc::Init(true);
  task.mCardID = card;
}

void PreparePlain(RvlTask& task) { task.RvlTask::Init(true); }

void PreparePlain(RvlTask& task, const CardID& card) {
  task.RvlTask::Init(true);
  task.mCardID = card;
}

void CopyName(char (&field)[kTaskNameBytes], const char* name) {
  std::memset(field, 0, sizeof field);
  if (name != nullptr) std::strncpy(field, name, sizeof field - 1);
}

constexpr uint32_t kCardNameTextId = 10;
constinit uint16_t sCardName[RVLInterface::kCardNameBytes / 2] = {};

}  // namespace

void RVLInterface::TrcStartGame(const StartGameInfo& info) {
  CheckVersion();
  {
    TaskLock lock(mMutex);
    PrepareFlow(mTaskTrcStartGame, info.cardId);
    mTaskTrcStartGame.mStartInfo = info;
  }
  Start(&mTaskTrcStartGame);
}

void RVLInterface::TrcCardExists(const CardID& card) {
  {
    TaskLock lock(mMutex);
    PrepareFlow(mTaskTrcCardExists, card);
  }
  Start(&mTaskTrcCardExists);
}

void RVLInterface::TrcGetCardInfo(const CardID& card) {
  {
    TaskLock lock(mMutex);
    PrepareFlow(mTaskTrcGetCardInfo, card);
    mTaskTrcGetCardInfo.mCardInfo = CardInfo{};
    mTaskTrcGetCardInfo.mCardInfo.card = card;
  }
  Start(&mTaskTrcGetCardInfo);
}

void RVLInterface::TrcLoadFile(const CardID& card, const FileInfo& file) {
  {
    TaskLock lock(mMutex);
    PrepareFlow(mTaskTrcLoadFile, card);
    mTaskTrcLoadFile.mFileInfo = file;
  }
  Start(&mTaskTrcLoadFile);
}

void RVLInterface::TrcSaveFile(const CardID& card, const FileInfo& file) {
  {
    TaskLock lock(mMutex);
    PrepareFlow(mTaskTrcSaveFile, card);
    mTaskTrcSaveFile.mFileInfo = file;
    mTaskTrcSaveFile.mpRequestedName = file.name;
  }
  Start(&mTaskTrcSaveFile);
}

void RVLInterface::TrcCheckSpace(const CardID& card, const FileInfo& file) {
  {
    TaskLock lock(mMutex);
    TaskTrcCheckSpace& task = mTaskTrcCheckSpace;  // no Clear and no Init: a sub-flow's fields too
    task.mResult = -1;
    task.mNotify = true;
    task.mState = 0;
    task.mCardID = card;
    task.mFileInfo = file;
    task.mParentTaskID = TASK_TRC_CHECK_SPACE;
    task.mOutcome = 0;
    task.mpFound = nullptr;
    task.mBlocksNeeded = 0;
    task.mFilesNeeded = 0;
    task.mFileExists = false;
  }
  Start(&mTaskTrcCheckSpace);
}

void RVLInterface::TrcListFiles(const CardID& card, const FileInfo& file) {
  {
    TaskLock lock(mMutex);
    PrepareFlow(mTaskTrcListFiles, card);
    mTaskTrcListFiles.mFileInfo = file;
  }
  Start(&mTaskTrcListFiles);
}

void RVLInterface::TrcDeleteFile(const CardID& card, const FileInfo& file) {
  {
    TaskLock lock(mMutex);
    PrepareFlow(mTaskTrcDeleteFile, card);
    mTaskTrcDeleteFile.mFileInfo = file;
  }
  Start(&mTaskTrcDeleteFile);
}

void RVLInterface::CardExists(const CardID& card) {
  {
    TaskLock lock(mMutex);
    PreparePlain(mTaskCardExists, card);
  }
  Start(&mTaskCardExists);
}

void RVLInterface::GetCardInfo(const CardID& card) {
  {
    TaskLock lock(mMutex);
    PreparePlain(mTaskGetCardInfo, card);
  }
  Start(&mTaskGetCardInfo);
}

void RVLInterface::Mount(const CardID& card) {
  {
    TaskLock lock(mMutex);
    PreparePlain(mTaskMount, card);
  }
  Start(&mTaskMount);
}

void RVLInterface::Unmount(const CardID& card) {
  {
    TaskLock lock(mMutex);
    PreparePlain(mTaskUnmount, card);
  }
  Start(&mTaskUnmount);
}

void RVLInterface::OpenFile(const CardID& card, const FileInfo& file, FileOpenMode mode) {
  {
    TaskLock lock(mMutex);
    PreparePlain(mTaskOpen, card);
    mTaskOpen.mpFileInfo = &file;
    mTaskOpen.mOpenMode = mode;
  }
  Start(&mTaskOpen);
}

void RVLInterface::CloseFile(OpenFileDescriptor* file) {
  {
    TaskLock lock(mMutex);
    PreparePlain(mTaskClose);
    mTaskClose.mpFile = file;
  }
  Start(&mTaskClose);
}

void RVLInterface::Read(OpenFileDescriptor* file, void* buffer, int size) {
  {
    TaskLock lock(mMutex);
    PreparePlain(mTaskRead);
    mTaskRead.mpFile = file;
    mTaskRead.mpBuffer = buffer;
    mTaskRead.mSize = size;
  }
  Start(&mTaskRead);
}

void RVLInterface::Write(OpenFileDescriptor* file, const void* buffer, int size) {
  {
    TaskLock lock(mMutex);
    PreparePlain(mTaskWrite);
    mTaskWrite.mpFile = file;
    mTaskWrite.mpBuffer = buffer;
    mTaskWrite.mSize = size;
  }
  Start(&mTaskWrite);
}

void RVLInterface::Seek(OpenFileDescriptor* file, int offset, SeekFrom origin) {
  {
    TaskLock lock(mMutex);
    PreparePlain(mTaskSeek);
    mTaskSeek.mpFile = file;
    mTaskSeek.mOffset = offset;
    mTaskSeek.mSeekFrom = origin;
  }
  Start(&mTaskSeek);
}

void RVLInterface::Flush(OpenFileDescriptor* file) {
  {
    TaskLock lock(mMutex);
    PreparePlain(mTaskFlush);
    mTaskFlush.mpFile = file;
  }
  Start(&mTaskFlush);
}

void RVLInterface::DeleteFile(const CardID& card, const char*, const char* name) {
  {
    TaskLock lock(mMutex);
    PreparePlain(mTaskDelete, card);
    CopyName(mTaskDelete.mName, name);
  }
  Start(&mTaskDelete);
}

void RVLInterface::SetFileAttribute(const CardID& card, const char*, const char* name, FileAttribute attribute) {
  {
    TaskLock lock(mMutex);
    PreparePlain(mTaskSetAttribute, card);
    CopyName(mTaskSetAttribute.mName, name);
    mTaskSetAttribute.mAttribute = attribute;
  }
  Start(&mTaskSetAttribute);
}

void RVLInterface::FindFile(const CardID& card, const char*, const char* pattern) {
  {
    TaskLock lock(mMutex);
    PreparePlain(mTaskFind, card);
    CopyName(mTaskFind.mName, pattern);
    mTaskFind.mFoundCount = 0;
  }
  Start(&mTaskFind);
}

const uint16_t* RVLInterface::GetCardName(const CardID& card) {
  return GetCardName(card, sCardName, static_cast<int>(sizeof sCardName));
}

uint16_t* RVLInterface::GetCardName(const CardID& card, uint16_t* buffer, int size) {
  if (buffer == nullptr || size <= 0) return buffer;
  TaskLock lock(mMutex);
  std::memset(buffer, 0, static_cast<size_t>(size));
  const uint16_t slot[2] = {static_cast<uint16_t>('A' + card.slot), 0};
  const uint16_t* name = Locale::GetString(kCardNameTextId, "s", slot);
  const int characters = std::min(Locale::GetWstrLength(name), size / 2);
  if (characters > 0) std::memcpy(buffer, name, static_cast<size_t>(characters) * 2);
  return buffer;
}

}  // namespace Veskmc
