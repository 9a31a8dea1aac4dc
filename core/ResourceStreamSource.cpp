#include "core/ResourceStreamSource.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "core/FileSystem.h"

namespace Vantor::ResourceManager {

// ---------------------------------------------------------------------------------
// In memory.

MemoryStreamSource::MemoryStreamSource(const void* bytes, int32_t size, const char* name)
    : m_bytes(static_cast<const uint8_t*>(bytes)),
      m_size(std::max(size, 0)),
      m_name(name != nullptr ? name : "(memory)") {}

uint32_t MemoryStreamSource::PostRead(int32_t offset, void* destination, int32_t length) {
  if (offset < 0 || length < 0 || destination == nullptr) return 0;
  ++m_readCount;
  // Clipped to the stream as the file system clips a read to its file: fewer bytes at
  // the end, a negative count past it.
  const int64_t left = static_cast<int64_t>(m_size) - offset;
  const int32_t delivered = static_cast<int32_t>(std::min<int64_t>(left, length));
  if (delivered > 0) std::memcpy(destination, m_bytes + offset, static_cast<size_t>(delivered));
  m_result = delivered;
  if (++m_sequence == 0) m_sequence = 1;
  m_operation = m_sequence;
  return m_operation;
}

int32_t MemoryStreamSource::Status(uint32_t operation) {
  return operation != 0 && operation == m_operation ? 1 : -3;
}

int32_t MemoryStreamSource::Collect(uint32_t operation) {
  if (operation == 0 || operation != m_operation) return 0;
  m_operation = 0;
  return m_result;
}

void MemoryStreamSource::Abandon(uint32_t operation) {
  if (operation == m_operation) m_operation = 0;
}

// ---------------------------------------------------------------------------------
// Through the file system.

FileStreamSource::FileStreamSource(HANDLE_def* file, const char* name) : m_file(file) {
  std::snprintf(m_name, sizeof m_name, "%s", name != nullptr ? name : "(unnamed)");
}

FileStreamSource::~FileStreamSource() {
  if (m_sizeOperation != 0) {
    FILESYS_cancelop(m_sizeOperation);
    FILESYS_waitop(m_sizeOperation);
    FILESYS_completeop(m_sizeOperation);
  }
}

uint32_t FileStreamSource::PostRead(int32_t offset, void* destination, int32_t length) {
  if (m_size < 0 && m_sizeOperation == 0) {
    m_sizeOperation = FILESYS_size(m_file, kReadPriority, nullptr);
  }
  m_lastOffset = offset;
  return FILESYS_read(m_file, offset, destination, length, kReadPriority, nullptr);
}

int32_t FileStreamSource::Status(uint32_t operation) { return FILESYS_opstatus(operation); }

int32_t FileStreamSource::FileSize() {
  if (m_sizeOperation != 0) {
    const int32_t status = FILESYS_opstatus(m_sizeOperation);
    if (status != 0) {
      const intptr_t size = FILESYS_completeop(m_sizeOperation);
      m_sizeOperation = 0;
      // A failed query leaves the size unknown for good: reads are then taken as the
      // file system gives them.
      m_size = status == 1 ? static_cast<int32_t>(std::clamp<intptr_t>(size, 0, INT_MAX)) : INT_MAX;
      m_sizeQueryFailed = status != 1;
    }
  }
  return m_size;
}

int64_t FileStreamSource::GetSize() {
  const int32_t size = FileSize();
  return m_sizeQueryFailed ? -1 : size;
}

int32_t FileStreamSource::Collect(uint32_t operation) {
  const intptr_t result = FILESYS_completeop(operation);
  const int32_t delivered = static_cast<int32_t>(std::clamp<intptr_t>(result, 0, INT_MAX));
  const int32_t size = FileSize();
  if (delivered == 0 && size >= 0 && m_lastOffset > size) return size - m_lastOffset;
  return delivered;
}

void FileStreamSource::Abandon(uint32_t operation) {
  // A read that is executing finishes (reporting itself cancelled); one still queued is
  // dropped. Either way, once waitop returns the disc-reading thread is done with the
  // buffer.
  FILESYS_cancelop(operation);
  FILESYS_waitop(operation);
  FILESYS_completeop(operation);
}

}  // namespace Vantor::ResourceManager
