#pragma once
// The HOME menu kept alive in the game's blocking loops (loading, reminder screens,
// movies, shutdown): opened when a device's HOME input is down, stepped every pass.
// Main thread.

// Opens the menu on a HOME press when it is closed, then steps it by 1.0.
void ServiceHomeMenuInput();
// A blocking loop's pass of input: the controllers checked (connections), the input
// updated by a frame, then ServiceHomeMenuInput.
void ServiceControllersAndHomeMenu();
// The same, then draws the open menu over the full screen in a 2D pass.
void ServiceHomeMenuAndDraw();
