#pragma once
// Irradiance vertex lighting of the lit mesh methods: the CPU colours every vertex
// of a mesh from the object's irradiance block (ten rows of R, G, B, unused
// coefficients of a quadratic in the normal; see gfxlib/Irradiance.h) and the
// mesh's signed-byte normals, and writes one RGBA8 colour per vertex into the draw's
// colour region, which the second colour attribute reads.
//
// Threads: the render thread, inside a draw; the region is written through the
// write-gather pipe before the draw that reads it is issued.

#include <cstdint>

namespace ZQGLInternal {

struct IrradianceCoefficients {
  static constexpr int kRowCount = 10;
  float rows[kRowCount][3];  // R, G, B of term k: 1, x2, y2, z2, xy, xz, yz, x, y, z
};

// The block as the light code publishes it: 160 bytes, ten rows of four big-endian
// floats; the fourth float of each row is not read.
IrradianceCoefficients LoadIrradianceBlock(const uint8_t* block);

// The colour of one vertex: its normal (signed bytes, 64 = 1.0) turned by the model
// matrix's upper 3x3 (row-vector form, not renormalised), the irradiance of each
// channel times 255 saturated to 0..255, alpha 255. Bytes R, G, B, A.
void IrradianceVertexColour(const IrradianceCoefficients& irradiance, const float model[4][4],
                            const uint8_t normal[3], uint8_t rgba[4]);

// The irradiance of each channel for a turned normal (x, y, z), times `scale`,
// saturated to 0..255 (fraction dropped) into rgb[0..2].
void IrradianceChannels(const IrradianceCoefficients& irradiance, float x, float y, float z, float scale,
                        uint8_t rgb[3]);

// Colours `vertexCount` vertices: normals are 3 bytes apart, the colours go to
// `region` (4 bytes each) through the write-gather pipe. A null region or a count of
// 0 writes nothing.
void WriteIrradianceColours(uint8_t* region, uint32_t vertexCount, const uint8_t* normals,
                            const float model[4][4], const uint8_t* irradianceBlock);

}  // namespace ZQGLInternal
