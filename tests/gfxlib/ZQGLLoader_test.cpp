// The game-side graphics loader: shared loaders, the name map it links with, the
// game's texture constructor for "qor_tar" records, the release queue, and refusal
// of damaged files.

#include "gfxlib/ZQGLLoader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/VOP.h"
#include "gfxlib/DynamicLoader.h"
#include "gfxlib/Shape.h"
#include "gfxlib/TAR.h"
#include "gfxlib/ZQGLLoaderInitMap.h"
#include "gfxlib/ZQGLMemory.h"
#include "platform/arena/ConsoleAddress.h"
#include "tests/gfxlib/ConsoleBytes.h"
#include "tools/writers/ModelWriter.h"
#include "tools/writers/ShapeWriter.h"

namespace {

using kestrel::LoadBE32;
using kestrel::ToConsole;
using ORVO::ZQGLLoader;
using ZQGL::DynamicLoader;
using ZQGL::TAR;

// Fixture that builds model and shape files in memory, loads them, and undoes the global state
// afterwards. Loads go either through ZQGLLoader (Load, references kept in held) or straight
// through DynamicLoader (LoadDirect, objects kept in direct), so a test can compare the two.
class ZQGLLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    // TearDown frees the constructor pool, so the texture types have to be registered again for
    // the next test, once the game's memory is started.
    ZQGL::RegisterTextureObjectTypes();
  }
  void TearDown() override {
    // The order matters: references go first, then the release queue and the shared loader state,
    // then the direct loaders. The file bytes follow only when the loaders built on them are gone,
    // and the symbol and constructor pools are freed last.
    for (ZQGLLoader* l : held) l->RemoveReference();
    ZQGLLoader::ReleaseDynamicLoaders();
    ZQGLLoader::Shutdown();
    direct.clear();
    bytes.Clear();
    DynamicLoader::gSymbolPool.FreeMemory();
    DynamicLoader::gConsPool.FreeMemory();
    DynamicLoader::gRuntimeAllocConsPool.FreeMemory();
  }

  uint8_t* Place(const std::vector<uint8_t>& data) { return bytes.Place(data); }

  // Turns the text form of a model into file bytes. A parse error is reported with its text but
  // does not stop the test.
  std::vector<uint8_t> Model(const std::string& source) {
    kestrel::tools::ModelSource model;
    std::string error;
    EXPECT_TRUE(kestrel::tools::ParseModelSource(source, model, error)) << error;
    return kestrel::tools::WriteModelFile(model);
  }

  // Keeps one entry in held per successful load, so a loader returned twice is listed twice and
  // TearDown gives back both references. A refused load returns null and is not kept.
  ZQGLLoader* Load(uint8_t* data, uint32_t size, void* shapeFile = nullptr) {
    ZQGLLoader* loader = ZQGLLoader::LoadFromMemory(data, size, shapeFile, "level.mdl");
    if (loader) held.push_back(loader);
    return loader;
  }
  // Places the file itself, so a test that needs the same data address for two loads must call
  // Place once and use the overload above.
  ZQGLLoader* Load(const std::string& source, void* shapeFile = nullptr) {
    const std::vector<uint8_t> file = Model(source);
    return Load(Place(file), static_cast<uint32_t>(file.size()), shapeFile);
  }

  // Bypasses ZQGLLoader and passes no shape file. The returned reference stays good when later
  // loads grow the vector, because the vector holds pointers and not the loaders themselves.
  DynamicLoader& LoadDirect(const std::string& source) {
    const std::vector<uint8_t> file = Model(source);
    direct.push_back(std::make_unique<DynamicLoader>(Place(file), static_cast<uint32_t>(file.size()), nullptr,
                                                     "direct.mdl"));
    return *direct.back();
  }

  // Shapes keep the order of the names, so names[i] is read back with SHAPE_fileshape(file, i).
  // The pixels are all zero because the tests tell images apart by address, not by content.
  uint8_t* ShapeFile(const std::vector<std::string>& names) {
    std::vector<kestrel::tools::ShapeEntry> shapes;
    for (const std::string& n : names) {
      kestrel::tools::ShapeEntry s;
      s.name = n;
      s.type = 0x16;
      s.width = s.height = 8;
      s.pixels.assign(256, 0);
      shapes.push_back(s);
    }
    return Place(kestrel::tools::WriteShapeFile(shapes));
  }

  static TAR* Texture(ZQGLLoader* loader, const char* name) {
    void* address = nullptr;
    EXPECT_TRUE(loader->GetDynamicLoader()->GetAddr("ZQGL::TAR", name, address)) << name;
    return static_cast<TAR*>(address);
  }

  gfxtest::ConsoleBytes bytes;
  // One entry per reference still owed; a test that drops a reference itself must take its entry
  // out first.
  std::vector<ZQGLLoader*> held;
  std::vector<std::unique_ptr<DynamicLoader>> direct;
};

