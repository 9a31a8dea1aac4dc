#pragma once
// Gesture definitions as bytes: a count of records (big-endian, 32 bits), then each
// record's factory type (0 a machine definition, 1 a sequence) and the record itself
// (KaltoSerializer.h). Reading adds the definitions to their managers; data that is
// short, damaged or names a definition twice is refused with a message naming the
// data and what is wrong, and nothing of it is kept.

#include <cstdint>

namespace ZQ::Kalto {

class MachineDefinition;
class SequenceDefinition;

// Reads the definitions of `name` (the file or source the bytes came from); false,
// with `message` filled (at most `messageSize` bytes), when they are refused.
bool ReadDefinitions(const uint8_t* bytes, uint32_t size, const char* name, char* message, uint32_t messageSize);
// Writes the sequences, then the machine definitions, into `buffer` (null: counts
// only); the byte count, or 0 when the buffer is too small.
uint32_t WriteDefinitions(SequenceDefinition* const* sequences, int32_t sequenceCount,
                          MachineDefinition* const* machines, int32_t machineCount, uint8_t* buffer,
                          uint32_t size);

}  // namespace ZQ::Kalto
