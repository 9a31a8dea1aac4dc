#pragma once
// The command line of gfxview.

#include <string>
#include <vector>

namespace gfxview {

struct ViewerOptions {
  std::string model;         // model file to draw; empty: the sample beside the program
  std::string modelName;     // the model symbol inside it
  std::string shapes;        // shape file holding the model's texture images; may be empty
  std::string text = "Kestrel gfxview";
  int frames = 8;            // frames to draw
  std::string outputFolder;  // PNG frames are written here
  // Level mode: the camera path file (CameraPath.h); empty: the model mode above.
  std::string cameraPath;
  std::string disc;          // the disc whose level is drawn; empty: the demo disc of the build
  int steps = 8;             // frames from one stop of the path to the next
  // After the path: navigation.png in the output folder, the navigation drawn over the
  // last stop's picture with the path to this destination.
  bool navigation = false;
  float pathTo[3] = {0.0f, 0.0f, 0.0f};
  bool help = false;         // --help or -h: print the usage and draw nothing
};

// False with a message in *error when the arguments cannot be read. Without
// --model the sample crate built beside the program is drawn.
bool ParseViewerOptions(const std::vector<std::string>& arguments, ViewerOptions* options, std::string* error);

const char* ViewerUsage();

}  // namespace gfxview
