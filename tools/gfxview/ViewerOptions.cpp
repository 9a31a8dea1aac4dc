#include "tools/gfxview/ViewerOptions.h"

#include <cstdlib>

namespace gfxview {

const char* ViewerUsage() {
  return "usage: gfxview --out DIR [--model FILE --name MODEL] [--text TEXT] [--frames N]\n"
         "  Draws a model file, a Gouraud-shaded shape and a line of text through the\n"
         "  graphics library and writes each shown frame to DIR as a PNG.\n";
}

bool ParseViewerOptions(const std::vector<std::string>& arguments, ViewerOptions* options, std::string* error) {
  for (size_t index = 0; index < arguments.size(); ++index) {
    const std::string& name = arguments[index];
    if (index + 1 >= arguments.size()) {
      *error = "missing value after " + name;
      return false;
    }
    const std::string& value = arguments[++index];
    if (name == "--model") {
      options->model = value;
    } else if (name == "--name") {
      options->modelName = value;
    } else if (name == "--text") {
      options->text = value;
    } else if (name == "--out") {
      options->outputFolder = value;
    } else if (name == "--frames") {
      char* end = nullptr;
      const long frames = std::strtol(value.c_str(), &end, 10);
      if (end == value.c_str() || *end != '\0' || frames < 1 || frames > 10000) {
        *error = "--frames wants a number from 1 to 10000";
        return false;
      }
      options->frames = static_cast<int>(frames);
    } else {
      *error = "unknown option " + name;
      return false;
    }
  }
  if (options->outputFolder.empty()) {
    *error = "--out is required";
    return false;
  }
  if (!options->model.empty() && options->modelName.empty()) {
    *error = "--model wants --name (the model's symbol in the file)";
    return false;
  }
  return true;
}

}  // namespace gfxview
