#pragma once
// Start-up: the objects made before the game's main, the core start-up, the per-level
// set-up at the top of the outer loop, and the screens shown on a cold start.
// Main thread.

#include "render/CCamera.h"
#include "render/CScreenZQGL.h"

// The game definition: the level table, the campaign and the start level.
inline constexpr char kGameDefinition[] = "data/game.xml";

// The one screen: width 640, frame format 2, depth format 1.
extern CScreenZQGL g_screen;
extern CScreen* g_pScreen;
// DEFAULT_HALF_HFOV_WIDE lives with the camera (render/CCamera.h).

// The game's start-up, up to the outer level loop (which the game's main enters next).
void GameStartUp();

void InitCORE();
// At the start of every pass of the outer loop.
void GameLoop_InitLevel();

// base + "_" + language code + ("_ws" on a wide screen) + ".gsh", in one static
// 256-byte buffer. In the multi-language product it also sets the game language.
const char* GetLocalizedStrapFilename(const char* base);
bool HasNunchukOnAllDevices();
// Three black frames over the screen, with the screen's clear on.
void ClearScreen();
void WiiDisplayStrapReminderScreen();
void WiiDisplayNunchukReminderScreen();
// Reads the first 128 bytes of "data/game.xml" through the disc's safe read, which
// lets the disc-error handling run; the bytes are not used.
void TouchGameDefinition();

// The default heap's free space recorded at start-up, for the leak report.
int32_t StartupTotalUnused();
int32_t StartupLargestUnused();
