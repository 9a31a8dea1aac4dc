/*
 * Turns gesture definitions into bytes and back, using the definitions' own Serialize methods for
 * both directions. Reading works in two stages: each record is built and checked in a holding
 * table, and the managers receive the definitions only after the last byte has been used up.
 * Writing puts out the total count, then the sequences, then the machine definitions.
 */
#include "input/KaltoDefinitionFile.h"

#include <cstdio>

#include "input/KaltoDefinitions.h"
#include "input/KaltoSerializer.h"

namespace ZQ::Kalto {
namespace {

// The records read so far, kept aside until the whole data has been read.
struct PendingDefinitions {
  // The arrays have this fixed size; ReadDefinitions checks the record count against it before
  // storing anything.
  static constexpr int32_t kMaxRecords = 64;
  void* objects[kMaxRecords] = {};
  int32_t types[kMaxRecords] = {};
  int32_t count = 0;

  // The stored type picks the class to delete through, since a void pointer alone would run no
  // destructor. Deleting a sequence also destroys its transitions.
  void DestroyAll() {
    for (int32_t i = 0; i < count; ++i) {
      if (types[i] == kTypeMachineDefinition) Delete(static_cast<MachineDefinition*>(objects[i]));
      if (types[i] == kTypeSequenceDefinition) Delete(static_cast<SequenceDefinition*>(objects[i]));
    }
    // With the count back at zero, a second call finds nothing to delete.
    count = 0;
  }
};

// Any type other than a machine definition is treated as a sequence, so the caller must have ruled
// out the rest.
const char* NameOf(const void* object, int32_t type) {
  return type == kTypeMachineDefinition ? static_cast<const MachineDefinition*>(object)->GetName()
                                        : static_cast<const SequenceDefinition*>(object)->GetName();
}

// A definition already known, or named twice in the data.
bool NameTaken(const PendingDefinitions& pending, int32_t index) {
  const int32_t type = pending.types[index];
  const char* name = NameOf(pending.objects[index], type);
  // The managers are used unchecked here; ReadDefinitions has made sure that both exist.
  const bool known = type == kTypeMachineDefinition ? MachineDefinitionManager::GetInstance()->FindByName(name) != nullptr
                                                    : SequenceDefinitionManager::GetInstance()->FindByName(name) != nullptr;
  if (known) return true;
  // Only earlier records of the same type are compared, so a sequence and a machine definition may
  // share a name. With three sequences named swing, throw and swing, the third is caught against
  // the first.
  for (int32_t i = 0; i < index; ++i) {
    if (pending.types[i] == type && SameName(NameOf(pending.objects[i], type), name)) return true;
  }
  return false;
}

}  // namespace

bool ReadDefinitions(const uint8_t* bytes, uint32_t size, const char* name, char* message, uint32_t messageSize) {
  // Returns false so that a caller can return its result directly. Without a message buffer the
  // text is dropped and the refusal still stands.
  const auto refuse = [&](const char* what, int32_t record, uint32_t offset) {
    if (message != nullptr && messageSize > 0) {
      std::snprintf(message, messageSize, "%s: record %d at byte %u: %s", name, record, offset, what);
    }
    return false;
  };
  if (MachineDefinitionManager::GetInstance() == nullptr || SequenceDefinitionManager::GetInstance() == nullptr) {
    return refuse("the gesture library has not started", 0, 0);
  }
  // The serializer takes one writable pointer type for both directions, hence the cast; false
  // selects reading. Null bytes count as size 0, so they are refused for having no record count.
  Serializer reader(const_cast<uint8_t*>(bytes), bytes != nullptr ? size : 0, false);
  int32_t count = 0;
  if (!reader.Int32(count)) return refuse("no record count", 0, 0);
  if (count < 0 || count > PendingDefinitions::kMaxRecords) return refuse("the record count is out of range", 0, 0);
  PendingDefinitions pending;
  for (int32_t record = 0; record < count; ++record) {
    // Taken before the type word is read, so a message points at the start of the record.
    const uint32_t offset = reader.Offset();
    int32_t type = -1;
    if (!reader.Int32(type)) {
      pending.DestroyAll();
      return refuse("the data ends before the record", record, offset);
    }
    // The factory also makes transitions, which belong inside a sequence, so its own check would
    // not refuse them as records.
    if (type != kTypeMachineDefinition && type != kTypeSequenceDefinition) {
      pending.DestroyAll();
      return refuse("not a machine definition or a sequence", record, offset);
    }
    void* object = nullptr;
    if (!Factory::MakeObject(object, type)) {
      pending.DestroyAll();
      return refuse("no memory for the definition", record, offset);
    }
    // Stored before it is read, so that DestroyAll also frees a record that fails halfway.
    pending.objects[pending.count] = object;
    pending.types[pending.count++] = type;
    const bool read = type == kTypeMachineDefinition ? static_cast<MachineDefinition*>(object)->Serialize(reader)
                                                     : static_cast<SequenceDefinition*>(object)->Serialize(reader);
    if (!read) {
      pending.DestroyAll();
      return refuse("the record is damaged or cut short", record, offset);
    }
    // The name is known only after the record has been read, so the check comes this late.
    if (NameTaken(pending, pending.count - 1)) {
      pending.DestroyAll();
      return refuse("a definition of that name exists", record, offset);
    }
  }
  // Catches a count that is too low: a count of 1 in front of two records leaves the second one
  // unread.
  if (reader.Remaining() != 0) {
    pending.DestroyAll();
    return refuse("bytes follow the last record", count, reader.Offset());
  }
  for (int32_t i = 0; i < pending.count; ++i) {
    const bool kept = pending.types[i] == kTypeMachineDefinition
                          ? MachineDefinitionManager::GetInstance()->Adopt(static_cast<MachineDefinition*>(pending.objects[i]))
                          : SequenceDefinitionManager::GetInstance()->Adopt(static_cast<SequenceDefinition*>(pending.objects[i]));
    if (!kept) return refuse("no memory to keep the definition", i, 0);
  }
  return true;
}

uint32_t WriteDefinitions(SequenceDefinition* const* sequences, int32_t sequenceCount,
                          MachineDefinition* const* machines, int32_t machineCount, uint8_t* buffer,
                          uint32_t size) {
  Serializer writer(buffer, size, true);
  int32_t count = sequenceCount + machineCount;
  bool ok = writer.Int32(count);
  for (int32_t i = 0; ok && i < sequenceCount; ++i) {
    // Int32 takes a reference because the same call also reads, so the constant needs a variable.
    int32_t type = kTypeSequenceDefinition;
    ok = writer.Int32(type) && sequences[i]->Serialize(writer);
  }
  // A machine record holds its sequences by name, and reading does not look those names up.
  for (int32_t i = 0; ok && i < machineCount; ++i) {
    int32_t type = kTypeMachineDefinition;
    ok = writer.Int32(type) && machines[i]->Serialize(writer);
  }
  return ok ? writer.Offset() : 0;
}

}  // namespace ZQ::Kalto
