#pragma once
// The save-data library as the game sees it: one interface object, made from the
// game's configuration. Every operation but GetCardName only starts a task and
// returns; the library's worker thread carries the task out a step at a time (one
// step about every 5 ms), and whatever it has to tell the game arrives as a message
// the game polls with GetMessage and answers with SendMessage.
//
// The game starts an operation only while IsBusy is false, or a plain Read or Write
// when a flow has asked it to (MSG_READ_REQUEST, MSG_WRITE_REQUEST); the operation
// then runs before the flow goes on.

#include <cstdint>

#include "savedata/ConfigSettings.h"
#include "savedata/Message.h"
#include "savedata/VeskmcTypes.h"

namespace Veskmc {

class BlockCalculator;
struct StartGameInfo;

class Interface {
 public:
  // The interface: made by the first call (null when its memory cannot be had), a
  // new reference to it by every later one. Each call installs the configuration's
  // allocator as the library's.
  static Interface* CreateInstance(const ConfigSettings& config);

  virtual int AddRef() = 0;
  // Ends every task first; at the last reference the interface stops its worker
  // thread, waits for it and is destroyed.
  virtual int Release() = 0;

  // The user-message flows.
  virtual void TrcStartGame(const StartGameInfo& info) = 0;
  virtual void TrcCardExists(const CardID& card) = 0;
  virtual void TrcGetCardInfo(const CardID& card) = 0;
  virtual void TrcLoadFile(const CardID& card, const FileInfo& file) = 0;
  virtual void TrcSaveFile(const CardID& card, const FileInfo& file) = 0;
  virtual void TrcCheckSpace(const CardID& card, const FileInfo& file) = 0;
  virtual void TrcDeleteFile(const CardID& card, const FileInfo& file) = 0;
  virtual void TrcListFiles(const CardID& card, const FileInfo& file) = 0;

  // The plain operations, each answered by its message (MSG_CARD_EXISTS ...).
  virtual void CardExists(const CardID& card) = 0;
  virtual void GetCardInfo(const CardID& card) = 0;
  // Keeps the address of `file`: it must last until MSG_OPEN_FILE has arrived.
  virtual void OpenFile(const CardID& card, const FileInfo& file, FileOpenMode mode) = 0;
  virtual void CloseFile(OpenFileDescriptor* file) = 0;
  virtual void DeleteFile(const CardID& card, const char* directory, const char* name) = 0;
  virtual void Read(OpenFileDescriptor* file, void* buffer, int size) = 0;
  virtual void Write(OpenFileDescriptor* file, const void* buffer, int size) = 0;
  virtual void Seek(OpenFileDescriptor* file, int offset, SeekFrom origin) = 0;
  virtual void Flush(OpenFileDescriptor* file) = 0;
  virtual void SetFileAttribute(const CardID& card, const char* directory, const char* name,
                                FileAttribute attribute) = 0;
  // One MSG_FILE_FOUND a matching entry, then MSG_FIND_FILE.
  virtual void FindFile(const CardID& card, const char* directory, const char* pattern) = 0;

  // The message waiting for the game, or null; `elapsedMs` is the time since the
  // game's previous call. The record and the texts it points at stay valid until the
  // next call.
  virtual Message* GetMessage(int elapsedMs) = 0;
  // The game's answer to the waiting flow; `option` has no effect.
  virtual void SendMessage(UserMessage answer, int option) = 0;
  // A task is current or interrupted.
  virtual bool IsBusy() = 0;
  // The card's name (a 16-bit text in a buffer of the library's, valid until the next call).
  virtual const uint16_t* GetCardName(const CardID& card) = 0;
  // The same into `buffer` of `size` bytes: the bytes are cleared, then as many
  // characters as fit are copied (a name that fills the buffer has no terminator).
  virtual uint16_t* GetCardName(const CardID& card, uint16_t* buffer, int size) = 0;
  virtual uint32_t GetBlockSize(const CardID& card) = 0;
  virtual BlockCalculator* GetBlockCalculator() = 0;
  virtual void Mount(const CardID& card) = 0;
  virtual void Unmount(const CardID& card) = 0;
  // Ends every task, the current one and those it interrupted.
  virtual void ClearTask() = 0;

 protected:
  virtual ~Interface() = default;
};

}  // namespace Veskmc
