#pragma once
// Pictures drawn from a few readable lines (the start-up reminders of the demo disc):
// filled rectangles, outlines and lines of text in the built-in font, written as a
// shape file of one RGBA8 image, tiled as the GPU reads it.
//
//   picture NAME WIDTH HEIGHT          first: the size, multiples of 4 up to 1024
//   font PATH                          the built-in font's source (RomFont.txt),
//                                      relative to the picture's source
//   fill RRGGBB                        the whole picture
//   rect X Y WIDTH HEIGHT RRGGBB       a filled rectangle
//   frame X Y WIDTH HEIGHT THICKNESS RRGGBB   a rectangle's outline, inside it
//   text X Y SCALE RRGGBB TEXT...      a line of text from its top left corner; X
//                                      `centre` centres it; each font pixel becomes
//                                      SCALE x SCALE pixels; TEXT is UTF-8, drawn in
//                                      the font's Windows-1252 characters
// A colour RRGGBB is opaque; RRGGBBAA gives its alpha (a HUD sprite's see-through
// parts: fill 00000000 clears the picture). Drawing replaces the pixels under it; what
// falls outside the picture is cut off.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/writers/RomFontWriter.h"
#include "tools/writers/ShapeWriter.h"

namespace kestrel::tools {

struct Picture {
  std::string name;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width x height pixels, R G B A, rows top down
};

// Draws a picture source; `folder` is where the source lies (font paths are relative
// to it). False with "line N: what" in `error`.
bool DrawPictureSource(const std::string& text, const std::string& folder, Picture& picture, std::string& error);
// The picture as a shape file (gfxlib/Shape.h) of one tiled RGBA8 image, and as that
// shape alone (named by the picture's first four characters).
std::vector<uint8_t> WritePictureShapeFile(const Picture& picture);
ShapeEntry PictureShape(const Picture& picture);

}  // namespace kestrel::tools
