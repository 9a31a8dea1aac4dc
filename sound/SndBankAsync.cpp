// The asynchronous bank loader's two phases: the main-thread service (open, first
// chunk, memory) and the 100 Hz client on the engine thread (the transfer).

#include "sound/SndBankAsync.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/FileSystem.h"
#include "core/Print.h"
#include "platform/arena/ByteSwap.h"
#include "sound/SndBank.h"
#include "sound/SndSystem.h"

namespace {

constexpr uint32_t kBankAsyncBufferBase = 244;
constexpr uint32_t kBankAsyncAlign = 64;
constexpr int32_t kBankAsyncDefaultPriority = 110;

enum : uint8_t { kSlotIdle = 0, kSlotReading = 1, kSlotReady = 2 };

struct BankAsyncSlot {
  uint32_t operation;
  int32_t reserved;
  uint8_t* buffer;
  uint16_t state;
  uint16_t got;  // bytes the read gave
};

// The loader's record at the start of the caller's work block.
struct BankAsyncWork {
  uint8_t active;
  uint8_t abort;
  uint8_t opened;
  uint8_t serviceInstalled;
  uint8_t hz100Installed;
  uint32_t openOperation;
  uint32_t closeOperation;
  HANDLE_def* file;
  uint8_t* destination;
  SndBankMemoryFn memory;
  int32_t fileOffset;
  uint32_t total;
  uint32_t remaining;
  uint16_t chunk;
  int16_t bank;
  uint16_t issued;
  uint16_t completed;
  uint16_t transferred;
  BankAsyncSlot slots[kSndBankAsyncSlots];
};
static_assert(sizeof(BankAsyncWork) + kBankAsyncAlign <= kBankAsyncBufferBase);

// sndbas: shared by the main thread and the engine thread under the engine lock.
struct BankAsyncGlobals {
  BankAsyncWork* work = nullptr;
  int32_t priority = kBankAsyncDefaultPriority;
  int32_t result = 1;  // 1: no load has failed since the last one finished
  char file[128] = {};
};
BankAsyncGlobals sndbas;

void BankAsyncService();
void BankAsync100Hz();

void BankAsyncSay(const char* what) {
  PRINT_string(PRINT_CHANNEL_ALERT, "sound bank %s: %s\n", sndbas.file, what);
}

void BankAsyncFail(BankAsyncWork& w, int32_t result, const char* what) {
  if (w.abort == 0) BankAsyncSay(what);
  w.abort = 1;
  sndbas.result = result;
}

void BankAsyncIssueReads(BankAsyncWork& w) {
  while (static_cast<uint16_t>(w.issued - w.completed) < kSndBankAsyncSlots) {
    const int64_t position = int64_t{w.issued} * w.chunk;
    int64_t length = w.chunk;
    if (w.destination != nullptr) {
      length = std::min<int64_t>(int64_t{w.total} - position, w.chunk);
      if (length <= 0) return;
    }
    BankAsyncSlot& slot = w.slots[w.issued % kSndBankAsyncSlots];
    if (slot.state != kSlotIdle) return;
    const uint32_t op = FILESYS_read(w.file, static_cast<int32_t>(w.fileOffset + position), slot.buffer,
                                     static_cast<int32_t>(length), sndbas.priority, nullptr);
    if (op == 0) return;  // no operation record now; the next pass tries again
    slot.operation = op;
    slot.state = kSlotReading;
    ++w.issued;
  }
}

// Collects finished reads in issue order. A read that fails ends the load; one that
// gives no bytes frees its slot (the transfer then finds the gap, see below).
void BankAsyncCompleteReads(BankAsyncWork& w) {
  while (w.completed != w.issued) {
    BankAsyncSlot& slot = w.slots[w.completed % kSndBankAsyncSlots];
    if (slot.state != kSlotReading) return;
    const int32_t status = FILESYS_opstatus(slot.operation);
    if (status == FILESYS_STATUS_PENDING) return;
    const intptr_t bytes = FILESYS_completeop(slot.operation);
    slot.operation = 0;
    slot.got = static_cast<uint16_t>(std::clamp<intptr_t>(bytes, 0, w.chunk));
    slot.state = bytes > 0 ? kSlotReady : kSlotIdle;
    ++w.completed;
    if (status != FILESYS_STATUS_DONE) {
      slot.state = kSlotIdle;
      BankAsyncFail(w, SNDERR_OPEN, "a read of the bank file failed");
      return;
    }
  }
}

// Copies the chunks that have come into the caller's memory. A chunk that came back
// short (the file ends before the bank's resident size) ends the load instead of
// leaving a gap in the bank.
void BankAsyncTransfer(BankAsyncWork& w) {
  while (w.transferred < w.completed && w.remaining > 0) {
    BankAsyncSlot& slot = w.slots[w.transferred % kSndBankAsyncSlots];
    const uint32_t bytes = std::min<uint32_t>(w.chunk, w.remaining);
    if (slot.state != kSlotReady || slot.got < bytes) {
      BankAsyncFail(w, SNDERR_OPEN, "the file ends before the bank's resident size");
      return;
    }
    std::memcpy(w.destination + uint64_t{w.transferred} * w.chunk, slot.buffer, bytes);
    w.remaining -= bytes;
    slot.state = kSlotIdle;
    ++w.transferred;
  }
  // Reads past the bank's end (issued before its size was known) are let go.
  while (w.remaining == 0 && w.transferred < w.completed) w.slots[w.transferred++ % kSndBankAsyncSlots].state = kSlotIdle;
}

bool BankAsyncReadsOutstanding(BankAsyncWork& w) {
  for (BankAsyncSlot& slot : w.slots) {
    if (slot.state != kSlotReading) continue;
    if (FILESYS_opstatus(slot.operation) == FILESYS_STATUS_PENDING) return true;
    FILESYS_completeop(slot.operation);
    slot.operation = 0;
    slot.state = kSlotIdle;
  }
  return false;
}

// Queues the close once; true when it has finished (or the file never opened).
bool BankAsyncClosed(BankAsyncWork& w) {
  if (w.opened == 0) return true;
  if (w.closeOperation == 0) {
    w.closeOperation = FILESYS_close(w.file, sndbas.priority, nullptr);
    if (w.closeOperation == 0) return false;
  }
  if (FILESYS_opstatus(w.closeOperation) == FILESYS_STATUS_PENDING) return false;
  FILESYS_completeop(w.closeOperation);
  w.closeOperation = 0;
  w.opened = 0;
  return true;
}

void BankAsyncRemoveClients(BankAsyncWork& w) {
  if (w.serviceInstalled != 0) iSNDserverremoveclient(BankAsyncService);
  if (w.hz100Installed != 0) SNDSYS_remove100hzclient(BankAsync100Hz);
  w.serviceInstalled = w.hz100Installed = 0;
  w.active = 0;
}

// After a failure: waits (returns) for reads and the close, then frees the entry.
void BankAsyncWindDown(BankAsyncWork& w) {
  if (w.openOperation != 0) {
    if (FILESYS_opstatus(w.openOperation) == FILESYS_STATUS_PENDING) return;
    HANDLE_def* handle = FILESYS_completeopenop(w.openOperation);
    w.openOperation = 0;
    if (handle != nullptr) {
      w.file = handle;
      w.opened = 1;
    }
  }
  if (BankAsyncReadsOutstanding(w) || !BankAsyncClosed(w)) return;
  BankAsyncRemoveClients(w);
  SNDBANKI_freereserved(w.bank);
  sndbas.work = nullptr;
}

void BankAsyncRegister(BankAsyncWork& w) {
  char why[kSndBankWhyBytes] = {};
  if (SNDBANKI_fillreserved(w.bank, w.destination, w.total, why, sizeof(why)) != 0) {
    BankAsyncSay(why);
    sndbas.result = SNDERR_HANDLE;
    SNDBANKI_freereserved(w.bank);
  } else {
    sndbas.result = 1;
  }
  BankAsyncRemoveClients(w);
  sndbas.work = nullptr;
}

// The first chunk has come: the bank's size, then the caller's memory.
void BankAsyncFirstChunk(BankAsyncWork& w) {
  BankAsyncSlot& first = w.slots[0];
  if (first.state != kSlotReady || first.got < sizeof(SNDBANKHEADER)) {
    BankAsyncFail(w, SNDERR_HANDLE, "the file is shorter than a bank header");
    return;
  }
  const auto* header = reinterpret_cast<SNDBANKHEADER*>(first.buffer);
  const uint64_t total = uint64_t{header->headerSize0} + header->headerSize1;
  if (total < sizeof(SNDBANKHEADER) || total > 0x7FFFFFFF) {
    BankAsyncFail(w, SNDERR_HANDLE, "its header gives no resident size the loader can take");
    return;
  }
  w.total = w.remaining = static_cast<uint32_t>(total);
  // The loaded image holds exactly the resident bytes: word 8 becomes their count and
  // word 12 none, so the registry reads no further than what was loaded.
  kestrel::StoreBE32(first.buffer + 8, w.total);
  kestrel::StoreBE32(first.buffer + 12, 0);
  void* memory = w.memory != nullptr ? w.memory(w.total) : nullptr;
  if (memory == nullptr) {
    BankAsyncFail(w, SNDERR_MEMORY, "no memory was given for the bank");
    return;
  }
  w.destination = static_cast<uint8_t*>(memory);
  iSNDserverremoveclient(BankAsyncService);
  w.serviceInstalled = 0;
  w.active = 0;
  BankAsyncCompleteReads(w);
  BankAsyncTransfer(w);
  BankAsyncIssueReads(w);
  SNDSYS_add100hzclient(BankAsync100Hz);
  w.hz100Installed = 1;
}

void BankAsyncService() {
  SNDSYS_entercritical();
  BankAsyncWork* work = sndbas.work;
  if (work != nullptr) {
    BankAsyncWork& w = *work;
    if (w.abort == 0 && w.openOperation != 0) {
      const int32_t status = FILESYS_opstatus(w.openOperation);
      if (status == FILESYS_STATUS_DONE) {
        w.file = FILESYS_completeopenop(w.openOperation);
        w.openOperation = 0;
        if (w.file == nullptr) {
          BankAsyncFail(w, SNDERR_OPEN, "the file cannot be opened");
        } else {
          w.opened = 1;
          BankAsyncIssueReads(w);
        }
      } else if (status != FILESYS_STATUS_PENDING) {
        FILESYS_completeop(w.openOperation);
        w.openOperation = 0;
        BankAsyncFail(w, SNDERR_OPEN, "the file cannot be opened");
      }
    }
    if (w.abort == 0 && w.opened != 0) {
      BankAsyncIssueReads(w);
      BankAsyncCompleteReads(w);
      if (w.abort == 0 && w.completed > 0 && w.destination == nullptr) BankAsyncFirstChunk(w);
    }
    if (w.abort != 0) BankAsyncWindDown(w);
  }
  SNDSYS_leavecritical();
}

// Engine thread, under the engine lock.
void BankAsync100Hz() {
  BankAsyncWork* work = sndbas.work;
  if (work == nullptr) return;
  BankAsyncWork& w = *work;
  if (w.abort == 0) {
    BankAsyncCompleteReads(w);
    if (w.abort == 0) {
      BankAsyncTransfer(w);
      BankAsyncIssueReads(w);
    }
  }
  if (w.abort != 0) {
    BankAsyncWindDown(w);
    return;
  }
  if (w.remaining == 0 && !BankAsyncReadsOutstanding(w) && BankAsyncClosed(w)) BankAsyncRegister(w);
}

}  // namespace