// The two clamp modes differ from each other, so reading U and V the wrong way round would show.
struct RecordSettings {
  float bias = -1.5f;
  int mipmap = ZQGL::MMM_NEAREST;
  int clampU = ZQGL::GCCM_MIRROR;
  int clampV = ZQGL::GCCM_CLAMP;
  int filter = ZQGL::FM_POINT;
};

// A texture record as the game's tools write it: shape name at 4, bias at 8, mipmap
// mode at 24, clamp modes at 28 and 32, filter mode at 36.
std::string GameTexture(const std::string& name, const std::string& shape, const RecordSettings& s = {}) {
  // The shape name has to be exactly four characters to keep the later fields at their offsets: 4
  // + 4 + 4 + 12 + 16 + 48 bytes add up to the declared 88.
  return "symbol ZQGL::TAR " + name + " 88\nword 0\nascii " + shape + "\nfloat " + std::to_string(s.bias) +
         "\nfill 12 0\nword " + std::to_string(s.mipmap) + " " + std::to_string(s.clampU) + " " +
         std::to_string(s.clampV) + " " + std::to_string(s.filter) + "\nfill 48 0\n";
}

TEST_F(ZQGLLoaderTest, SameDataLoadedTwiceSharesOneLinkedLoader) {
  const std::vector<uint8_t> file = Model("section .data\n" + GameTexture("qor_tar_a", "none"));
  uint8_t* data = Place(file);
  ZQGLLoader* first = Load(data, static_cast<uint32_t>(file.size()));
  ZQGLLoader* second = Load(data, static_cast<uint32_t>(file.size()));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->GetRefCount(), 2);
  EXPECT_TRUE(first->GetDynamicLoader()->IsResolved());
}

// The image "ab12" exists both in the companion file and in the symbol pool, at different
// addresses, so the address found tells which source was used. "zz99" is in neither. The settings
// are checked in all three cases, so the placeholder must carry them too.
TEST_F(ZQGLLoaderTest, QorTarImageComesFromShapeFileThenPoolThenPlaceholderWithRecordSettings) {
  uint8_t* companion = ShapeFile({"ab12"});
  uint8_t* pooled = ShapeFile({"ab12"});
  ASSERT_TRUE(DynamicLoader::RegisterVar("shape_ab12", static_cast<const uint8_t*>(SHAPE_fileshape(pooled, 0)),
                                          SHAPE_size(SHAPE_fileshape(pooled, 0))));
  struct Case {
    const char* shape;
    void* shapeFile;
    const void* image;
  } cases[] = {{"ab12", companion, SHAPE_fileshape(companion, 0)},
               {"ab12", nullptr, SHAPE_fileshape(pooled, 0)},
               {"zz99", companion, ZQGL::PlaceholderShape()}};
  for (const Case& c : cases) {
    ZQGLLoader* loader = Load("section .data\n" + GameTexture("qor_tar_t", c.shape), c.shapeFile);
    ASSERT_NE(loader, nullptr) << c.shape;
    const TAR* tar = Texture(loader, "qor_tar_t");
    const ZQGL::TARExtension& e = tar->Extension();
    EXPECT_EQ(tar->GetShape(), c.image) << c.shape;
    EXPECT_EQ(e.mClampU, ZQGL::GCCM_MIRROR) << c.shape;
    EXPECT_EQ(e.mClampV, ZQGL::GCCM_CLAMP) << c.shape;
    EXPECT_EQ(e.mFilterMode, ZQGL::FM_POINT) << c.shape;
    EXPECT_EQ(e.mMIPMAPMode, ZQGL::MMM_NEAREST) << c.shape;
    EXPECT_EQ(e.mLODBias, -1.5f) << c.shape;
  }
}

TEST_F(ZQGLLoaderTest, OtherTexturesAreBuiltByTheDeviceConstructorWhichIsRegisteredAgainAfter) {
  uint8_t* pooled = ShapeFile({"ab12"});
  ASSERT_TRUE(DynamicLoader::RegisterVar("shape_ab12", static_cast<const uint8_t*>(SHAPE_fileshape(pooled, 0)),
                                          SHAPE_size(SHAPE_fileshape(pooled, 0))));
  const std::string source =
      "section .data\ntexture tex_plain ab12 wrap clamp\n" + GameTexture("qor_tar_x", "ab12");
  ZQGLLoader* loader = Load(source);
  ASSERT_NE(loader, nullptr);
  // Loading through ZQGLLoader must leave the device's constructor registered, or the direct load
  // below would build its textures with the game's one.
  EXPECT_EQ(DynamicLoader::gConsPool.FindConstructor("ZQGL::TAR"), &ZQGLInternal::TARConstructor);
  DynamicLoader& plain = LoadDirect(source);
  void* direct = nullptr;
  ASSERT_TRUE(plain.GetAddr("ZQGL::TAR", "tex_plain", direct));
  // Neither load has a shape file, so both depend on the one pooled image and the finished records
  // can be compared byte for byte.
  EXPECT_EQ(std::memcmp(Texture(loader, "tex_plain"), direct, TAR::kRecordBytes), 0);
  // Loaded directly, a "qor_tar" record reads as the device's record: clamp flags only.
  ASSERT_TRUE(plain.GetAddr("ZQGL::TAR", "qor_tar_x", direct));
  EXPECT_NE(static_cast<TAR*>(direct)->Extension().mFilterMode, ZQGL::FM_POINT);
}

