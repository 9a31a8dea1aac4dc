#pragma once
// The views the frame loop draws: the twelve split-screen layouts, the global camera
// and the 3D draw context (the viewport being drawn, g_viewport, is declared with
// CViewport). Main thread.

#include "game/flow/SplitScreenLayouts.h"
#include "render/CViewport.h"

class CCamera;
class CDrawContext;

extern CViewport g_mpViewports[SSplitScreenLayouts::kCount];
extern CDrawContext* g_pDrawContext;  // the 3D draw context, null until the first load
extern CCamera* g_pCamera;

// Builds the layouts from the screen size and the local players' screen positions.
void Gameloop_SetupViewports();
// Fills the gaps between split-screen views.
void GameLoop_DrawViewportGap();
// The global camera, created on first use.
CCamera* GetGlobalCamera();
