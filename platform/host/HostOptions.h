#pragma once
// The program's command-line options. Each has the console's default.

#include <cstdint>
#include <string>
#include <vector>

namespace kestrel::host {

// The console's languages are numbered 0 (Japanese) to 6 (Dutch); SC.h names them.
inline constexpr int kLastConsoleLanguage = 6;
// The largest --scale.
inline constexpr int kLargestWindowScale = 8;
// What the captured mouse does: turn the view (look) or move the remote's pointer.
enum class MouseMode { Look, Pointer };
// Of a count of the captured mouse (pointer pixels, or tenths of a degree in look):
// the default and the range that
// --mouse-sensitivity and a key map file may give.
inline constexpr float kDefaultMouseSensitivity = 1.0f;
inline constexpr float kLeastMouseSensitivity = 0.05f;
inline constexpr float kMostMouseSensitivity = 20.0f;
// The highest player start --start may name.
inline constexpr int kLastPlayerStart = 15;
// The most local players --players may ask for: one a remote.
inline constexpr int kMostLocalPlayers = 4;
// A split-screen match's map variations (--variation), clock (--time-limit, in
// minutes) and score limit (--score-limit): the most each may be, as the game's
// settings hold them.
inline constexpr int kLastMapVariation = 15;
inline constexpr int kMostMatchMinutes = 99;
inline constexpr int kMostMatchScore = 255;

enum class AspectRatio { Standard4x3, Wide16x9 };
enum class SoundMode { Mono, Stereo, Surround };
enum class TvFormat { Ntsc, Pal, Eurgb60 };
// Where the sound goes besides a --wav file: the audio device when there is a window
// (the default), or nowhere.
enum class AudioOutput { Device, None };

struct HostOptions {
  std::string disc;        // folder of the game disc; empty: the built demo disc
  std::string disc2;       // folder of the second disc
  std::string hd;          // folder of the development host device ("hd:" paths); off when empty
  std::string save;        // folder of the save memory
  // Input files the remotes play (--input, once or once a port). One file plays every
  // remote its lines name; with two or more, the Nth plays remote N-1 from its remote-0
  // lines, so that each port has its own file.
  std::vector<std::string> inputs;
  std::string record;      // file the remotes' input is recorded to (--record)
  std::string keys;        // key map file of the keyboard and mouse (--keys)
  std::string resume;      // persistent block left by a restart
  std::string dumpFrames;  // folder for presented frames as PNG
  std::string wav;         // file the sound is written to, 16-bit stereo at 32 kHz (--wav)
  AudioOutput audio = AudioOutput::Device;  // --audio: with a window, the audio device or none
  int64_t dumpEvery = 1;   // of the presented frames, every Nth is dumped (--dump-every)
  bool window = false;     // show a window and run on the real clock
  bool fullscreen = false; // the window fills the screen (--fullscreen; implies --window)
  int scale = 1;           // the window's size in TV pictures of 640 x 480 (--scale; implies --window)
  MouseMode mouse = MouseMode::Look;  // --mouse
  float mouseSensitivity = 0.0f;  // of a mouse count (MouseMode); 0: the key map's
  bool controller = false; // in a window, game controllers from remote 0, no keyboard
  int64_t frames = -1;     // frames to run (0: none); -1: until the game ends
  // --no-reminders: a cold start skips the wrist-strap and Nunchuk reminders (their
  // 1,330 frames without input), as a restart with valid game data does.
  bool noReminders = false;
  // Frames each level plays before it ends (--level-frames): the run's Nth level the Nth
  // count, the levels after the list the last count; empty: until the game ends it.
  std::vector<int64_t> levelFrames;
  int start = 0;           // the player start a single player's level begins at (--start)
  int players = 1;         // local players; 2 or more play a split-screen match (--players)
  // The number of the map rotation file the split-screen match plays (--rotation; the
  // game knows which numbers name a file); -1: none, the match plays the start level
  // alone.
  int rotation = -1;
  // The map variation the match plays its start level in (--variation); -1: the
  // settings' own (0 on a cold start).
  int variation = -1;
  // The match's clock in minutes (--time-limit) and score limit (--score-limit) for
  // every round; 0: none (a rotation level's own limit still holds).
  int timeLimit = 0;
  int scoreLimit = 0;
  int language = 1;        // the console's language number; 1 is English
  AspectRatio aspect = AspectRatio::Standard4x3;
  bool progressive = false;
  SoundMode sound = SoundMode::Stereo;
  TvFormat tv = TvFormat::Ntsc;
  int gpuThreads = 0;      // the GPU's pixel workers; 0: the cores the process may use, at most 8
  bool help = false;       // --help or -h: print the usage and run nothing
  bool helpKeys = false;   // --help-keys: print the key map and run nothing
  bool verbose = false;    // --verbose: every print channel on, developer lines too
};

// The GPU's thread count the options ask for: --gpu-threads, else the cores the
// calling thread may run on (its affinity mask, as `taskset` sets it) up to 8, at
// least 1.
uint32_t GpuThreadCount(const HostOptions& options);

// The frames the run's level `level` (0 the first it loads) plays before it ends; -1:
// until the game ends it.
int64_t LevelFrameLimit(const HostOptions& options, uint64_t level);

// Parses argv[1..]. An option's value follows it ("--frames 5") or is joined to it
// with '=' ("--frames=5"). With --help (or -h) anywhere, only help is set; --help-keys
// is kept with the other options (it prints the key map they select). On an
// unknown option, a missing or bad value (an --hd folder that does not exist among
// them) returns false with one sentence in *error.
bool ParseHostOptions(const std::vector<std::string>& arguments, HostOptions* options,
                      std::string* error);

// --help's text: the synopsis and every option with a line on what it does.
const char* HostOptionsUsage();
// The line that follows an option error: where the options are listed.
const char* HostOptionsHint();

// The options of this run, set once by the program's start-up.
const HostOptions& GetHostOptions();
void SetHostOptions(const HostOptions& options);

}  // namespace kestrel::host
