#pragma once
// A serialised image for tests, copied into console memory (images are restored in
// place there) and freed with its holder. Loaders that remember image addresses must
// be told to forget them before the memory is reused (the holders of those images do
// it).

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/VOP.h"

namespace testsupport {

class ConsoleImage {
 public:
  ConsoleImage() = default;
  explicit ConsoleImage(const std::vector<uint8_t>& bytes) { Assign(bytes); }
  ConsoleImage(const ConsoleImage&) = delete;
  ConsoleImage& operator=(const ConsoleImage&) = delete;
  ~ConsoleImage() { VOP_free(m_data); }

  void Assign(const std::vector<uint8_t>& bytes) {
    VOP_free(m_data);
    m_size = static_cast<uint32_t>(bytes.size());
    m_data = static_cast<uint8_t*>(VOP_alloc("test image", static_cast<int32_t>(m_size > 0 ? m_size : 1), 0));
    if (m_data != nullptr && m_size > 0) std::memcpy(m_data, bytes.data(), m_size);
  }
  uint8_t* data() const { return m_data; }
  uint32_t size() const { return m_size; }

 private:
  uint8_t* m_data = nullptr;
  uint32_t m_size = 0;
};

}  // namespace testsupport
