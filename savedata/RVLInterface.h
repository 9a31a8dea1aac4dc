#pragma once
// The console's save-data interface. Apart from the InterfaceImp part, its state is
// static and lives for the whole program: the driver, the task objects (one per
// kind), the task manager, the message being built and the one waiting for the game.
//
// Threads and locks:
//   - the game's threads call the operations, GetMessage and SendMessage;
//   - the worker (TaskThread) runs one step of the current task about every 5 ms,
//     and no step while a message waits to be fetched;
//   - the task mutex (gInterfaceMutex) is held by the worker for a whole step, by
//     GetMessage while it copies a message out, by SendMessage, by StartTask in the
//     operations and by ClearTask; it guards the task objects, the manager, mTaskMsg
//     and mUserMsg;
//   - the interface's own mutex (InterfaceImp) is held by an operation while it fills
//     its task object, and by GetCardName.
// The two are never held together. The worker reads mpNewTaskMsg and the current
// task without the lock (both atomic).

#include <atomic>
#include <cstdint>

#include "savedata/BlockCalculator.h"
#include "savedata/InterfaceImp.h"
#include "savedata/Message.h"
#include "savedata/RVLDriver.h"
#include "savedata/Tasks.h"
#include "savedata/WildCardCompare.h"

namespace Veskmc {

class RVLInterface : public InterfaceImp {
 public:
  static constexpr uint32_t kThreadStackBytes = 16384;
  static constexpr int kThreadPriority = -2;
  static constexpr int kStepMilliseconds = 5;
  static constexpr int kMessageSeconds = 3;
  static constexpr int kCardNameBytes = 96;

  explicit RVLInterface(const ConfigSettings& config);
  ~RVLInterface() override;

  void TrcStartGame(const StartGameInfo& info) override;
  void TrcCardExists(const CardID& card) override;
  void TrcGetCardInfo(const CardID& card) override;
  void TrcLoadFile(const CardID& card, const FileInfo& file) override;
  void TrcSaveFile(const CardID& card, const FileInfo& file) override;
  void TrcCheckSpace(const CardID& card, const FileInfo& file) override;
  void TrcDeleteFile(const CardID& card, const FileInfo& file) override;
  void TrcListFiles(const CardID& card, const FileInfo& file) override;
  void CardExists(const CardID& card) override;
  void GetCardInfo(const CardID& card) override;
  void OpenFile(const CardID& card, const FileInfo& file, FileOpenMode mode) override;
  void CloseFile(OpenFileDescriptor* file) override;
  void DeleteFile(const CardID& card, const char* directory, const char* name) override;
  void Read(OpenFileDescriptor* file, void* buffer, int size) override;
  void Write(OpenFileDescriptor* file, const void* buffer, int size) override;
  void Seek(OpenFileDescriptor* file, int offset, SeekFrom origin) override;
  void Flush(OpenFileDescriptor* file) override;
  void SetFileAttribute(const CardID& card, const char* directory, const char* name,
                        FileAttribute attribute) override;
  void FindFile(const CardID& card, const char* directory, const char* pattern) override;
  Message* GetMessage(int elapsedMs) override;
  void SendMessage(UserMessage answer, int option) override;
  bool IsBusy() override;
  const uint16_t* GetCardName(const CardID& card) override;
  uint16_t* GetCardName(const CardID& card, uint16_t* buffer, int size) override;
  uint32_t GetBlockSize(const CardID& card) override;
  BlockCalculator* GetBlockCalculator() override;
  void Mount(const CardID& card) override;
  void Unmount(const CardID& card) override;
  void ClearTask() override;

  // The card is usable (always, with the save memory).
  static int CheckCard(const CardID& card);
  // The option bit `answer` chooses among the set bits of `optionMask` (lowest
  // first), or 0. Bit 0x10 counts only for the start-up flow.
  static int ConvertUmsgToOption(UserMessage answer, int optionMask, TaskID taskId);
  // One directory search step: MSG_FILE_FOUND with result 0 and the entry, or result
  // 11 at the end of the directory or at the first entry that does not match.
  static FindResult* Find(const CardID& card, const char* pattern, bool first);

