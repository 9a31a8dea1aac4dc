#include "platform/wpad/HostInput.h"

#include <memory>
#include <string>
#include <system_error>
#include <filesystem>
#include <vector>

#include "platform/os/OSExit.h"
#include "platform/vi/FramePresenter.h"
#include "platform/wpad/GameControllerSource.h"
#include "platform/wpad/InputFile.h"
#include "platform/wpad/KeyboardMouseSource.h"

namespace kestrel::wpad {
namespace {

// The sources of the run; they live until the process ends (the window's thread may
// hand them events until it is joined).
struct HostSources {
  // One input file for every remote, or one a port.
  std::vector<std::unique_ptr<InputFileSource>> files;
  std::unique_ptr<KeyboardMouseSource> keyboard;
  std::unique_ptr<GameControllerSource> controllers;
  InputRecorder recorder;
};

HostSources& Sources() {
  static HostSources* sources = new HostSources;
  return *sources;
}

void WindowEvent(const SDL_Event& event, uint32_t width, uint32_t height) {
  HostSources& s = Sources();
  if (s.keyboard) s.keyboard->HandleEvent(event, width, height);
  if (s.controllers) s.controllers->HandleEvent(event);
}

void WindowPumped() {
  if (Sources().controllers) Sources().controllers->Pumped();
}

void CloseRecording() { Sources().recorder.Close(); }

// The key map the options select: --keys, else the user's file when it exists, else
// the built-in one.
bool SelectedKeyBindings(const host::HostOptions& options, KeyBindings* bindings, std::string* source,
                         std::string* error) {
  std::string path = options.keys;
  if (path.empty()) {
    const std::string user = UserKeyBindingsPath();
    std::error_code ignored;
    if (!user.empty() && std::filesystem::exists(user, ignored)) path = user;
  }
  if (path.empty()) {
    *bindings = DefaultKeyBindings();
    *source = "built in";
    return true;
  }
  *source = path;
  return LoadKeyBindings(path, bindings, error);
}

}  // namespace

bool StartHostInput(const host::HostOptions& options, std::string* error) {
  HostSources& s = Sources();
  KeyBindings bindings;
  std::string keySource;
  if (!SelectedKeyBindings(options, &bindings, &keySource, error)) return false;
  if (options.inputs.size() > static_cast<size_t>(WPAD_MAX_CONTROLLERS)) {
    *error = "at most " + std::to_string(WPAD_MAX_CONTROLLERS) + " input files, one a remote";
    return false;
  }
  const bool filePerPort = options.inputs.size() > 1;
  for (const std::string& path : options.inputs) {
    std::vector<InputChange> changes;
    if (!LoadInputFile(path, &changes, error)) return false;
    s.files.push_back(std::make_unique<InputFileSource>(std::move(changes),
                                                        filePerPort ? 0 : InputFileSource::kEveryRemote));
  }
  if (!options.record.empty()) {
    if (!s.recorder.Open(options.record, error)) return false;
    SetSampleObserver(&s.recorder);
    OSAddHostThreadStop(CloseRecording);
  }
  if (s.files.size() == 1) {
    for (int32_t channel = 0; channel < WPAD_MAX_CONTROLLERS; ++channel) SetChannelSource(channel, s.files[0].get());
  } else if (filePerPort) {
    for (size_t port = 0; port < s.files.size(); ++port) SetChannelSource(static_cast<int32_t>(port), s.files[port].get());
  } else if (options.window) {
    if (!options.controller) s.keyboard = std::make_unique<KeyboardMouseSource>(std::move(bindings));
    s.controllers = std::make_unique<GameControllerSource>(options.controller ? 0 : 1);
    if (s.keyboard) SetChannelSource(0, s.keyboard.get());
    for (int32_t channel = options.controller ? 0 : 1; channel < WPAD_MAX_CONTROLLERS; ++channel) {
      SetChannelSource(channel, s.controllers.get());
    }
    vi::PresenterSetEventListener(vi::WindowEventListener{WindowEvent, WindowPumped});
  } else {
    SetChannelSource(0, IdleRemoteSource());
  }
  return true;
}

bool HostInputKeysHelp(const host::HostOptions& options, std::string* text, std::string* error) {
  KeyBindings bindings;
  std::string source;
  if (!SelectedKeyBindings(options, &bindings, &source, error)) return false;
  *text = "Keyboard and mouse (with --window), key map " + source + ":\n" + FormatKeyBindings(bindings) + "\n" +
          GameControllerLayoutText();
  return true;
}

}  // namespace kestrel::wpad
