/*
 * Creates and destroys the single save-data interface, runs the worker's loop and passes messages
 * between the worker and the game. An operation makes its task the manager's current one; the
 * worker then runs that task's update routine step by step, and a step that fills mTaskMsg
 * publishes it through mpNewTaskMsg. GetMessage copies the message out and clears that pointer,
 * which lets the worker step again, while SendMessage brings the game's answer back in mUserMsg.
 * As this state is static and outlives an interface object, the constructor resets it, and the
 * destructor has to see the worker end before it releases what the worker uses.
 */
#include "savedata/RVLInterface.h"

#include <cstring>
#include <new>

#include "core/Print.h"
#include "savedata/Locale.h"
#include "savedata/MemVectors.h"
#include "savedata/TaskLock.h"

namespace Veskmc {

constinit RVLDriver* RVLInterface::mpDriver = nullptr;
constinit BlockCalculatorImp RVLInterface::mBlockCalculator{};
constinit IThread* RVLInterface::gInterfaceThread = nullptr;
constinit IMutex* RVLInterface::gInterfaceMutex = nullptr;
constinit std::atomic<bool> RVLInterface::mExitThread{false};
constinit TaskManager RVLInterface::mTaskManager{};
constinit RVLMessage RVLInterface::mTaskMsg{};
constinit std::atomic<RVLMessage*> RVLInterface::mpNewTaskMsg{nullptr};
constinit UserMessage RVLInterface::mUserMsg = UMSG_NONE;
constinit MessageTimer RVLInterface::mMsgTimer{};
constinit FindResult RVLInterface::mFindResult{};
constinit bool RVLInterface::mReadFailed = false;
constinit bool RVLInterface::mWriteFailed = false;
constinit const CardID RVLInterface::gDefaultCardID{};

// Each task object holds the address of the one manager. The address of a static is a constant
// expression, so constinit works here too and no start-up order between files matters.
constinit TaskTrcStartGame RVLInterface::mTaskTrcStartGame{&mTaskManager};
constinit TaskTrcCardExists RVLInterface::mTaskTrcCardExists{&mTaskManager};
constinit TaskTrcGetCardInfo RVLInterface::mTaskTrcGetCardInfo{&mTaskManager};
constinit TaskTrcLoadFile RVLInterface::mTaskTrcLoadFile{&mTaskManager};
constinit TaskTrcSaveFile RVLInterface::mTaskTrcSaveFile{&mTaskManager};
constinit TaskTrcDeleteFile RVLInterface::mTaskTrcDeleteFile{&mTaskManager};
constinit TaskTrcListFiles RVLInterface::mTaskTrcListFiles{&mTaskManager};
constinit TaskTrcMount RVLInterface::mTaskTrcMount{&mTaskManager};
constinit TaskTrcMountOperation RVLInterface::mTaskTrcMountOperation{&mTaskManager};
constinit TaskCardExists RVLInterface::mTaskCardExists{&mTaskManager};
constinit TaskGetCardInfo RVLInterface::mTaskGetCardInfo{&mTaskManager};
constinit TaskMount RVLInterface::mTaskMount{&mTaskManager};
constinit TaskUnmount RVLInterface::mTaskUnmount{&mTaskManager};
constinit TaskOpen RVLInterface::mTaskOpen{&mTaskManager};
constinit TaskClose RVLInterface::mTaskClose{&mTaskManager};
constinit TaskDelete RVLInterface::mTaskDelete{&mTaskManager};
constinit TaskSeek RVLInterface::mTaskSeek{&mTaskManager};
constinit TaskRead RVLInterface::mTaskRead{&mTaskManager};
constinit TaskWrite RVLInterface::mTaskWrite{&mTaskManager};
constinit TaskFlush RVLInterface::mTaskFlush{&mTaskManager};
constinit TaskSetAttribute RVLInterface::mTaskSetAttribute{&mTaskManager};
constinit TaskFind RVLInterface::mTaskFind{&mTaskManager};
constinit TaskTrcCheckSpace RVLInterface::mTaskTrcCheckSpace{&mTaskManager};

namespace {

// The game's copy of the last message fetched, with copies of the texts and the name
// it points at, so that the worker's next steps cannot change them under the game.
struct FetchedMessage {
  RVLMessage message;
  uint16_t text[Locale::kBufferCharacters] = {};
  uint16_t optionTexts[kMaxOptions][Locale::kBufferCharacters] = {};
  char name[FindResult::kNameBytes] = {};
};
// There is one copy for the whole program: the pointer GetMessage returns refers to this object,
// and the next GetMessage call empties it.
constinit FetchedMessage g_fetched{};

const uint16_t* CopyText(const uint16_t* text, uint16_t (&copy)[Locale::kBufferCharacters]) {
  if (text == nullptr) return nullptr;
  // Stops one character short of the buffer so that the terminator fits: a longer text is cut, and
  // with room for 4 characters "abcdef" would become "abc".
  int i = 0;
  for (; i + 1 < Locale::kBufferCharacters && text[i] != 0; ++i) copy[i] = text[i];
  copy[i] = 0;
  return copy;
}

// Points the fetched message at copies of what the worker may change next.
void KeepTexts(FetchedMessage& fetched) {
  // The type tells which part of detail carries pointers into the worker's buffers. Other types
  // pass unchanged, so the file name in MSG_OPEN_FILE still points at the string the game
  // supplied.
  Message::DetailInfo& detail = fetched.message.detail;
  if (fetched.message.type == MSG_TRC_USER_MESSAGE) {
    detail.trc.text = CopyText(detail.trc.text, fetched.text);
    for (int i = 0; i < kMaxOptions; ++i) detail.trc.optionTexts[i] = CopyText(detail.trc.optionTexts[i], fetched.optionTexts[i]);
  } else if ((fetched.message.type == MSG_FILE_FOUND || fetched.message.type == MSG_TRC_FILE_EXISTS) &&
             detail.fileInfo.name != nullptr) {
    // strncpy adds no terminator when the name fills the space, hence the explicit zero in the
    // last byte.
    std::strncpy(fetched.name, detail.fileInfo.name, sizeof fetched.name - 1);
    fetched.name[sizeof fetched.name - 1] = 0;
    detail.fileInfo.name = fetched.name;
  }
}

}  // namespace

Interface* Interface::CreateInstance(const ConfigSettings& config) {
  SetMemAllocator(config.allocator);
  // An existing interface gains a reference and is returned as it stands; apart from the
  // allocator, the new configuration has no effect on it.
  if (Interface* existing = InterfaceImp::gInterface.load()) {
    existing->AddRef();
    return existing;
  }
  void* memory = AllocateMemSize("RVLInterface", sizeof(RVLInterface), 32);
  if (memory == nullptr) return nullptr;
  Interface* created = new (memory) RVLInterface(config);
  InterfaceImp::gInterface.store(created);
  return created;
}

RVLInterface::RVLInterface(const ConfigSettings& config) : InterfaceImp(config) {
  mObjectSize = sizeof(RVLInterface);
  mpDriver = nullptr;
  mUserMsg = UMSG_NONE;
  mExitThread.store(false);
  mReadFailed = false;
  mWriteFailed = false;
  mMsgTimer.mSeconds = kMessageSeconds;
  mTaskMsg.Empty();
  mpNewTaskMsg.store(nullptr);  // a new interface has posted nothing
  mFindResult.message.Empty();
  std::memset(mFindResult.name, 0, sizeof mFindResult.name);
  // If this allocation fails, mpDriver stays null and the interface still works: DriverCall then
  // answers DRIVER_NO_MEMORY and GetBlockSize falls back to a fixed size. The driver and the mutex
  // are set up before the thread, because the worker may use both as soon as it begins.
  if (void* memory = AllocateMemSize("RVLDriver", sizeof(RVLDriver), 32)) mpDriver = new (memory) RVLDriver(mConfig);
  gInterfaceMutex = mMutex != nullptr ? mMutex->CreateInstance() : nullptr;
  gInterfaceThread = mConfig.thread != nullptr ? mConfig.thread->CreateInstance() : nullptr;
  // gInterfaceThread is already assigned when Begin runs, which TaskThread needs: it sleeps
  // through that pointer.
  if (gInterfaceThread != nullptr) {
    gInterfaceThread->SetStackSize(kThreadStackBytes);
    gInterfaceThread->Begin(TaskThread);
    gInterfaceThread->SetPriority(kThreadPriority);
  }
  mBlockCalculator.Init(mpDriver, GetBlockSize(gDefaultCardID));
}

RVLInterface::~RVLInterface() {
  {
    // Taking the mutex waits out a step in progress. The worker may still have passed its loop
    // test and run one more step, so the wait for its end must come before the mutex and the
    // driver go.
    TaskLock lock(gInterfaceMutex);
    mExitThread.store(true);
  }
  if (gInterfaceThread != nullptr) {
    gInterfaceThread->WaitForEnd(0);
    gInterfaceThread->Release();
    gInterfaceThread = nullptr;
  }
  if (gInterfaceMutex != nullptr) {
    gInterfaceMutex->Release();
    gInterfaceMutex = nullptr;
  }
  // The calculator was given the driver in the constructor, so it is detached before the driver is
  // destroyed.
  mBlockCalculator.Init(nullptr, 0);
  if (mpDriver != nullptr) {
    // The driver was built by placement new in allocator memory, so its destructor is called by
    // hand and the memory is returned with the size it was requested with.
    mpDriver->~RVLDriver();
    FreeMemSize(mpDriver, sizeof(RVLDriver));
    mpDriver = nullptr;
  }
}

int RVLInterface::TaskThread(void*) {
  while (!mExitThread.load()) {
    // A test without the lock, so an idle worker does not contend with the game. The current task
    // is read again under the lock, since ClearTask may have ended it in between.
    if (mpNewTaskMsg.load() == nullptr && mTaskManager.Current() != nullptr) {
      TaskLock lock(gInterfaceMutex);
      // No message is waiting at this point, so the buffer may be reused. A step that leaves the
      // type at MSG_NONE publishes nothing, and the next step follows after one sleep.
      mTaskMsg.Empty();
      mpNewTaskMsg.store(nullptr);
      if (const Task* task = mTaskManager.Current()) UpdateTask(task);
      if (mTaskMsg.type != MSG_NONE) mpNewTaskMsg.store(&mTaskMsg);
    }
    gInterfaceThread->Sleep(kStepMilliseconds);
  }
  return 0;
}

void RVLInterface::UpdateTask(const Task* task) {
  // There is one static object per kind, so the routines take no argument and the task serves just
  // for its id.
  switch (task->mTaskID) {
    case TASK_CARD_EXISTS: UpdateTaskCardExists(); break;
    case TASK_GET_CARD_INFO: UpdateTaskGetCardInfo(); break;
    case TASK_MOUNT: UpdateTaskMount(); break;
    case TASK_UNMOUNT: UpdateTaskUnmount(); break;
    case TASK_OPEN: UpdateTaskOpen(); break;
    case TASK_CLOSE: UpdateTaskClose(); break;
    case TASK_DELETE: UpdateTaskDelete(); break;
    case TASK_SEEK: UpdateTaskSeek(); break;
    case TASK_READ: UpdateTaskRead(); break;
    case TASK_WRITE: UpdateTaskWrite(); break;
    case TASK_FLUSH: UpdateTaskFlush(); break;
    case TASK_SET_ATTRIBUTE: UpdateTaskSetAttribute(); break;
    case TASK_FIND: UpdateTaskFindFile(); break;
    case TASK_TRC_MOUNT: UpdateTaskTrcMountCard(); break;
    case TASK_TRC_MOUNT_OPERATION: UpdateTaskTrcMountCardOperation(); break;
    case TASK_TRC_START_GAME: UpdateTaskTrcStartGame(); break;
    case TASK_TRC_CARD_EXISTS: UpdateTaskTrcCardExists(); break;
    case TASK_TRC_GET_CARD_INFO: UpdateTaskTrcGetCardInfo(); break;
    case TASK_TRC_LOAD_FILE: UpdateTaskTrcLoadFile(); break;
    case TASK_TRC_SAVE_FILE: UpdateTaskTrcSaveFile(); break;
    case TASK_TRC_DELETE_FILE: UpdateTaskTrcDeleteFile(); break;
    case TASK_TRC_CHECK_SPACE: UpdateTaskTrcCheckSpace(); break;
    case TASK_TRC_LIST_FILES: UpdateTaskTrcListFiles(); break;
    default: break;  // a kind without a routine does nothing
  }
}

void RVLInterface::Start(Task* task) {
  TaskLock lock(gInterfaceMutex);
  mTaskManager.StartTask(task);
}

Message* RVLInterface::GetMessage(int elapsedMs) {
  // The message timer moves on here, with or without a message to return. The game has to keep
  // calling, or a flow waiting on a notice does not go on.
  mMsgTimer.Advance(elapsedMs);
  g_fetched.message.Empty();
  // Returning before the lock keeps the game from waiting while the worker is inside a long driver
  // call.
  if (mpNewTaskMsg.load() == nullptr) return nullptr;
  TaskLock lock(gInterfaceMutex);
  // Read again under the lock, because another game thread may have fetched the message since the
  // first test.
  const RVLMessage* posted = mpNewTaskMsg.load();
  if (posted == nullptr) return nullptr;
  g_fetched.message.type = posted->type;
  g_fetched.message.result = posted->result;
  g_fetched.message.detail = posted->detail;
  g_fetched.message.argCount = posted->argCount;
  std::memcpy(g_fetched.message.args, posted->args, sizeof posted->args);
  KeepTexts(g_fetched);
  // Cleared after the copying is complete, because this is what allows the worker to overwrite
  // mTaskMsg and the texts.
  mpNewTaskMsg.store(nullptr);
  return &g_fetched.message;
}

void RVLInterface::SendMessage(UserMessage answer, int) {
  TaskLock lock(gInterfaceMutex);
  // A single slot, not a queue: a later answer replaces an earlier one. The flows reset it when
  // they post a question, so an answer sent before that is lost.
  mUserMsg = answer;
  if (answer == UMSG_STOP_TIMER) mMsgTimer.Stop();
}

// Tasks end before their last message is posted, so this can be false while that message still
// waits to be fetched.
bool RVLInterface::IsBusy() { return mTaskManager.Current() != nullptr; }

uint32_t RVLInterface::GetBlockSize(const CardID& card) {
  return mpDriver != nullptr ? mpDriver->GetSectorSize(card) : RVLDriver::MEMCARD_SECTOR_SIZE;
}

BlockCalculator* RVLInterface::GetBlockCalculator() { return &mBlockCalculator; }

int RVLInterface::CheckCard(const CardID&) { return 0; }

void RVLInterface::ClearTask() {
  // Current is asked again after each EndTask, so a sub-flow and the flows beneath it all end.
  TaskLock lock(gInterfaceMutex);
  while (Task* task = mTaskManager.Current()) mTaskManager.EndTask(task);
  mTaskMsg.Empty();
}

int RVLInterface::ConvertUmsgToOption(UserMessage answer, int optionMask, TaskID taskId) {
  uint32_t mask = static_cast<uint32_t>(optionMask);
  if (taskId != TASK_TRC_START_GAME) mask &= ~0x10u;
  if (answer >= UMSG_OPTION_1 && answer <= UMSG_OPTION_4) {
    // Counts down through the set bits from the lowest. With mask 0x24 and UMSG_OPTION_2, wanted
    // is 1: bit 0x4 lowers it to 0 and bit 0x20 is returned. UMSG_OPTION_3 finds no third bit, so
    // the loop runs until bit shifts out to 0 and the call ends with the error and 0.
    uint32_t wanted = answer - UMSG_OPTION_1;
    for (uint32_t bit = 1; bit != 0; bit <<= 1) {
      if ((mask & bit) == 0) continue;
      if (wanted == 0) return static_cast<int>(bit);
      --wanted;
    }
  }
  SysPrintMsg("Error in RVLInterface::ConvertUmsgToOption: received invalid user message, %d\n",
              static_cast<int>(answer));
  return 0;
}

}  // namespace Veskmc
