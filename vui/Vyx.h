#pragma once
// The movie player's public interface: the host starts and stops it, loads movies
// onto levels, completes the loads it was asked for, advances it by elapsed time,
// draws it, feeds it input and calls script functions. Everything runs on the main
// thread. The host fills gVyxFuncs (VyxHost.h) before VyxInitialize.

#include <cstdint>

#include "vui/VyxHost.h"

class VyxFile;

// Starts the runtime with the record, or the defaults when null. False when the
// host gave no memory for it.
bool VyxInitialize(const VyxInitParmsT* parms);
void VyxShutdown(int flag);
bool VyxIsInitialized();

// Loads the named movie onto a level named by text ("_level0" to "_level24"); the
// file is asked of the host through slot 8 unless it is already known.
void VyxLoadAnimation(const char* name, const char* level);
// The host's answer to slot 8: the movie data block and the constant block with
// their sizes, and the host's own pointer for this movie (handed back on slot 9).
// The data block stays the host's until slot 9; the constant block is handed back
// through slot 10 once the movie's actions are prepared. A block that fails its
// checks is refused with one message naming the movie, and the level stays empty.
void VyxCompleteAnimationAsyncLoad(VyxFile* file, void* data, uint32_t dataSize, void* constants,
                                   uint32_t constantsSize, void* host);
// The movie file's name (as asked through slot 8).
const char* VyxFileName(const VyxFile* file);

void VyxUpdate(uint32_t milliseconds);
void VyxRender();
void VyxSetWandPosition(int32_t x, int32_t y, int32_t controller);
void VyxAddToInputQueue(int32_t inputType, int32_t inputState, int32_t controller);
void VyxSetValidFocusButton();

// Calls the script function found for name from the target path (level 0 when
// null) with the texts as arguments (at most 40), first argument first. When result
// is given, the result's text is written into it, cut to resultSize bytes with its
// terminator. False when the runtime is not running.
bool VyxCallFunction(const char* name, char* result, uint32_t resultSize, const char* targetPath, int32_t argc,
                     const char* const* argv);
// 1 when the level's movie plays, 0 when it is stopped, -1 when the level holds none.
int32_t VyxDebugIsPlaying(int32_t level);
void VyxPartialGarbageCollection();
// The name of the movie whose script sent the FS command the host is handling now;
// null outside one.
const char* VyxFSCommandMovieName();
void VyxSetSwfVersion(int32_t version);
int32_t VyxGetSwfVersion();
// The most opcodes one frame's actions (or one VyxCallFunction) may run; past it the
// running actions end with a message. The default is 1,000,000.
void VyxSetStepBudget(uint32_t steps);
// The value of a variable of the movie on a level, as text ("" when it has none).
bool VyxGetVariableText(int32_t level, const char* name, char* out, uint32_t outSize);
