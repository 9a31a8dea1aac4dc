#pragma once
// The library's tasks. Every operation of the interface fills one static task object
// and starts it; the worker thread advances the current task one step at a time. A
// task started while another is current interrupts it: the interrupted one waits on
// the manager's stack and resumes, at its own state, when the new one ends.

#include <atomic>
#include <cstdint>

#include "savedata/Message.h"
#include "savedata/VeskmcTypes.h"

namespace Veskmc {

enum TaskID : uint32_t {
  TASK_NONE = 0,
  // The user-message flows; 1 to 7 are counted by the manager.
  TASK_TRC_START_GAME = 1,
  TASK_TRC_CARD_EXISTS = 2,
  TASK_TRC_GET_CARD_INFO = 3,
  TASK_TRC_LOAD_FILE = 4,
  TASK_TRC_SAVE_FILE = 5,
  TASK_TRC_DELETE_FILE = 6,
  TASK_TRC_LIST_FILES = 7,
  TASK_TRC_MOUNT = 8,
  TASK_TRC_MOUNT_OPERATION = 9,
  // The plain tasks.
  TASK_CARD_EXISTS = 10,
  TASK_GET_CARD_INFO = 11,
  TASK_MOUNT = 12,
  TASK_UNMOUNT = 13,
  TASK_OPEN = 16,
  TASK_CLOSE = 17,
  TASK_DELETE = 18,
  TASK_SEEK = 19,
  TASK_READ = 20,
  TASK_WRITE = 21,
  TASK_FLUSH = 22,
  TASK_SET_ATTRIBUTE = 23,
  TASK_FIND = 24,
  TASK_TRC_CHECK_SPACE = 25,
};

constexpr bool IsCountedTrcTask(TaskID id) { return id >= TASK_TRC_START_GAME && id <= TASK_TRC_LIST_FILES; }

class TaskManager;

class Task {
 public:
  constexpr Task(TaskManager* manager, TaskID id) : mpManager(manager), mTaskID(id) {}
  virtual void Init(bool) {
    mState = 0;
    mSubState = 0;
  }

  TaskManager* mpManager;
  TaskID mTaskID;
  int32_t mState = 0;     // the step the task is in; 0 when it starts
  int32_t mSubState = 0;  // the place inside a step
};

class RvlTask : public Task {
 public:
  using Task::Task;
  void Init(bool notify) override {
    mCardID.slot = 0;
    mResult = -1;
    mNotify = notify;
    mState = 0;
  }

  CardID mCardID;
  int32_t mResult = -1;  // -1 while running; its result code once ended
  bool mNotify = false;  // the game started it (it answers with a message)
};

// The base of the user-message flows.
class TaskTrc : public RvlTask {
 public:
  using RvlTask::RvlTask;
  void Init(bool notify) override {
    Clear();
    RvlTask::Init(notify);
  }
  virtual void Clear() {
    mpOpenFile = nullptr;
    mMounted = false;
    mFileOpened = false;
  }

  OpenFileDescriptor* mpOpenFile = nullptr;
  bool mMounted = false;     // must unmount its card when it ends
  bool mFileOpened = false;  // has a file open
};

// The current task and the stack of interrupted ones. Changed by the public
// operations (on the game's thread) and by the tasks' steps (on the worker), each
// under the task mutex; the worker and IsBusy read the current task without it.
class TaskManager {
 public:
  static constexpr int kStackSize = 16;

  // Interrupts the current task (kept while the stack has room, lost otherwise) and
  // makes `task` current from its first step.
  void StartTask(Task* task);
  // Ends the current task `task`: the last interrupted one resumes, or none is current.
  void EndTask(Task* task);
  void UpdateCurrentTask() {}

  Task* Current() const { return mpCurrentTask.load(std::memory_order_acquire); }

