// The movie host: packages loaded from the disc into the movie heap and handed to the
// player (by the full name, compressed or not, empty), the delayed release of package
// images, lent heap memory, byte counts, the drawing state (transforms, colour
// transforms, texture sizes, the mask list), the sound table and the text records in
// the game's fonts with their placeholder labels.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/CRC32.h"
#include "core/CoreThread.h"
#include "core/MemoryLibrary.h"
#include "core/Registry.h"
#include "core/StringTable.h"
#include "core/VOP.h"
#include "gfxlib/DynamicLoader.h"
#include "gfxlib/GeoPrimStateText.h"
#include "gfxlib/Model.h"
#include "gfxlib/SymbolInit.h"
#include "tests/core/FileSystemTestSupport.h"
#include "tests/ui/HudFontDisc.h"
#include "tools/writers/LzbEncoder.h"
#include "tools/writers/ModelWriter.h"
#include "tools/writers/VyxPackageWriter.h"
#include "tools/writers/VyxShapeModels.h"
#include "tools/writers/VyxWriter.h"
#include "ui/frontend/CVyxManager.h"
#include "savedata/StorageMessages.h"
#include "ui/frontend/CVyxVeskFontManager.h"
#include "ui/frontend/UILoadSaveHandler.h"
#include "ui/frontend/VyxAuxZQGLVESK.h"
#include "vui/Vyx.h"

namespace vyx_host_test {
namespace {

using kestrel::tools::VyxPackage;

// A movie whose first frame sends the FS command NAME with "here".
std::string GreetingMovie(const std::string& name) {
  return "version 6\nframetime 33\nframe\nactions\n  geturl \"FSCommand:" + name + "\" \"here\"\nend\n";
}

std::vector<uint8_t> Package(const std::string& baseName, const std::string& source) {
  VyxPackage package;
  package.baseName = baseName;
  std::string error;
  EXPECT_TRUE(kestrel::tools::AssembleVyx(source, package.data, package.constants, error)) << error;
  std::vector<uint8_t> archive;
  EXPECT_TRUE(kestrel::tools::WriteVyxPackage(package, archive, error)) << error;
  return archive;
}

// The package copied into the movie heap and resolved as a finished load is; null
// when the heap or the layer table has no room.
VyxAuxLayerInfo* ResolveInHeap(const std::vector<uint8_t>& archive, const char* baseName) {
  auto* image = static_cast<uint8_t*>(CVyxManager::VyxMemAlloc(archive.size()));
  if (image == nullptr) return nullptr;
  std::memcpy(image, archive.data(), archive.size());
  void *data, *constants;
  uint32_t dataSize, constantsSize;
  return VyxAuxZQGLVESK_ResolveData(image, static_cast<uint32_t>(archive.size()), baseName, &data, &dataSize,
                                    &constants, &constantsSize);
}

// The disc, the movie heap and the host with the player, started as the game starts
// them (the start-up movie on level 0), and stopped again.
class HostOnDisc {
 public:
  // With `lent`, the heap lies in that memory.
  explicit HostOnDisc(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files, void* lent = nullptr,
                      int32_t lentBytes = 0) {
    disc_.Write("data/shared/ui/fe/startup.big", Package("startup", GreetingMovie("startup")));
    for (const auto& [path, bytes] : files) disc_.Write(path, bytes);
    EXPECT_TRUE(CVyxManager::SetupSpecificVyxHeap(lent, lentBytes));
    EXPECT_TRUE(CVyxManager::Initialize());
  }
  ~HostOnDisc() { CVyxManager::Shutdown(); }
  HostOnDisc(const HostOnDisc&) = delete;
  HostOnDisc& operator=(const HostOnDisc&) = delete;

  // Frames until the level's movie plays or 60 have passed; the level's state.
  static int32_t RunUntilPlaying(int32_t level) {
    for (int frame = 0; frame < 60 && VyxDebugIsPlaying(level) != 1; ++frame) {
      CVyxManager::Update(33);
      THREAD_yield(1);
    }
    // The first frame's actions run in the update after the movie starts.
    CVyxManager::Update(33);
    return VyxDebugIsPlaying(level);
  }

