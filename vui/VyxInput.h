#pragma once
// Input dispatch and pad focus: the queue of input words the host's pointer and
// button events become, the buttons placed on display lists (at most 512), the list
// of buttons as last drawn with their global matrices, the pointer-driven button
// state machine, the focus button that directional inputs move over the grid of
// button names ("NAME<a>_<b>", with "_up", "_down", "_left" and "_right" members of
// the parent as overrides), and the select input that presses it. Main thread only.

#include <cstdint>

#include "vui/Vyx2D.h"

class VyxCIH;
class VyxMarkStack;

// Input types and states with a meaning to the player.
constexpr int32_t kVyxInputSelect = 0;
constexpr int32_t kVyxInputLeft = 1;
constexpr int32_t kVyxInputRight = 2;
constexpr int32_t kVyxInputUp = 14;
constexpr int32_t kVyxInputDown = 15;
constexpr int32_t kVyxInputPointerMove = 200;
constexpr int32_t kVyxStatePressed = 0;
constexpr int32_t kVyxStateReleased = 1;
constexpr int32_t kVyxStatePointerMoved = 5;
constexpr int32_t kVyxPointerController = 1;
constexpr int32_t kVyxPointerControllers = 10;  // controllers with a stored position

// The input word: a button record (kind 1: controller, state, type) or a pointer
// record (kind 0: controller 0-15, y and x in 13 bits each, clamped to 0-8191).
uint32_t VyxButtonInputWord(int32_t type, int32_t state, int32_t controller);
uint32_t VyxPointerInputWord(int32_t x, int32_t y, int32_t controller);

// Queues a word; a full queue or a repeat of the last word drops it.
void VyxAddInput(uint32_t word);
// Turns every queued word into button transitions, focus moves and their actions.
void VyxProcessInputs();

void VyxJoinInputSets(VyxCIH* handle);
void VyxLeaveInputSets(VyxCIH* handle);
void VyxAppendButtonToBIL(VyxCIH* button, const VyxMatrix& matrix);
void VyxClearBIL();
// One transition of a button: its condition actions (run at once, in the scope of
// its parent) and its sound.
void VyxDoButtonActions(VyxCIH* button, uint32_t condition);

// Makes sure the focus is a button with a grid name (the first of the button set).
void VyxSetValidFocus();
VyxCIH* VyxFocusButton();

// Navigation scoring and hit tests, as the focus search and the pointer use them.
bool VyxGridPosition(const char* name, int32_t& a, int32_t& b);
int32_t VyxButtonScore(int32_t type, int32_t a1, int32_t b1, int32_t a2, int32_t b2);
bool VyxPointInTri(const float vertices[6], float x, float y);
// The topmost drawn button whose hit area holds the point, or null.
VyxCIH* VyxButtonAt(float x, float y);
void VyxPointerAt(int32_t controller, int32_t& x, int32_t& y);

void VyxInputRegisterReferences(VyxMarkStack& marks);
// Releases every handle the input keeps (at shutdown).
void VyxInputReset();
