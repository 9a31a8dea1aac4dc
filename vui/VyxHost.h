#pragma once
// The movie player's boundary with its host: the start-up record and the table of
// 43 host callbacks (gVyxFuncs) through which the player reaches everything outside
// itself: memory, movie files, sounds, textures, drawing, variables, the clock and
// the stage size. The host fills the table before VyxInitialize. Main thread only.

#include <cstddef>
#include <cstdint>

class VyxFile;

// Fourteen counts and one byte, in this order; VyxDefaultInitParms() gives the
// values the front end passes.
struct VyxInitParmsT {
  uint32_t unused1;
  uint32_t unused2;
  uint32_t unused3;
  uint32_t actionRecords;       // the animation pool's queued action records
  uint32_t intervalTimers;      // setInterval timers
  uint32_t secondRecords;       // the animation pool's second record table
  uint32_t pointerRecords;      // the animation pool's pointer table
  uint32_t inputQueue;          // queued input words
  uint32_t valueStack;          // the interpreter's value stack, in entries
  uint32_t targetStack;         // each of the construction and target stacks, in entries
  uint32_t valuesToRelease;     // the vector of temporaries
  uint32_t stringPoolBuckets;   // the interned strings' buckets
  uint32_t registers;           // the shared register block of script functions
  uint32_t zombieVector;        // removed movie roots still held by functions; 0: none
  uint8_t defaultMouseWheel;
};

VyxInitParmsT VyxDefaultInitParms();

// The clock record of slot 36.
struct VyxSysClock {
  int32_t seconds;
  int32_t minutes;
  int32_t hours;
  int32_t weekday;
  int32_t day;
  int32_t month;  // 0 = January
  int32_t year;
  int32_t milliseconds;
};

// What slot 18 receives to lay out a text field's text: the font and the field's
// box, alignment (0 left, 1 right, 2 centre, 3 justify), word wrap, colour (alpha,
// red, green, blue from the most significant byte), size in pixels and text
// (UTF-8). The host writes the laid-out text's width and height and sets `result`.
struct VyxAllocateStringParameters {
  const char* font;
  float left;
  float top;
  float right;
  float bottom;
  uint32_t alignment;
  uint32_t result;  // out: the host sets it to 0
  uint32_t wordWrap;
  uint32_t colour;
  float width;   // out
  float height;  // out
  float fontSize;
  const char* text;
  uint32_t multiline;
};

struct VyxUserFunctions {
  void* (*memAlloc)(size_t size);                            // 0
  void (*memFree)(void* block);                              // 1
  void (*memFreeSized)(void* block, size_t size);            // 2: optional, else slot 1
  void* unused3;                                             // 3
  void (*setBackgroundColour)(uint32_t colour);              // 4
  void (*debugPrint)(const char* format, ...);               // 5: every message
  void (*debugAddSavedInput)(const void* record, int32_t length);  // 6
  void (*debugSetScreenGrabPending)(const char* name);       // 7
  void (*loadAnimation)(const char* name, VyxFile* file);    // 8: answer with VyxCompleteAnimationAsyncLoad
  void (*freeAnimation)(void* host);                         // 9
  void (*freeConstantTable)(void* constants);                // 10
  void (*loadAnimationCompleted)(const char* file, const char* instance);  // 11: optional
  void (*fsCommand)(const char* command, const char* arguments);          // 12
  char* (*loadVariables)(const char* url);                   // 13: text from slot 0, or null
  char* (*loadVariablesNull)();                              // 14
  void (*setExternalVariable)(const char* name, const char* value);  // 15
  char* (*getExternalVariable)(const char* name);            // 16: text from slot 0, or null
  void (*sendVariables)(const char* url, const char* target, const char* method, const char* variables,
                        int32_t reply);                      // 17
  void* (*allocateString)(VyxAllocateStringParameters* parameters);  // 18
  void (*deallocateString)(void* handle, int32_t size);      // 19
  void (*drawString)(void* handle, int32_t mask);            // 20
  void* (*loadSound)(void* host, int32_t index, const char* name);  // 21
  void (*freeSound)(void* sound);                            // 22
  void (*startSound)(void* sound, const char* name);         // 23
  void (*startSoundStream)(void* sound, int32_t value);      // 24
  void* (*loadTexture)(void* host, int32_t index);           // 25
  void (*freeTexture)(void* texture);                        // 26
  void (*bindTexture)(void* host, int32_t index, void* texture);  // 27
  void* (*loadRenderingUnit)(void* host, int32_t index);     // 28
  void (*freeRenderingUnit)(void* unit);                     // 29
  void (*setVertexMatrix)(const float* matrix);              // 30
  void (*setColourTransform)(const float* transform);        // 31
  void (*drawRenderingUnit)(void* unit, int32_t mask);       // 32
  void (*customControlRender)(const char* type, const char* target, void* unit, const char* variables);  // 33
  int32_t (*customControlUpdate)(void* unit);                // 34
  int32_t (*shapeHitTest)(void* unit, float x, float y);     // 35
  void (*getRealTimeClock)(VyxSysClock* clock, int32_t local);  // 36
  int32_t (*getBytesTotal)(const char* name, int32_t kind);  // 37
  int32_t (*getBytesLoaded)(const char* name, int32_t kind); // 38
  void* unused39;                                            // 39
  void (*undefinedVariable)(const char* name);               // 40: optional
  float (*getStageHeight)();                                 // 41
  float (*getStageWidth)();                                  // 42
};
static_assert(sizeof(VyxUserFunctions) == 43 * sizeof(void*));

extern VyxUserFunctions gVyxFuncs;

// The player's allocation wrappers over slots 0 to 2. VyxMemAlloc gives zero-filled
// memory or null.
void* VyxMemAlloc(size_t size);
void VyxMemFree(void* block);
void VyxMemFreeSized(void* block, size_t size);

// Every message of the player goes to slot 5 (nothing when the slot is empty).
void VyxPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