uint32_t SNDBANKI_asyncchunksize(uint32_t workSize) {
  if (workSize < kSndBankAsyncWorkOverhead) return 0;
  const uint32_t chunk = std::min((workSize - kSndBankAsyncWorkOverhead) / kSndBankAsyncSlots, kSndBankAsyncMostChunk);
  return chunk / kBankAsyncAlign * kBankAsyncAlign;
}

int SNDBANK_asyncload(const char* file, int32_t offset, void* work, uint32_t workSize, SndBankMemoryFn memory) {
  const uint32_t chunk = SNDBANKI_asyncchunksize(workSize);
  if (work == nullptr || file == nullptr || chunk == 0) return SNDERR_HANDLE;
  SNDSYS_entercritical();
  if (sndbas.work != nullptr) {
    SNDSYS_leavecritical();
    return SNDERR_BUSY;
  }
  const int bank = SNDBANKI_reserve();
  if (bank < 0) {
    SNDSYS_leavecritical();
    return SNDERR_NORESOURCE;
  }
  std::snprintf(sndbas.file, sizeof(sndbas.file), "%s", file);
  sndbas.result = 0;
  auto* w = static_cast<BankAsyncWork*>(work);
  *w = BankAsyncWork{};
  w->chunk = static_cast<uint16_t>(chunk);
  w->bank = static_cast<int16_t>(bank);
  w->memory = memory;
  w->fileOffset = offset;
  auto* base = static_cast<uint8_t*>(work);
  for (int i = 0; i < kSndBankAsyncSlots; ++i) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(base + (chunk + kBankAsyncAlign) * i + kBankAsyncBufferBase);
    w->slots[i] = BankAsyncSlot{0, -1, reinterpret_cast<uint8_t*>(at & ~uintptr_t{kBankAsyncAlign - 1}), kSlotIdle, 0};
  }
  sndbas.work = w;
  w->openOperation = FILESYS_open(file, FILESYS_MODE_READ, sndbas.priority, nullptr);
  if (w->openOperation == 0) BankAsyncFail(*w, SNDERR_OPEN, "the file cannot be opened (no file operation free)");
  iSNDserveraddclient(BankAsyncService);
  w->serviceInstalled = 1;
  w->active = 1;
  SNDSYS_leavecritical();
  BankAsyncService();
  SNDSYS_entercritical();
  const int result = sndbas.work == nullptr ? SNDBANK_asyncdone() : bank;
  SNDSYS_leavecritical();
  return result;
}

int SNDBANK_asyncdone() {
  SNDSYS_entercritical();
  const int result = sndbas.work != nullptr ? 0 : sndbas.result;
  SNDSYS_leavecritical();
  return result;
}

void SNDBANK_asyncpriority(int priority) {
  SNDSYS_entercritical();
  BankAsyncWork* w = sndbas.work;
  if (w != nullptr) {
    uint32_t ops[2 + kSndBankAsyncSlots] = {};
    int count = 0;
    ops[count++] = w->openOperation;
    for (int i = 1; i <= kSndBankAsyncSlots; ++i) {
      const BankAsyncSlot& slot = w->slots[(w->completed + i) % kSndBankAsyncSlots];
      if (slot.state == kSlotReading) ops[count++] = slot.operation;
    }
    ops[count++] = w->closeOperation;
    const bool raise = priority > sndbas.priority;
    for (int i = 0; i < count; ++i) {
      const uint32_t op = ops[raise ? i : count - 1 - i];
      if (op != 0) FILESYS_priorityop(op, priority);
    }
  }
  sndbas.priority = priority;
  SNDSYS_leavecritical();
}
