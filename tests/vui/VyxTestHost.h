#pragma once
// A host for the movie player's tests: memory from the host heap, messages and host
// calls recorded, movies assembled from source and handed over at once.

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/writers/VyxWriter.h"
#include "vui/Vyx.h"

namespace vui_test {

struct Recorded {
  std::vector<std::string> messages;
  std::vector<std::string> commands;
  std::vector<std::string> externs;
};

inline Recorded& Log() {
  static Recorded log;
  return log;
}

struct Movie {
  std::vector<uint8_t> data;
  std::vector<uint8_t> constants;
};

inline std::vector<Movie>& Movies() {
  static std::vector<Movie> movies;
  return movies;
}

// A printf-style text, cut at 1023 bytes.
inline std::string Formatted(const char* format, va_list args) {
  char text[1024];
  std::vsnprintf(text, sizeof text, format, args);
  return text;
}

inline void Print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Log().messages.push_back(Formatted(format, args));
  va_end(args);
}

class Host {
 public:
  // With start false only the function table is set, yet the destructor still calls VyxShutdown. A
  // test that replaces an entry must do so after this constructor, which overwrites the whole
  // table.
  explicit Host(bool start = true) {
    Log() = Recorded{};
    gVyxFuncs = VyxUserFunctions{};
    gVyxFuncs.memAlloc = [](size_t size) { return std::calloc(1, size); };
    gVyxFuncs.memFree = [](void* block) { std::free(block); };
    gVyxFuncs.debugPrint = Print;
    // Command ping with argument now is kept as "ping|now".
    gVyxFuncs.fsCommand = [](const char* c, const char* a) { Log().commands.push_back(std::string(c) + "|" + a); };
    gVyxFuncs.setExternalVariable = [](const char* n, const char* v) {
      Log().externs.push_back(std::string(n) + "=" + v);
    };
    if (start) VyxInitialize(nullptr);
  }
  ~Host() {
    // Shutdown comes first because the player works on the movie bytes in place and puts them back
    // here.
    VyxShutdown(0);
    Movies().clear();
  }
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Assembles the source and loads it onto level 0; the update links it.
  static bool Load(const std::string& source) {
    Movie movie;
    std::string error;
    if (!kestrel::tools::AssembleVyx(source, movie.data, movie.constants, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return false;
    }
    // Stored before the load call, since the callback ignores the name it is given and hands over
    // the newest movie.
    Movies().push_back(std::move(movie));
    gVyxFuncs.loadAnimation = [](const char*, VyxFile* file) {
      Movie& m = Movies().back();
      VyxCompleteAnimationAsyncLoad(file, m.data.data(), static_cast<uint32_t>(m.data.size()), m.constants.data(),
                                    static_cast<uint32_t>(m.constants.size()), &m);
    };
    char name[32];
    // Counted after the push, so the first movie is "movie1".
    std::snprintf(name, sizeof name, "movie%zu", Movies().size());
    VyxLoadAnimation(name, "_level0");
    return true;
  }

  static std::string Var(const char* name) {
    char text[256];
    VyxGetVariableText(0, name, text, sizeof text);
    return text;
  }

  static bool HasMessage(const char* part) {
    for (const std::string& m : Log().messages) {
      if (m.find(part) != std::string::npos) return true;
    }
    return false;
  }
};

}  // namespace vui_test
