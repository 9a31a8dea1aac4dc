#pragma once
// The camera path of gfxview's level mode: the places the view stands, read from a
// small text file, one stop a line:
//
//   # x y z heading [pitch]
//   0 -20 0 0
//   0  20 0 0 -10
//
// x, y, z are the world position the player stands on (the eye is the standing eye
// height above it; the world is Z-up). heading is in degrees clockwise from +Y (0
// looks along +Y, 90 along +X); pitch in degrees, positive up, 0 when left out.
// '#' starts a comment; blank lines are skipped.

#include <string>
#include <vector>

namespace gfxview {

struct CameraStop {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float heading = 0.0f;  // degrees clockwise from +Y
  float pitch = 0.0f;    // degrees, positive up
};

// The most stops a path may hold.
inline constexpr size_t kMaxCameraStops = 1000;

// Reads the stops from `text`; `name` names the file in messages. False with a
// message naming the file and line when a line is not a stop, a number is not finite
// or lies beyond +-100000 (positions) or +-3600 (angles), there is no stop, or
// there are more than kMaxCameraStops.
bool ParseCameraPath(const std::string& text, const std::string& name, std::vector<CameraStop>* path,
                     std::string* error);
// ParseCameraPath on the file's contents; false with a message when it cannot be read.
bool ReadCameraPath(const std::string& file, std::vector<CameraStop>* path, std::string* error);

// The view a fraction t (0 to 1) of the way from a to b: every value in a straight line.
CameraStop CameraStopBetween(const CameraStop& a, const CameraStop& b, float t);

}  // namespace gfxview
