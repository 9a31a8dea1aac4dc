/*
 * Turns the argument list into a ViewerOptions in three steps: a search for a help request, a walk
 * over name and value pairs, and a final check that fills in defaults. The defaults come last
 * because they depend on whether a level or a model is to be drawn. Default paths are worked out
 * from the program's own location.
 */
#include "tools/gfxview/ViewerOptions.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace gfxview {

namespace {

// A whole decimal number from 1 to `most`.
bool ReadCount(const std::string& value, long most, int* count) {
  char* end = nullptr;
  const long number = std::strtol(value.c_str(), &end, 10);
  // Text without digits leaves `end` at the start, and a tail as in "8x" leaves it short of the
  // terminator; both are refused. A number too large for a long comes back as the largest long and
  // fails the range test.
  if (end == value.c_str() || *end != '\0' || number < 1 || number > most) return false;
  *count = static_cast<int>(number);
  return true;
}

}  // namespace

const char* ViewerUsage() {
  return "usage: gfxview --out DIR [--model FILE --name MODEL [--shapes FILE]] [--text TEXT] [--frames N]\n"
         "       gfxview --out DIR --level PATH [--disc DIR] [--steps N] [--path-to X,Y,Z]\n"
         "       gfxview --help\n"
         "  Draws a model file (by default the sample crate beside the program), a\n"
         "  Gouraud-shaded shape and a line of text through the\n"
         "  graphics library and writes each shown frame to DIR as a PNG.\n"
         "  With --level, starts the game on the disc (by default the demo disc of the\n"
         "  build), loads its level and moves the view along the camera path in the file\n"
         "  PATH, N frames (8) from one stop to the next, writing each shown frame to\n"
         "  DIR. PATH holds one stop a line, \"x y z heading [pitch]\": the position\n"
         "  the player stands on, the heading in degrees clockwise from +Y and the\n"
         "  pitch in degrees up; '#' starts a comment. With --path-to, DIR also gets\n"
         "  navigation.png: the last stop's picture with the level's navigation areas\n"
         "  and the path from the player's place to X,Y,Z drawn over it.\n";
}

bool ParseViewerOptions(const std::vector<std::string>& arguments, ViewerOptions* options, std::string* error) {
  // Help is looked for before anything is checked, so it works without --out and beside arguments
  // that would be refused.
  for (const std::string& argument : arguments) {
    if (argument == "--help" || argument == "-h") {
      options->help = true;
      return true;
    }
  }
  for (size_t index = 0; index < arguments.size(); ++index) {
    const std::string& name = arguments[index];
    if (index + 1 >= arguments.size()) {
      *error = "missing value after " + name;
      return false;
    }
    const std::string& value = arguments[++index];
    if (name == "--model") {
      options->model = value;
    } else if (name == "--shapes") {
      options->shapes = value;
    } else if (name == "--name") {
      options->modelName = value;
    } else if (name == "--text") {
      options->text = value;
    } else if (name == "--out") {
      options->outputFolder = value;
    } else if (name == "--frames") {
      if (!ReadCount(value, 10000, &options->frames)) {
        *error = "--frames wants a number from 1 to 10000";
        return false;
      }
    } else if (name == "--level") {
      options->cameraPath = value;
    } else if (name == "--disc") {
      options->disc = value;
    } else if (name == "--path-to") {
      char* end = nullptr;
      const char* at = value.c_str();
      // For "1,2.5,-3" strtof stops at each comma, which must follow the first two numbers, and
      // `at` steps over it. After the third number `end` has to be at the terminator, so "1,2,3,4"
      // is refused below.
      for (int axis = 0; axis < 3; ++axis) {
        options->pathTo[axis] = std::strtof(at, &end);
        if (end == at || (axis < 2 && *end != ',') || !std::isfinite(options->pathTo[axis])) {
          *error = "--path-to wants X,Y,Z";
          return false;
        }
        at = end + 1;
      }
      if (*end != '\0') {
        *error = "--path-to wants X,Y,Z";
        return false;
      }
      options->navigation = true;
    } else if (name == "--steps") {
      if (!ReadCount(value, 1000, &options->steps)) {
        *error = "--steps wants a number from 1 to 1000";
        return false;
      }
    } else {
      *error = "unknown option " + name;
      return false;
    }
  }
  if (options->outputFolder.empty()) {
    *error = "--out is required";
    return false;
  }
  std::error_code failure;
  // The error_code overload does not throw; if the link cannot be read the folder is empty and the
  // names below become relative.
  const auto folder = std::filesystem::read_symlink("/proc/self/exe", failure).parent_path();
  // Level mode returns before the model defaults and needs no model name. For a program in
  // B/tools/gfxview, going up two folders gives B and the disc B/app/disc.
  if (!options->cameraPath.empty()) {
    // The build puts the demo disc in app/disc of the same build folder.
    if (options->disc.empty()) options->disc = (folder.parent_path().parent_path() / "app" / "disc").string();
    return true;
  }
  // The three are set together, so the sample also replaces a --shapes or --name given without
  // --model.
  if (options->model.empty()) {
    options->model = (folder / "crate.mdl").string();
    options->shapes = (folder / "crate.gsh").string();
    options->modelName = "crate";
  }
  if (options->modelName.empty()) {
    *error = "--model wants --name (the model's symbol in the file)";
    return false;
  }
  return true;
}

}  // namespace gfxview
