/*
 * Turns the command line into a HostOptions value and holds the one the program runs with. A
 * single table drives both the usage text and the parsing: ParseHostOptions looks each name up
 * there, learns whether it takes a value, and hands it to SetSwitch or ParseValue, which know the
 * fields. The result is built in a local copy and handed over only when everything is good.
 * Parsing does not touch the stored options; SetHostOptions does that separately.
 */
#include "platform/host/HostOptions.h"

#include <sched.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/host/MessageText.h"

namespace kestrel::host {
namespace {

// Handed out by reference and replaced by SetHostOptions without a lock, so a reader on another
// thread must not overlap a change.
HostOptions g_options;

// An option of the command line: its name, the value it takes (null: a switch, which
// takes none), what a good value is (for messages) and one line on what it does.
struct OptionInfo {
  const char* name;
  // Decides how ParseHostOptions goes on: null sends the name to SetSwitch, anything else makes it
  // take a value and call ParseValue.
  const char* value;
  // Must be set wherever value is, because the error messages append it to a string.
  const char* expected;
  // Null keeps the option out of the usage text, as for -h, while FindOption still knows it.
  const char* help;
};

// The count must match the rows: a spare one would be filled with a null name, which FindOption
// cannot compare. A new row also needs a branch of its own. Without one in ParseValue each value
// is refused as bad, and without one in SetSwitch the switch is accepted and does nothing.
constexpr std::array<OptionInfo, 37> kOptions = {{
    {"--disc", "DIR", "a folder", "the game disc's folder (default: the demo disc `make demo` builds beside the program)"},
    {"--disc2", "DIR", "a folder", "the second disc's folder of a two-disc game"},
    {"--hd", "DIR", "a folder that exists", "the folder \"hd:\" paths of the development host read (default: none)"},
    {"--save", "DIR", "a folder",
     "the save memory's folder (default: a private folder of the user, made as needed); a restart keeps its "
     "resume file there too"},
    {"--window", nullptr, nullptr, "play in a window, on the real clock, with keyboard and mouse (default: headless)"},
    {"--fullscreen", nullptr, nullptr, "the window fills the screen (implies --window)"},
    {"--scale", "N", "a whole number, 1 to 8", "the window N times the TV picture's size, 640 x 480 (implies --window)"},
    {"--controller", nullptr, nullptr, "in a window, game controllers work the remotes and the keyboard does not"},
    {"--keys", "FILE", "a file", "a key map file: the keys it names work what it says, the others keep theirs"},
    {"--mouse", "look|pointer", "look or pointer",
     "what the captured mouse does in a window: look turns the view by its motion and stops with it; pointer "
     "moves the remote's pointer, and the view turns while it is off the centre (default: look)"},
    {"--mouse-sensitivity", "X", "a number from 0.05 to 20",
     "how far a count of the captured mouse goes: a tenth of a degree times X in look, X pointer pixels in "
     "pointer (default: the key map's, else 1)"},
    {"--input", "FILE", "a file", "play an input file (given once a port: one file a remote)"},
    {"--record", "FILE", "a file", "write what the remotes did as an input file --input plays back"},
    {"--players", "N", "local players, 1 to 4", "local players; 2 or more play a split-screen match (default: 1)"},
    {"--rotation", "N", "a rotation file number, 0 or more",
     "play the split-screen match over map rotation file N of the disc: each round's end loads the level and map "
     "variation the rotation names next (needs --players 2 or more; default: the start level alone)"},
    {"--variation", "N", "a map variation, 0 to 15",
     "play the split-screen match's start level in its map variation N, whose mode it plays (needs --players 2 "
     "or more; default: 0)"},
    {"--time-limit", "MINUTES", "minutes, 1 to 99",
     "the split-screen match's clock: each round ends when it runs out (needs --players 2 or more; default: none)"},
    {"--score-limit", "N", "a score, 1 to 255",
     "the split-screen match's score limit: the first side or player to reach it wins the round (needs --players "
     "2 or more; default: none)"},
    {"--frames", "N", "a count of frames, 0 or more", "end the run after N frames (default: when the game ends)"},
    {"--level-frames", "N[,N...]", "counts of frames, 1 or more each, split by commas",
     "end each level after its count of frames and load the next: the Nth level the Nth count, the levels after "
     "the last count"},
    {"--start", "N", "a player start, 0 to 15", "begin a single player's level at its player start N (default: 0)"},
    {"--no-reminders", nullptr, nullptr,
     "start without the intro, the title and the wrist-strap and Nunchuk reminders, as a restart does (for tests and quick runs)"},
    {"--dump-frames", "DIR", "a folder", "write every presented frame to DIR as a PNG picture"},
    {"--dump-every", "N", "a count of frames, 1 or more",
     "with --dump-frames, write only every Nth presented frame (the file keeps the frame's number; default: 1)"},
    {"--wav", "FILE", "a file", "write the sound to FILE as a WAV file (16-bit stereo at 32 kHz)"},
    {"--audio", "device|none", "device or none",
     "in a window, play the sound on the audio device, or on none (default: device)"},
    {"--resume", "FILE", "a file", "the resume file a restart left (the program passes it itself)"},
    {"--language", "N", "a console language, 0 to 6",
     "the console's language: 0 Japanese, 1 English (default), 2 German, 3 French, 4 Spanish, 5 Italian, 6 Dutch"},
    {"--aspect", "4:3|16:9", "4:3 or 16:9", "the console's aspect ratio (default: 4:3)"},
    {"--progressive", nullptr, nullptr, "the console's progressive-scan setting"},
    {"--sound", "mono|stereo|surround", "mono, stereo or surround", "the console's sound setting (default: stereo)"},
    {"--tv", "ntsc|pal|eurgb60", "ntsc, pal or eurgb60", "the console's TV format (default: ntsc)"},
    {"--gpu-threads", "N", "a count of threads, 1 to 64",
     "the software GPU's pixel workers (default: the machine's cores, at most 8)"},
    {"--verbose", nullptr, nullptr, "print every message channel, developer lines too (default: data refusals and errors)"},
    {"--help-keys", nullptr, nullptr, "print the actions with their keys and controller buttons, and run nothing"},
    {"--help", nullptr, nullptr, "print this text and run nothing (also -h)"},
    {"-h", nullptr, nullptr, nullptr},
}};

// Names must match in full; a shortened one such as --frame is unknown.
const OptionInfo* FindOption(std::string_view name) {
  for (const OptionInfo& option : kOptions) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

// The whole text has to be the number: "12x" stops at the x and fails, and so do an empty text, a
// leading space and a plus sign. *value may already be overwritten when a number out of range is
// refused, so callers use it only on true.
bool ParseInteger(const std::string& text, int64_t low, int64_t high, int64_t* value) {
  const char* end = text.data() + text.size();
  auto [rest, status] = std::from_chars(text.data(), end, *value);
  return status == std::errc() && rest == end && *value >= low && *value <= high;
}

bool ParseNumber(const std::string& text, float low, float high, float* value) {
  const char* end = text.data() + text.size();
  auto [rest, status] = std::from_chars(text.data(), end, *value);
  // from_chars also reads "inf" and "nan" as numbers, so the finite check turns those away before
  // the range is looked at.
  return status == std::errc() && rest == end && std::isfinite(*value) && *value >= low && *value <= high;
}

// "N,N,...": counts of 1 or more; nothing is kept unless every count is good.
bool ParseFrameCounts(const std::string& text, std::vector<int64_t>* counts) {
  std::vector<int64_t> read;
  size_t from = 0;
  for (;;) {
    const size_t comma = text.find(',', from);
    int64_t count = 0;
    // For "300,600" the first pass reads from 0 up to the comma at 3 and the second reads from 4
    // to the end. An empty item, as in "300," or "1,,2", reaches ParseInteger as empty text and
    // fails the list.
    if (!ParseInteger(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from), 1, INT64_MAX,
                      &count)) {
      return false;
    }
    read.push_back(count);
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  *counts = std::move(read);
  return true;
}

// Has no branch for --help or -h, because ParseHostOptions returns on those before it handles any
// switch.
void SetSwitch(const std::string& name, HostOptions* o) {
  if (name == "--window") o->window = true;
  else if (name == "--fullscreen") o->window = o->fullscreen = true;
  else if (name == "--progressive") o->progressive = true;
  else if (name == "--controller") o->controller = true;
  else if (name == "--help-keys") o->helpKeys = true;
  else if (name == "--verbose") o->verbose = true;
  else if (name == "--no-reminders") o->noReminders = true;
}

// Reads an option's value; false when the value is not one the option takes.
bool ParseValue(const std::string& name, const std::string& value, HostOptions* o) {
  int64_t number = 0;
  // Refuses "--disc=" and an empty argument alike, so no branch below has to deal with empty text.
  if (value.empty()) return false;
  // An option given twice keeps its last value, except --input, which adds one file each time in
  // the order given.
  if (name == "--disc") o->disc = value;
  else if (name == "--disc2") o->disc2 = value;
  else if (name == "--hd") {
    // With an error code the check does not throw; a folder that cannot be looked at counts as not
    // there.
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
  else if (name == "--wav") o->wav = value;
  else if (name == "--audio") {
    if (value == "device") o->audio = AudioOutput::Device;
    else if (value == "none") o->audio = AudioOutput::None;
    else return false;
  }
  else if (name == "--frames") {
    if (!ParseInteger(value, 0, INT64_MAX, &number)) return false;
    o->frames = number;
  } else if (name == "--level-frames") {
    // Replaces the whole list, so a second --level-frames does not add to the first.
    return ParseFrameCounts(value, &o->levelFrames);
  } else if (name == "--dump-every") {
    if (!ParseInteger(value, 1, INT64_MAX, &number)) return false;
    o->dumpEvery = number;
  } else if (name == "--start") {
    if (!ParseInteger(value, 0, kLastPlayerStart, &number)) return false;
    o->start = static_cast<int>(number);
  } else if (name == "--players") {
    if (!ParseInteger(value, 1, kMostLocalPlayers, &number)) return false;
    o->players = static_cast<int>(number);
  } else if (name == "--rotation") {
    // The upper bound keeps the number within an int, so the cast below loses nothing.
    if (!ParseInteger(value, 0, INT32_MAX, &number)) return false;
    o->rotation = static_cast<int>(number);
  } else if (name == "--variation") {
    if (!ParseInteger(value, 0, kLastMapVariation, &number)) return false;
    o->variation = static_cast<int>(number);
  } else if (name == "--time-limit") {
    if (!ParseInteger(value, 1, kMostMatchMinutes, &number)) return false;
    o->timeLimit = static_cast<int>(number);
  } else if (name == "--score-limit") {
    if (!ParseInteger(value, 1, kMostMatchScore, &number)) return false;
    o->scoreLimit = static_cast<int>(number);
  } else if (name == "--language") {
    if (!ParseInteger(value, 0, kLastConsoleLanguage, &number)) return false;
    o->language = static_cast<int>(number);
  } else if (name == "--scale") {
    if (!ParseInteger(value, 1, kLargestWindowScale, &number)) return false;
    o->scale = static_cast<int>(number);
    // Set here as well as by the switches, so --scale 2 alone is enough to ask for a window.
    o->window = true;
  } else if (name == "--mouse-sensitivity") {
    // Written straight into the options, even when the number is out of range; that does no harm
    // as ParseHostOptions then drops its local copy.
    return ParseNumber(value, kLeastMouseSensitivity, kMostMouseSensitivity, &o->mouseSensitivity);
  } else if (name == "--mouse") {
    if (value == "look") o->mouse = MouseMode::Look;
    else if (value == "pointer") o->mouse = MouseMode::Pointer;
    else return false;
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

std::string BuildUsage() {
  std::string text =
      "usage: kestrel [OPTION]...\n"
      "Plays the game on a disc folder: headless by default, in a window with --window.\n"
      "An option's value follows it (--frames 300) or is joined to it with '=' (--frames=300).\n"
      "\n";
  for (const OptionInfo& option : kOptions) {
    if (option.help == nullptr) continue;
    std::string line = std::string("  ") + option.name;
    if (option.value != nullptr) line += std::string(" ") + option.value;
    // Pads to column 30, or to two spaces past a longer entry. "  --disc DIR" has 12 characters
    // and grows to 30; "  --sound mono|stereo|surround" already has 30 and grows to 32, so its
    // help starts two columns further right.
    line.resize(std::max<size_t>(line.size() + 2, 30), ' ');
    text += line + option.help + "\n";
  }
  text += "\n`kestrel --help-keys` lists the keys; `make demo` builds the demo disc and plays it.\n";
  return text;
}

}  // namespace

const char* HostOptionsUsage() {
  // Built on the first call and kept until the program ends, so the returned pointer stays good
  // and callers do not free it.
  static const std::string usage = BuildUsage();
  return usage.c_str();
}

const char* HostOptionsHint() { return "kestrel --help lists the options.\n"; }

// Levels count from 0. With counts 300 and 600, level 0 gets 300, level 1 gets 600, and level 5
// gets 600 too. With no counts the result is -1, which no parsed count can be, since those are 1
// or more.
int64_t LevelFrameLimit(const HostOptions& options, uint64_t level) {
  if (options.levelFrames.empty()) return -1;
  return options.levelFrames[std::min<uint64_t>(level, options.levelFrames.size() - 1)];
}

uint32_t GpuThreadCount(const HostOptions& options) {
  // A count given by the user is taken as it is, up to the 64 the parser allows; the cap of 8
  // below holds only for the default.
  if (options.gpuThreads > 0) return static_cast<uint32_t>(options.gpuThreads);
  // The cores this process may run on (`taskset -c 0,1` gives 2), not the machine's.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  const int cores = sched_getaffinity(0, sizeof allowed, &allowed) == 0
                        ? CPU_COUNT(&allowed)
                        : static_cast<int>(std::thread::hardware_concurrency());
  // hardware_concurrency may return 0 when it cannot tell, so the lower bound ensures one worker.
  // Sixteen usable cores give 8.
  return static_cast<uint32_t>(std::clamp(cores, 1, 8));
}

bool ParseHostOptions(const std::vector<std::string>& arguments, HostOptions* options,
                      std::string* error) {
  // Filled in place of *options, so a failure part way leaves the caller's options as they were.
  HostOptions parsed;
  // Help is looked for before anything is parsed, so it wins even beside a wrong option. Every
  // argument is tested, also one that stands where a value would: "--disc -h" asks for help. The
  // other options given are dropped, as only the help flag is set in the fresh copy.
  for (const std::string& argument : arguments) {
    if (IsHelp(argument)) {
      parsed.help = true;
      *options = parsed;
      return true;
    }
  }
  for (size_t i = 0; i < arguments.size(); ++i) {
    std::string name = arguments[i];
    std::string value;
    // Only names that start with two dashes can be joined to a value; "-h=1" is looked up whole
    // and is unknown.
    const bool joined = name.rfind("--", 0) == 0 && name.find('=') != std::string::npos;
    if (joined) {
      // Split at the first '=', so a value may contain more of them: "--wav=a=b.wav" names the
      // file a=b.wav. The value must be copied out before the name is cut short.
      value = name.substr(name.find('=') + 1);
      name.resize(name.find('='));
    }
    const OptionInfo* option = FindOption(name);
    if (option == nullptr) {
      *error = name.rfind("-", 0) == 0 ? "unknown option " + QuoteForMessage(name)
                                       : QuoteForMessage(name) + " is not an option (options start with --)";
      return false;
    }
    // "--help=1" ends here as well: it is not the plain help argument, so it is found as a switch
    // and refused for its value.
    if (option->value == nullptr) {
      if (joined) {
        *error = "option " + name + " takes no value";
        return false;
      }
      SetSwitch(name, &parsed);
      continue;
    }
    if (!joined) {
      if (i + 1 == arguments.size()) {
        *error = "option " + name + " needs a value: " + option->value + " (" + option->expected + ")";
        return false;
      }
      // Steps over the value so that the loop does not read it as an option. It is taken whatever
      // it looks like: in "--frames --window" the value is "--window", which then fails as a
      // number.
      value = arguments[++i];
    }
    if (!ParseValue(name, value, &parsed)) {
      *error = "bad value " + QuoteForMessage(value) + " for " + name + " (" + option->expected + ")";
      return false;
    }
  }
  // Checked after all arguments are read, so --players may come before or after the options that
  // need it. Rotation and variation count as given from 0 up, since 0 is a value they take; the
  // two limits start at 1.
  const std::pair<bool, const char*> matchOptions[] = {{parsed.rotation >= 0, "--rotation"},
                                                        {parsed.variation >= 0, "--variation"},
                                                        {parsed.timeLimit > 0, "--time-limit"},
                                                        {parsed.scoreLimit > 0, "--score-limit"}};
  for (const auto& [given, name] : matchOptions) {
    // Stops at the first offender in the order of this table, not of the command line:
    // "--score-limit 5 --rotation 0" without players names --rotation.
    if (!given || parsed.players >= 2) continue;
    *error = std::string("option ") + name + " plays a split-screen match: give --players 2 or more with it";
    return false;
  }
  *options = parsed;
  return true;
}

// Refers to the stored object itself, so a reference kept by a caller shows the new values after
// the next SetHostOptions.
const HostOptions& GetHostOptions() { return g_options; }
void SetHostOptions(const HostOptions& options) { g_options = options; }

}  // namespace kestrel::host
