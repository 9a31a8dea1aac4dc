// The kestrel-pack commands' file reading and writing: a source that is missing or is
// a folder fails with a message instead of ending the tool, and a file that cannot be
// created is reported.

#include "tools/writers/PackFiles.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

using kestrel::tools::ReadFileBytes;
using kestrel::tools::ReadTextFile;
using kestrel::tools::WriteBinaryFile;

class PackFilesTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kestrel-packfiles-XXXXXX";
    const char* made = mkdtemp(pattern);
    ASSERT_NE(made, nullptr);
    root_ = made;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  std::string At(const char* name) const { return (root_ / name).string(); }

  std::filesystem::path root_;
};

TEST_F(PackFilesTest, WrittenBytesReadBackWhole) {
  std::vector<uint8_t> bytes(70000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
  bytes[10] = 0;  // a zero and a line break stay as they are
  bytes[11] = '\n';
  ASSERT_TRUE(WriteBinaryFile("test", At("out.bin").c_str(), bytes));
  std::vector<uint8_t> data{1, 2, 3};  // replaced, not appended to
  ASSERT_TRUE(ReadFileBytes(At("out.bin"), data));
  EXPECT_EQ(data, bytes);
  std::string text;
  ASSERT_TRUE(ReadTextFile("test", At("out.bin").c_str(), text));
  EXPECT_EQ(text, std::string(bytes.begin(), bytes.end()));

  ASSERT_TRUE(WriteBinaryFile("test", At("empty.bin").c_str(), {}));
  ASSERT_TRUE(ReadFileBytes(At("empty.bin"), data));
  EXPECT_TRUE(data.empty());
}

TEST_F(PackFilesTest, MissingFilesAndFoldersFailToRead) {
  std::filesystem::create_directory(root_ / "folder");
  for (const char* name : {"missing.txt", "folder"}) {
    SCOPED_TRACE(name);
    std::vector<uint8_t> data;
    EXPECT_FALSE(ReadFileBytes(At(name), data));
    std::string text;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ReadTextFile("test", At(name).c_str(), text));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kestrel-pack test: cannot read " + At(name) + "\n");
  }
}

TEST_F(PackFilesTest, AnOutputThatCannotBeCreatedIsReported) {
  const std::string path = At("no-such-folder/out.bin");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(WriteBinaryFile("test", path.c_str(), {1, 2, 3}));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "kestrel-pack test: cannot write " + path + "\n");
}

}  // namespace
