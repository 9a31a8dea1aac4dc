// The driver and the save-file format: the layout of the game's save, the header's
// signed sum and texts, damaged files refused and left alone, names that would leave
// the save folder refused, the banner written once, and the limits.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/arena/ByteSwap.h"
#include "platform/nand/NANDBanner.h"
#include "savedata/BlockCalculator.h"
#include "savedata/SaveFileFormat.h"
#include "tests/savedata/SaveDataTestSupport.h"
#include "tools/writers/SaveFileWriter.h"

namespace {

using namespace savedatatest;
using Veskmc::DRIVER_OK;
using Veskmc::OpenFileDescriptor;

using SaveFile = DriverTest;

// Checks the file byte by byte: the data size (4 bytes), two texts of 32 bytes each, the sum at
// 0x44, the image from byte 72, then padding. 72 + 18944 = 19016 bytes round up to two sectors,
// 32768, which leaves 13752 zeros.
TEST_F(SaveFile, TheGamesSaveIsItsHeaderItsImageAndZerosToTwoSectors) {
  const std::vector<uint8_t> image = Pattern(kImageBytes, 3);
  ASSERT_EQ(Save(image), DRIVER_OK);
  const std::vector<uint8_t> file = folder_.Read(kSlotName);
  ASSERT_EQ(file.size(), 0x8000u);
  EXPECT_EQ(kestrel::LoadBE32(&file[0]), kImageBytes);
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 4, file.begin() + 0x44), std::vector<uint8_t>(64, 0));
  EXPECT_EQ(kestrel::LoadBE32(&file[0x44]), 0x4Au);  // 0x4A as a signed byte, the only one not 0
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 72, file.begin() + 72 + kImageBytes), image);
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 72 + kImageBytes, file.end()), std::vector<uint8_t>(13752, 0));
  const Veskmc::FileInfo info = SaveDescription();
  uint32_t headerSize = 0;
  EXPECT_EQ(driver_->GetFileBlocks({}, &info, &headerSize), 2u);
  EXPECT_EQ(headerSize, 72u);
  EXPECT_EQ(driver_->GetSectorSize({}), 0x4000u);

  int result = -1;
  // The caller gets the image alone: the driver checks the header at open and starts reading
  // behind it.
  EXPECT_EQ(Load(kImageBytes, &result), image);
  EXPECT_EQ(result, DRIVER_OK);

  // Reading on past the file's last sector stops with the driver's code 16.
  OpenFileDescriptor* open = nullptr;
  ASSERT_EQ(driver_->OpenFile({}, &info, Veskmc::FILE_OPEN_EXISTING, &open), DRIVER_OK);
  // The size reported is that of the data in the header, not the 0x8000 bytes the file takes up.
  EXPECT_EQ(driver_->GetOpenFileSize(open), kImageBytes);
  std::vector<uint8_t> more(0x8000);
  int count = 0;
  EXPECT_EQ(driver_->ReadFile(open, more.data(), 0x8000, &count), Veskmc::DRIVER_FATAL);
  // The count is still filled in when the read fails: it covers everything behind the header, the
  // padding included, so 32768 - 72 = 32696 bytes.
  EXPECT_EQ(count, 0x8000 - 72);
  EXPECT_EQ(driver_->CloseFile(open), DRIVER_OK);
}

