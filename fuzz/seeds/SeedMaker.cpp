// make_fuzz_seeds FOLDER: writes every fuzz target's seeds into FOLDER/<target>/.

#include "fuzz/seeds/SeedMaker.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/startup/PlatformStartup.h"
#include "tools/writers/LevelStreamWriter.h"

namespace kestrel::fuzz {

// Runs the registered seed makers and holds the helpers they write with. KESTREL_FUZZ_SEEDS
// declares a static link object that puts its maker at the head of the list returned here by
// reference. Main then starts the platform, walks the list, creates a folder for each target,
// calls its maker with that folder and stops the platform.
SeedMaker*& SeedMakerList() {
  // constinit sets the head before constructors of static objects run, so makers can register from
  // other files in whatever order those are initialised.
  static constinit SeedMaker* head = nullptr;
  return head;
}

void WriteSeed(const std::string& folder, const std::string& name, const void* data,
               size_t size) {
  // fopen does not create folders, so the folder must exist; main creates it before calling the
  // maker. Binary mode keeps line breaks as they are in the data.
  std::FILE* file = std::fopen((folder + "/" + name).c_str(), "wb");
  if (file == nullptr) return;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
}

bool BuildDemoLevel(kestrel::tools::LevelFiles& level, std::string& error) {
  const std::filesystem::path source = KESTREL_SOURCE_DIR "/demo/data/2/2_1/level.txt";
  std::ifstream in(source);
  // The comma operator stores the message first and then returns false.
  if (!in) return error = "cannot read " + source.string(), false;
  std::stringstream text;
  text << in.rdbuf();
  return kestrel::tools::BuildLevelFiles(text.str(), source.parent_path().string(), level, error);
}

void WriteDemoLevelSeed(const std::string& folder, const std::string& name,
                        std::initializer_list<const char*> types) {
  kestrel::tools::LevelFiles level;
  std::string error;
  if (!BuildDemoLevel(level, error)) return;
  kestrel::tools::LevelStreamDescription kept;
  // Resources are the outer loop, so the stream's order is kept whatever the order of types. A
  // type listed twice would add its resources twice.
  for (const kestrel::tools::LevelStreamResource& resource : level.stream.resources) {
    for (const char* type : types) {
      if (resource.type == kestrel::tools::LevelStreamId(type)) kept.resources.push_back(resource);
    }
  }
  const std::vector<uint8_t> bytes = kestrel::tools::BuildLevelStream(kept);
  WriteSeed(folder, name, bytes.data(), bytes.size());
}

}  // namespace kestrel::fuzz

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds FOLDER\n");
    return 2;
  }
  kestrel::StartPlatform(kestrel::host::HostOptions{});
  for (auto* maker = kestrel::fuzz::SeedMakerList(); maker; maker = maker->next) {
    const std::string folder = std::string(argv[1]) + "/" + maker->target;
    std::filesystem::create_directories(folder);
    maker->make(folder);
  }
  kestrel::StopPlatform();
  return 0;
}