// The model refers to its own texture under the RUNTIME_ALLOC:: prefix and to an image it does not
// define. Since "ab12" is also pooled, the second reference shows that the companion file is
// preferred for plain symbols as well.
TEST_F(ZQGLLoaderTest, UndefinedNamesResolveToTheFilesTexturesAndTheShapeFilesImages) {
  uint8_t* companion = ShapeFile({"wall", "ab12"});
  uint8_t* pooled = ShapeFile({"ab12"});
  ASSERT_TRUE(DynamicLoader::RegisterVar("shape_ab12", static_cast<const uint8_t*>(SHAPE_fileshape(pooled, 0)),
                                          SHAPE_size(SHAPE_fileshape(pooled, 0))));
  ZQGLLoader* loader = Load(
      "extern ZQGL::TAR RUNTIME_ALLOC::qor_tar_wall\nextern - shape_ab12\nsection .data\n" +
          GameTexture("qor_tar_wall", "wall") +
          "symbol - refs 8\nreloc R_MIPS_32 RUNTIME_ALLOC::qor_tar_wall\nreloc R_MIPS_32 shape_ab12\n",
      companion);
  ASSERT_NE(loader, nullptr);
  void* refs = nullptr;
  ASSERT_TRUE(loader->GetDynamicLoader()->GetAddr("", "refs", refs));
  const TAR* wall = Texture(loader, "qor_tar_wall");
  // The relocated words hold big-endian console addresses, so the host pointers are converted
  // before comparing.
  EXPECT_EQ(LoadBE32(refs), ToConsole(wall));
  EXPECT_EQ(LoadBE32(static_cast<uint8_t*>(refs) + 4), ToConsole(SHAPE_fileshape(companion, 1)));
  EXPECT_EQ(wall->GetShape(), SHAPE_fileshape(companion, 0));
}

// A bad setting does not refuse the file: the load succeeds, the clamp mode stays at wrap, and the
// message names the texture, the setting and the value 7.
TEST_F(ZQGLLoaderTest, OutOfRangeRecordSettingKeepsTheDefaultAndIsReported) {
  RecordSettings s;
  s.clampU = 7;
  testing::internal::CaptureStdout();
  ZQGLLoader* loader = Load("section .data\n" + GameTexture("qor_tar_bad", "none", s));
  const std::string printed = testing::internal::GetCapturedStdout();
  ASSERT_NE(loader, nullptr);
  EXPECT_EQ(Texture(loader, "qor_tar_bad")->Extension().mClampU, ZQGL::CM_WRAP);
  EXPECT_NE(printed.find("qor_tar_bad has clamp mode in U 7"), std::string::npos) << printed;
}

TEST_F(ZQGLLoaderTest, ReleasedLoadersNoLongerResolveOtherFiles) {
  ZQGLLoader* provider = Load("section .data\nsymbol - shared 4\nword 7\n");
  ZQGLLoader* gone = Load("section .data\nsymbol - other 4\nword 9\n");
  ASSERT_NE(provider, nullptr);
  ASSERT_NE(gone, nullptr);
  ZQGLLoader::AddDynamicLoaderToRelease(provider->GetDynamicLoader());
  ZQGLLoader::AddDynamicLoaderToRelease(gone->GetDynamicLoader());
  // The loader was pushed last, so this removes its entry; otherwise TearDown would give the same
  // reference back a second time.
  held.pop_back();
  gone->RemoveReference();  // destroyed while queued: the queue forgets it
  ZQGLLoader::ReleaseDynamicLoaders();
  // A second call finds the queue already emptied and must do no harm.
  ZQGLLoader::ReleaseDynamicLoaders();
  EXPECT_FALSE(provider->GetDynamicLoader()->IsLoaded());
  testing::internal::CaptureStdout();
  DynamicLoader& user = LoadDirect("extern - shared\nsection .data\nsymbol - ref 4\nreloc R_MIPS_32 shared\n");
  testing::internal::GetCapturedStdout();
  void* ref = nullptr;
  ASSERT_TRUE(user.GetAddr("", "ref", ref));
  // An unresolved reference reads as 0; had the released file still provided the name, this would
  // be the console address of "shared".
  EXPECT_EQ(LoadBE32(ref), 0u);
}

