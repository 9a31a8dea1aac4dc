#pragma once
// The texture-combiner stages a procedural system's quads are drawn with, chosen by
// its render type and by whether its texture's palette is split over two maps. The
// caller has bound the texture (map 0, and map 1 for the palette's second half) and
// puts the library's default stages and swap tables back after drawing.

namespace ParticleCombiner {

// Fills the stage table, the swap tables and konst colours the stages read, and the
// active stage count; returns that count.
int SetUp(int renderType, bool splitPalette);

}  // namespace ParticleCombiner
