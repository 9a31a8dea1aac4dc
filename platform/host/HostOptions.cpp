#include "platform/host/HostOptions.h"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <system_error>
#include <thread>

namespace kestrel::host {
namespace {

HostOptions g_options;

bool ParseInteger(const std::string& text, int64_t low, int64_t high, int64_t* value) {
  const char* end = text.data() + text.size();
  auto [rest, status] = std::from_chars(text.data(), end, *value);
  return status == std::errc() && rest == end && *value >= low && *value <= high;
}

bool ParseValue(const std::string& name, const std::string& value, HostOptions* o) {
  int64_t number = 0;
  if (name == "--disc") o->disc = value;
  else if (name == "--disc2") o->disc2 = value;
  else if (name == "--hd") {
    std::error_code error;
    if (!std::filesystem::is_directory(value, error)) return false;
    o->hd = value;
  }
  else if (name == "--save") o->save = value;
  else if (name == "--input") o->inputs.push_back(value);
  else if (name == "--record") o->record = value;
  else if (name == "--keys") o->keys = value;
  else if (name == "--resume") o->resume = value;
  else if (name == "--dump-frames") o->dumpFrames = value;
  else if (name == "--frames") {
    if (!ParseInteger(value, 0, INT64_MAX, &number)) return false;
    o->frames = number;
  } else if (name == "--level-frames") {
    if (!ParseInteger(value, 1, INT64_MAX, &number)) return false;
    o->levelFrames = number;
  } else if (name == "--start") {
    if (!ParseInteger(value, 0, kLastPlayerStart, &number)) return false;
    o->start = static_cast<int>(number);
  } else if (name == "--players") {
    if (!ParseInteger(value, 1, kMostLocalPlayers, &number)) return false;
    o->players = static_cast<int>(number);
  } else if (name == "--language") {
    if (!ParseInteger(value, 0, kLastConsoleLanguage, &number)) return false;
    o->language = static_cast<int>(number);
  } else if (name == "--aspect") {
    if (value == "4:3") o->aspect = AspectRatio::Standard4x3;
    else if (value == "16:9") o->aspect = AspectRatio::Wide16x9;
    else return false;
  } else if (name == "--sound") {
    if (value == "mono") o->sound = SoundMode::Mono;
    else if (value == "stereo") o->sound = SoundMode::Stereo;
    else if (value == "surround") o->sound = SoundMode::Surround;
    else return false;
  } else if (name == "--gpu-threads") {
    if (!ParseInteger(value, 1, 64, &number)) return false;
    o->gpuThreads = static_cast<int>(number);
  } else if (name == "--tv") {
    if (value == "ntsc") o->tv = TvFormat::Ntsc;
    else if (value == "pal") o->tv = TvFormat::Pal;
    else if (value == "eurgb60") o->tv = TvFormat::Eurgb60;
    else return false;
  } else {
    return false;
  }
  return true;
}

bool IsHelp(const std::string& argument) { return argument == "--help" || argument == "-h"; }

// What a refused value needs to be, for the message.
const char* Expected(const std::string& name) {
  if (name == "--frames") return " (a count of frames, 0 or more)";
  if (name == "--level-frames") return " (a count of frames, 1 or more)";
  if (name == "--language") return " (a console language, 0 to 6)";
  if (name == "--start") return " (a player start, 0 to 15)";
  if (name == "--players") return " (local players, 1 to 4)";
  if (name == "--hd") return " (a folder that exists)";
  return "";
}

}  // namespace

const char* HostOptionsUsage() {
  return "usage: kestrel [--disc DIR] [--disc2 DIR] [--hd DIR] [--save DIR] [--window]\n"
         "               [--frames N] [--level-frames N] [--start N] [--dump-frames DIR]\n"
         "               [--players 1-4] [--input FILE]... [--record FILE] [--keys FILE]\n"
         "               [--controller]\n"
         "               [--resume FILE] [--language 0-6] [--aspect 4:3|16:9] [--progressive]\n"
         "               [--sound mono|stereo|surround] [--tv ntsc|pal|eurgb60]\n"
         "               [--gpu-threads N] [--verbose] [--help] [--help-keys]\n"
         "An option's value may also follow it after '=' (--frames=300).\n";
}

uint32_t GpuThreadCount(const HostOptions& options) {
  if (options.gpuThreads > 0) return static_cast<uint32_t>(options.gpuThreads);
  // The cores this process may run on (`taskset -c 0,1` gives 2), not the machine's.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  const int cores = sched_getaffinity(0, sizeof allowed, &allowed) == 0
                        ? CPU_COUNT(&allowed)
                        : static_cast<int>(std::thread::hardware_concurrency());
  return static_cast<uint32_t>(std::clamp(cores, 1, 8));
}

bool ParseHostOptions(const std::vector<std::string>& arguments, HostOptions* options,
                      std::string* error) {
  HostOptions parsed;
  for (const std::string& argument : arguments) {
    if (IsHelp(argument)) {
      parsed.help = true;
      *options = parsed;
      return true;
    }
  }
  for (size_t i = 0; i < arguments.size(); ++i) {
    std::string name = arguments[i];
    if (name == "--window") {
      parsed.window = true;
    } else if (name == "--progressive") {
      parsed.progressive = true;
    } else if (name == "--controller") {
      parsed.controller = true;
    } else if (name == "--help-keys") {
      parsed.helpKeys = true;
    } else if (name == "--verbose") {
      parsed.verbose = true;
    } else if (name.rfind("--", 0) == 0) {
      std::string value;
      const size_t equals = name.find('=');
      if (equals != std::string::npos) {
        value = name.substr(equals + 1);
        name.resize(equals);
      } else if (i + 1 == arguments.size()) {
        *error = "option " + name + " needs a value";
        return false;
      } else {
        value = arguments[++i];
      }
      if (!ParseValue(name, value, &parsed)) {
        *error = "unknown option or bad value: " + name + " " + value + Expected(name);
        return false;
      }
    } else {
      *error = "unknown option: " + name;
      return false;
    }
  }
  *options = parsed;
  return true;
}

const HostOptions& GetHostOptions() { return g_options; }
void SetHostOptions(const HostOptions& options) { g_options = options; }

}  // namespace kestrel::host