// Saves 100 bytes under different header texts and checks the stored fields and the sum against
// one worked out here, then loads each file to show that the reader agrees with the writer.
TEST_F(SaveFile, HeaderTextsAreCutAt32BytesAndTheSumIsOfSignedBytes) {
  const std::string long40(40, 'L');
  // The literal is split because a and b are hex digits and would otherwise be read as part of the
  // \xFF escape.
  const std::string high = "\x80\xFF" "ab";
  struct Case {
    std::string first, second;
    std::string storedFirst, storedSecond;
  };
  const Case cases[] = {
      {long40, "", std::string(32, 'L'), ""},
      {"Short", "Bob", "Short", "Bob"},
      {high, "", high, ""},
  };
  for (const Case& c : cases) {
    Veskmc::FileInfo info = SaveDescription(kSlotName, 100);
    info.headerText1 = c.first.data();
    // Lengths are passed apart from the pointers and count bytes; the 40-byte text goes in uncut,
    // so the cutting is left to the driver.
    info.headerText1Length = static_cast<uint32_t>(c.first.size());
    info.headerText2 = c.second.data();
    info.headerText2Length = static_cast<uint32_t>(c.second.size());
    OpenFileDescriptor* file = nullptr;
    ASSERT_EQ(driver_->OpenFile({}, &info, Veskmc::FILE_OPEN_CREATE, &file), DRIVER_OK);
    const std::vector<uint8_t> data(100, 0x11);
    int count = 0;
    ASSERT_EQ(driver_->WriteFile(file, data.data(), 100, &count), DRIVER_OK);
    ASSERT_EQ(driver_->CloseFile(file), DRIVER_OK);
    const std::vector<uint8_t> bytes = folder_.Read(kSlotName);
    // 100 bytes and the header make 172, so one sector is enough.
    ASSERT_EQ(bytes.size(), 0x4000u);
    std::string first(32, '\0'), second(32, '\0');
    std::memcpy(first.data(), &bytes[4], 32);
    std::memcpy(second.data(), &bytes[0x24], 32);
    // Comparing the field with its zero padding also shows that nothing stale follows a short
    // text. For the long one, the empty second field shows that bytes 33 to 40 did not spill over.
    EXPECT_EQ(first, c.storedFirst + std::string(32 - c.storedFirst.size(), '\0'));
    EXPECT_EQ(second, c.storedSecond + std::string(32 - c.storedSecond.size(), '\0'));
    int32_t sum = 0;
    // The sum covers the 68 bytes in front of it. For the third case the size byte gives 100 and
    // the text -128 - 1 + 97 + 98, in all 166; unsigned bytes would give 678.
    for (int i = 0; i < 68; ++i) sum += static_cast<int8_t>(bytes[i]);
    EXPECT_EQ(kestrel::LoadBE32(&bytes[0x44]), static_cast<uint32_t>(sum));
    int result = -1;
    EXPECT_EQ(Load(100, &result), data);
    EXPECT_EQ(result, DRIVER_OK);
  }
}

// A header summed as unsigned bytes: the same as the signed sum only while no byte
// is 0x80 or above.
std::vector<uint8_t> UnsignedSummed(const std::string& text) {
  kestrel::tools::SaveFileSource source;
  source.headerText1.assign(text.begin(), text.end());
  source.data.assign(kImageBytes, 0);
  std::vector<uint8_t> file = kestrel::tools::WriteSaveFile(source);
  uint32_t sum = 0;
  // Each byte of 0x80 or above adds 256 more here than it does in the signed sum.
  for (int i = 0; i < 68; ++i) sum += file[i];
  // Replaces the valid sum the writer stored, so the sum is the only thing that can be wrong with
  // the file.
  kestrel::StoreBE32(&file[0x44], sum);
  return file;
}

TEST_F(SaveFile, AnUnsignedSumFailsOnceAHeaderByteIsHigh) {
  int result = -1;
  folder_.Write(kSlotName, UnsignedSummed("plain"));
  Load(kImageBytes, &result);
  EXPECT_EQ(result, DRIVER_OK);
  // The two high bytes make this sum 512 larger than the signed one, so the open fails where the
  // plain text passed.
  folder_.Write(kSlotName, UnsignedSummed("caf\xC3\xA9"));
  testing::internal::CaptureStdout();
  Load(kImageBytes, &result);
  EXPECT_EQ(result, Veskmc::DRIVER_CORRUPT);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "save file SLOT1: the header's checksum does not match (damaged); it is left as it is\n");
}

