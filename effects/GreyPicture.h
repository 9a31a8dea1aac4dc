#pragma once
// The view drawn towards grey: its intensity copied out of the frame buffer and blended
// back over it, for the black-and-white filter's turn. Main thread (drawing) only.

// Blends the view being drawn (g_viewport) towards its own intensity by `share` (0
// leaves the colour, 1 is wholly grey). The copy's texture is made at the first grey
// view; nothing is drawn when it cannot be made or no render context is up.
void DrawViewGrey(float share);
// Frees the copy's texture (the level's end).
void FreeGreyPicture();
