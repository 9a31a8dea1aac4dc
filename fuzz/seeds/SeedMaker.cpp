// make_fuzz_seeds FOLDER: writes every fuzz target's seeds into FOLDER/<target>/.

#include "fuzz/seeds/SeedMaker.h"

#include <cstdio>
#include <filesystem>

#include "platform/startup/PlatformStartup.h"

namespace kestrel::fuzz {

SeedMaker*& SeedMakerList() {
  static constinit SeedMaker* head = nullptr;
  return head;
}

void WriteSeed(const std::string& folder, const std::string& name, const void* data,
               size_t size) {
  std::FILE* file = std::fopen((folder + "/" + name).c_str(), "wb");
  if (file == nullptr) return;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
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
