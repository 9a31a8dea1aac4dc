#pragma once
// A host for the display side's tests: movies assembled from sources (or fixture
// files) and served by name when the player asks for them, and every drawing,
// handle and texture slot recorded as one line of text in call order.

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/vui/VyxTestHost.h"
#include "tools/writers/VyxWriter.h"
#include "vui/Vyx.h"
#include "vui/Vyx2D.h"

namespace vui_test {

inline std::string FixtureText(const char* name) {
  std::ifstream in(std::string(KESTREL_SOURCE_DIR) + "/tests/vui/fixtures/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct ServedMovie {
  kestrel::tools::VyxMovieOutput output;
  bool answer = true;  // false: the host never answers the load
};

inline std::map<std::string, ServedMovie>& Served() {
  static std::map<std::string, ServedMovie> movies;
  return movies;
}

inline std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}

inline void Record(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline void Record(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Calls().push_back(Formatted(format, args));
  va_end(args);
}

// The host pointer of a served movie is its entry; handles are small numbers that
// say which movie and character they stand for.
class RecordingHost : public Host {
 public:
  RecordingHost() : Host(false) {
    Served().clear();
    Calls().clear();
    gVyxFuncs.loadAnimation = [](const char* name, VyxFile* file) {
      auto found = Served().find(name);
      // A movie the host has not got fails at once, as a missing package member does.
      if (found == Served().end()) return VyxCompleteAnimationAsyncLoad(file, nullptr, 0, nullptr, 0, nullptr);
      if (!found->second.answer) return;
      kestrel::tools::VyxMovieOutput& m = found->second.output;
      VyxCompleteAnimationAsyncLoad(file, m.data.data(), static_cast<uint32_t>(m.data.size()), m.constants.data(),
                                    static_cast<uint32_t>(m.constants.size()), &found->second);
    };
    gVyxFuncs.loadRenderingUnit = [](void* host, int32_t index) -> void* {
      return reinterpret_cast<void*>(Handle(host, index));
    };
    gVyxFuncs.freeRenderingUnit = [](void* unit) { Record("freeUnit %s", Name(unit).c_str()); };
    gVyxFuncs.loadTexture = [](void* host, int32_t index) -> void* { return reinterpret_cast<void*>(Handle(host, index)); };
    gVyxFuncs.bindTexture = [](void*, int32_t index, void* texture) { Record("bind %d %s", index, Name(texture).c_str()); };
    gVyxFuncs.setVertexMatrix = [](const float* m) {
      Record("matrix %g %g %g %g %g %g", m[0], m[1], m[2], m[3], m[4], m[5]);
    };
    gVyxFuncs.setColourTransform = [](const float* c) {
      Record("colour %g %g %g %g %g %g %g %g", c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
    };
    gVyxFuncs.drawRenderingUnit = [](void* unit, int32_t mask) { Record("draw %s %d", Name(unit).c_str(), mask); };
    gVyxFuncs.setBackgroundColour = [](uint32_t colour) { Record("background %06x", colour); };
    VyxInitialize(nullptr);
  }

  // Assembles a source and serves it under name; false with the error printed.
  static bool Serve(const std::string& name, const std::string& source, bool answer = true) {
    ServedMovie movie;
    movie.answer = answer;
    std::string error;
    if (!kestrel::tools::AssembleVyx(source, movie.output, error)) {
      std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
      return false;
    }
    Served()[name] = std::move(movie);
    return true;
  }

  // Shapes are named by the serving movie's name and the character index.
  static uintptr_t Handle(void* host, int32_t index) {
    size_t n = 0;
    for (auto& [name, movie] : Served()) {
      if (&movie == host) return (n + 1) * 1000 + static_cast<uintptr_t>(index);
      ++n;
    }
    return 0;
  }
  static std::string Name(void* handle) {
    const uintptr_t h = reinterpret_cast<uintptr_t>(handle);
    size_t n = 0;
    for (auto& [name, movie] : Served()) {
      if (h / 1000 == n + 1) return name + ":" + std::to_string(h % 1000);
      ++n;
    }
    return "none";
  }
  static size_t Count(const std::string& prefix) {
    size_t n = 0;
    for (const std::string& c : Calls()) n += c.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }
};

}  // namespace vui_test