 private:
  kestrel::test::TestDisc disc_;
};

TEST(VyxHost, TheStartUpMoviesPackageIsReadAndItsFirstFrameRunsAtStartUp) {
  HostOnDisc host({});
  ASSERT_NE(CVyxManager::GetLastFSCommand(), nullptr);
  EXPECT_STREQ(CVyxManager::GetLastFSCommand(), "startup|here");
  EXPECT_NE(CVyxManager::ms_iVyxMemClass, 0);
  EXPECT_NE(CVyxManager::ms_pMemory, nullptr);
}

// A name with a folder part is read by the full name (its slashes as backslashes) and
// its members found by the base name; a package stored compressed is expanded.
TEST(VyxHost, PackagesLoadByTheFullNameWithMembersOfTheBaseNameCompressedOrNot) {
  const std::vector<uint8_t> plain = Package("sub", GreetingMovie("sub"));
  const std::vector<uint8_t> packed = kestrel::tools::LzbEncode(plain.data(), plain.size());
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {{"plain", plain}, {"compressed", packed}};
  for (const auto& c : cases) {
    HostOnDisc host({{"data/shared/ui/fe/menus/sub.big", c.bytes}});
    CVyxManager::LoadScreen("menus/sub", "_level1");
    EXPECT_EQ(HostOnDisc::RunUntilPlaying(1), 1) << c.what;
    ASSERT_NE(CVyxManager::GetLastFSCommand(), nullptr) << c.what;
    EXPECT_STREQ(CVyxManager::GetLastFSCommand(), "sub|here") << c.what;
  }
}

// An empty package reaches the player as missing blocks, which it refuses; a missing
// package never completes. Either way the level stays empty and later loads work.
TEST(VyxHost, EmptyAndMissingPackagesLeaveTheLevelEmpty) {
  HostOnDisc host({{"data/shared/ui/fe/empty.big", {}},
                   {"data/shared/ui/fe/after.big", Package("after", GreetingMovie("after"))}});
  CVyxManager::LoadScreen("empty", "_level1");
  CVyxManager::LoadScreen("missing", "_level2");
  EXPECT_NE(HostOnDisc::RunUntilPlaying(1), 1);
  EXPECT_NE(HostOnDisc::RunUntilPlaying(2), 1);
  EXPECT_FALSE(VyxAuxZQGLVESK_LoadsInUse());
  CVyxManager::LoadScreen("after", "_level3");
  EXPECT_EQ(HostOnDisc::RunUntilPlaying(3), 1);
}

TEST(VyxHost, AFreedMoviesPackageImageIsReleasedAtTheNextUpdateNotAtOnce) {
  HostOnDisc host({});
  const std::vector<uint8_t> archive = Package("held", GreetingMovie("held"));
  const int32_t bytes = 64 * 1024;
  auto* image = static_cast<uint8_t*>(CVyxManager::VyxMemAlloc(bytes));
  ASSERT_NE(image, nullptr);
  std::memcpy(image, archive.data(), archive.size());
  void* data = nullptr;
  void* constants = nullptr;
  uint32_t dataSize = 0, constantsSize = 0;
  VyxAuxLayerInfo* layer = VyxAuxZQGLVESK_ResolveData(image, static_cast<uint32_t>(archive.size()), "held", &data,
                                                      &dataSize, &constants, &constantsSize);
  ASSERT_NE(layer, nullptr);
  EXPECT_NE(data, nullptr);
  EXPECT_NE(constants, nullptr);
  layer->loaded = 1;
  const int32_t before = MEM_totalunused(CVyxManager::ms_iVyxMemClass);
  FreeAnimation(layer);
  EXPECT_EQ(layer->inUse, 0);
  EXPECT_EQ(MEM_totalunused(CVyxManager::ms_iVyxMemClass), before) << "the image waits";
  CVyxManager::Update(0);
  EXPECT_GE(MEM_totalunused(CVyxManager::ms_iVyxMemClass), before + bytes) << "released at the next update";
}

TEST(VyxHost, LentMemoryCarriesTheHeapAndIsNotFreedAtShutdown) {
  kestrel::test::StartFileSystemForTests();
  const int32_t bytes = 4 * 1024 * 1024;
  auto* lent = static_cast<uint8_t*>(VOP_allocalign("lent", bytes, 128, 0x400));
  ASSERT_NE(lent, nullptr);
  {
    HostOnDisc host({}, lent, bytes);
    EXPECT_EQ(CVyxManager::ms_pMemory, nullptr);
    void* block = CVyxManager::VyxMemAlloc(1024);
    EXPECT_TRUE(block >= lent && block < lent + bytes);
    CVyxManager::VyxMemFree(block);
  }
  EXPECT_EQ(CVyxManager::ms_iVyxMemClass, 0) << "the heap's class is removed";
  EXPECT_EQ(MEM_size(lent), bytes) << "still the lender's block";
  VOP_free(lent);
}

TEST(VyxHost, AMovieClipReadsAsFullyLoadedAndAVariablesObjectAsNothing) {
  HostOnDisc host({{"data/shared/ui/fe/sized.big", kestrel::test::Pattern(1234)}});
  const struct {
    const char* name;
    int32_t kind, total, loaded;
  } cases[] = {{"sized", 0, 1234, 1234}, {"sized", 3, 0, 0}, {"sized", 1, 0, 0}, {"absent", 0, 0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(getBytesTotal(c.name, c.kind), c.total) << c.name << " " << c.kind;
    EXPECT_EQ(getBytesLoaded(c.name, c.kind), c.loaded) << c.name << " " << c.kind;
  }
}

TEST(VyxHostDrawing, BitmapsBindWithThePowerOfTwoTextureSizes) {
  const uint32_t cases[][2] = {{100, 128}, {30, 32}, {64, 64}, {3, 4}, {1, 1}, {0, 1}, {65, 128}};
  for (const auto& c : cases) EXPECT_EQ(VyxAuxTextureSize(c[0]), c[1]) << c[0];
}

TEST(VyxHostDrawing, TransformsAndColourTransformsActAsTheMovieGivesThem) {
  const float matrix[6] = {2, 0.5f, -1, 3, 10, 20};  // a, b, c, d, tx, ty
  SetVertexMatrix(matrix);
  float x = 0, y = 0;
  VyxAuxZQGLVESK_TransformPoint(4, 5, &x, &y);
  EXPECT_FLOAT_EQ(x, 2 * 4 - 1 * 5 + 10);
  EXPECT_FLOAT_EQ(y, 0.5f * 4 + 3 * 5 + 20);
  // Alpha, red, green, blue multipliers, then additions.
  const float transform[8] = {2.0f, 0.5f, 1.0f, 3.0f, 0.0f, 0.0f, -1.0f, 0.0f};
  SetColourTransform(transform);
  // Red 0xFF x 0.5, green 0x40 - 1 (below 0), blue 0x90 x 3 and alpha 0x80 x 2 (above 1).
  EXPECT_EQ(VyxAuxZQGLVESK_TransformColour(0xFF409080u), 0x7F00FFFFu);
  VyxAuxPublishColourTransform();
  const float* modulator = VyxAuxColourModulator();
  EXPECT_FLOAT_EQ(modulator[0], 0.5f);
  EXPECT_FLOAT_EQ(modulator[2], 3.0f);
  EXPECT_FLOAT_EQ(modulator[3], 1.0f) << "the alpha multiplier is capped for shapes";
  EXPECT_FLOAT_EQ(VyxAuxColourTranslate()[1], -1.0f);
  const float identity[8] = {1, 1, 1, 1, 0, 0, 0, 0};
  SetColourTransform(identity);
}

// Shapes resolve to the models named by their decimal ids; binding a 100 x 30 bitmap
// scales its texture matrices by the 128 x 32 texture; a model named 512 or more is
// skipped by the binding.
TEST(VyxHostDrawing, ShapesResolveByModelNameAndBitmapsScaleTheTextureMatrices) {
  HostOnDisc host({});
  kestrel::tools::ModelSource source;
  std::string error;
  ASSERT_TRUE(kestrel::tools::ParseModelSource(R"(
section .data
model 7 variables=vars varcount=1
model 600
symbol - vars
variable n0 1 m0
string n0 Matrix::3::TextureMatrix
align 4
symbol - m0
float 2 0 0 0 0 2 0 0 0 0 1 0 5 6 0 1
)",
                                               source, error))
      << error;
  VyxPackage package;
  package.baseName = "shapes";
  package.models = kestrel::tools::WriteModelFile(source);
  const std::vector<uint8_t> archive = kestrel::test::Archive(kestrel::tools::VyxPackageMembers(package));
  VyxAuxLayerInfo* layer = ResolveInHeap(archive, "shapes");
  ASSERT_NE(layer, nullptr);
  ASSERT_NE(layer->geometryLoader, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(layer->geometry) % 128, 0u);
  auto* shape = static_cast<ZQGL::Model*>(loadRenderingUnit(layer, 7));
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(loadRenderingUnit(layer, 8), nullptr);
  EXPECT_EQ(loadRenderingUnit(nullptr, 7), nullptr);
  uint8_t bitmap[16] = {};
  kestrel::StoreBE16(bitmap + 4, 100);
  kestrel::StoreBE16(bitmap + 6, 30);
  bindTexture(layer, 3, bitmap);
  const uint8_t* matrix = shape->variables.begin()->value.get();
  const float expected[16] = {2.0f / 128, 0, 0, 0, 0, 2.0f / 32, 0, 0, 0, 0, 1, 0, 5.0f / 128, 6.0f / 32, 0, 1};
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(kestrel::LoadBEFloat(matrix + 4 * i), expected[i]) << i;
  FreeAnimation(layer);
}

// The writer's shapes of the menu movie as the package's models: every shape with
// colour-shaded triangles resolves to a model that passes the graphics library's
// model checks.
TEST(VyxHostDrawing, TheMenuMoviesShapesResolveToTheirPackagedModels) {
  HostOnDisc host({});
  // What the graphics device's start-up publishes: the matrices and the states models
  // make when they load.
  ZQGL::SymbolInit();
  ZQGL::RegisterRenderStateTypes(ZQGL::DynamicLoader::gRuntimeAllocConsPool);
  std::ifstream file(KESTREL_SOURCE_DIR "/tests/vui/fixtures/menu.vyxs");
  std::stringstream text;
  text << file.rdbuf();
  kestrel::tools::VyxMovieOutput movie;
  std::string error;
  ASSERT_TRUE(kestrel::tools::AssembleVyx(text.str(), movie, error)) << error;
  VyxPackage package;
  package.baseName = "menu";
  ASSERT_TRUE(kestrel::tools::WriteVyxShapeModels(movie.shapes, package.models, error)) << error;
  ASSERT_FALSE(package.models.empty());
  const std::vector<uint8_t> archive = kestrel::test::Archive(kestrel::tools::VyxPackageMembers(package));
  VyxAuxLayerInfo* layer = ResolveInHeap(archive, "menu");
  ASSERT_NE(layer, nullptr);
  ASSERT_NE(layer->geometryLoader, nullptr);
  int drawn = 0;
  for (const kestrel::tools::VyxShapeMesh& shape : movie.shapes) {
    bool coloured = false;
    for (const auto& batch : shape.batches) coloured |= batch.image < 0 && !batch.triangles.empty();
    if (!coloured) continue;
    auto* model = static_cast<ZQGL::Model*>(loadRenderingUnit(layer, shape.character));
    ASSERT_NE(model, nullptr) << shape.character;
    std::string fault;
    EXPECT_TRUE(ZQGLInternal::CheckModel(*layer->geometryLoader, kestrel::ToConsole(model), fault))
        << shape.character << ": " << fault;
    EXPECT_NE(model->drawEnable, 0u) << shape.character;
    ++drawn;
  }
  EXPECT_GT(drawn, 0);
  FreeAnimation(layer);
}

// The mask list with text masks (which write no depth): in order, at most 16, and a
// removal of a mask never added drops the last one.
TEST(VyxHostDrawing, TheMaskListKeepsSixteenAndAnUnknownRemovalDropsTheLast) {
  int objects[18];
  for (int i = 0; i < 17; ++i) CommonDraw(&objects[i], kVyxAuxMaskText, 1);
  EXPECT_EQ(VyxAuxMaskCount(), kVyxAuxMaxMasks) << "the seventeenth is ignored";
  CommonDraw(&objects[17], kVyxAuxMaskText, 2);
  EXPECT_EQ(VyxAuxMaskCount(), 15);
  CommonDraw(&objects[3], kVyxAuxMaskText, 2);
  EXPECT_EQ(VyxAuxMaskCount(), 14);
  while (VyxAuxMaskCount() > 0) CommonDraw(&objects[0], kVyxAuxMaskText, 2);
  CommonDraw(&objects[0], kVyxAuxMaskText, 2);
  EXPECT_EQ(VyxAuxMaskCount(), 0) << "never below empty";
}

// Two movies' tables: each entry resolved gets its own package's bank handle; an id
// not in the table gives nothing; a count past the member is held to its entries.
TEST(VyxHostSounds, EachMovieResolvesItsSoundsToItsOwnBankAndTheCountIsBounded) {
  HostOnDisc host({});
  VyxPackage package;
  package.soundBank = kestrel::test::Pattern(64);
  package.sounds = {{4, 0}, {9, 2}};
  std::vector<kestrel::tools::BigMember> members;
  std::vector<VyxAuxLayerInfo*> layers;
  for (const char* name : {"first", "second"}) {
    package.baseName = name;
    members = kestrel::tools::VyxPackageMembers(package);
    std::vector<uint8_t> lut = members.back().data;
    kestrel::StoreBE32(lut.data() + 4, 7);  // counts more than it holds
    members.back().data = lut;
    const std::vector<uint8_t> archive = kestrel::test::Archive(members);
    VyxAuxLayerInfo* layer = ResolveInHeap(archive, name);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->soundCount, 2u) << name;
    layers.push_back(layer);
  }
  layers[0]->soundBankHandle = 3;
  layers[1]->soundBankHandle = 5;
  const auto* first = static_cast<const uint8_t*>(loadSound(layers[0], 9, nullptr));
  const auto* second = static_cast<const uint8_t*>(loadSound(layers[1], 9, nullptr));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(kestrel::LoadBE32(first), 3u);
  EXPECT_EQ(kestrel::LoadBE32(first + 8), 2u) << "the patch";
  EXPECT_EQ(kestrel::LoadBE32(second), 5u);
  EXPECT_EQ(loadSound(layers[0], 5, nullptr), nullptr);
  for (VyxAuxLayerInfo* layer : layers) {
    layer->soundBankHandle = -1;  // never registered with the engine
    FreeAnimation(layer);
  }
}

TEST(VyxHostText, PlaceholderLabelsBecomeStringTableTexts) {
  System::Registry::Manager::InitClass();
  const uint32_t table = System::StringTable::kGameGlobalTable;
  ASSERT_TRUE(System::StringTable::AddCopy(ZQ::CRC32::CalcString("FE_Start"), "Start \xC3\xA9", table));
  const struct {
    const char* text;
    std::u16string converted;
  } cases[] = {
      {"$FE_Start", u"Start \u00e9"},
      {"$FE_Start now", u"Start \u00e9 now"},
      {"$FE_Missing here", u"$FE_Missing here"},
      {"$ alone", u"$ alone"},
      {"#12 option", u" option"},
      {"$FE_Start\n#3", u"Start \u00e9\n"},
  };
  for (const auto& c : cases) {
    uint16_t out[kVyxPlaceholderChars + 1];
    ConvertPlaceHolderLabelToWideCharText(c.text, out);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(out)), c.converted) << c.text;
  }
  // Texts past the buffer are cut at its size.
  const std::string longText = "$" + std::string(200, 'x') + " " + std::string(2000, 'y');
  uint16_t out[kVyxPlaceholderChars + 1];
  ConvertPlaceHolderLabelToWideCharText(longText.c_str(), out);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(out)).size(), static_cast<size_t>(kVyxPlaceholderChars));
  System::StringTable::RemoveAll(table);
}

