/*
 * Converts decoded planar frames, whose two chroma planes have half the width and height of the
 * first, into tiled texels. MovieFrameToTiledTexels walks the picture pixel by pixel and gets each
 * colour from MovieYuvToRgb, which adds up entries of the shared palettes.
 */
#include "ui/movies/MovieYuv.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "ui/movies/MovieDecoder.h"

namespace Movra {

namespace {

uint8_t MovieYuvByte(double value) { return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }

MovieYuvPalettes BuildMovieYuvPalettes() {
  MovieYuvPalettes p{};
  for (int n = 0; n < 256; ++n) {
    const double o = n - 128;
    p.y[n][0] = 255;
    p.y[n][1] = static_cast<uint8_t>(n);
    // Half scale keeps each contribution within a byte, and MovieYuvToRgb doubles it again. For n
    // = 255, o is 127 and the entry is 217; red then gains 2 * (217 - 128) = 178.
    p.v[n][0] = MovieYuvByte(0.701 * o + 128.0);
    p.v[n][1] = MovieYuvByte(-0.35705 * o + 85.333336);
    p.u[n][0] = MovieYuvByte(-0.17205 * o + 42.666668);
    p.u[n][1] = MovieYuvByte(0.886 * o + 128.0);
  }
  return p;
}

constexpr int kMovieTileSide = 4;
constexpr int kMovieTileBytes = 64;
constexpr int kMovieGreenBlue = 32;

uint8_t MovieClampChannel(int value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

}  // namespace

const MovieYuvPalettes& MovieYuvPaletteTables() {
  // Built by the first call; C++ lets only one thread do so.
  static const MovieYuvPalettes palettes = BuildMovieYuvPalettes();
  return palettes;
}

MovieRgb MovieYuvToRgb(uint8_t y, uint8_t u, uint8_t v) {
  const MovieYuvPalettes& p = MovieYuvPaletteTables();
  return MovieRgb{MovieClampChannel(y + 2 * (p.v[v][0] - 128)),
                  MovieClampChannel(y + 2 * (p.u[u][0] + p.v[v][1] - 128)),
                  MovieClampChannel(y + 2 * (p.u[u][1] - 128))};
}

void MovieFrameToTiledTexels(const FRAME& frame, uint8_t* texels) {
  // Rounded up, so a width of 6 takes 2 tiles and `texels` must have room for whole tiles.
  const int tilesAcross = (frame.width + kMovieTileSide - 1) / kMovieTileSide;
  for (int y = 0; y < frame.height; ++y) {
    const uint8_t* rowY = frame.plane[0] + static_cast<ptrdiff_t>(y) * frame.stride[0];
    const uint8_t* rowU = frame.plane[1] + static_cast<ptrdiff_t>(y / 2) * frame.stride[1];
    const uint8_t* rowV = frame.plane[2] + static_cast<ptrdiff_t>(y / 2) * frame.stride[2];
    uint8_t* tileRow = texels + static_cast<ptrdiff_t>(y / kMovieTileSide) * tilesAcross * kMovieTileBytes;
    const int inTile = (y % kMovieTileSide) * kMovieTileSide;
    for (int x = 0; x < frame.width; ++x) {
      const MovieRgb rgb = MovieYuvToRgb(rowY[x], rowU[x / 2], rowV[x / 2]);
      // For x = 5, y = 6 the texel is number 9 of tile 1 in the second tile row: bytes 82 and 83
      // of that row, with green and blue at 114 and 115.
      uint8_t* texel = tileRow + (x / kMovieTileSide) * kMovieTileBytes + 2 * (inTile + x % kMovieTileSide);
      texel[0] = 255;
      texel[1] = rgb.r;
      texel[kMovieGreenBlue] = rgb.g;
      texel[kMovieGreenBlue + 1] = rgb.b;
    }
  }
}

}  // namespace Movra
