/*
 * Turns the bytes of one level stream into calls on the registered handlers, a step at a time.
 * Create and Start set up the buffer and post the first read. Each Advance takes in a finished
 * read, then runs the one pending step, which consumes its record, names the next step and asks
 * the buffer for what that step needs. The steps share the cursor, the fill end, the record start
 * and two stream offsets, one for the parser and one for the next read. Fail ends the parse from
 * anywhere by clearing the pending step, after which Advance does nothing.
 */
#include "core/ResourceStreamInstance.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/Print.h"
#include "core/ResourceStreamSource.h"
#include "platform/arena/ByteSwap.h"
#include "platform/host/MessageText.h"

namespace Vantor::ResourceManager {

using kestrel::LoadBE32;

constinit StreamInstance g_SentinelInstance;

namespace {

// Record sizes of the stream format, in bytes.
constexpr int32_t kStreamHeaderSize = 24;
constexpr int32_t kTypeEntrySize = 8;
constexpr int32_t kResourceHeaderSize = 20;
constexpr int32_t kFieldHeaderSize = 12;

// Words of the stream header the parser reads.
constexpr int kHeaderTotalSize = 2;
// These are indexes into the header's 32-bit words, not byte offsets: word 2 lies at byte 8, word
// 5 at byte 20.
constexpr int kHeaderTypeEntries = 5;

constexpr int32_t kBufferAlignment = 128;

// Reads a word as two's complement, so a damaged count such as 0xFFFFFFFF becomes -1 and is caught
// by the negative checks instead of driving a loop.
int32_t Signed(uint32_t word) { return static_cast<int32_t>(word); }

}  // namespace

// The sentinel is a static object, so it is recognised by address and must never reach delete.
bool StreamInstance::IsSentinel() const { return this == &g_SentinelInstance; }

// Returns null when memory runs out. The source has not been taken over by then, even with
// ownsSource set, so the caller still has to dispose of it.
StreamInstance* StreamInstance::Create(StreamSource* source, bool ownsSource) {
  auto* stream = new StreamInstance;
  if (stream == nullptr) return nullptr;
  stream->m_block =
      MEM_allocalign(kBufferLabel, kBlockSize, kBufferAlignment, 0, MEMFLAG_CLASS_ALIGN);
  if (stream->m_block == nullptr) {
    delete stream;
    return nullptr;
  }
  stream->m_source = source;
  stream->m_ownsSource = ownsSource;
  // The buffer proper starts kLeadIn bytes into the block. DeviceWrap moves leftover bytes into
  // that space, so the start and the block address are kept apart, and only m_block may be freed.
  stream->m_bufferStart = static_cast<uint8_t*>(stream->m_block) + kLeadIn;
  stream->m_bufferEnd = stream->m_bufferStart + kStreamBufferSize;
  stream->m_cursor = stream->m_fillEnd = stream->m_record = stream->m_bufferStart;
  stream->m_failed = false;
  return stream;
}

// Makes a stream that exists only to carry an error text. It gets no buffer and no source, and
// m_failed is not cleared as it is in Create, so Start and Advance return at once.
StreamInstance* StreamInstance::CreateFailed(const char* message) {
  PRINT_string(PRINT_CHANNEL_ALERT, "%s\n", message);
  auto* stream = new StreamInstance;
  if (stream == nullptr) return nullptr;
  std::snprintf(stream->m_error, sizeof stream->m_error, "%s", message);
  return stream;
}

void StreamInstance::Destroy(StreamInstance* stream) {
  if (stream == nullptr || stream->IsSentinel()) return;
  // The buffer may not go while the disc-reading thread can still write into it.
  if (stream->m_readOperation != 0) stream->m_source->Abandon(stream->m_readOperation);
  if (stream->m_block != nullptr) MEM_free(stream->m_block);
  // The source goes after Abandon, which still needs it. A source that is not owned stays with its
  // caller.
  if (stream->m_ownsSource) delete stream->m_source;
  delete stream;
}

void StreamInstance::Start() {
  if (m_failed) return;
  m_state = kStateCreated;
  m_pendingStep = Step::ProcessStreamHeader;
  // No record length is demanded here, so HaveRecord lets a short file through and
  // ProcessStreamHeader can report it with its own message. The read itself fills the whole
  // buffer, not just the 24 header bytes.
  m_wanted = 0;
  m_wantedWhat = "the stream header";
  DeviceRead();
}

int StreamInstance::GetBytesRemaining() const {
  // Before the header is parsed there is no total to subtract from. Afterwards the count follows
  // what has been read into the buffer, not what the parser has consumed, so it can reach 0 while
  // records are still to be handled.
  if (!m_headerKnown) return 0;
  return static_cast<int>(std::clamp<int64_t>(m_totalSize - m_deviceOffset, 0, INT_MAX));
}

// ---------------------------------------------------------------------------------
// Driving.

void StreamInstance::Advance() {
  // While a read is in flight this returns without running a step. That matters because m_fillEnd
  // already covers the bytes the read has yet to deliver, so a step run early would parse unfilled
  // memory.
  if (m_failed || m_state == kStateComplete) return;
  if (m_readOperation != 0) {
    const uint32_t operation = m_readOperation;
    const int32_t status = m_source->Status(operation);
    if (status == 0) return;  // queued or in progress
    if (status == 1) {
      const int32_t delivered = m_source->Collect(operation);
      // Cleared before any step runs, since the step may post the next read and DeviceRead refuses
      // to start one while an operation is recorded.
      m_readOperation = 0;
      TakeInRead(delivered);
      if (m_failed) return;
    } else {
      // Cancelled or failed, or an id that went stale under us: nothing of the read
      // can be trusted.
      if (status != -3) m_source->Collect(operation);
      m_readOperation = 0;
      // Takes back the space DeviceRead had reserved, so that the buffer again ends at the last
      // bytes really delivered.
      m_fillEnd = m_readStart;
      Fail("the read of %d bytes at offset %lld %s", m_lastReadSize,
           static_cast<long long>(m_deviceOffset),
           status == -1   ? "was cancelled"
           : status == -2 ? "failed"
                          : "was lost (its operation is unknown)");
      return;
    }
  }
  RunPendingStep();
}

// Replaces the reserved fill end with the true one and moves the read offset on. A negative count
// tells how far past the end of the file the read began: at offset 1000, a result of -40 means the
// file ends at 960. A count short of the request marks the end of the file.
void StreamInstance::TakeInRead(int32_t delivered) {
  if (delivered < 0) {
    // The read began past the end of the file: what the last skip jumped over is not
    // all there.
    const long long fileEnd = m_deviceOffset + delivered;
    m_fillEnd = m_readStart;
    Fail("the file ends at offset %lld, inside %s that runs to offset %lld", fileEnd,
         m_wantedWhat, static_cast<long long>(m_deviceOffset));
    return;
  }
  delivered = std::min(delivered, m_lastReadSize);
  m_lastReadBytes = delivered;
  m_fillEnd = m_readStart + delivered;
  m_deviceOffset += delivered;
  if (delivered < m_lastReadSize) m_atEnd = true;
}

// Checks that the record asked for by Peek or Read arrived whole, as a read near the end of the
// file may deliver less. A wanted size of 0 means the step does its own checking or needs no
// bytes.
bool StreamInstance::HaveRecord() {
  if (m_wanted <= 0 || m_fillEnd - m_record >= m_wanted) return true;
  // Read has already moved the cursor past the record while Peek has not, so the distance is taken
  // off. A 20-byte header read from offset 100 leaves the cursor offset at 120, and 120 - 20 gives
  // 100 again.
  const long long recordOffset = m_cursorOffset - (m_cursor - m_record);
  Fail("the file ends at offset %lld, inside %s at offset %lld (%d bytes)",
       static_cast<long long>(m_deviceOffset), m_wantedWhat, recordOffset, m_wanted);
  return false;
}

void StreamInstance::RunPendingStep() {
  // Copied first because the step replaces m_pendingStep. Likewise m_wanted must be cleared before
  // the switch, not after it, or the size the step has just asked for would be lost.
  const Step step = m_pendingStep;
  if (step == Step::None) return;
  if (!HaveRecord()) return;
  // The record is in; a step that stays pending (a held BeginData) needs nothing more.
  m_wanted = 0;
  switch (step) {
    case Step::None: break;
    case Step::ProcessStreamHeader: ProcessStreamHeader(); break;
    case Step::GetStreamHeaderEntry: GetStreamHeaderEntry(); break;
    case Step::ProcessStreamHeaderEntry: ProcessStreamHeaderEntry(); break;
    case Step::GetResourceHeader: GetResourceHeader(); break;
    case Step::ProcessResourceHeader: ProcessResourceHeader(); break;
    case Step::GetResourceFieldHeader: GetResourceFieldHeader(); break;
    case Step::ProcessResourceFieldHeader: ProcessResourceFieldHeader(); break;
    case Step::ProcessResourceField: ProcessResourceField(); break;
    case Step::ProcessAssetData: ProcessAssetData(); break;
    case Step::ProcessRemainingAssetData: ProcessRemainingAssetData(); break;
    case Step::ProcessEndStream: ProcessEndStream(); break;
  }
}

// ---------------------------------------------------------------------------------
// Steps.

void StreamInstance::ProcessStreamHeader() {
  if (GetAvailable() < kStreamHeaderSize) {
    Fail("the file holds %d bytes, fewer than the %d-byte stream header", GetAvailable(),
         kStreamHeaderSize);
    return;
  }
  for (int i = 0; i < 6; ++i) m_streamHeader[i] = LoadBE32(m_cursor + 4 * i);
  m_record = m_cursor;
  m_cursor += kStreamHeaderSize;
  m_cursorOffset += kStreamHeaderSize;
  m_totalSize = Signed(m_streamHeader[kHeaderTotalSize]);
  m_headerKnown = true;
  const int32_t entries = Signed(m_streamHeader[kHeaderTypeEntries]);
  if (entries < 0) {
    Fail("the header gives a negative number of type entries (%d)", entries);
    return;
  }
  // The total size is the stream's own: a file of another kind, or a damaged header,
  // is refused here rather than read as a stream of no resources.
  const int64_t least = kStreamHeaderSize + int64_t{entries} * kTypeEntrySize;
  if (m_totalSize < least) {
    Fail("the header gives a total size of %lld bytes, less than the %lld its header and %d type entries "
         "take: it is not a level stream, or a damaged one",
         static_cast<long long>(m_totalSize), static_cast<long long>(least), entries);
    return;
  }
  const int64_t fileSize = m_source->GetSize();
  // A negative size from the source skips this comparison; the total size is then held only to the
  // minimum above.
  if (fileSize >= 0 && m_totalSize != fileSize) {
    Fail("the header gives a total size of %lld bytes, but the file holds %lld: it is not a level stream, or "
         "a damaged one",
         static_cast<long long>(m_totalSize), static_cast<long long>(fileSize));
    return;
  }
  m_state = kStateTypeEntries;
  m_pendingStep = Step::GetStreamHeaderEntry;
}

void StreamInstance::GetStreamHeaderEntry() {
  if (m_nextTypeEntry < Signed(m_streamHeader[kHeaderTypeEntries])) {
    // Counted up before the entry is read, so the number is one-based when
    // ProcessStreamHeaderEntry puts it in a message.
    ++m_nextTypeEntry;
    // The next step is named before the read is asked for. If the read cannot be posted, Fail sets
    // the step to None, and naming it afterwards would undo that. The other steps keep the same
    // order.
    m_pendingStep = Step::ProcessStreamHeaderEntry;
    Read(kTypeEntrySize, "a type entry");
    return;
  }
  GetResourceHeader();
}

void StreamInstance::ProcessStreamHeaderEntry() {
  const uint32_t type = LoadBE32(m_record);
  const int32_t count = Signed(LoadBE32(m_record + 4));
  if (count < 0) {
    Fail("type entry %d (type 0x%08X) gives a negative resource count (%d)", m_nextTypeEntry,
         type, count);
    return;
  }
  // Every resource takes at least its header, so the counts announced so far are held
  // to what the bytes after the type entries can hold before a handler hears of this
  // one and sizes its arrays by it. The sums stay well within 32 bits.
  const int64_t resourceBytes = m_totalSize - kStreamHeaderSize -
                                int64_t{Signed(m_streamHeader[kHeaderTypeEntries])} * kTypeEntrySize;
  const int64_t announced = m_totalResources + count;
  // For example, 100 bytes after the type entries hold at most 5 resources; a sixth would need 120
  // and fails the stream.
  if (announced * kResourceHeaderSize > resourceBytes) {
    Fail("type entry %d (type 0x%08X): the type entries announce %lld resources, more than the %lld bytes "
         "after the header and type entries hold (%d bytes each at least)",
         m_nextTypeEntry, type, static_cast<long long>(announced), static_cast<long long>(resourceBytes),
         kResourceHeaderSize);
    return;
  }
  ChooseHandler(type);
  if (m_handler != nullptr) m_handler->Notify(*m_id, NotifyParams{count, -1});
  m_totalResources += count;
  GetStreamHeaderEntry();
}

// Moves to the next resource, or ends the stream once the announced total is used up. A stream
// that announces no resources completes here straight after its type entries.
void StreamInstance::GetResourceHeader() {
  m_nextField = 0;
  m_state = kStateResource;
  ++m_nextResource;
  if (m_nextResource > m_totalResources) {
    ProcessEndStream();
    return;
  }
  m_pendingStep = Step::ProcessResourceHeader;
  Read(kResourceHeaderSize, "a resource header");
}

void StreamInstance::ProcessResourceHeader() {
  for (int i = 0; i < 5; ++i) m_resourceHeader[i] = LoadBE32(m_record + 4 * i);
  if (Signed(m_resourceHeader[kResourceFields]) < 0) {
    Fail("resource 0x%08X at offset %lld gives a negative number of fields (%d)",
         m_resourceHeader[kResourceId],
         static_cast<long long>(m_cursorOffset - kResourceHeaderSize),
         Signed(m_resourceHeader[kResourceFields]));
    return;
  }
  ChooseHandler(m_resourceHeader[kResourceType]);
  if (m_handler == nullptr || !m_handler->BeginResource(*m_id, ResourceArgument())) {
    SkipResource();
    return;
  }
  GetResourceFieldHeader();
}

// Passes over a resource that has no handler or was refused. Its size word is used only here: an
// accepted resource ends after its last field, whatever that word says. The size stays unsigned,
// so a value with the top bit set counts as very large, not negative.
void StreamInstance::SkipResource() {
  const uint32_t size = m_resourceHeader[kResourceSize];
  if (size < static_cast<uint32_t>(kResourceHeaderSize)) {
    Fail("resource 0x%08X at offset %lld gives a size of %u bytes, less than its %d-byte "
         "header",
         m_resourceHeader[kResourceId],
         static_cast<long long>(m_cursorOffset - kResourceHeaderSize), size,
         kResourceHeaderSize);
    return;
  }
  m_pendingStep = Step::GetResourceHeader;
  Skip(static_cast<int64_t>(size) - kResourceHeaderSize, "a skipped resource");
}

// Calls EndResource once the fields are used up, which for a resource without fields is right
// after BeginResource.
void StreamInstance::GetResourceFieldHeader() {
  m_state = kStateFields;
  if (m_nextField >= Signed(m_resourceHeader[kResourceFields])) {
    m_handler->EndResource(*m_id, ResourceArgument());
    GetResourceHeader();
    return;
  }
  ++m_nextField;
  m_pendingStep = Step::ProcessResourceFieldHeader;
  // Only peeked at, so the cursor stays on the header. A Field needs header and data side by side,
  // and the later Read takes both as one record, moving the header along if the buffer wraps.
  Peek(kFieldHeaderSize, "a field header");
}

void StreamInstance::ProcessResourceFieldHeader() {
  m_fieldId = LoadBE32(m_record);
  const uint32_t kind = LoadBE32(m_record + 4);
  const uint32_t size = LoadBE32(m_record + 8);
  if (kind != kFieldKindBulk) {
    // The header counts towards the limit, so the largest field that can be handed over holds
    // 32768 - 12 = 32756 bytes of data. Widening to 64 bits keeps a size near 4 GB from wrapping
    // to a small one.
    const int64_t recordSize = kFieldHeaderSize + static_cast<int64_t>(size);
    if (recordSize > kStreamBufferSize) {
      // It cannot be handed over whole; the handler never sees it.
      Report("field 0x%08X of resource 0x%08X holds %u bytes, more than the %d-byte "
             "buffer can hand over; skipped",
             m_fieldId, m_resourceHeader[kResourceId], size,
             kStreamBufferSize - kFieldHeaderSize);
      m_pendingStep = Step::GetResourceFieldHeader;
      Skip(recordSize, "an oversized field");
      return;
    }
    m_pendingStep = Step::ProcessResourceField;
    Read(static_cast<int32_t>(recordSize), "a field");
    return;
  }
  // The data must lie in the stream: a size word past its end is refused before any
  // memory is asked for it.
  const int64_t left = m_totalSize - m_cursorOffset - kFieldHeaderSize;
  if (size > static_cast<uint32_t>(INT_MAX) || int64_t{size} > left) {
    Fail("bulk field 0x%08X of resource 0x%08X gives a size of %u bytes, more than the %lld left in the "
         "stream",
         m_fieldId, m_resourceHeader[kResourceId], size, static_cast<long long>(left > 0 ? left : 0));
    return;
  }
  m_params = ProcessParams{};
  m_params.remaining = static_cast<int32_t>(size);
  m_pendingStep = Step::ProcessAssetData;
  // Only steps over the header, which the earlier Peek has already brought in, leaving the cursor
  // on the first data byte.
  Read(kFieldHeaderSize, "a field header");
}

void StreamInstance::ProcessResourceField() {
  const Field field(reinterpret_cast<const Field::Data*>(m_record));
  m_handler->ProcessField(*m_id, ResourceArgument(), field);
  GetResourceFieldHeader();
}

// Opens a bulk field. An empty one still gets BeginData and, for an allocating handler, Allocate,
// where null is accepted; it then goes directly to EndData without any ProcessData.
void StreamInstance::ProcessAssetData() {
  const int32_t size = m_params.remaining;  // nothing delivered yet
  // False holds the stream here: this step stays pending and asks again next call.
  if (!m_handler->BeginData(*m_id, ResourceArgument(), size)) return;
  m_allocCursor = nullptr;
  m_allocating = m_handler->DoesAllocate();
  if (m_allocating) {
    m_allocCursor = static_cast<uint8_t*>(m_handler->Allocate(*m_id, ResourceArgument(), size));
    if (m_allocCursor == nullptr && size > 0) {
      Report("the handler gave no memory for bulk field 0x%08X (%d bytes) of resource "
             "0x%08X; the field is skipped",
             m_fieldId, size, m_resourceHeader[kResourceId]);
      ProcessEndAssetData(false);
      return;
    }
  }
  GetRemainingAssetData(true);
}

// Asks for the next chunk or closes the field. An allocating handler receives whatever is
// buffered, copied to its own memory, so its chunk sizes vary. Otherwise chunks are full buffers
// until the last: 70000 bytes arrive as 32768, 32768 and 4464.
void StreamInstance::GetRemainingAssetData(bool goOn) {
  if (!goOn || m_params.remaining == 0) {
    ProcessEndAssetData(goOn);
    return;
  }
  m_pendingStep = Step::ProcessRemainingAssetData;
  if (m_allocating) {
    Copy(m_allocCursor, m_params.remaining, &m_chunkSize);
  } else {
    // Delivered in place in the buffer, at most a buffer's worth per chunk.
    Read(m_params.remaining, "bulk data", &m_chunkSize);
  }
}

void StreamInstance::ProcessRemainingAssetData() {
  // Only Copy gives a zero chunk, when it found the buffer empty and posted a read. That read is
  // in by now, so the copy is tried again and the handler is not called with nothing.
  if (m_chunkSize == 0) {  // nothing was buffered; a read was asked for
    GetRemainingAssetData(true);
    return;
  }
  // The totals are updated before the call, because ProcessData is promised a delivered count that
  // includes this chunk.
  m_params.remaining -= m_chunkSize;
  m_params.delivered += m_chunkSize;
  m_params.size = m_chunkSize;
  if (m_allocating) {
    m_params.data = m_allocCursor;
    m_allocCursor += m_chunkSize;
  } else {
    m_params.data = m_record;
  }
  const bool goOn = m_handler->ProcessData(*m_id, ResourceArgument(), m_params);
  GetRemainingAssetData(goOn);
}

void StreamInstance::ProcessEndAssetData(bool goOn) {
  if (goOn) m_handler->EndData(*m_id, ResourceArgument());
  // A refused field leaves its unread bytes; then 0-3 pad bytes bring the next field
  // header to a 4-byte stream offset. Only bulk data is padded.
  const int64_t rest = goOn ? 0 : m_params.remaining;
  // Data ending at offset 1030 leaves 1030 & 3 = 2, so 2 pad bytes follow; data ending at 1032
  // gets none, thanks to the outer mask that turns 4 into 0. For a refused field the offset is
  // where its data would have ended.
  const int64_t pad = (4 - ((m_cursorOffset + rest) & 3)) & 3;
  if (rest + pad == 0) {
    GetResourceFieldHeader();
    return;
  }
  m_pendingStep = Step::GetResourceFieldHeader;
  Skip(rest + pad, rest != 0 ? "the rest of a refused bulk field" : "the pad after bulk data");
}

void StreamInstance::ProcessEndStream() {
  m_state = kStateComplete;
  m_pendingStep = Step::ProcessEndStream;
}

// Sets m_handler and m_id together; both are null only when there is no default handler either,
// and then the resource is skipped before any field step uses them. For a registered type m_id
// points into the registry entry itself, so that entry must outlive the parse of the resource.
void StreamInstance::ChooseHandler(uint32_t type) {
  if (HandlerList::Entry* entry = g_Handlers.Find(Id(type))) {
    m_handler = entry->handler;
    m_id = &entry->id;
    return;
  }
  m_handler = GetDefaultHandler();
  m_id = nullptr;
  if (m_handler != nullptr) {
    g_InternalId.SetID(type);
    m_id = &g_InternalId;
  }
}

// ---------------------------------------------------------------------------------
// Buffer.

void StreamInstance::DeviceWrap() {
  const int32_t available = GetAvailable();
  if (available <= 0) {
    m_cursor = m_fillEnd = m_bufferStart;
    return;
  }
  // Into the lead-in so that the fill end lands on a 128-byte boundary again.
  uint8_t* to = m_bufferStart - (available % kLeadIn);
  std::memmove(to, m_cursor, static_cast<size_t>(available));
  m_cursor = to;
  m_fillEnd = to + available;
}

void StreamInstance::DeviceRead() {
  const int32_t length = static_cast<int32_t>(m_bufferEnd - m_fillEnd);
  if (m_readOperation != 0 || length <= 0) {
    Fail("internal error: a read of %d bytes was asked for %s", length,
         m_readOperation != 0 ? "while another is in flight" : "with no room in the buffer");
    return;
  }
  // PostRead takes a 32-bit offset. Skips add up in 64 bits, so an oversized skip is caught here
  // before the cast could turn it negative.
  if (m_deviceOffset > INT_MAX) {
    Fail("%s runs to offset %lld, beyond the largest stream", m_wantedWhat,
         static_cast<long long>(m_deviceOffset));
    return;
  }
  m_readStart = m_fillEnd;
  m_lastReadSize = length;
  m_readOperation =
      m_source->PostRead(static_cast<int32_t>(m_deviceOffset), m_readStart, length);
  if (m_readOperation == 0) {
    Fail("no read could be posted at offset %lld", static_cast<long long>(m_deviceOffset));
    return;
  }
  // Reserved for the read; the bytes count only once it has finished.
  m_fillEnd = m_bufferEnd;
}

// Makes the next bytes available without consuming them. If they are not all buffered, one read is
// posted that fills the remaining room, which is enough for any record up to the buffer size.
// m_record is set after the wrap because the wrap moves the cursor.
void StreamInstance::Peek(int32_t bytes, const char* what) {
  m_wanted = bytes;
  m_wantedWhat = what;
  if (GetAvailable() < bytes) {
    DeviceWrap();
    DeviceRead();
  }
  m_record = m_cursor;
}

// Like Peek, but also moves the cursor past the record, possibly before its bytes have arrived;
// the next step therefore works from m_record. Requests are cut to the buffer size, and count
// tells the caller how much was granted.
void StreamInstance::Read(int32_t bytes, const char* what, int32_t* count) {
  bytes = std::min(bytes, kStreamBufferSize);
  if (count != nullptr) *count = bytes;
  Peek(bytes, what);
  m_cursor += bytes;
  m_cursorOffset += bytes;
}

void StreamInstance::Copy(uint8_t* destination, int32_t bytes, int32_t* count) {
  m_wanted = 0;
  m_wantedWhat = "bulk data";
  const int32_t available = GetAvailable();
  if (available > 0) {
    const int32_t n = std::min(bytes, available);
    std::memcpy(destination, m_cursor, static_cast<size_t>(n));
    m_record = m_cursor;
    m_cursor += n;
    m_cursorOffset += n;
    *count = n;
    return;
  }
  *count = 0;
  // Without this check a truncated field would ask for empty reads for ever, since m_wanted is 0
  // here and HaveRecord does not notice the shortage.
  if (m_atEnd) {
    Fail("the file ends at offset %lld, inside bulk field 0x%08X of resource 0x%08X "
         "(%d bytes missing)",
         static_cast<long long>(m_deviceOffset), m_fieldId, m_resourceHeader[kResourceId],
         bytes);
    return;
  }
  DeviceWrap();
  DeviceRead();
}

void StreamInstance::Skip(int64_t bytes, const char* what) {
  m_wanted = 0;
  m_wantedWhat = what;
  const int32_t available = GetAvailable();
  // A skip that uses up exactly what is buffered takes the refill path below, as nothing would be
  // left to parse.
  if (bytes < available) {
    m_cursor += bytes;
    m_cursorOffset += bytes;
    return;
  }
  if (m_atEnd && bytes > available) {
    // The file has already ended inside the buffered bytes.
    Fail("the file ends at offset %lld, inside %s that runs to offset %lld",
         static_cast<long long>(m_deviceOffset), what,
         static_cast<long long>(m_cursorOffset + bytes));
    return;
  }
  // Drop the buffered bytes and refill the whole buffer from the new offset.
  m_deviceOffset += bytes - available;
  m_cursorOffset += bytes;
  m_cursor = m_fillEnd = m_record = m_bufferStart;
  DeviceRead();
}

// ---------------------------------------------------------------------------------
// Messages.

const char* StreamInstance::Name() const {
  return m_source != nullptr ? m_source->GetName() : "(no file)";
}

// Records the message, stops the parse and says it on the alert channel. It returns normally, so a
// step has to return by itself after calling it. Texts longer than the local buffer are cut off,
// not overrun.
void StreamInstance::Fail(const char* format, ...) {
  char what[192];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(what, sizeof what, format, arguments);
  va_end(arguments);
  std::snprintf(m_error, sizeof m_error, "level stream %s: %s", kestrel::host::PathForMessage(Name()).c_str(), what);
  m_failed = true;
  m_pendingStep = Step::None;
  PRINT_string(PRINT_CHANNEL_ALERT, "%s\n", m_error);
}

// For trouble that costs a single field: it prints like Fail but leaves the error text, the failed
// flag and the pending step alone, so parsing goes on.
void StreamInstance::Report(const char* format, ...) {
  char what[192];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(what, sizeof what, format, arguments);
  va_end(arguments);
  PRINT_string(PRINT_CHANNEL_ALERT, "level stream %s: %s\n", kestrel::host::PathForMessage(Name()).c_str(), what);
}

}  // namespace Vantor::ResourceManager
