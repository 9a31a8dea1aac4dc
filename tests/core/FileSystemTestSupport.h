#pragma once
// For tests that read files through the file system: bring it up once (as the game's
// start-up does, with the game's allocator), make a disc folder under a temporary
// directory that the disc points at while the object lives, and the file contents
// those tests put on it.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "core/FileFunctions.h"
#include "core/FileSystem.h"
#include "core/VOP.h"
#include "platform/dvd/DVD.h"
#include "tools/writers/BigWriter.h"

namespace kestrel::test {

// Memory, the file system (24 handles, 10 operations) and the whole-file loader (8
// requests). Later calls do nothing.
inline void StartFileSystemForTests() {
  VOP_startmemory();
  if (!FILESYS_isinitialised()) {
    FILESYS_setmemcallbacks(VOP_alloc, VOP_free);
    FILESYS_init(0, 1500, 0);
  }
  ASYNCFILE_init(8, 0);  // also when another test started the file system without it
}

class TestDisc {
 public:
  TestDisc() {
    StartFileSystemForTests();
    char pattern[] = "/tmp/kestrel-disc-XXXXXX";
    const char* made = mkdtemp(pattern);
    root_ = made != nullptr ? made : "/tmp/kestrel-disc-failed";
    std::filesystem::create_directories(root_ / "disc");
    DVDSetDiscFolderForTest(Disc().c_str());
  }
  ~TestDisc() {
    DVDSetDiscFolderForTest(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  TestDisc(const TestDisc&) = delete;
  TestDisc& operator=(const TestDisc&) = delete;

  // The disc folder, and the temporary directory holding it (for files off the disc).
  std::filesystem::path Disc() const { return root_ / "disc"; }
  std::filesystem::path Root() const { return root_; }

  // Writes a file on the disc (path relative to the disc folder).
  void Write(const std::string& path, const std::vector<uint8_t>& bytes) const {
    WriteAt(Disc() / path, bytes);
  }
  void Write(const std::string& path, const std::string& text) const {
    WriteAt(Disc() / path, std::vector<uint8_t>(text.begin(), text.end()));
  }
  static void WriteAt(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

 private:
  std::filesystem::path root_;
};

// Bytes that do not repeat every 256, so that a read from the wrong offset shows.
inline std::vector<uint8_t> Pattern(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return bytes;
}

inline std::vector<uint8_t> Text(const std::string& text) { return {text.begin(), text.end()}; }

// An archive of the members in the default layout (a failure to build fails the test).
inline std::vector<uint8_t> Archive(const std::vector<kestrel::tools::BigMember>& members) {
  std::vector<uint8_t> archive;
  std::string error;
  EXPECT_TRUE(kestrel::tools::WriteBigArchive(members, kestrel::tools::BigLayout{}, archive, error))
      << error;
  return archive;
}

}  // namespace kestrel::test
