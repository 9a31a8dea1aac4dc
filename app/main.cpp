// The host's entry: parse the options, check what they name, bring up the host layer,
// then run the game.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "core/Print.h"
#include "game/flow/GameMain.h"
#include "platform/dvd/DVD.h"
#include "platform/dvd/HostFolder.h"
#include "platform/gx/CommandProcessor.h"
#include "platform/gx/GpuPipeline.h"
#include "platform/host/MessageText.h"
#include "platform/os/OSExit.h"
#include "platform/startup/PlatformStartup.h"
#include "platform/wpad/HostInput.h"
#include "player/level/PlayerRegistrations.h"

namespace {

// Status of a command line the program cannot read, and of a run that cannot start
// or cannot go on.
constexpr int kUsageStatus = 2;
constexpr int kRunFailedStatus = 1;

constexpr const char* kDemoDiscHint = "(`make demo` builds the demo disc in build/release/app/disc)";

// The disc folder, named with --disc or else the one beside the program, must exist
// and hold a game (a data/game.xml with something in it).
bool CheckDisc(const std::string& named, std::string* error) {
  const std::string folder = named.empty() ? DVDDefaultDiscFolder() : named;
  const std::string shown = kestrel::host::PathForMessage(folder);
  std::string why;
  const std::string canonical = kestrel::dvd::CanonicalFolder(folder, &why);
  if (canonical.empty() && named.empty() && why.empty()) {
    *error = "no disc found in " + shown + " (give one with --disc DIR) " + kDemoDiscHint;
    return false;
  }
  if (canonical.empty()) {
    *error = why.empty() ? "the disc folder " + shown + " does not exist " + kDemoDiscHint
                         : "the disc folder " + shown + " cannot be used (" + why + ")";
    return false;
  }
  std::string gameDefinition;
  if (!kestrel::dvd::ResolveInFolder(canonical, "data/game.xml", &gameDefinition)) {
    *error = "the folder " + shown + " holds no game: it has no data/game.xml " + kDemoDiscHint;
    return false;
  }
  std::error_code sizeError;
  if (std::filesystem::file_size(gameDefinition, sizeError) == 0 || sizeError) {
    *error = "the folder " + shown + " holds no game: its data/game.xml is empty or unreadable " + kDemoDiscHint;
    return false;
  }
  return true;
}

// The frame folder is made now and must take a file, so that a run never plays on
// without the frames it was asked for.
bool CheckFrameFolder(const std::string& folder, std::string* error) {
  if (folder.empty()) return true;
  const std::string shown = kestrel::host::PathForMessage(folder);
  std::error_code made;
  std::filesystem::create_directories(folder, made);
  if (made) {
    *error = "cannot make the frame folder " + shown + " (" + made.message() + ")";
    return false;
  }
  if (access(folder.c_str(), W_OK | X_OK) != 0) {
    *error = "cannot write frames into " + shown + " (" + std::strerror(errno) + ")";
    return false;
  }
  return true;
}

// Whether two names are one file: the same file when both exist, else the same path.
bool SameFile(const std::string& a, const std::string& b) {
  std::error_code failed;
  if (std::filesystem::exists(a, failed) && std::filesystem::exists(b, failed))
    return std::filesystem::equivalent(a, b, failed) && !failed;
  return std::filesystem::weakly_canonical(a, failed) == std::filesystem::weakly_canonical(b, failed) && !failed;
}

// A recording must not be written over a file the run reads: the input it plays or
// the key map.
bool CheckRecording(const kestrel::host::HostOptions& options, std::string* error) {
  if (options.record.empty()) return true;
  std::vector<std::pair<const char*, std::string>> read;
  for (const std::string& input : options.inputs) read.emplace_back("--input", input);
  if (!options.keys.empty()) read.emplace_back("--keys", options.keys);
  for (const auto& [option, file] : read) {
    if (!SameFile(options.record, file)) continue;
    *error = "--record " + kestrel::host::PathForMessage(options.record) + " names the file " + option + " " +
             kestrel::host::PathForMessage(file) + " reads; it would be written over";
    return false;
  }
  return true;
}

// A save folder named with --save must exist and take a file, so that the save memory
// is never lost at the first write.
bool CheckSaveFolder(const std::string& folder, std::string* error) {
  if (folder.empty()) return true;
  const std::string shown = kestrel::host::PathForMessage(folder);
  std::error_code failed;
  if (!std::filesystem::exists(folder, failed)) {
    *error = "the save folder " + shown + " does not exist";
    return false;
  }
  if (!std::filesystem::is_directory(folder, failed)) {
    *error = "the save folder " + shown + " is not a folder";
    return false;
  }
  std::string probe = folder + "/.kestrel-write-probe-XXXXXX";
  const int fd = mkstemp(probe.data());
  if (fd < 0) {
    *error = "cannot write into the save folder " + shown + " (" + std::strerror(errno) + ")";
    return false;
  }
  close(fd);
  unlink(probe.c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  kestrel::host::HostOptions options;
  std::string error;
  if (!kestrel::host::ParseHostOptions(arguments, &options, &error)) {
    std::fprintf(stderr, "kestrel: %s\n%s", error.c_str(), kestrel::host::HostOptionsHint());
    return kUsageStatus;
  }
  if (options.help) {
    std::fputs(kestrel::host::HostOptionsUsage(), stdout);
    return 0;
  }
  if (options.helpKeys) {
    std::string keys;
    if (!kestrel::wpad::HostInputKeysHelp(options, PlayerRegistrations::DrivingInputs(), &keys, &error)) {
      std::fprintf(stderr, "kestrel: %s\n", error.c_str());
      return kRunFailedStatus;
    }
    std::fputs(keys.c_str(), stdout);
    return 0;
  }
  if (!CheckDisc(options.disc, &error) || !CheckFrameFolder(options.dumpFrames, &error) ||
      !CheckRecording(options, &error) || !CheckSaveFolder(options.save, &error)) {
    std::fprintf(stderr, "kestrel: %s\n", error.c_str());
    return kRunFailedStatus;
  }
  // The remotes' sources: a key map or input file that cannot be used stops the run
  // before it starts.
  if (!kestrel::wpad::StartHostInput(options, &error)) {
    std::fprintf(stderr, "kestrel: %s\n", error.c_str());
    return kRunFailedStatus;
  }
  // Developer lines have channels of their own, off unless asked for.
  if (options.verbose) PRINT_setchannelstate(PRINT_CHANNEL_EXISTING, true);
  kestrel::StartPlatform(options, {.watchButtonSignals = true});
  // The console's GPU: the command processor draws through this pipeline into the
  // embedded frame buffer for the whole run.
  static kestrel::gx::EmbeddedFrameBuffer frameBuffer;
  static kestrel::gx::GpuPipeline pipeline(frameBuffer, kestrel::host::GpuThreadCount(options));
  kestrel::gx::SetCommandSink(&pipeline);
  // Leaving main through the exit chain joins the command processor and every other
  // thread before these static objects are destroyed.
  OSExitProgram(GameMain(argc, argv));
}
