#pragma once
// The movie host's start-up and shutdown, and the text fields of movies drawn with the
// game's own fonts: each text field the player makes is a text record (the font found
// for its name and size, its box, scale, alignment, colour and 16-bit text), placed
// through the movie's 2D transform and coloured through its colour transform. A text
// that begins with "$" or "#" holds labels replaced by string-table texts and by the
// load/save manager's current storage message and its options. A text drawn in the
// memory-card state while that message waits for an answer, once its option labels
// were made, marks the message drawn, so the manager takes the player's answer.
//
// Main thread only, inside the player's update and render.

#include <cstdint>

#include "ui/frontend/VyxAuxZQGLVESK.h"

class CFont;
struct VyxAllocateStringParameters;

// One text field held by the player between allocation and deallocation.
struct VyxVeskTextRecord {
  CFont* font = nullptr;  // null when no font was found: drawing it does nothing
  float box[4] = {};      // left, top, right, bottom, movie units
  float scale[2] = {};    // the font's scale for the size, times the screen scales
  int32_t alignment = 0;  // 0 left, 1 right, 2 centre
  uint32_t colour = 0;    // red, green, blue, alpha from the top byte
  uint32_t flags = 0;
  uint16_t* text = nullptr;  // from the movie heap
};

inline constexpr uint32_t kVyxTextInUse = 0x200000;
inline constexpr uint32_t kVyxTextWordWrap = 0x80000;
// A converted text holds at most this many characters (the buffer has one more).
inline constexpr int kVyxPlaceholderChars = 1023;
inline constexpr int kVyxLabelChars = 127;

class CVyxVeskFontManager {
 public:
  // The host start-up: the text slots, the package tables, the drawing objects, the
  // text records. False (and nothing kept) when the movie heap cannot hold them.
  static bool Initialize(ZQGL::ViewPort* viewport, ZQGL::RenderContext* context, const char* pathPrefix,
                         const VyxAuxInitParms_t& parms);
  // After the player has shut down: cancels and drains the loads, frees every table.
  static void Shutdown();
  // Polls the loads, running the synchronous tasks, until none is in use.
  static void WaitForAsyncLoadComplete();

  // Slots 18 to 20. Null when every record is in use.
  static void* allocateStringVF(VyxAllocateStringParameters* parameters);
  static void deallocateStringVF(void* record, int32_t flags);
  static void drawStringVF(void* record, int32_t operation);

  static int LiveTextCount();

 private:
  static VyxVeskTextRecord* ms_pTextRecords;
  static uint32_t ms_nTextRecords;
  static bool ms_bStarted;
};

// A placeholder text converted to 16-bit characters: "$NAME" becomes the string-table
// text of the CRC-32 of NAME (the label as written when there is none), "#NUMBER" the
// text of the current storage message when NUMBER is its id, else of its last option
// of that id (nothing when none has it; looking at the options marks the labels
// drawn). `out` holds kVyxPlaceholderChars + 1 characters.
void ConvertPlaceHolderLabelToWideCharText(const char* text, uint16_t* out);
