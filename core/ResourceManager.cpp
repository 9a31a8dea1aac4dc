/*
 * Reads checked values out of big-endian stream fields, keeps the list that ties type ids to
 * handlers, and starts, advances and ends level streams. ProcessStream wraps a file or a caller's
 * source in a StreamInstance and starts it; the caller then moves it on with ReadStream, asks
 * after its state, and ends it with Terminate. A stream that cannot start still yields a
 * reference, to a failed instance or to the shared sentinel, so there is no null to test for.
 * Handlers sit in one linked list, with a separate default beside it.
 */
#include "core/ResourceManager.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

#include "core/Checksum.h"
#include "core/FileSystem.h"
#include "core/MemoryLibrary.h"
#include "core/Print.h"
#include "core/ResourceStreamInstance.h"
#include "core/ResourceStreamSource.h"
#include "core/VOP.h"
#include "platform/arena/ByteSwap.h"
#include "platform/host/MessageText.h"

namespace Vantor::ResourceManager {

constinit InternalId g_InternalId{kIdOfNone};
// Constant initialisation means the list is ready before any static constructor runs, so
// registering early cannot be undone by a later construction.
constinit HandlerList g_Handlers;

namespace {

// The registry's companions. Main thread only: handlers register at start-up and the
// stream is parsed on the main thread.
constinit Handler* g_defaultHandler = nullptr;
constinit bool g_initialized = false;

constexpr const char* kRegistryLabel = "VN::ResourceManager";

}  // namespace

// ---------------------------------------------------------------------------------
// Ids and fields.

Id::Id(const char* name) : m_id(Vantor::Checksum::CRC32::Compute(name, 0, true)) {}

Id CreateID(const char* name) { return Id(name); }

int Field::GetCount() const {
  switch (GetKind()) {
    case kFieldKindIntArray:
    case kFieldKindArray5:
    case kFieldKindArray8:
      // Counts whole 4-byte words: 12 bytes give 3, and so do 14. Kinds outside these three report
      // 1 whatever their size.
      return static_cast<int>(GetSize() / 4);
    default:
      return 1;
  }
}

// The text is returned in place, not copied, so the pointer lasts only as long as the bytes behind
// the field.
const char* Field::GetString() const {
  const uint32_t size = GetSize();
  const char* text = reinterpret_cast<const char*>(GetBytes());
  if (size == 0) return "";
  // Only the field's own bytes are searched, so text without a terminator is refused here instead
  // of running on into the data after it.
  if (std::memchr(text, 0, size) != nullptr) return text;
  PRINT_string(PRINT_CHANNEL_ALERT,
               "level stream: text of field 0x%08X (%u bytes) has no terminating zero; read "
               "as empty\n",
               GetID(), size);
  return "";
}

// Word i is read big-endian, and index 2 needs a size of at least 12. Widening to 64 bits before
// adding 1 keeps the largest int from overflowing. The other numeric getters go through here, so
// they too get 0 out of range.
uint32_t Field::GetCRC(int i) const {
  // The parser guarantees the field's size bytes are in the buffer; nothing past them
  // is read.
  if (i < 0 || (static_cast<uint64_t>(i) + 1) * 4 > GetSize()) return 0;
  return kestrel::LoadBE32(GetBytes() + 4 * static_cast<size_t>(i));
}

int32_t Field::GetInt32(int i) const { return static_cast<int32_t>(GetCRC(i)); }

float Field::GetFloat32(int i) const {
  const uint32_t word = GetCRC(i);
  float value;
  // Copies the bits without converting the number: the word 0x3F800000 becomes 1.0.
  std::memcpy(&value, &word, sizeof value);
  return value;
}

// The value must hold its default before the call, since a refusal leaves it in place and prints
// it. Both bounds are allowed values.
bool ReadCheckedFloat(const Field& field, const char* record, float low, float high, float& value) {
  const float read = field.GetFloat32(0);
  if (std::isfinite(read) && read >= low && read <= high) {
    value = read;
    return true;
  }
  PRINT_string(PRINT_CHANNEL_ALERT, "%s: field 0x%08X holds %g, not a number from %g to %g; the value %g is kept\n",
               record, field.GetID(), static_cast<double>(read), static_cast<double>(low),
               static_cast<double>(high), static_cast<double>(value));
  return false;
}

bool ReadCheckedInt(const Field& field, const char* record, int32_t low, int32_t high, int32_t& value) {
  const int32_t read = field.GetInt32(0);
  if (read >= low && read <= high) {
    value = read;
    return true;
  }
  PRINT_string(PRINT_CHANNEL_ALERT, "%s: field 0x%08X holds %d, not a whole number from %d to %d; the value %d is kept\n",
               record, field.GetID(), read, low, high, value);
  return false;
}

bool ReadFiniteFloat(const Field& field, const char* record, float& value) {
  // These limits span every finite float, so only infinities and NaN are refused.
  return ReadCheckedFloat(field, record, -std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), value);
}

