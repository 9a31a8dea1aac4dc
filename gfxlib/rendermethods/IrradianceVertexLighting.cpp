/*
 * Computes vertex colours on the CPU and streams them out. WriteIrradianceColours decodes the
 * coefficient block once, then passes each normal through IrradianceVertexColour, which turns it
 * by the model matrix and hands it to IrradianceChannels for the ten-term sum. Finished colours
 * gather in a stack batch, and the batches go out between one StartDataStuffing and one
 * StopDataStuffing call.
 */
#include "gfxlib/rendermethods/IrradianceVertexLighting.h"

#include "core/BigEndian.h"
#include "gfxlib/Colour.h"
#include "gfxlib/RenderContext.h"

namespace ZQGLInternal {

namespace {

// Colours go through the pipe in small batches from the stack.
constexpr uint32_t kBatchVertices = 64;

}  // namespace

IrradianceCoefficients LoadIrradianceBlock(const uint8_t* block) {
  IrradianceCoefficients out{};
  for (int k = 0; k < IrradianceCoefficients::kRowCount; ++k) {
    // Rows are 16 bytes apart and channels 4, so blue of row 2 comes from byte 16 * 2 + 4 * 2 =
    // 40.
    for (int c = 0; c < 3; ++c) out.rows[k][c] = kestrel::LoadBEFloat(block + 16 * k + 4 * c);
  }
  return out;
}

void IrradianceVertexColour(const IrradianceCoefficients& irradiance, const float model[4][4],
                            const uint8_t normal[3], uint8_t rgba[4]) {
  // The cast to int8_t has to come first: byte 0xC0 then reads as -64 and gives -1.0, where the
  // unsigned 192 would give 3.0.
  const float nx = static_cast<float>(static_cast<int8_t>(normal[0])) / 64.0f;
  const float ny = static_cast<float>(static_cast<int8_t>(normal[1])) / 64.0f;
  const float nz = static_cast<float>(static_cast<int8_t>(normal[2])) / 64.0f;
  const float x = nx * model[0][0] + ny * model[1][0] + nz * model[2][0];
  const float y = nx * model[0][1] + ny * model[1][1] + nz * model[2][1];
  const float z = nx * model[0][2] + ny * model[1][2] + nz * model[2][2];
  IrradianceChannels(irradiance, x, y, z, 255.0f, rgba);
  rgba[3] = 255;
}

void IrradianceChannels(const IrradianceCoefficients& irradiance, float x, float y, float z, float scale,
                        uint8_t rgb[3]) {
  // The order must match the coefficient rows, since term k is multiplied by row k.
  const float terms[IrradianceCoefficients::kRowCount] = {1.0f,  x * x, y * y, z * z, x * y,
                                                          x * z, y * z, x,     y,     z};
  for (int c = 0; c < 3; ++c) {
    float e = 0.0f;
    for (int k = 0; k < IrradianceCoefficients::kRowCount; ++k) e += irradiance.rows[k][c] * terms[k];
    rgb[c] = ZQGL::TruncateToByte(scale * e);
  }
}

void WriteIrradianceColours(uint8_t* region, uint32_t vertexCount, const uint8_t* normals,
                            const float model[4][4], const uint8_t* irradianceBlock) {
  if (region == nullptr || vertexCount == 0) return;
  const IrradianceCoefficients irradiance = LoadIrradianceBlock(irradianceBlock);
  ZQGL::RenderContextExtension::StartDataStuffing(region, 4 * vertexCount);
  uint8_t batch[4 * kBatchVertices];
  for (uint32_t first = 0; first < vertexCount; first += kBatchVertices) {
    // The last batch may be short: 150 vertices go out as 64, 64 and 22, which together match the
    // byte count announced at the start.
    const uint32_t count = vertexCount - first < kBatchVertices ? vertexCount - first : kBatchVertices;
    for (uint32_t i = 0; i < count; ++i) {
      IrradianceVertexColour(irradiance, model, normals + 3 * (first + i), batch + 4 * i);
    }
    ZQGL::RenderContextExtension::StuffData(batch, 4 * count);
  }
  ZQGL::RenderContextExtension::StopDataStuffing();
}

}  // namespace ZQGLInternal
