#pragma once
// The render types of a procedural particle definition: how its quads are blended and
// in which bin they draw.

namespace ParticleRenderType {

inline constexpr int kAdditive = 0;
inline constexpr int kSubtractive = 1;
inline constexpr int kBlended = 2;  // blended by alpha
inline constexpr int kDistortion = 3;  // bends the view behind it
// Types 4-6 read as additive, subtractive and blended drawn in front (bin order 1).
inline constexpr int kFirstInFront = 4;
inline constexpr int kLastInFront = 6;
inline constexpr int kAlphaSwapA = 7;
inline constexpr int kAlphaSwapB = 8;
inline constexpr int kOpaque = 9;  // no blending, writes depth

}  // namespace ParticleRenderType