// Shutdown drops the record of shared loaders without destroying one that is still held. TearDown
// then removes that reference after the loader has been forgotten, which is the second half of
// what the test exercises.
TEST_F(ZQGLLoaderTest, ShutdownForgetsLoadersThatHoldersStillLetGoOf) {
  const std::vector<uint8_t> file = Model("section .data\nsymbol - a 4\nword 1\n");
  uint8_t* data = Place(file);
  ZQGLLoader* loader = Load(data, static_cast<uint32_t>(file.size()));
  ASSERT_NE(loader, nullptr);
  ZQGLLoader::Shutdown();
  EXPECT_TRUE(loader->GetDynamicLoader()->IsLoaded());
  testing::internal::CaptureStdout();
  ZQGLLoader* again = Load(data, static_cast<uint32_t>(file.size()));
  testing::internal::GetCapturedStdout();
  // Only sharing is checked here: the forgotten loader must not be handed out again for the same
  // address. Whether the second load succeeds is left open.
  EXPECT_NE(again, loader);
}

TEST_F(ZQGLLoaderTest, DamagedFileIsRefusedNamingIt) {
  std::vector<uint8_t> file = Model("section .data\nsymbol - a 4\nword 1\n");
  // Cuts the file short; the size passed below is the shortened one. LoadFromMemory is called
  // directly because Load always uses the name "level.mdl".
  file.resize(40);
  testing::internal::CaptureStdout();
  ZQGLLoader* loader =
      ZQGLLoader::LoadFromMemory(Place(file), static_cast<uint32_t>(file.size()), nullptr, "broken.mdl");
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(loader, nullptr);
  EXPECT_NE(printed.find("broken.mdl refused"), std::string::npos) << printed;
}

// ---- the name map ----

TEST(ZQGLLoaderInitMap, NamesHashOneCharacterAtATime) {
  EXPECT_EQ(ORVO::ZQGLLoaderHash("a"), 0xCA2E9442u);
  EXPECT_EQ(ORVO::ZQGLLoaderHash("RUNTIME_ALLOC::", "qor_tar_x"), 0xAE0F4BF8u);
  // A byte above 0x7F gives different sums as signed and as unsigned char, so this value pins down
  // which one the hash uses.
  EXPECT_EQ(ORVO::ZQGLLoaderHash("shape_ab", std::string_view("\xFF", 1)), 0xC564550Au);
}

TEST(ZQGLLoaderInitMap, KeepsEntriesPast4096AndTheFirstOfAKeyWins) {
  ORVO::ZQGLLoaderInitMap map;
  static uint8_t targets[5000];
  for (uint32_t i = 0; i < 5000; ++i) map.Add(i * 7, &targets[i]);
  // Key 7 already belongs to targets[1] (i = 1). The duplicate is stored and counted, hence 5001,
  // but the loop below must still find targets[1].
  map.Add(7, &targets[0]);
  EXPECT_EQ(map.GetCount(), 5001);
  for (uint32_t i = 0; i < 5000; ++i) {
    bool found = false;
    ASSERT_EQ(map.Find(i * 7, found), &targets[i]) << i;
    EXPECT_TRUE(found);
  }
  // Starts as true to show that a miss clears the flag; 3 is not a multiple of 7, so it was never
  // added.
  bool found = true;
  EXPECT_EQ(map.Find(3, found), nullptr);
  EXPECT_FALSE(found);
}

TEST(ZQGLLoaderInitMap, CallbackServesOnlyDuringALinkAndCollidingNamesShareAnEntry) {
  bool found = true;
  EXPECT_EQ(ZQGLLoader::AddressCallback("qor_tar_etma", found), nullptr);
  EXPECT_FALSE(found);
  ORVO::ZQGLLoaderInitMap map;
  static uint8_t target;
  map.Add(ORVO::ZQGLLoaderHash("qor_tar_etma"), &target);
  // Stands in for a link in progress: the callback looks names up in whatever map this global
  // points to.
  ORVO::g_pZQGLInitMap = &map;
  EXPECT_EQ(ZQGLLoader::AddressCallback("qor_tar_etma", found), &target);
  // This name was never added. It hashes to the same key as "qor_tar_etma", and the map stores
  // keys without names, so it gets the same target.
  EXPECT_EQ(ZQGLLoader::AddressCallback("qor_tar_etnb", found), &target);
  EXPECT_TRUE(found);
  EXPECT_EQ(ZQGLLoader::AddressCallback(nullptr, found), nullptr);
  EXPECT_FALSE(found);
  // The map is local to this test, so the global must not keep pointing at it.
  ORVO::g_pZQGLInitMap = nullptr;
}

}  // namespace
