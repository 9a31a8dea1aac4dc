#pragma once
// The program's command-line options. Each has the console's default.

#include <cstdint>
#include <string>
#include <vector>

namespace kestrel::host {

enum class AspectRatio { Standard4x3, Wide16x9 };
enum class SoundMode { Mono, Stereo, Surround };
enum class TvFormat { Ntsc, Pal, Eurgb60 };

struct HostOptions {
  std::string disc;        // folder of the game disc; empty: the built demo disc
  std::string disc2;       // folder of the second disc
  std::string hd;          // folder of the development host device ("hd:" paths); off when empty
  std::string save;        // folder of the save memory
  std::string input;       // scripted input file
  std::string wav;         // audio output file
  std::string resume;      // persistent block left by a restart
  std::string dumpFrames;  // folder for presented frames as PNG
  bool window = false;     // show a window and run on the real clock
  int64_t frames = -1;     // frames to run; -1: until the game ends
  int language = 1;        // the console's language number; 1 is English
  AspectRatio aspect = AspectRatio::Standard4x3;
  bool progressive = false;
  SoundMode sound = SoundMode::Stereo;
  TvFormat tv = TvFormat::Ntsc;
  int gpuThreads = 0;      // the GPU's pixel workers; 0: the machine's cores, at most 8
};

// The GPU's thread count the options ask for: --gpu-threads, else the machine's cores
// up to 8 (at least 1).
uint32_t GpuThreadCount(const HostOptions& options);

// Parses argv[1..]. On an unknown option or a bad value returns false with a
// message in *error.
bool ParseHostOptions(const std::vector<std::string>& arguments, HostOptions* options,
                      std::string* error);

const char* HostOptionsUsage();

// The options of this run, set once by the program's start-up.
const HostOptions& GetHostOptions();
void SetHostOptions(const HostOptions& options);

}  // namespace kestrel::host
