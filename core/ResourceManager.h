#pragma once
// The level resource stream's public face: type ids, the field view, the handler
// interface, the registry of handlers and the calls that drive one stream.
//
// A level's typed data arrives in one sequential big-endian file, level_a.str:
//   header        24 bytes: reserved, reserved, total size, reserved, reserved,
//                 number of type entries
//   type entries   8 bytes each: type id, number of resources of that type
//   resources     20-byte header (resource id, type id, size including the header,
//                 reserved, number of fields), then its fields
//   fields        12-byte header (field id, kind, data size), then the data; bulk data
//                 (kind 9) is followed by 0-3 pad bytes up to a 4-byte stream offset,
//                 other kinds by nothing.
// Names are stored only as their Id: the case-sensitive CRC-32 of the name.
//
// The parser never interprets a resource: it hands each one to the handler registered
// for its type id. Handlers are classes of the program deriving from Handler, each
// registered once at start-up from its class's InitClass. The level load opens the
// file, calls ProcessStream, then ReadStream once per load step until IsComplete (or
// IsFailed), and finally Terminate. Everything here runs on the main thread; only the
// reading of the file into the stream's buffer happens on the disc-reading thread.

#include <cstdint>

#include "core/BigEndian.h"

struct HANDLE_def;

namespace Vantor::ResourceManager {

class StreamInstance;
class StreamSource;

// A name as the stream stores it: the case-sensitive CRC-32 of the name (0 for an
// empty name).
class Id {
 public:
  constexpr Id() = default;
  constexpr explicit Id(uint32_t value) : m_id(value) {}
  explicit Id(const char* name);

  constexpr uint32_t GetValue() const { return m_id; }
  friend constexpr bool operator==(const Id& a, const Id& b) { return a.m_id == b.m_id; }

 protected:
  uint32_t m_id = 0;
};

Id CreateID(const char* name);

// An Id whose value can be overwritten: the type id handed to the default handler.
class InternalId : public Id {
 public:
  using Id::Id;
  void SetID(uint32_t value) { m_id = value; }
};

// CRC-32 of "none", the value g_InternalId starts with.
inline constexpr uint32_t kIdOfNone = 0x7F9000CFu;
extern constinit InternalId g_InternalId;

// Field kinds the parser and Field tell apart. Which of the other kinds hold an
// integer, a float, an id or text is the handler's business.
enum : uint32_t {
  kFieldKindIntArray = 4,
  kFieldKindArray5 = 5,
  kFieldKindArray8 = 8,
  kFieldKindBulk = 9,
};

// The largest field record (12-byte header and data) handed to ProcessField at
// once: the stream buffer's size. Larger non-bulk fields are reported and skipped.
inline constexpr int32_t kStreamBufferSize = 0x8000;

// A view of one field record inside the stream buffer, valid only during the
// ProcessField call that receives it. The parser has checked that the whole record
// (header and data) is in the buffer; the accessors read only inside it.
class Field {
 public:
  // The record as it lies in the stream.
  struct Data {
    kestrel::be_u32 id;
    kestrel::be_u32 kind;
    kestrel::be_u32 size;  // bytes of data after this header
  };

  explicit Field(const Data* record) : m_data(record) {}

  uint32_t GetID() const { return m_data->id; }
  uint32_t GetKind() const { return m_data->kind; }
  uint32_t GetSize() const { return m_data->size; }
  // size / 4 for the array kinds 4, 5 and 8; 1 for every other kind.
  int GetCount() const;
  // The text of the field. Text must end with a zero inside the field; a field whose
  // data holds no zero gives "" (and is reported), so callers can always treat the
  // result as a terminated string.
  const char* GetString() const;
  // The 32-bit big-endian word at data index i, as an id, a signed integer or a float.
  // An index whose word does not lie inside the field's data gives 0.
  uint32_t GetCRC(int i) const;
  int32_t GetInt32(int i) const;
  float GetFloat32(int i) const;
  // The first data byte.
  const uint8_t* GetBytes() const { return reinterpret_cast<const uint8_t*>(m_data + 1); }