bool ReadFinitePoint(const Field& field, const char* record, float (&point)[3]) {
  const float read[3] = {field.GetFloat32(0), field.GetFloat32(1), field.GetFloat32(2)};
  // The size is tested because GetFloat32 gives 0 past the end: an 8-byte field would otherwise
  // pass as a point whose third coordinate is 0. The caller's point is written only once all three
  // numbers pass, so it is never half changed.
  if (field.GetSize() >= 12 && std::isfinite(read[0]) && std::isfinite(read[1]) && std::isfinite(read[2])) {
    for (int axis = 0; axis < 3; ++axis) point[axis] = read[axis];
    return true;
  }
  PRINT_string(PRINT_CHANNEL_ALERT, "%s: field 0x%08X holds no point of three finite numbers; it is not taken\n",
               record, field.GetID());
  return false;
}

bool ReadFiniteRotation(const Field& field, const char* record, float (&rotation)[4]) {
  const float read[4] = {field.GetFloat32(0), field.GetFloat32(1), field.GetFloat32(2), field.GetFloat32(3)};
  // Four floats need 16 bytes; a shorter field would read as zeros, which are finite.
  bool finite = field.GetSize() >= 16;
  for (float value : read) finite = finite && std::isfinite(value);
  if (finite) {
    for (int i = 0; i < 4; ++i) rotation[i] = read[i];
    return true;
  }
  PRINT_string(PRINT_CHANNEL_ALERT, "%s: field 0x%08X holds no rotation of four finite numbers; it is not taken\n",
               record, field.GetID());
  return false;
}

// ---------------------------------------------------------------------------------
// The handler base.

Handler::~Handler() = default;
bool Handler::BeginResource(const Id&, int) { return true; }
bool Handler::BeginData(const Id&, int, int) { return true; }
void* Handler::Allocate(const Id&, int, int) { return nullptr; }
bool Handler::ProcessData(const Id&, int, const ProcessParams&) { return true; }
void Handler::EndData(const Id&, int) {}
void Handler::EndResource(const Id&, int) {}
bool Handler::DoesAllocate() const { return false; }
void Handler::Notify(const Id&, const NotifyParams&) {}
int Handler::GetAlignment() const { return 0; }

// ---------------------------------------------------------------------------------
// The registry.

HandlerList::Entry* HandlerList::Find(const Id& type) const {
  for (Entry* entry = m_head; entry != nullptr; entry = entry->next) {
    if (entry->id == type) return entry;
  }
  return nullptr;
}

// Puts the entry at the head without looking for the type; Register calls Find first to keep types
// unique.
bool HandlerList::Add(Handler* handler, const Id& type) {
  void* memory = VOP_alloc(kRegistryLabel, sizeof(Entry), MEMFLAG_CLASS_ALIGN);
  if (memory == nullptr) return false;
  m_head = new (memory) Entry{m_head, handler, type};
  return true;
}