  std::atomic<Task*> mpCurrentTask{nullptr};
  Task* mTaskStack[kStackSize] = {};
  int32_t mStackDepth = 0;
  int32_t mTrcTaskCount = 0;  // tasks of kinds 1 to 7 started and not ended
};

// The plain tasks and their parameters.
class TaskCardExists : public RvlTask {
 public:
  constexpr explicit TaskCardExists(TaskManager* manager) : RvlTask(manager, TASK_CARD_EXISTS) {}
};
class TaskGetCardInfo : public RvlTask {
 public:
  constexpr explicit TaskGetCardInfo(TaskManager* manager) : RvlTask(manager, TASK_GET_CARD_INFO) {}
};
class TaskMount : public RvlTask {
 public:
  constexpr explicit TaskMount(TaskManager* manager) : RvlTask(manager, TASK_MOUNT) {}
};
class TaskUnmount : public RvlTask {
 public:
  constexpr explicit TaskUnmount(TaskManager* manager) : RvlTask(manager, TASK_UNMOUNT) {}
};
class TaskOpen : public RvlTask {
 public:
  constexpr explicit TaskOpen(TaskManager* manager) : RvlTask(manager, TASK_OPEN) {}
  const FileInfo* mpFileInfo = nullptr;  // the caller's: it must last until the open is reported
  FileOpenMode mOpenMode = FILE_OPEN_EXISTING;
};
class TaskClose : public RvlTask {
 public:
  constexpr explicit TaskClose(TaskManager* manager) : RvlTask(manager, TASK_CLOSE) {}
  OpenFileDescriptor* mpFile = nullptr;
};
class TaskFlush : public RvlTask {
 public:
  constexpr explicit TaskFlush(TaskManager* manager) : RvlTask(manager, TASK_FLUSH) {}
  OpenFileDescriptor* mpFile = nullptr;
};
class TaskRead : public RvlTask {
 public:
  constexpr explicit TaskRead(TaskManager* manager) : RvlTask(manager, TASK_READ) {}
  OpenFileDescriptor* mpFile = nullptr;
  void* mpBuffer = nullptr;
  int32_t mSize = 0;
};
class TaskWrite : public RvlTask {
 public:
  constexpr explicit TaskWrite(TaskManager* manager) : RvlTask(manager, TASK_WRITE) {}
  OpenFileDescriptor* mpFile = nullptr;
  const void* mpBuffer = nullptr;
  int32_t mSize = 0;
};
class TaskSeek : public RvlTask {
 public:
  constexpr explicit TaskSeek(TaskManager* manager) : RvlTask(manager, TASK_SEEK) {}
  OpenFileDescriptor* mpFile = nullptr;
  int32_t mOffset = 0;
  SeekFrom mSeekFrom = SEEK_FROM_START;
};

// A file name the plain tasks keep: at most 35 bytes and a terminator.
inline constexpr int kTaskNameBytes = 36;

class TaskDelete : public RvlTask {
 public:
  constexpr explicit TaskDelete(TaskManager* manager) : RvlTask(manager, TASK_DELETE) {}
  char mName[kTaskNameBytes] = {};
};
class TaskSetAttribute : public RvlTask {
 public:
  constexpr explicit TaskSetAttribute(TaskManager* manager) : RvlTask(manager, TASK_SET_ATTRIBUTE) {}
  char mName[kTaskNameBytes] = {};
  FileAttribute mAttribute = 0;
};
class TaskFind : public RvlTask {
 public:
  constexpr explicit TaskFind(TaskManager* manager) : RvlTask(manager, TASK_FIND) {}
  char mName[kTaskNameBytes] = {};  // the search pattern
  int32_t mFoundCount = 0;
};

// The flows' parameter blocks and task objects: what their public operations store.

// The start-up flow's parameters.
struct StartGameInfo {
  FileInfo fileInfo;           // the game's save file; its name is the pattern "*"
  uint32_t blocksNeeded = 0;   // blocks the game's save needs
  CardID cardId;               // the card to work on
  bool searchSlots = false;
  const char* altFileName = nullptr;
  uint32_t filesNeeded = 0;
  uint32_t altBlocksNeeded = 0;
  bool useAltFile = false;
};

struct CardInfo {
  CardID card;
  uint32_t values[2] = {};
};

class TaskTrcStartGame : public TaskTrc {
 public:
  constexpr explicit TaskTrcStartGame(TaskManager* manager) : TaskTrc(manager, TASK_TRC_START_GAME) {}
  void Clear() override {
    TaskTrc::Clear();
    mStartInfo = StartGameInfo{};
    mMountResult = 0;
  }
  StartGameInfo mStartInfo;
  int32_t mMountResult = 0;
};
class TaskTrcCardExists : public TaskTrc {
 public:
  constexpr explicit TaskTrcCardExists(TaskManager* manager) : TaskTrc(manager, TASK_TRC_CARD_EXISTS) {}
};
class TaskTrcGetCardInfo : public TaskTrc {
 public:
  constexpr explicit TaskTrcGetCardInfo(TaskManager* manager) : TaskTrc(manager, TASK_TRC_GET_CARD_INFO) {}
  void Clear() override {
    TaskTrc::Clear();
    mCardInfo = CardInfo{};
  }
  CardInfo mCardInfo;
};
class TaskTrcLoadFile : public TaskTrc {
 public:
  constexpr explicit TaskTrcLoadFile(TaskManager* manager) : TaskTrc(manager, TASK_TRC_LOAD_FILE) {}
  void Clear() override {
    TaskTrc::Clear();
    mFileInfo = FileInfo{};
  }
  FileInfo mFileInfo;
};
class TaskTrcSaveFile : public TaskTrc {
 public:
  constexpr explicit TaskTrcSaveFile(TaskManager* manager) : TaskTrc(manager, TASK_TRC_SAVE_FILE) {}
  void Clear() override {
    TaskTrc::Clear();
    mFileInfo = FileInfo{};
    mpSaveFile = nullptr;
  }
  FileInfo mFileInfo;
  OpenFileDescriptor* mpSaveFile = nullptr;
  const char* mpRequestedName = nullptr;  // the name the game asked to save under
};
class TaskTrcDeleteFile : public TaskTrc {
 public:
  constexpr explicit TaskTrcDeleteFile(TaskManager* manager) : TaskTrc(manager, TASK_TRC_DELETE_FILE) {}
  void Clear() override {
    TaskTrc::Clear();
    mFileInfo = FileInfo{};
  }
  FileInfo mFileInfo;
};
class TaskTrcListFiles : public TaskTrc {
 public:
  constexpr explicit TaskTrcListFiles(TaskManager* manager) : TaskTrc(manager, TASK_TRC_LIST_FILES) {}
  void Clear() override {
    TaskTrc::Clear();
    mFileInfo = FileInfo{};
  }
  FileInfo mFileInfo;  // its name is the search pattern
};
class TaskTrcCheckSpace : public TaskTrc {
 public:
  constexpr explicit TaskTrcCheckSpace(TaskManager* manager) : TaskTrc(manager, TASK_TRC_CHECK_SPACE) {}
  FileInfo mFileInfo;
  TaskID mParentTaskID = TASK_NONE;  // on whose behalf the check runs
  int32_t mOutcome = 0;
  FindResult* mpFound = nullptr;
  uint32_t mBlocksNeeded = 0;
  uint32_t mFilesNeeded = 0;
  bool mFileExists = false;
};
class TaskTrcMount : public TaskTrc {
 public:
  constexpr explicit TaskTrcMount(TaskManager* manager) : TaskTrc(manager, TASK_TRC_MOUNT) {}
  int32_t mOption = 0;
  bool mKeepMounted = false;
};
class TaskTrcMountOperation : public TaskTrc {
 public:
  constexpr explicit TaskTrcMountOperation(TaskManager* manager) : TaskTrc(manager, TASK_TRC_MOUNT_OPERATION) {}
  int32_t mOption = 0;
  int32_t mMountResult = 0;
  bool mCardFound = false;
  bool mMountSucceeded = false;
};

}  // namespace Veskmc