  // The driver's result, or DRIVER_NO_MEMORY when there is no driver.
  template <class Call>
  static int DriverCall(Call call) {
    return mpDriver != nullptr ? call(*mpDriver) : DRIVER_NO_MEMORY;
  }

  // The worker's entry.
  static int TaskThread(void* thread);

  // The program's state of the library.
  static RVLDriver* mpDriver;
  static BlockCalculatorImp mBlockCalculator;
  static IThread* gInterfaceThread;
  static IMutex* gInterfaceMutex;
  static std::atomic<bool> mExitThread;
  static TaskManager mTaskManager;
  static RVLMessage mTaskMsg;                    // built by the current step
  static std::atomic<RVLMessage*> mpNewTaskMsg;  // mTaskMsg while it waits for the game
  static UserMessage mUserMsg;
  static MessageTimer mMsgTimer;
  static FindResult mFindResult;
  static bool mReadFailed;
  static bool mWriteFailed;
  static const CardID gDefaultCardID;

  static TaskTrcStartGame mTaskTrcStartGame;
  static TaskTrcCardExists mTaskTrcCardExists;
  static TaskTrcGetCardInfo mTaskTrcGetCardInfo;
  static TaskTrcLoadFile mTaskTrcLoadFile;
  static TaskTrcSaveFile mTaskTrcSaveFile;
  static TaskTrcDeleteFile mTaskTrcDeleteFile;
  static TaskTrcListFiles mTaskTrcListFiles;
  static TaskTrcMount mTaskTrcMount;
  static TaskTrcMountOperation mTaskTrcMountOperation;
  static TaskCardExists mTaskCardExists;
  static TaskGetCardInfo mTaskGetCardInfo;
  static TaskMount mTaskMount;
  static TaskUnmount mTaskUnmount;
  static TaskOpen mTaskOpen;
  static TaskClose mTaskClose;
  static TaskDelete mTaskDelete;
  static TaskSeek mTaskSeek;
  static TaskRead mTaskRead;
  static TaskWrite mTaskWrite;
  static TaskFlush mTaskFlush;
  static TaskSetAttribute mTaskSetAttribute;
  static TaskFind mTaskFind;
  static TaskTrcCheckSpace mTaskTrcCheckSpace;

 private:
  // Starts a prepared task under the task mutex.
  static void Start(Task* task);
  // Fills a task's parameters (`fill`) under the interface's own mutex, then starts it.
  template <class Fill>
  void StartPrepared(Task* task, Fill fill);
  // Runs the update routine of the task's kind.
  static void UpdateTask(const Task* task);

  static void UpdateTaskCardExists();
  static void UpdateTaskGetCardInfo();
  static void UpdateTaskMount();
  static void UpdateTaskUnmount();
  static void UpdateTaskOpen();
  static void UpdateTaskClose();
  static void UpdateTaskRead();
  static void UpdateTaskWrite();
  static void UpdateTaskSeek();
  static void UpdateTaskFlush();
  static void UpdateTaskDelete();
  static void UpdateTaskSetAttribute();
  static void UpdateTaskFindFile();
  // The user-message flows (RVLTrcTasks.cpp).
  static void UpdateTaskTrcMountCard();
  static void UpdateTaskTrcMountCardOperation();
  static void UpdateTaskTrcStartGame();
  static void UpdateTaskTrcCardExists();
  static void UpdateTaskTrcGetCardInfo();
  static void UpdateTaskTrcLoadFile();
  static void UpdateTaskTrcSaveFile();
  static void UpdateTaskTrcDeleteFile();
  static void UpdateTaskTrcCheckSpace();
  static void UpdateTaskTrcListFiles();
  // Ends a single-step task and, when the game started it, answers with its message.
  static void EndPlainTask(RvlTask& task, MessageType type, int result);
};

}  // namespace Veskmc
