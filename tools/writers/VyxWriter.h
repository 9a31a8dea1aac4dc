#pragma once
// The vector-UI movie writer: assembles a movie's data block (.vyx) and constant
// block (.const), big-endian, from a readable source, together with the display
// side the host draws from: every shape as triangles with per-vertex colours (fills,
// gradients and line styles tessellated) and the images its bitmap fills use.
//
// Movie settings and the root timeline (# starts a comment):
//   version 6              the script version the header carries (default 6)
//   frametime 33           milliseconds a frame (default 33)
//   frame                  starts the next frame of the current timeline
//   label "NAME"           a frame label on the current frame
//   actions ... end        an action block of the current frame
//   initactions SPRITE ... end   actions run once before SPRITE's first placement
//   place DEPTH CHAR [OPTIONS]   places a character; OPTIONS, in any order:
//        name "INST"  at X Y  scale SX [SY]  rotate DEGREES  matrix A B C D TX TY
//        colour AM RM GM BM AA RA GA BA (bytes 0-255: multipliers, then additions)
//        ratio R  clipdepth D (the placement masks the depths above it up to D)
//   move DEPTH [char CHAR] [OPTIONS]  changes the placement at DEPTH
//   onclip EVENTS [key K] ... end   a clip action of the placement just written;
//        EVENTS: load enterframe unload mousemove mousedown mouseup keydown keyup
//        data press release releaseoutside rollover rollout dragover dragout
//        keypress construct initialize, joined with +, or a number
//   remove DEPTH
//   background 0xRRGGBB    startsound CHAR
// Characters are numbered from 1 in the order they are written (0 is the movie);
// CHAR is a character's name or number:
//   sound "NAME"           a sound character exported under NAME
//   export "NAME" CHAR     one more export
//   import NAME "MOVIE" "EXPORT"   a character taken from another movie's export
//   image NAME "FILE.png"  a bitmap (the host loads the picture as image NAME's number)
//   shape NAME ... endshape   a vector shape; inside, one statement a line:
//        fill none | solid 0xRRGGBBAA | linear DEGREES 0xC0 0xC1 | radial 0xC0 0xC1
//             | bitmap IMAGE      the fill of the outlines that follow
//        line none | WIDTH 0xRRGGBBAA   the line style of the outlines that follow
//        rect L T R B   poly X,Y X,Y ... (convex)   ellipse CX CY RX RY
//   font NAME "FONT" [GLYPH ...]   a font: its name and its glyphs' shapes
//   text NAME bounds L T R B font FONT [size PX] [colour 0xAARRGGBB]
//        [align left|right|centre|justify] [multiline] [wordwrap] [var "V"] [text "T"]
//   statictext NAME bounds L T R B [matrix A B C D TX TY] ... endstatictext
//        run font FONT x X y Y scale S [colour AM RM GM BM AA RA GA BA] glyphs G:ADV ...
//        (ADV in twentieths of a unit; colour as floats 0-1)
//   morph NAME START END
//   button NAME bounds L T R B ... endbutton; inside:
//        part STATES CHAR [OPTIONS of place: at, scale, rotate, matrix]
//             STATES: up, over, down, hit joined with +
//        hit X,Y X,Y X,Y ...   a convex hit area (several lines add up)
//        sounds C C C C        sounds of the four state transitions (0: none)
//        on CONDITIONS ... end   actions when a condition is met; CONDITIONS: a number
//             or rollover rollout press release releaseoutside dragover dragout
//             joined with +
//   sprite NAME ... endsprite   a sprite: its own timeline, written as the root's
//
// Inside an action block, one statement a line:
//   NAME:                                 a label
//   push ITEM, ITEM ...                   ITEM: "text", 12, -3, 1.5, true, false,
//                                         undefined, r2 (register), c0 (pool entry)
//   constants "a", "b" ...                the constant pool (DefineDictionary)
//   function NAME (a, b) ... endfunction          DefineFunction ("-" for no name)
//   function2 NAME FLAGS (r1:a, b) ... endfunction  DefineFunction2; FLAGS a number
//   raw 0x96 0x00 ...                     bytes as they stand; "op 0xNN" one byte
//   any other opcode by its name in lower case, with its operands: none (add2,
//   getvariable ...), a number (storeregister 1, gotoframe 2, pushbyte -1,
//   pushfloat 1.5), a label (branchiftrue L; with L, the block ending at L),
//   quoted texts (settarget "a", geturl "URL" "TARGET")
//   try [catch NAME | catch rN] [finally]   Try: the try block, then "catch" and
//   ... catch ... finally ... endtry        its catch block and "finally" and its
//                                         finally block, each present when named
// Constant items are numbered in the order the player meets them, so a movie the
// player prepares and unprepares comes back byte for byte.

#include <cstdint>
#include <string>
#include <vector>

namespace kestrel::tools {

// One vertex of a shape's triangles: position, colour (0xRRGGBBAA) and, for a
// bitmap fill, the texture coordinates in pixels of the image.
struct VyxMeshVertex {
  float x = 0.0f;
  float y = 0.0f;
  uint32_t colour = 0xFFFFFFFF;
  float u = 0.0f;
  float v = 0.0f;
};

// A shape's triangles (three vertices each) of one fill: colour-shaded, or
// textured with the image of character `image` (-1 for none).
struct VyxMeshBatch {
  int32_t image = -1;
  std::vector<VyxMeshVertex> triangles;
};

struct VyxShapeMesh {
  int32_t character = 0;
  std::vector<VyxMeshBatch> batches;
};

struct VyxMovieImage {
  int32_t character = 0;
  std::string path;  // as the source wrote it
};

struct VyxMovieOutput {
  std::vector<uint8_t> data;
  std::vector<uint8_t> constants;
  std::vector<VyxShapeMesh> shapes;
  std::vector<VyxMovieImage> images;
};

bool AssembleVyx(const std::string& source, VyxMovieOutput& out, std::string& error);
bool AssembleVyx(const std::string& source, std::vector<uint8_t>& data, std::vector<uint8_t>& constants,
                 std::string& error);

}  // namespace kestrel::tools