// Text records over the game's fonts: a single line reports its measured width and
// the font size, a word-wrapped one its box; a font name of no loaded font falls
// back to the default type; the table's end refuses cleanly.
// The question a save asks, as the load/save manager shows it: "#" and its id give
// its text, "#" and an option's id that option's label; reading an option's label
// marks the labels drawn, and a label matching neither shows nothing.
StorageMessages* g_shownMessages = nullptr;

TEST(VyxHostText, NumberLabelsShowTheCurrentStorageMessageAndItsOptions) {
  StorageMessages messages;
  messages.SetUserDefinedMessage(true, "$MEM_Do_you_want_to_save", 0, "$MEMNGC_Yes", "$MEMNGC_No");
  ASSERT_TRUE(messages.PopTRCMsg());
  const LoadSaveJobs saved = g_loadSaveJobs;
  g_shownMessages = &messages;
  g_loadSaveJobs.messages = [] { return g_shownMessages; };
  const struct {
    const char* text;
    std::u16string converted;
    bool labelsDrawn;
  } cases[] = {
      {"#100", u"$MEM_Do_you_want_to_save", false},
      {"#0 or #1", u"$MEMNGC_Yes or $MEMNGC_No", true},
      {"#7 none", u" none", true},
  };
  for (const auto& c : cases) {
    messages.labelsDrawn.store(false);
    uint16_t out[kVyxPlaceholderChars + 1];
    ConvertPlaceHolderLabelToWideCharText(c.text, out);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(out)), c.converted) << c.text;
    EXPECT_EQ(messages.labelsDrawn.load(), c.labelsDrawn) << c.text;
  }
  g_loadSaveJobs = saved;
}

