#include "platform/dvd/DVD.h"

#include <mutex>
#include <string>
#include <system_error>
#include <filesystem>

#include "platform/host/HostOptions.h"

namespace {

std::once_flag g_initialised;
std::string g_discFolder;

std::string DefaultDiscFolder() {
  std::error_code error;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "disc";
  return (program.parent_path() / "disc").string();
}

}  // namespace

void DVDInit() {
  std::call_once(g_initialised, [] {
    const std::string& chosen = kestrel::host::GetHostOptions().disc;
    g_discFolder = chosen.empty() ? DefaultDiscFolder() : chosen;
  });
}

const char* DVDGetDiscFolder() {
  DVDInit();
  return g_discFolder.c_str();
}

bool DVDIsDiscPresent() {
  std::error_code error;
  return std::filesystem::is_directory(DVDGetDiscFolder(), error);
}
