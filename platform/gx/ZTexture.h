#pragma once
// The depth texture step: after TEV, the texel that the last texture-sampling stage
// fetched is read as a depth and replaces the fragment's depth, or is added to it,
// before the pixel engine tests and writes depth. It puts a depth image (a depth copy
// of the frame buffer) back into the depth buffer. GX.md says what is decided here.

#include <cstdint>

#include "platform/gx/Color8.h"
#include "platform/gx/EmbeddedFrameBuffer.h"
#include "platform/gx/TextureFormats.h"

namespace kestrel::gx {

enum class ZTextureOp : uint8_t { Disable = 0, Add = 1, Replace = 2 };

// Whether the register values name an operation and one of the depth image formats.
inline bool IsZTextureSetting(uint32_t op, uint32_t format) {
  const bool depthFormat = format == static_cast<uint32_t>(TextureFormat::Z8) ||
                           format == static_cast<uint32_t>(TextureFormat::Z16) ||
                           format == static_cast<uint32_t>(TextureFormat::Z24X8);
  return op <= static_cast<uint32_t>(ZTextureOp::Replace) && depthFormat;
}

struct ZTexture {
  ZTextureOp op = ZTextureOp::Disable;
  TextureFormat format = TextureFormat::Z24X8;
  uint32_t bias = 0;  // 24 bits

  bool Enabled() const { return op != ZTextureOp::Disable; }

  // The depth a texel holds in `format`, as the texture unit decodes its layout.
  static uint32_t TexelDepth(TextureFormat format, Color8 texel) {
    switch (format) {
      case TextureFormat::Z8: return texel.r;
      case TextureFormat::Z16: return uint32_t{texel.a} << 8 | texel.r;
      default: return uint32_t{texel.r} << 16 | uint32_t{texel.g} << 8 | texel.b;
    }
  }

  // The fragment's new depth: bias plus the texel's depth, plus `depth` when adding;
  // a sum past the depth range stays at its far end.
  uint32_t Depth(uint32_t depth, Color8 texel) const {
    uint64_t sum = uint64_t{bias} + TexelDepth(format, texel);
    if (op == ZTextureOp::Add) sum += depth;
    return sum > kMaxDepth ? kMaxDepth : static_cast<uint32_t>(sum);
  }
};

}  // namespace kestrel::gx
