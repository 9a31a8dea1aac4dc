/*
 * Fills a save banner in place, zeroing the record first: StoreText then stores at most 31
 * characters and no terminator, so the text's final 0, like the images, comes from that clearing.
 */
#include "platform/nand/NANDBanner.h"

#include <cstring>

#include "platform/arena/ByteSwap.h"

namespace {

void StoreText(uint8_t* field, const uint16_t* text) {
  if (text == nullptr) return;
  for (uint32_t i = 0; i + 1 < kNANDBannerTextCharacters && text[i] != 0; ++i) {
    kestrel::StoreBE16(field + 2 * i, text[i]);
  }
}

}  // namespace

void NANDInitBanner(NANDBanner* banner, uint32_t flags, const uint16_t* title, const uint16_t* subtitle) {
  std::memset(banner, 0, sizeof *banner);
  kestrel::StoreBE32(banner->signature, kNANDBannerSignature);
  kestrel::StoreBE32(banner->flags, flags);
  StoreText(banner->title, title);
  StoreText(banner->subtitle, subtitle);
}