void HandlerList::Remove(const Handler* handler) {
  // The link is the pointer that leads to the current entry, so the head needs no special case.
  // After an unlink it stays put, as it already leads to the next entry. The walk goes on to the
  // end because one handler may be registered for several types.
  Entry** link = &m_head;
  while (*link != nullptr) {
    Entry* entry = *link;
    if (entry->handler == handler) {
      *link = entry->next;
      VOP_free(entry);
    } else {
      link = &entry->next;
    }
  }
}

// Only sets a flag, so the repeated calls from ProcessStream and StartStream do no harm.
bool Initialize() {
  g_initialized = true;
  return true;
}

bool Register(Handler* handler, const Id& type) {
  if (handler == nullptr) return false;
  if (g_Handlers.Find(type) != nullptr) {
    // The first registration stays. Type names are not kept, so the message cannot
    // name the type; it goes to the discarded sink.
    SysPrintMsg("Handler already registered for %s\n", "Unknown (non-debug)");
    // A repeat counts as success, even when the type belongs to another handler.
    return true;
  }
  if (!g_Handlers.Add(handler, type)) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "ResourceManager: no memory to register the handler of type 0x%08X\n",
                 type.GetValue());
    return false;
  }
  return true;
}

bool RegisterDefault(Handler* handler) {
  // Replaces the earlier default; null leaves none.
  g_defaultHandler = handler;
  return true;
}

Handler* GetDefaultHandler() { return g_defaultHandler; }

// Clears both the list entries and the default, so a handler must pass through here before it is
// destroyed or stale pointers to it remain.
void Unregister(const Handler* handler) {
  g_Handlers.Remove(handler);
  if (g_defaultHandler == handler) g_defaultHandler = nullptr;
}

// ---------------------------------------------------------------------------------
// Driving a stream.

namespace {

StreamInstance& StartStream(StreamSource* source, bool ownsSource) {
  Initialize();
  StreamInstance* stream = StreamInstance::Create(source, ownsSource);
  if (stream == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "level stream %s: no memory for the stream buffer\n",
                 source->GetName());
    // No stream exists to take over the source, so an owned one is deleted here, after its name
    // has been printed. A source the caller owns is left alone.
    if (ownsSource) delete source;
    return g_SentinelInstance;
  }
  stream->Start();
  return *stream;
}

}  // namespace

StreamInstance& ProcessStream(HANDLE_def* file, int, const char* name) {
  Initialize();
  // The caller's name comes first, then the file's own, then a fixed text, so the messages below
  // always have a name to print.
  if (name == nullptr && file != nullptr) name = FILESYS_handlename(file);
  if (name == nullptr) name = "(unnamed)";
  if (file == nullptr) {
    char message[320];
    std::snprintf(message, sizeof message, "level stream %s: the file could not be opened",
                  kestrel::host::PathForMessage(name).c_str());
    // The failed opening travels in the stream as its message, cut at 319 characters.
    StreamInstance* stream = StreamInstance::CreateFailed(message);
    return stream != nullptr ? *stream : g_SentinelInstance;
  }
  auto* source = new FileStreamSource(file, name);
  if (source == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "level stream %s: no memory for the stream\n", name);
    return g_SentinelInstance;
  }
  // The source was made here, so the stream takes ownership of it.
  return StartStream(source, true);
}

// The caller keeps ownership, so the source must outlive the stream.
StreamInstance& ProcessStream(StreamSource& source) { return StartStream(&source, false); }

void ReadStream(StreamInstance& stream) { stream.Advance(); }

bool IsComplete(const StreamInstance& stream) { return stream.IsComplete(); }

bool IsFailed(const StreamInstance& stream) { return stream.IsFailed(); }

const char* GetError(const StreamInstance& stream) {
  // The sentinel is shared by the memory failures above, so its text is fixed here and names no
  // stream.
  if (stream.IsSentinel()) return "level stream: there was no memory for the stream";
  return stream.GetError();
}

int GetBytesRemaining(const StreamInstance& stream) { return stream.GetBytesRemaining(); }

// The caller must not use the reference after this.
void Terminate(StreamInstance& stream) { StreamInstance::Destroy(&stream); }

}  // namespace Vantor::ResourceManager