// Puts each damaged file straight into the folder, tries to load it, and checks the code, the
// printed reason, the untouched bytes and that no descriptor was lost.
TEST_F(SaveFile, DamagedFilesAreRefusedNamedAndLeftAsTheyAre) {
  struct Case {
    const char* source;
    const char* fault;
  };
  // Several cases sit at a boundary: 16383 bytes is one short of a sector, while 16384 lets the
  // header be read and its size used. With empty texts the right sum is 0x4A = 74, so 75 is off by
  // one. The last two fail on the data size against the description, and that is the reason
  // printed even when the header's size is absurd.
  const Case cases[] = {
      {"raw", "cut short: 0 bytes, less than one sector of 16384"},
      {"raw 00 00 4A", "cut short: 3 bytes, less than one sector of 16384"},
      {"data-fill 18944 00\nlength 16383", "cut short: 16383 bytes, less than one sector of 16384"},
      {"data-fill 18944 00\nlength 16384", "cut short: 16384 bytes of the 32768 its header gives"},
      {"data-fill 18944 00\nlength 49152", "oversized: 49152 bytes where its header gives 32768"},
      {"data-fill 18944 00\nchecksum 75", "the header's checksum does not match (damaged)"},
      {"data-fill 100 00", "holds 100 bytes of data where 18944 are expected"},
      {"data-fill 18944 00\ndata-size 4294967295", "holds 4294967295 bytes of data where 18944 are expected"},
  };
  for (const Case& c : cases) {
    kestrel::tools::SaveFileSource source;
    std::string error;
    ASSERT_TRUE(kestrel::tools::ParseSaveFileSource(c.source, source, error)) << error;
    const std::vector<uint8_t> damaged = kestrel::tools::WriteSaveFile(source);
    folder_.Write(kSlotName, damaged);
    testing::internal::CaptureStdout();
    int result = -1;
    Load(kImageBytes, &result);
    EXPECT_EQ(result, Veskmc::DRIVER_CORRUPT) << c.source;
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              std::string("save file SLOT1: ") + c.fault + "; it is left as it is\n");
    EXPECT_EQ(folder_.Read(kSlotName), damaged) << c.source;
    // No descriptor is kept by a refused open: all three are free.
    const Veskmc::FileInfo other = SaveDescription("OTHER");
    // Three is the driver's limit, so a single descriptor held by the refused open would make one
    // of these opens fail.
    OpenFileDescriptor* files[3] = {};
    for (OpenFileDescriptor*& file : files) {
      EXPECT_EQ(driver_->OpenFile({}, &other, Veskmc::FILE_OPEN_CREATE, &file), DRIVER_OK);
    }
    for (OpenFileDescriptor* file : files) driver_->CloseFile(file);  // incomplete: nothing is kept
  }
  EXPECT_FALSE(folder_.Has("OTHER"));
}

// The same file may be open three times at once; the limit counts descriptors, not files.
TEST_F(SaveFile, TheFourthOpenReturns9) {
  ASSERT_EQ(Save(Pattern(kImageBytes, 1)), DRIVER_OK);
  const Veskmc::FileInfo info = SaveDescription();
  OpenFileDescriptor* files[3] = {};
  for (OpenFileDescriptor*& file : files) ASSERT_EQ(driver_->OpenFile({}, &info, Veskmc::FILE_OPEN_EXISTING, &file), DRIVER_OK);
  OpenFileDescriptor* fourth = nullptr;
  EXPECT_EQ(driver_->OpenFile({}, &info, Veskmc::FILE_OPEN_EXISTING, &fourth), Veskmc::DRIVER_TOO_MANY_OPEN);
  // A refused open leaves the caller's pointer as it was.
  EXPECT_EQ(fourth, nullptr);
  for (OpenFileDescriptor* file : files) EXPECT_EQ(driver_->CloseFile(file), DRIVER_OK);
  // A descriptor can be closed once: the second close of the same pointer is answered with a code.
  EXPECT_EQ(driver_->CloseFile(files[0]), Veskmc::DRIVER_INVALID);  // closed already
}

TEST_F(SaveFile, NamesThatWouldLeaveTheFolderAreRefused) {
  // Covers parent paths, both kinds of slash, the empty and dot names, a name too long at 13
  // bytes, a control character and null.
  const char* names[] = {"../SLOT1", "a/b", "a\\b", "", ".", "..", "thirteen_byte", "bell\x07", nullptr};
  for (const char* name : names) {
    const Veskmc::FileInfo info = SaveDescription(name);
    OpenFileDescriptor* file = nullptr;
    EXPECT_EQ(driver_->OpenFile({}, &info, Veskmc::FILE_OPEN_CREATE, &file), Veskmc::DRIVER_INVALID) << (name ? name : "null");
    EXPECT_EQ(driver_->OpenFile({}, &info, Veskmc::FILE_OPEN_EXISTING, &file), Veskmc::DRIVER_INVALID);
    EXPECT_EQ(driver_->DeleteFile({}, &info), Veskmc::DRIVER_INVALID);
    EXPECT_EQ(file, nullptr);
  }
  // Not even banner.bin is there, though a create normally writes it: the name is checked before
  // anything touches the folder.
  EXPECT_TRUE(folder_.HostNames().empty());
  const Veskmc::FileInfo missing = SaveDescription("MISSING");
  EXPECT_EQ(driver_->DeleteFile({}, &missing), DRIVER_OK);  // a missing file counts as deleted
}

