#pragma once
// Small 32-bit textures that the effects build and rewrite on the CPU: the image is
// created in the GPU's tiled layout (4x4 texel tiles of 64 bytes: the 16 alpha-red
// pairs, then the 16 green-blue pairs) and marked as such, so the texture unit reads
// it as it stands. Main thread.

#include <cstdint>

// A width x height 32-bit image marked as tiled, from the second memory bank's heap
// taken from its high end; null when the heap has no room.
void* CreateTiledImage32(int width, int height);

// Writes texel (x, y) of a tiled 32-bit image; a texel outside the image is ignored.
void StoreTiledTexel32(void* shape, int x, int y, uint8_t alpha, uint8_t red, uint8_t green, uint8_t blue);
