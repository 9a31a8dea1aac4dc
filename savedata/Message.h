#pragma once
// What the save-data library tells the game, and what the game answers.
//
// The library never calls the game back: each result, question or request it has
// becomes a message the game fetches with GetMessage, and the game's answer goes back
// with SendMessage. A message carries its kind, a result code and the detail fields of
// its kind; the other detail fields keep whatever earlier messages left in them, so
// the game reads only the fields of the kind it has.

#include <atomic>
#include <cstdint>

#include "savedata/VeskmcTypes.h"

namespace Veskmc {

enum MessageType : uint32_t {
  MSG_NONE = 0,
  // A flow ended.
  MSG_TRC_START_GAME = 1,
  MSG_TRC_CARD_EXISTS = 2,
  MSG_TRC_GET_CARD_INFO = 3,
  MSG_TRC_LOAD_FILE = 4,
  MSG_TRC_SAVE_FILE = 5,
  MSG_TRC_CHECK_SPACE = 6,
  MSG_TRC_DELETE_FILE = 7,
  MSG_TRC_LIST_FILES = 8,
  // A plain task the game started ended.
  MSG_CARD_EXISTS = 9,
  MSG_GET_CARD_INFO = 10,
  MSG_FIND_FILE = 13,  // no more entries
  MSG_OPEN_FILE = 14,
  MSG_CLOSE_FILE = 15,
  MSG_DELETE_FILE = 16,
  MSG_SET_FILE_ATTRIBUTE = 17,
  MSG_SEEK = 18,
  MSG_READ = 19,
  MSG_WRITE = 20,
  MSG_FLUSH = 21,
  MSG_MOUNT = 22,
  MSG_UNMOUNT = 23,
  // Along the way.
  MSG_TRC_FILE_EXISTS = 24,   // the check-space flow found the file it checks for
  MSG_TRC_USER_MESSAGE = 25,  // a question or notice for the player
  MSG_FILE_FOUND = 26,        // one directory entry
  MSG_READ_REQUEST = 27,      // the game reads its data from the open file now
  MSG_WRITE_REQUEST = 28,     // the game writes its data to the open file now
  MSG_VERIFY_REQUEST = 29,    // the game checks the data it has read
};

enum UserMessage : uint32_t {
  UMSG_NONE = 0,  // no answer
  UMSG_WRITE_DONE = 1,
  UMSG_READ_DONE = 2,
  UMSG_DATA_VALID = 6,
  UMSG_DATA_CORRUPT = 7,
  UMSG_STOP_TIMER = 8,
  UMSG_OPTION_1 = 10,
  UMSG_OPTION_2 = 11,
  UMSG_OPTION_3 = 12,
  UMSG_OPTION_4 = 13,
};

inline constexpr int kMaxOptions = 4;
inline constexpr int kMaxMessageArguments = 7;

struct Message {
  struct DetailInfo {
    // A question or notice: its text and up to four labelled options.
    struct Trc {
      uint32_t textId = 0;
      const uint16_t* text = nullptr;
      int32_t optionCount = 0;
      uint32_t optionIds[kMaxOptions] = {};
      const uint16_t* optionTexts[kMaxOptions] = {};
    };
    // One directory entry.
    struct FileInfo {
      const char* name = nullptr;
      uint32_t size = 0;
      uint32_t reserved = 0;
      bool isOurs = false;  // the file belongs to this title
      uint8_t flags[2] = {};
    };

    Trc trc;
    CardID cardId;
    uint32_t cardInfo[2] = {};
    FileInfo fileInfo;
    OpenFileDescriptor* descriptor = nullptr;
    const char* fileName = nullptr;
    int32_t bytesRead = 0;
    int32_t bytesWritten = 0;
  };

  MessageType type = MSG_NONE;
  int32_t result = 0;  // 0 success; the codes of each operation otherwise
  DetailInfo detail;
};

// The library's own message: a Message and the arguments of its text.
struct RVLMessage : Message {
  int32_t argCount = 0;
  uintptr_t args[kMaxMessageArguments] = {};  // 16-bit texts or integers, as the text's signature says

  // Kind, result and arguments to 0; the detail stays.
  void Empty() {
    type = MSG_NONE;
    result = 0;
    argCount = 0;
    for (uintptr_t& argument : args) argument = 0;
  }
  // Builds a question or notice: the text of `textId` with `arguments` (as
  // `signature` says; null for none) and the option labels of `optionIds`.
  void LC_msg(uint32_t textId, const char* signature, const uintptr_t* arguments, int argumentCount,
              const uint32_t* optionIds, int optionCount);
  // The slot text of a card: "B" for 1, "A" for any other number.
  static const uint16_t* LcGetSlotString(int slot);
};

// The result of one directory search step and a copy of the found name.
struct FindResult {
  static constexpr int kNameBytes = 36;
  RVLMessage message;
  char name[kNameBytes] = {};
};

// The minimum time a notice stays up. Started and tested by the flows on the worker,
// advanced by GetMessage on the game's thread.
struct MessageTimer {
  std::atomic<bool> mActive{false};
  std::atomic<uint32_t> mElapsedMs{0};
  uint32_t mDurationMs = 0;
  int32_t mSeconds = 0;

  void Start();
  void Stop() { mActive.store(false); }
  void Advance(int milliseconds);
  // The gate of a flow's step: true while the notice must stay up. A timer that has
  // run out stops here.
  bool Holds();
};

}  // namespace Veskmc
