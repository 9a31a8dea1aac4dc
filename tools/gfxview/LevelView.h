#pragma once
// gfxview's level mode: the game started on a disc as its main starts it, the current
// level begun as the outer level loop begins it, and frames of the level run by the
// game's frame loop with the first player standing at the stops of a camera path.
// The view is the player's: the camera hangs on the player at the standing eye
// height, so moving the player moves the view, and the world streams its
// compartments around it as in play. Main thread; the platform must be started (with
// the disc in its options) and the GPU's command sink installed.

#include <string>
#include <vector>

#include "core/CVector3.h"
#include "tools/gfxview/CameraPath.h"

namespace gfxview {

// The game's start-up, then the level loaded and its prologue run. False with a
// message when there is no disc or the level has no player to see it through; a
// level that cannot be read ends the program as it ends the game.
bool BeginLevel(std::string* error);

// Stands the first player at the stop, turned to its heading and pitch.
void PlaceView(const CameraStop& stop);

// One frame of the level as the game's frame loop runs it (update, draw, the wait
// for the screen).
void RunLevelFrame();

// Stands the first player at the stop and runs frames until the screen shows the
// level from there: the screen shows a frame's picture during the next frame, and the
// first frame after the load stays black.
void ShowView(const CameraStop& stop);

// The view placed at the first stop for one frame, then moved in a straight line to
// each next stop over `steps` frames, one frame at each place; at the end, the last
// stop is shown (ShowView).
void RunCameraPath(const std::vector<CameraStop>& path, int steps);

// The picture the screen shows, with the level's navigation drawn over it
// (NavigationOverlay.h) and, with a destination, the path from the first player's place
// to it; written to `file` as a PNG. False with a message when there is no picture, no
// area network or no path, or the file cannot be written.
bool WriteNavigationPicture(const std::string& file, const CVector3* destination, std::string* error);

}  // namespace gfxview