// New data stays out of the old file until the close, which puts it in place only if all the
// promised bytes were written.
TEST_F(SaveFile, ACreateKeepsTheOldSaveUntilTheNewOneIsWhole) {
  const std::vector<uint8_t> old = Pattern(kImageBytes, 1);
  ASSERT_EQ(Save(old), DRIVER_OK);
  const std::vector<uint8_t> kept = folder_.Read(kSlotName);
  const Veskmc::FileInfo info = SaveDescription();
  OpenFileDescriptor* file = nullptr;
  ASSERT_EQ(driver_->OpenFile({}, &info, Veskmc::FILE_OPEN_CREATE, &file), DRIVER_OK);
  // Half the image is 9472 bytes; with the 72 of the header that makes the 9544 of 19016 in the
  // message below.
  const std::vector<uint8_t> half = Pattern(kImageBytes / 2, 9);
  int count = 0;
  ASSERT_EQ(driver_->WriteFile(file, half.data(), static_cast<int>(half.size()), &count), DRIVER_OK);
  // Checked while the new file is still open: writing has not changed the old one.
  EXPECT_EQ(folder_.Read(kSlotName), kept);
  testing::internal::CaptureStdout();
  EXPECT_EQ(driver_->CloseFile(file), Veskmc::DRIVER_UNCLASSIFIED);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "save file SLOT1: closed with 9544 of its 19016 bytes written; the old file is kept\n");
  EXPECT_EQ(folder_.Read(kSlotName), kept);
  // The list also shows that the abandoned create left no work file behind.
  EXPECT_EQ(folder_.HostNames(), (std::vector<std::string>{"SLOT1", "banner.bin"}));
  int result = -1;
  EXPECT_EQ(Load(kImageBytes, &result), old);
  EXPECT_EQ(result, DRIVER_OK);
}

// The file is a 0xA0-byte head, a 0x6000-byte banner image and one icon of 0x1200 bytes, 0x72A0 in
// all. Numbers and title are stored big-endian, whatever the host's order.
TEST_F(SaveFile, TheBannerIsWrittenOnceWithItsTitleImageAndIcon) {
  const std::u16string title = u"Kestrel";
  std::vector<uint8_t> bannerImage = Pattern(kNANDBannerImageBytes, 5);
  std::vector<uint8_t> iconImage = Pattern(kNANDIconImageBytes, 6);
  Veskmc::BannerDataInfo banner;
  banner.image = bannerImage.data();
  Veskmc::IconDataInfo icon;
  icon.iconCount = 1;
  icon.images = iconImage.data();
  icon.speeds[0] = 1;
  icon.flags = 2;
  Veskmc::FileInfo info = SaveDescription();
  info.headerText1 = title.c_str();
  // The length is in bytes, so the seven 16-bit characters count as 14.
  info.headerText1Length = static_cast<uint32_t>(title.size() * 2);
  info.bannerData = &banner;
  info.iconData = &icon;
  OpenFileDescriptor* file = nullptr;
  ASSERT_EQ(driver_->OpenFile({}, &info, Veskmc::FILE_OPEN_CREATE, &file), DRIVER_OK);
  // No data was written, so this close drops the save and its result is not checked. The banner
  // remains because opening for create already wrote it.
  driver_->CloseFile(file);
  const std::vector<uint8_t> written = folder_.Read("banner.bin");
  ASSERT_EQ(written.size(), 0x72A0u);
  EXPECT_EQ(kestrel::LoadBE32(&written[0]), kNANDBannerSignature);
  EXPECT_EQ(kestrel::LoadBE32(&written[4]), 0x12u);  // 0x10 and the icons' flag word
  EXPECT_EQ(kestrel::LoadBE16(&written[8]), 1u);     // icon 0 at speed 1; the next two bits clear
  for (size_t i = 0; i < title.size(); ++i) EXPECT_EQ(kestrel::LoadBE16(&written[0x20 + 2 * i]), title[i]);
  EXPECT_EQ(kestrel::LoadBE16(&written[0x20 + 2 * title.size()]), 0u);
  EXPECT_EQ(std::vector<uint8_t>(written.begin() + 0xA0, written.begin() + 0x60A0), bannerImage);
  EXPECT_EQ(std::vector<uint8_t>(written.begin() + 0x60A0, written.end()), iconImage);

  // An existing banner stays as it is.
  folder_.Write("banner.bin", {'o', 'l', 'd'});
  ASSERT_EQ(driver_->OpenFile({}, &info, Veskmc::FILE_OPEN_CREATE, &file), DRIVER_OK);
  driver_->CloseFile(file);
  EXPECT_EQ(folder_.Read("banner.bin"), (std::vector<uint8_t>{'o', 'l', 'd'}));
}

