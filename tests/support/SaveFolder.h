#pragma once
// A save memory of the test's own: a fresh temporary folder named as the --save
// folder for the object's life, with the save memory's layer pointed at it. At the end
// the layer lets go of it (open files dropped, no fault hook) and the folder and the
// options are as they were. Header only; needs platform/nand and platform/host.

#include <dirent.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/host/HostOptions.h"
#include "platform/nand/NAND.h"

namespace kestrel::test {

class SaveFolder {
 public:
  SaveFolder() : saved_(host::GetHostOptions()) {
    char pattern[] = "/tmp/kestrel-save-test-XXXXXX";
    path_ = mkdtemp(pattern);
    UseFolder(path_);
  }
  ~SaveFolder() {
    nand::SetFaultHook(nullptr);
    nand::ResetForTest();
    host::SetHostOptions(saved_);
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  SaveFolder(const SaveFolder&) = delete;
  SaveFolder& operator=(const SaveFolder&) = delete;

  // Names `folder` as the --save folder (empty: the default folder) from now on.
  void UseFolder(const std::string& folder) {
    nand::ResetForTest();
    host::HostOptions options = host::GetHostOptions();
    options.save = folder;
    host::SetHostOptions(options);
  }

  const std::string& Path() const { return path_; }
  std::string PathOf(const std::string& name) const { return path_ + "/" + name; }

  bool Has(const std::string& name) const { return std::filesystem::exists(PathOf(name)); }
  std::vector<uint8_t> Read(const std::string& name) const {
    std::ifstream file(PathOf(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::ofstream file(PathOf(name), std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // Every name in the host folder, hidden ones included, in byte order.
  std::vector<std::string> HostNames() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  host::HostOptions saved_;
  std::string path_;
};

}  // namespace kestrel::test
