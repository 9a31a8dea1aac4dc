/*
 * Carries storage questions from a saving job to the screen and the answers back. PushTRCMsg and
 * SetUserDefinedMessage each build a heap record and append it to a queue; PopTRCMsg copies the
 * oldest into the current message and arms the reply slot, which ProcessResponse fills from the
 * player's choice. CustomMsgWithOptions joins the two halves by queueing a question and polling
 * the slot until a reply is there. The queue owns a record until PopTRCMsg or EmptyMessageQ frees
 * it.
 */
#include "savedata/StorageMessages.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "core/CRC32.h"
#include "core/CoreThread.h"
#include "core/MemoryLibrary.h"
#include "core/Print.h"
#include "core/StringTable.h"
#include "core/VOP.h"

namespace {

// The library's texts that order their options themselves.
constexpr uint32_t kOverwriteQuestion = 44;
constexpr uint32_t kSwappedQuestionA = 18;
constexpr uint32_t kSwappedQuestionB = 24;

// Null when the allocation fails; both callers then return without queueing anything.
TRCMsg* NewRecord(const char* label) {
  void* memory = VOP_alloc(label, sizeof(TRCMsg), MEMFLAG_CLASS_ALIGN);
  return memory != nullptr ? new (memory) TRCMsg : nullptr;
}

// TRCMsg is trivially destructible, so no destructor call is needed before the memory goes back.
void FreeRecord(TRCMsg* record) { VOP_free(record); }

// Copies a 16-bit text, cut to fit `capacity` characters with its terminator.
template <size_t N>
void CopyText(uint16_t (&field)[N], const uint16_t* text) {
  size_t i = 0;
  // A null text leaves the field empty. For a label, N is 50: at most 49 characters are copied and
  // the terminator lands at index 49 or earlier.
  for (; text != nullptr && i + 1 < N && text[i] != 0; ++i) field[i] = text[i];
  field[i] = 0;
}

// The text of a string-table key ("$NAME" is looked up by the CRC-32 of NAME), or the
// key itself, converted to 16-bit characters.
template <size_t N>
void KeyText(uint16_t (&field)[N], const char* key) {
  if (key == nullptr) {
    field[0] = 0;
    return;
  }
  // An empty key skips the lookup, because key + 1 would point past its terminator.
  const char* found = key[0] != 0 ? System::StringTable::Find(ZQ::CRC32::CalcString(key + 1)) : nullptr;
  Utf8_To_Unicode(found != nullptr ? found : key, field, static_cast<int32_t>(N - 1));
}

// Puts the options in the order the front end shows them and numbers them from 0.
void OrderOptions(TRCMsg& record) {
  TRCMsg::Option* options = record.options;
  const uint32_t count = record.optionCount;
  uint32_t numbered = count;
  if (record.messageId == kOverwriteQuestion) {
    numbered = std::min(count, 2u);
  } else if (record.messageId == kSwappedQuestionA || record.messageId == kSwappedQuestionB) {
    // Only ids are rewritten below, while replyValue travels with its option: reply values 0, 1
    // become 1, 0 here, so the option shown first, now id 0, still answers with library position
    // 1.
    if (count >= 2) std::swap(options[0], options[1]);
    numbered = std::min(count, 3u);
  } else {
    for (uint32_t i = 0; i < count; ++i) {
      for (uint32_t j = i + 1; j < count; ++j) {
        if (options[j].id < options[i].id) std::swap(options[i], options[j]);
      }
    }
  }
  for (uint32_t i = 0; i < numbered; ++i) options[i].id = i;
}

// Unlocks on every way out of a scope, which the early returns in PopTRCMsg and ProcessResponse
// rely on.
class Held {
 public:
  explicit Held(MUTEX* mutex) : mutex_(mutex) { MUTEX_lock(mutex_); }
  ~Held() { MUTEX_unlock(mutex_); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

 private:
  MUTEX* mutex_;
};

}  // namespace

StorageMessages::StorageMessages() {
  MUTEX_create(&queueMutex_);
  MUTEX_create(&replyMutex_);
}

StorageMessages::~StorageMessages() {
  // Must come before the mutexes are destroyed, since it locks queueMutex_.
  EmptyMessageQ();
  MUTEX_destroy(&replyMutex_);
  MUTEX_destroy(&queueMutex_);
}

void StorageMessages::Queue(TRCMsg* record) {
  Held lock(&queueMutex_);
  queue_.push_back(record);
}

void StorageMessages::PushTRCMsg(const Veskmc::Message::DetailInfo::Trc& trc) {
  TRCMsg* record = NewRecord("LoadSaveMgr.cpp:1995");
  if (record == nullptr) return;
  CopyText(record->text, trc.text);
  record->messageId = trc.textId;
  // A negative count becomes 0, which makes the record a notice without a reply; a count above 4
  // is cut to 4.
  record->optionCount = static_cast<uint32_t>(std::clamp(trc.optionCount, 0, TRCMsg::kMaxOptions));
  for (uint32_t i = 0; i < record->optionCount; ++i) {
    record->options[i].id = trc.optionIds[i];
    CopyText(record->options[i].label, trc.optionTexts[i]);
    record->options[i].replyValue = i;
  }
  OrderOptions(*record);
  record->needsReply = record->optionCount != 0 ? 1 : 0;
  Queue(record);
}

void StorageMessages::SetUserDefinedMessage(bool needsReply, const char* key, int style, const char* option1Key,
                                            const char* option2Key) {
  TRCMsg* record = NewRecord("LoadSaveMgr.cpp:1586");
  if (record == nullptr) return;
  KeyText(record->text, key);
  record->messageId = style != 0 ? kGameStyledMessageId : kGameMessageId;
  record->needsReply = needsReply ? 1 : 0;
  if (needsReply) {
    // Null keys take no slot: with only option2Key given, that option gets id 0 and reply value 0.
    for (const char* option : {option1Key, option2Key}) {
      if (option == nullptr) continue;
      TRCMsg::Option& added = record->options[record->optionCount];
      KeyText(added.label, option);
      added.id = record->optionCount;
      added.replyValue = record->optionCount;
      ++record->optionCount;
    }
  }
  Queue(record);
}

int StorageMessages::CustomMsgWithOptions(const char* key, int style, const char* option1Key, const char* option2Key) {
  SetUserDefinedMessage(true, key, style, option1Key, option2Key);
  if (useDefaultReplies.load()) {
    SysPrintMsg("CLoadSaveMgr::CustomMsgWithOptions - Using default replies!\n");
    // Stands in for the player by storing the second option's value, so the wait below needs no
    // ProcessResponse. The question itself stays queued.
    Held lock(&replyMutex_);
    replyAvailable_ = 1;
    replyValue_ = 1;
  }
  while (!IsReplyAvailable()) THREAD_yieldticks(1);
  const uint8_t reply = GetReply();
  // Clears the available flag so that the next question does not take this answer as its own.
  CancelReplyRequest();
  if (key != nullptr && std::strcmp(key, kContinueWithoutSavingKey) == 0) return reply != 0 ? 1 : 0;
  return reply == 0 ? 1 : 0;
}

bool StorageMessages::IsMessageAvailable() {
  Held lock(&queueMutex_);
  return !queue_.empty();
}

bool StorageMessages::IsReplyAvailable() {
  Held lock(&replyMutex_);
  return replyAvailable_ != 0;
}

uint8_t StorageMessages::GetReply() {
  Held lock(&replyMutex_);
  return replyValue_;
}

void StorageMessages::CancelReplyRequest() {
  Held lock(&replyMutex_);
  replyRequested_ = 0;
  replyAvailable_ = 0;
}

bool StorageMessages::PopTRCMsg() {
  TRCMsg* record = nullptr;
  {
    Held lock(&queueMutex_);
    if (queue_.empty()) return false;
    record = queue_.front();
    queue_.pop_front();
  }
  // The record has left the queue and belongs to this call alone, so copying it needs no lock.
  current_ = *record;
  FreeRecord(record);
  {
    Held lock(&replyMutex_);
    replyRequested_ = current_.needsReply;
  }
  // Until the front end sets this again for the new message, ProcessResponse ignores choices.
  messageDrawn.store(false);
  labelsDrawn.store(false);
  return true;
}

void StorageMessages::EmptyMessageQ() {
  Held lock(&queueMutex_);
  for (TRCMsg* record : queue_) FreeRecord(record);
  queue_.clear();
}

void StorageMessages::ProcessResponse(uint32_t messageId, uint32_t optionId) {
  if (!messageDrawn.load()) return;
  Held lock(&replyMutex_);
  // An accepted answer clears the request, so a second choice for the same message cannot
  // overwrite the first.
  if (replyRequested_ == 0) return;
  replyAvailable_ = 0;
  replyValue_ = 0;
  // A wrong message id, or an option id not found below, leaves the request standing, so a later
  // matching choice is still accepted.
  if (messageId != current_.messageId) return;
  for (uint32_t i = 0; i < current_.optionCount; ++i) {
    if (current_.options[i].id != optionId) continue;
    replyAvailable_ = 1;
    replyRequested_ = 0;
    replyValue_ = static_cast<uint8_t>(current_.options[i].replyValue);
    return;
  }
}
