/*
 * Turns the program's options into the objects that feed the remotes' channels, and builds the key
 * help from the same key map. StartHostInput fills one process-wide HostSources, hands out raw
 * pointers to its members as channel sources and sample observer, and hooks the window's events.
 * From then on WindowEvent and WindowPumped run on the window's thread and pass events to the
 * keyboard and controllers. The frame clock and the random seed take another path: they are read
 * from the first input file and reported to the recorder.
 */
#include "platform/wpad/HostInput.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/os/OSExit.h"
#include "platform/os/OSReport.h"
#include "platform/vi/FramePresenter.h"
#include "platform/wpad/GameControllerSource.h"
#include "platform/wpad/InputFile.h"
#include "platform/wpad/KeyboardMouseSource.h"

namespace kestrel::wpad {
namespace {

// A recording that cannot be written ends the run: what was played is no longer kept.
void RecordingFailed(const std::string& message) {
  OSReport("kestrel: %s; the run ends\n", message.c_str());
  OSExitProgram(1);
}

// The sources of the run; they live until the process ends (the window's thread may
// hand them events until it is joined).
struct HostSources {
  // One input file for every remote, or one a port.
  std::vector<std::unique_ptr<InputFileSource>> files;
  std::unique_ptr<KeyboardMouseSource> keyboard;
  std::unique_ptr<GameControllerSource> controllers;
  InputRecorder recorder{RecordingFailed};
};

HostSources& Sources() {
  // Allocated once and not deleted, so no destructor runs at exit while the window's thread may
  // still be in here. The recording is therefore closed by CloseRecording, not by ~InputRecorder.
  static HostSources* sources = new HostSources;
  return *sources;
}

void WindowEvent(const SDL_Event& event, uint32_t width, uint32_t height) {
  HostSources& s = Sources();
  if (s.keyboard) s.keyboard->HandleEvent(event, width, height);
  if (s.controllers) s.controllers->HandleEvent(event);
}

void WindowPumped() {
  HostSources& s = Sources();
  if (s.controllers) s.controllers->Pumped();
  if (s.keyboard) {
    // The test is on the optional holding a value, not on the value: a held false enters the block
    // too and releases the mouse.
    if (const std::optional<bool> captured = s.keyboard->TakeCaptureChange()) {
      SDL_SetRelativeMouseMode(*captured ? SDL_TRUE : SDL_FALSE);
    }
  }
}

// A missing game controller is told on the console and in the window's title; so is
// its coming back.
void ControllerNotice(const std::string& notice) {
  // Whether the last notice was of a missing controller. Without it an empty first notice would
  // announce a controller as plugged in.
  static bool missing = false;
  if (!notice.empty()) OSReport("kestrel: %s\n", notice.c_str());
  else if (missing) OSReport("kestrel: a game controller is plugged in; the game goes on\n");
  missing = !notice.empty();
  vi::PresenterSetWindowNote(notice);
}

void CloseRecording() { Sources().recorder.Close(); }

// The key map the options select: the built-in one changed by --keys, else by the
// user's file when it exists; --mouse-sensitivity over the file's.
bool SelectedKeyMap(const host::HostOptions& options, KeyMap* map, std::string* source, std::string* error) {
  // A path given by --keys goes to LoadKeyBindings without a check that it exists, while the
  // user's file is skipped when absent. The error_code form of exists returns false on failure
  // instead of throwing.
  std::string path = options.keys;
  if (path.empty()) {
    const std::string user = UserKeyBindingsPath();
    std::error_code ignored;
    if (!user.empty() && std::filesystem::exists(user, ignored)) path = user;
  }
  KeyMapFile file;
  if (path.empty()) {
    *source = "built in";
  } else {
    *source = "built in, changed by " + path;
    if (!LoadKeyBindings(path, &file, error)) return false;
  }
  *map = ApplyKeyMapFile(file);
  if (options.mouseSensitivity > 0.0f) map->mouseSensitivity = options.mouseSensitivity;
  return true;
}

// A line of --help-keys's table: its columns padded to their widths.
// A row of a table, its cells split by tabs; AlignedTable lines the cells up.
std::string TableLine(const std::string& name, const std::string& action, const std::string& keys,
                      const std::string& controller) {
  // Tabs part the cells and the newline ends the row, so no cell may hold either.
  return name + "\t" + action + "\t" + keys + "\t" + controller + "\n";
}

// The rows, indented, each column as wide as its widest cell and two blanks apart.
std::string AlignedTable(const std::string& rows) {
  std::vector<std::vector<std::string>> cells;
  std::vector<size_t> widths;
  size_t from = 0;
  while (from < rows.size()) {
    const size_t end = rows.find('\n', from);
    // When no newline is left, end is npos and substr cuts the count to what remains, so a last
    // row without a newline is still read. The tab search below relies on the same.
    const std::string row = rows.substr(from, end - from);
    from = end == std::string::npos ? rows.size() : end + 1;
    cells.emplace_back();
    size_t at = 0;
    for (;;) {
      const size_t tab = row.find('\t', at);
      cells.back().push_back(row.substr(at, tab - at));
      if (tab == std::string::npos) break;
      at = tab + 1;
    }
    if (widths.size() < cells.back().size()) widths.resize(cells.back().size(), 0);
    for (size_t column = 0; column < cells.back().size(); ++column) {
      widths[column] = std::max(widths[column], cells.back()[column].size());
    }
  }
  std::string table;
  for (const std::vector<std::string>& row : cells) {
    std::string line = " ";
    for (size_t column = 0; column < row.size(); ++column) {
      line.resize(line.size() + 1, ' ');
      line += row[column];
      // One blank here and one before the next cell make the two between columns. With a width of
      // 4, "up" starts at column 2 and gets 4 - 2 + 1 = 3 blanks, then the next cell's own, so
      // that cell starts at column 8, as it does after a full cell of 4. The last cell gets no
      // padding.
      if (column + 1 < row.size()) line.resize(line.size() + widths[column] - row[column].size() + 1, ' ');
    }
    table += line + "\n";
  }
  return table;
}

// The keys bound to a control, joined; "-" for none.
std::string KeysOf(const Control& control, const KeyBindings& bindings) {
  std::string keys;
  for (const KeyBinding& binding : bindings) {
    if (binding.control == control) keys += (keys.empty() ? "" : ", ") + KeyName(binding.key);
  }
  return keys.empty() ? "-" : keys;
}

std::string ControllerInputsOrNone(const Control& control) {
  const std::string pad = ControllerInputsFor(control);
  return pad.empty() ? "-" : pad;
}

// One action: its key map name, what it does, its keys, the controller's inputs.
std::string ActionLine(const ControlDescription& control, const KeyBindings& bindings) {
  return TableLine(control.name, control.action, KeysOf(control.control, bindings),
                   ControllerInputsOrNone(control.control));
}

const char* NameOf(const Control& control) {
  for (const ControlDescription& described : ControlDescriptions()) {
    if (described.control == control) return described.name;
  }
  return "?";
}

// The lines of one input in a vehicle: a line for each button or stick way that gives
// it (one line joined by " + " when they must be held together), one for a pointer
// axis, and a line without keys when nothing gives it.
std::string VehicleInputLines(const RemoteInputMeaning& input, const KeyBindings& bindings) {
  std::vector<Control> controls;
  switch (input.input.axis) {
    case RemoteAxis::StickX:
      controls = {Control{0, StickDirection::Left, {}}, Control{0, StickDirection::Right, {}}};
      break;
    case RemoteAxis::StickY:
      controls = {Control{0, StickDirection::Up, {}}, Control{0, StickDirection::Down, {}}};
      break;
    case RemoteAxis::PointerX:
    case RemoteAxis::PointerY:
      return TableLine("pointer", input.meaning, "the mouse", "right stick");
    case RemoteAxis::None:
      // After the top bit the shift gives 0x10000, which is cut to 16 bits and becomes 0, ending
      // the loop. Buttons 0x0005 give two controls, for bits 0x0001 and 0x0004, lowest first.
      for (uint16_t bit = 1; bit != 0; bit = static_cast<uint16_t>(bit << 1)) {
        if ((input.input.buttons & bit) != 0) controls.push_back(Control{bit, {}, {}});
      }
      break;
  }
  if (controls.empty()) return TableLine("-", input.meaning, "-", "-");
  // Parts held together share one row. The " + " joins the parts, while commas inside a part list
  // alternative keys: "Q, E + F" is Q or E together with F.
  if (input.input.allHeld) {
    std::string names, keys, pads;
    for (const Control& control : controls) {
      const std::string joint = names.empty() ? "" : " + ";
      names += joint + NameOf(control);
      keys += joint + KeysOf(control, bindings);
      pads += joint + ControllerInputsOrNone(control);
    }
    return TableLine(names, input.meaning, keys, pads);
  }
  std::string lines;
  for (const Control& control : controls) {
    lines += TableLine(NameOf(control), input.meaning, KeysOf(control, bindings), ControllerInputsOrNone(control));
  }
  return lines;
}

}  // namespace

int32_t ReplayedRetraces(int64_t frame) {
  const HostSources& s = Sources();
  // With one file a port the clock still comes from files[0] alone; clock lines in the others are
  // not asked for.
  return s.files.empty() ? 0 : s.files[0]->Retraces(frame);
}

void ObserveFrameRetraces(int64_t frame, int32_t retraces) { Sources().recorder.ObserveRetraces(frame, retraces); }

uint32_t RandomSeed(int64_t frame, uint32_t own) {
  HostSources& s = Sources();
  uint32_t seed = own;
  // Seed leaves `seed` alone when the file has no seed line, so `own` stands. The recorder gets
  // the seed in use, so recording a replay keeps the replayed one.
  if (!s.files.empty()) s.files[0]->Seed(&seed);
  s.recorder.ObserveSeed(frame, seed);
  return seed;
}

bool StartHostInput(const host::HostOptions& options, std::string* error) {
  HostSources& s = Sources();
  KeyMap keyMap;
  std::string keySource;
  // Read before the sources are chosen, so a key map that cannot be used stops even a run that
  // plays input files.
  if (!SelectedKeyMap(options, &keyMap, &keySource, error)) return false;
  if (options.inputs.size() > static_cast<size_t>(WPAD_MAX_CONTROLLERS)) {
    *error = "at most " + std::to_string(WPAD_MAX_CONTROLLERS) + " input files, one a remote";
    return false;
  }
  const bool filePerPort = options.inputs.size() > 1;
  for (const std::string& path : options.inputs) {
    std::vector<InputChange> changes;
    if (!LoadInputFile(path, &changes, error)) return false;
    // With several files each plays its remote 0 whatever channel asks; a single file gives every
    // channel the remote of its own number.
    s.files.push_back(std::make_unique<InputFileSource>(std::move(changes),
                                                        filePerPort ? 0 : InputFileSource::kEveryRemote));
  }
  if (!options.record.empty()) {
    // Open empties the file at its path, so it comes after the input files have loaded: a run
    // refused for one of them leaves an older recording as it was.
    if (!s.recorder.Open(options.record, error)) return false;
    SetSampleObserver(&s.recorder);
    OSAddHostThreadStop(CloseRecording);
  }
  if (s.files.size() == 1) {
    for (int32_t channel = 0; channel < WPAD_MAX_CONTROLLERS; ++channel) SetChannelSource(channel, s.files[0].get());
  } else if (filePerPort) {
    for (size_t port = 0; port < s.files.size(); ++port) SetChannelSource(static_cast<int32_t>(port), s.files[port].get());
  } else if (options.window) {
    if (!options.controller) {
      s.keyboard = std::make_unique<KeyboardMouseSource>(std::move(keyMap.bindings), keyMap.mouseSensitivity,
                                                         options.mouse);
    }
    // The controllers start at channel 1 when the keyboard has channel 0. The notice handler goes
    // only with --controller, where the first remote depends on a controller.
    s.controllers = std::make_unique<GameControllerSource>(options.controller ? 0 : 1,
                                                           options.controller ? ControllerNotice : nullptr);
    if (s.keyboard) SetChannelSource(0, s.keyboard.get());
    for (int32_t channel = options.controller ? 0 : 1; channel < WPAD_MAX_CONTROLLERS; ++channel) {
      SetChannelSource(channel, s.controllers.get());
    }
    // Set last, because from here the window's thread may enter WindowEvent, which reads both
    // source pointers without a lock.
    vi::PresenterSetEventListener(vi::WindowEventListener{WindowEvent, WindowPumped});
  } else {
    SetChannelSource(0, IdleRemoteSource());
  }
  return true;
}

bool HostInputKeysHelp(const host::HostOptions& options, const std::vector<RemoteInputMeaning>& inVehicle,
                       std::string* text, std::string* error) {
  KeyMap map;
  std::string source;
  if (!SelectedKeyMap(options, &map, &source, error)) return false;
  std::string help = "The actions, with their keys in a window (key map: " + source +
                     ") and a game controller's inputs (with --controller the first controller works the first "
                     "remote):\n";
  std::string rows = TableLine("name", "action", "keys", "game controller");
  for (const ControlDescription& control : ControlDescriptions()) rows += ActionLine(control, map.bindings);
  help += AlignedTable(rows);
  char sensitivity[512];
  const bool look = options.mouse == host::MouseMode::Look;
  // In look mode a count is shown as a tenth of the sensitivity in degrees, else as the
  // sensitivity in pointer pixels: 2.0 prints as 0.20 degrees or 2.00 pointer pixels. snprintf
  // cuts the text at the buffer's size, so a longer text needs a larger buffer.
  std::snprintf(sensitivity, sizeof sensitivity,
                "The mouse, captured in the window (%s): %s (%.2f %s a count: mouse-sensitivity = X in the key "
                "map, or --mouse-sensitivity X).\n"
                "The controller's right stick (and the mouse with --mouse pointer) moves the pointer: the view "
                "turns while it is off the centre.\n",
                look ? "--mouse look, the default" : "--mouse pointer",
                look ? "its motion turns the view, which stops when the mouse stops" : "moves the pointer",
                static_cast<double>(map.mouseSensitivity) * (look ? 0.1 : 1.0),
                look ? "degrees" : "pointer pixels");
  help += sensitivity;
  if (!inVehicle.empty()) {
    help += "In a vehicle (use at its prompt takes the seat), what the keys and inputs do (- for nothing):\n";
    std::string vehicleRows;
    for (const RemoteInputMeaning& input : inVehicle) vehicleRows += VehicleInputLines(input, map.bindings);
    help += AlignedTable(vehicleRows);
  }
  help += "A key map file (--keys FILE) changes only the keys it names, a line each: KEY = NAME (a name above, "
          "or none).\n";
  *text = help;
  return true;
}

}  // namespace kestrel::wpad
