#pragma once
// The storage messages of a saving job: questions and notices the worker cannot show
// itself. The job (on the game's "MemoryCard" worker) turns each into a record and
// queues it; the main thread takes one record a frame into the current message, the
// front-end movie shows it and the player's choice comes back through
// ProcessResponse into the reply slot the job polls.
//
// A record comes from the save-data library (its text id is the message id, the
// options keep the library's positions as their reply values) or from the game
// itself (message id 100, or 101 for the second style; the options' reply values are
// their ids).
//
// Locks: the queue mutex guards the queue, the reply mutex the reply slot; never both
// at once. The current message is the main thread's. The drawn flags are written by
// the front end's text layer and read by ProcessResponse, both on the main thread.

#include <atomic>
#include <cstdint>
#include <deque>

#include "core/Mutex.h"
#include "savedata/Message.h"

struct TRCMsg {
  static constexpr int kTextCharacters = 500;   // with the terminator
  static constexpr int kLabelCharacters = 50;   // with the terminator
  static constexpr int kMaxOptions = 4;

  struct Option {
    uint32_t id = 0;  // what the movie shows and sends back
    uint16_t label[kLabelCharacters] = {};
    uint32_t replyValue = 0;  // what the job receives
  };

  uint32_t messageId = 0;
  uint16_t text[kTextCharacters] = {};
  uint32_t optionCount = 0;
  Option options[kMaxOptions];
  uint8_t needsReply = 0;
};

class StorageMessages {
 public:
  static constexpr uint32_t kGameMessageId = 100;
  static constexpr uint32_t kGameStyledMessageId = 101;
  // The one question whose affirmative answer is its second option.
  static constexpr char kContinueWithoutSavingKey[] = "$MEMNGC_Continue_without_saving";

  StorageMessages();
  ~StorageMessages();
  StorageMessages(const StorageMessages&) = delete;
  StorageMessages& operator=(const StorageMessages&) = delete;

  // The job's side.
  // Queues a library question or notice, its options in the order the front end
  // shows them.
  void PushTRCMsg(const Veskmc::Message::DetailInfo::Trc& trc);
  // Queues a game message: the text of a string-table key ("$" and the key's name;
  // the key itself when the tables lack it) and, when it needs a reply, up to two
  // option labels given as keys (null for none).
  void SetUserDefinedMessage(bool needsReply, const char* key, int style, const char* option1Key,
                             const char* option2Key);
  // Asks a game question and waits, a tick at a time, for the answer: 1 for yes (the
  // first option, or the second for "$MEMNGC_Continue_without_saving"), else 0. With
  // default replies every question takes its second option at once.
  int CustomMsgWithOptions(const char* key, int style, const char* option1Key, const char* option2Key);
  bool IsMessageAvailable();
  bool IsReplyAvailable();
  uint8_t GetReply();
  void CancelReplyRequest();

  // The main thread's side.
  // Moves the oldest record into the current message; false when none is queued.
  bool PopTRCMsg();
  void EmptyMessageQ();
  // The player chose option `optionId` of message `messageId`.
  void ProcessResponse(uint32_t messageId, uint32_t optionId);
  const TRCMsg& CurrentMessage() const { return current_; }
  void ClearCurrentMessage() { current_ = TRCMsg{}; }

  // The front end's text layer: the option labels, and the message whose labels were
  // drawn, are on the screen.
  std::atomic<bool> labelsDrawn{false};
  std::atomic<bool> messageDrawn{false};
  // Switched by the front end's movie commands.
  std::atomic<bool> useDefaultReplies{true};
  std::atomic<bool> dialogDisplay{false};

 private:
  void Queue(TRCMsg* record);

  MUTEX queueMutex_{};
  MUTEX replyMutex_{};
  std::deque<TRCMsg*> queue_;  // guarded by queueMutex_
  // The reply slot, guarded by replyMutex_.
  uint8_t replyAvailable_ = 0;
  uint8_t replyRequested_ = 0;
  uint8_t replyValue_ = 0;
  TRCMsg current_;
};