TEST(VyxHostText, TextRecordsReportTheirExtentAndTheTableRefusesWhenFull) {
  hudtest::HudFontDisc fonts({{hudtest::kFontType, 16}});
  HostOnDisc host({});
  VyxAllocateStringParameters line{};
  line.font = "Arial";
  line.right = 300;
  line.bottom = 40;
  line.fontSize = 16;
  line.colour = 0xFF102030;
  line.text = "PLAY";
  line.result = 7;
  auto* record = static_cast<VyxVeskTextRecord*>(CVyxVeskFontManager::allocateStringVF(&line));
  ASSERT_NE(record, nullptr);
  EXPECT_NE(record->font, nullptr);
  EXPECT_EQ(line.result, 0);
  EXPECT_GT(line.width, 0.0f);
  EXPECT_LT(line.width, 300.0f);
  EXPECT_EQ(line.height, 16.0f);
  EXPECT_EQ(record->colour, 0x102030FFu) << "alpha moves to the lowest byte";
  VyxAllocateStringParameters wrapped = line;
  wrapped.wordWrap = 1;
  wrapped.text = "a long line of words";
  void* second = CVyxVeskFontManager::allocateStringVF(&wrapped);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(wrapped.width, 300.0f);
  EXPECT_EQ(wrapped.height, 40.0f);
  std::vector<void*> held{record, second};
  while (void* more = CVyxVeskFontManager::allocateStringVF(&line)) held.push_back(more);
  EXPECT_EQ(held.size(), gDefaultVyxAuxParams.textRecords);
  EXPECT_EQ(CVyxVeskFontManager::LiveTextCount(), static_cast<int>(held.size()));
  for (void* r : held) CVyxVeskFontManager::deallocateStringVF(r, 0);
  EXPECT_EQ(CVyxVeskFontManager::LiveTextCount(), 0);
}

TEST(VyxHostText, WithoutAnyFontARecordStillComesWithNoExtent) {
  hudtest::HudFontDisc fonts({});
  HostOnDisc host({});
  VyxAllocateStringParameters line{};
  line.font = "Arial";
  line.fontSize = 16;
  line.text = "PLAY";
  void* record = CVyxVeskFontManager::allocateStringVF(&line);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(static_cast<VyxVeskTextRecord*>(record)->font, nullptr);
  EXPECT_EQ(line.width, 0.0f);
  CVyxVeskFontManager::drawStringVF(record, 0);  // draws nothing
  CVyxVeskFontManager::deallocateStringVF(record, 0);
}

}  // namespace
}  // namespace vyx_host_test
