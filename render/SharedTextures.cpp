/*
 * Publishes the shape files of one shared block by name and withdraws them again. RegisterTextures
 * checks the entry table and every shape file in a first loop and publishes in a second, so a
 * refusal leaves nothing half registered. Withdrawal reads the count and offsets from the block
 * again, so the block must stay in place and unchanged until then.
 */
#include "render/SharedTextures.h"

#include "core/BigEndian.h"
#include "core/Print.h"
#include "gfxlib/DynamicLoader.h"
#include "gfxlib/Shape.h"

namespace {

constinit SharedTextures s_sharedTextures;

uint32_t EntryOffset(const uint8_t* block, uint32_t index) {
  return kestrel::LoadLE32(block + SharedTextures::kHeaderBytes + 4 * index);
}

}  // namespace

SharedTextures* SharedTextures::GetSingleton() { return &s_sharedTextures; }

uint32_t SharedTextures::GetNumEntries() const { return m_block != nullptr ? kestrel::LoadLE32(m_block + 4) : 0; }

bool SharedTextures::RegisterTextures(void* block, uint32_t size, const char* name) {
  // The old block goes before the new one is checked, so a refused block leaves none registered.
  UnregisterTextures();
  auto* bytes = static_cast<uint8_t*>(block);
  if (bytes == nullptr || size < kHeaderBytes) {
    PRINT_string(PRINT_CHANNEL_ALERT, "SharedTextures: %s: shorter than its %u-byte header; no textures shared\n", name, kHeaderBytes);
    return false;
  }
  const uint32_t count = kestrel::LoadLE32(bytes + 4);
  // Dividing the size avoids the wrap of 4 * count in 32 bits: a count of 0x40000000 would give 0
  // and pass. A block of 30 bytes has room for (30 - 8) / 4 = 5 entries.
  if (count > (size - kHeaderBytes) / 4) {
    PRINT_string(PRINT_CHANNEL_ALERT, "SharedTextures: %s: %u entries do not fit in its %u bytes; no textures shared\n", name, count, size);
    return false;
  }
  const uint32_t firstFile = kHeaderBytes + 4 * count;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t offset = EntryOffset(bytes, i);
    // An offset into the header or the entry table is refused as well as one past the end; with 3
    // entries, files start at 20 or later.
    if (offset < firstFile || offset >= size) {
      PRINT_string(PRINT_CHANNEL_ALERT, "SharedTextures: %s: entry %u's offset %u lies outside its shape files; no textures shared\n",
                  name, i, offset);
      return false;
    }
    if (!SHAPE_checkfile(bytes + offset, size - offset, name)) {
      PRINT_string(PRINT_CHANNEL_ALERT, "SharedTextures: %s: entry %u is not a whole shape file; no textures shared\n", name, i);
      return false;
    }
  }
  m_block = bytes;
  for (uint32_t i = 0; i < count; ++i) ZQGL::DynamicLoader::RegisterShapes(bytes + EntryOffset(bytes, i));
  return true;
}

void SharedTextures::UnregisterTextures() {
  if (m_block == nullptr) return;
  const uint32_t count = GetNumEntries();
  for (uint32_t i = 0; i < count; ++i) ZQGL::DynamicLoader::UnRegisterShapes(m_block + EntryOffset(m_block, i));
  m_block = nullptr;
}
