#pragma once
// The command line of gfxview.

#include <string>
#include <vector>

namespace gfxview {

struct ViewerOptions {
  std::string model;         // model file to draw; empty: none
  std::string modelName;     // the model symbol inside it
  std::string text = "Kestrel gfxview";
  int frames = 8;            // frames to draw
  std::string outputFolder;  // PNG frames are written here
};

// False with a message in *error when the arguments cannot be read.
bool ParseViewerOptions(const std::vector<std::string>& arguments, ViewerOptions* options, std::string* error);

const char* ViewerUsage();

}  // namespace gfxview