// The saves are made in reverse to show that the search sorts by name; capitals come first, so
// banner.bin is last.
TEST_F(SaveFile, TheSearchListsTheFolderInOrderWithSizesAndOwners) {
  ASSERT_EQ(Save(Pattern(kImageBytes, 1), "SLOT2"), DRIVER_OK);
  ASSERT_EQ(Save(Pattern(100, 2), "SLOT1"), DRIVER_OK);
  // Placed in the folder directly, since the driver refuses a name this long. The search passes
  // over it: only three entries are found.
  folder_.Write("thirteen_byte", {1});
  struct Entry {
    std::string name;
    uint32_t length;
  };
  std::vector<Entry> found;
  Veskmc::FindInfoStruct record;
  // FindNext takes no record: it fills the one given to FindFirst again, so that record must
  // outlive the search and each name is copied out before the next step.
  for (int code = driver_->FindFirst({}, &record); code == DRIVER_OK; code = driver_->FindNext()) {
    found.push_back({record.name, record.length});
    EXPECT_TRUE(driver_->IsOurFile(record.name, nullptr));
  }
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].name, "SLOT1");
  // Lengths are whole file sizes: 100 bytes of data are listed as a full sector.
  EXPECT_EQ(found[0].length, 0x4000u);
  EXPECT_EQ(found[1].name, "SLOT2");
  EXPECT_EQ(found[1].length, 0x8000u);
  EXPECT_EQ(found[2].name, "banner.bin");
  // These saves gave no banner or icon, yet the file has the full size of one with a single icon.
  EXPECT_EQ(found[2].length, 0x72A0u);
  EXPECT_EQ(driver_->FindNext(), Veskmc::DRIVER_NO_SUCH_ENTRY);  // past the end, still the end
  EXPECT_FALSE(driver_->IsOurFile(nullptr, nullptr));
  EXPECT_FALSE(driver_->IsOurFile("MISSING", nullptr));
}

// The calculator adds up the blocks of the files it is given until it is cleared; the space check
// then takes such a total together with a file count.
TEST_F(SaveFile, TheBlockCalculatorAndTheSpaceCheck) {
  Veskmc::BlockCalculatorImp calculator;
  calculator.Init(driver_.get(), driver_->GetSectorSize({}));
  const Veskmc::FileInfo save = SaveDescription();
  calculator.SetFileInfo({}, save);
  EXPECT_EQ(calculator.GetResult(), 2u);
  // The same description counts again, since the calculator adds without comparing names: 2 + 2
  // blocks and two files.
  calculator.SetFileInfo({}, save);
  EXPECT_EQ(calculator.GetResult(), 4u);
  EXPECT_EQ(calculator.mFileCount, 2u);
  EXPECT_TRUE(calculator.mHasFiles);
  calculator.Clear();
  EXPECT_EQ(calculator.GetResult(), 0u);
  EXPECT_FALSE(calculator.mHasFiles);

  uint32_t answer = 0;
  EXPECT_EQ(driver_->CanCreateFiles(4, 2, &answer), DRIVER_OK);
  EXPECT_EQ(answer, 0u);  // untouched when it fits
  // One block over the limit is enough to be refused, and the answer 1 stands for too many blocks.
  EXPECT_EQ(driver_->CanCreateFiles(kNANDTitleBlockLimit + 1, 1, &answer), Veskmc::DRIVER_UNCLASSIFIED);
  EXPECT_EQ(answer, 1u);
  // Both limits are exceeded here, so the answer shows which of the two takes precedence.
  EXPECT_EQ(driver_->CanCreateFiles(kNANDTitleBlockLimit + 1, kNANDUserFileLimit + 1, &answer),
            Veskmc::DRIVER_UNCLASSIFIED);
  EXPECT_EQ(answer, 2u);  // the title's file limit is told first
}

TEST(SaveFileFormat, NandResultsBecomeDriverCodes) {
  // Entries pair up by position with the codes below. From 0 to -6 the code is the number without
  // its sign; -7 has no code of its own, so from -8 to -15 it is one less, as -8 gives 7. -128
  // gives 16, and anything else, positive numbers included, gives 15.
  const int32_t platform[] = {0, -1, -2, -3, -4, -5, -6, -8, -9, -10, -11, -12, -13, -14, -15, -128, -7, 1, 42};
  const int driver[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 15, 15, 15};
  for (size_t i = 0; i < std::size(platform); ++i) {
    EXPECT_EQ(Veskmc::RVLDriver::ConvertNandResult(platform[i]), driver[i]) << platform[i];
  }
}

}  // namespace
