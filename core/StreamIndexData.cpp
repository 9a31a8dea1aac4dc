/*
 * Manages fixed-capacity arrays in arena memory and the name lookup beside them. Create sizes a
 * list, Append fills it without growing it, and Release returns it to the empty state, from which
 * Create can run again.
 */
#include "core/StreamIndexData.h"

#include <cstddef>

#include "core/VOP.h"

namespace kestrel::core {

template <typename T>
bool IndexList<T>::Create(int32_t capacity) {
  Release();
  // Sizes are 32-bit in the allocator: refuse counts whose byte size does not
  // fit.
  if (capacity < 0 || static_cast<int64_t>(capacity) * static_cast<int64_t>(sizeof(T)) >
                          static_cast<int64_t>(INT32_MAX) - 64)
    return false;
  // Zero capacity succeeds without memory; Append then refuses at once, since 0 >= 0.
  if (capacity == 0) return true;
  void *memory = VOP_allocalign("VOP_TL", capacity * static_cast<int32_t>(sizeof(T)), 16, 0x400);
  if (memory == nullptr) return false;
  data_ = static_cast<T *>(memory);
  capacity_ = capacity;
  ownsMemory_ = true;
  return true;
}

template <typename T>
bool IndexList<T>::Append(const T &value) {
  if (count_ >= capacity_) return false;
  data_[count_++] = value;
  return true;
}

template <typename T>
void IndexList<T>::Release() {
  if (ownsMemory_ && data_ != nullptr) VOP_free(data_);
  data_ = nullptr;
  count_ = 0;
  capacity_ = 0;
  ownsMemory_ = false;
}

// The template bodies live in this file, so an element type used elsewhere must be instantiated
// here or it will not link.
template class IndexList<uint32_t>;
template class IndexList<AnimStream::BankFileNames::Entry>;

}  // namespace kestrel::core

void CompStreamData::Release() {
  for (auto &list : globalIds) list.Release();
  for (auto &list : cellIds) list.Release();
  names.clear();
}

const char *CompStreamData::NameOf(uint32_t crc) const {
  for (const auto &[id, name] : names) {
    if (id == crc) return name.c_str();
  }
  return nullptr;
}