 private:
  const Data* m_data;
};
static_assert(sizeof(Field::Data) == 12);

// The field's first float, taken only when it is a finite number within [low, high]:
// otherwise `value` keeps what it held and the refusal is said on the alert channel,
// naming the record (its type name, or the record's own) and the field.
bool ReadCheckedFloat(const Field& field, const char* record, float low, float high, float& value);
// The field's first word as a signed integer, taken only when it lies within [low,
// high]: otherwise `value` keeps what it held and the refusal is said the same way.
bool ReadCheckedInt(const Field& field, const char* record, int32_t low, int32_t high, int32_t& value);
// The same for any finite number.
bool ReadFiniteFloat(const Field& field, const char* record, float& value);
// The field's first three floats as a point, taken only when the field holds three
// finite numbers; otherwise `point` keeps what it held and the refusal is said.
bool ReadFinitePoint(const Field& field, const char* record, float (&point)[3]);
// The field's first four floats as a rotation (x, y, z, w as the record holds them),
// taken only when the field holds four finite numbers; otherwise `rotation` keeps what
// it held and the refusal is said.
bool ReadFiniteRotation(const Field& field, const char* record, float (&rotation)[4]);

// Passed to Notify once per type entry: the entry's resource count, then -1.
struct NotifyParams {
  int32_t count = 0;
  int32_t reserved = -1;
};

// One chunk of bulk data handed to ProcessData. delivered + remaining is always the
// field's full size.
struct ProcessParams {
  const uint8_t* data = nullptr;  // first byte of the chunk
  int32_t size = 0;               // bytes in this chunk
  int32_t delivered = 0;          // bytes of the field delivered so far, this chunk included
  int32_t remaining = 0;          // bytes still to come after this chunk
};

// The base of every type handler. The calls a handler sees for one stream, in order:
// Notify once per type entry (before any resource); then for each of its resources
// BeginResource; per field either ProcessField or, for bulk data, BeginData (again at
// each ReadStream call until it returns true), Allocate (only if DoesAllocate),
// ProcessData once per chunk, EndData (only if every ProcessData returned true); then
// EndResource. A refused resource (BeginResource false) is skipped whole.
class Handler {
 public:
  virtual ~Handler();
  virtual bool BeginResource(const Id& type, int resource);
  // False holds the stream: the same call comes again at the next ReadStream.
  virtual bool BeginData(const Id& type, int resource, int size);
  // Memory of `size` bytes that the bulk data is copied into (allocating handlers);
  // null means the data has nowhere to go: the field is reported and skipped.
  virtual void* Allocate(const Id& type, int resource, int size);
  // False ends the field's delivery: its remaining bytes are skipped, EndData is not
  // called.
  virtual bool ProcessData(const Id& type, int resource, const ProcessParams& params);
  virtual void EndData(const Id& type, int resource);
  virtual void ProcessField(const Id& type, int resource, const Field& field) = 0;
  virtual void EndResource(const Id& type, int resource);
  virtual bool DoesAllocate() const;
  virtual void Notify(const Id& type, const NotifyParams& params);
  // Alignment the handler wants for its records (0: none). The stream does not use it.
  virtual int GetAlignment() const;
};

// The registry: a singly linked list, newest entry at the head. Entries and handlers
// live for the whole run.
class HandlerList {
 public:
  struct Entry {
    Entry* next;
    Handler* handler;  // not owned
    Id id;
  };

  // The first entry, from the head, with the type id; null when there is none.
  Entry* Find(const Id& type) const;
  // Adds an entry at the head; false when there is no memory for it.
  bool Add(Handler* handler, const Id& type);
  // Removes and frees every entry of the handler.
  void Remove(const Handler* handler);

  Entry* m_head = nullptr;
};

extern constinit HandlerList g_Handlers;

// Sets the once-only initialised flag; returns true.
bool Initialize();
// Registers the handler for the type. The first registration of a type stays: a
// second one leaves the registry unchanged (its diagnostic goes to the game's
// discarded message sink). True in both cases; false only when memory ran out.
bool Register(Handler* handler, const Id& type);
// The handler used for every type id without an entry; returns true.
bool RegisterDefault(Handler* handler);
Handler* GetDefaultHandler();
// Removes the handler from the registry (and as the default). Not while a stream that
// uses it is being parsed. Program handlers stay registered; tests use this to clean up.
void Unregister(const Handler* handler);

// Starts parsing an open stream file: creates the stream and requests its first read.
// `name` names the file in messages (default: the path the file was opened with).
// A null file gives a stream that has failed with "could not be opened"; when not even
// that can be had, the sentinel stream (failed too) is returned.
StreamInstance& ProcessStream(HANDLE_def* file, int unused, const char* name = nullptr);
// The same over any byte source (an in-memory stream, for instance). The source must
// outlive the stream; it is not owned.
StreamInstance& ProcessStream(StreamSource& source);
// Advances the parse by at most one record. Call it once per load step.
void ReadStream(StreamInstance& stream);
// True once every resource has been parsed. A failed stream is never complete.
bool IsComplete(const StreamInstance& stream);
// True once the stream has ended in failure: a failed or cancelled read, a file that
// could not be opened or held too few bytes, corrupt counts or sizes, or no memory.
bool IsFailed(const StreamInstance& stream);
// What went wrong, naming the file ("" while the stream has not failed).
const char* GetError(const StreamInstance& stream);
// Bytes of the stream not yet read from the file, by the header's total size (0 before
// the header is known and once past it).
int GetBytesRemaining(const StreamInstance& stream);
// Frees the stream (waiting first for a read still in flight). The caller closes the
// file itself.
void Terminate(StreamInstance& stream);

}  // namespace Vantor::ResourceManager
