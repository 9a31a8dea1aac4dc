// Sprites: the first image of a shape file from a path, from a loaded file or from a
// level's "SpriteType" record chosen by language; missing and unsound images leave an
// empty sprite; the draw steps (primitive table, viewport mapping, snapping) and a
// frame drawn over the screen through the GPU, compared with a picture that was
// looked at.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/AssetTable.h"
#include "core/Registry.h"
#include "core/ResourceManager.h"
#include "core/ResourceStreamSource.h"
#include "core/ResourceTypeHandlers.h"
#include "core/VOP.h"
#include "effects/CSprite.h"
#include "effects/SpriteHandler.h"
#include "effects/SpriteTypeFields.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "gfxlib/Shape.h"
#include "gfxlib/TAR.h"
#include "platform/gx/GX.h"
#include "render/CDrawContext.h"
#include "render/CScreen.h"
#include "render/CViewport.h"
#include "tests/core/FileSystemTestSupport.h"
#include "tests/support/CurrentScreen.h"
#include "tools/writers/LevelStreamWriter.h"
#include "tools/writers/ShapeWriter.h"

namespace {

namespace RM = Vantor::ResourceManager;
using kestrel::tools::LevelStreamBulk;
using kestrel::tools::LevelStreamId;
using kestrel::tools::LevelStreamResource;
using kestrel::tools::LevelStreamWords;
using kestrel::tools::ShapeEntry;

// Channels are listed in reading order here; TiledImage splits them into the alpha-red and
// green-blue halves of a tile.
struct Rgba {
  uint8_t r, g, b, a;
};

// A tiled RGBA8 image of `width` x `height` (multiples of 4), each 4x4 tile one colour
// of `tiles` in turn.
ShapeEntry TiledImage(const char* name, int width, int height, const std::vector<Rgba>& tiles) {
  ShapeEntry shape;
  shape.name = name;
  shape.type = SHAPE_TYPE_RGBA8;
  shape.width = width;
  shape.height = height;
  shape.tiled = true;
  // Tiles run row by row and the colour list repeats by the modulo, so it must not be empty. An
  // 8x8 image has four tiles, one per colour of a list of four; an 8x4 image with one colour uses
  // it for both its tiles.
  for (int tile = 0; tile < (width / 4) * (height / 4); ++tile) {
    const Rgba& c = tiles[static_cast<size_t>(tile) % tiles.size()];
    // An RGBA8 tile on the GPU is 64 bytes: sixteen alpha-red pairs first, then sixteen green-blue
    // pairs. Writing whole r, g, b, a pixels in turn would give wrong colours.
    for (int i = 0; i < 16; ++i) shape.pixels.insert(shape.pixels.end(), {c.a, c.r});
    for (int i = 0; i < 16; ++i) shape.pixels.insert(shape.pixels.end(), {c.g, c.b});
  }
  return shape;
}

// Red, green, blue and white quarters.
std::vector<uint8_t> QuarteredFile() {
  // The tile order puts red top left, green top right, blue bottom left and white bottom right, so
  // texture coordinates from 0 to 0.5 on both axes stay in the red.
  return kestrel::tools::WriteShapeFile(
      {TiledImage("quar", 8, 8, {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}})});
}
// The two images differ in size, 8x4 and 4x4, so a sprite that took the second one would show it
// by its width.
std::vector<uint8_t> WideFile() {
  return kestrel::tools::WriteShapeFile({TiledImage("wide", 8, 4, {{200, 100, 50, 255}}),
                                         TiledImage("more", 4, 4, {{0, 0, 0, 255}})});
}

// A copy in console memory, as a loaded file lies.
class ArenaFile {
 public:
  explicit ArenaFile(const std::vector<uint8_t>& bytes)
      : m_block(VOP_alloc("test shape file", static_cast<int32_t>(bytes.size()), 0)) {
    std::memcpy(m_block, bytes.data(), bytes.size());
  }
  ~ArenaFile() { VOP_free(m_block); }
  // The destructor frees the block, so a copy would free it twice.
  ArenaFile(const ArenaFile&) = delete;
  ArenaFile& operator=(const ArenaFile&) = delete;
  // Points into the block without copying, so the result is good for as long as this object lives.
  ShapeFile* File() const { return static_cast<ShapeFile*>(m_block); }

 private:
  void* m_block;
};

class SpriteFiles : public testing::Test {
 protected:
  kestrel::test::TestDisc disc_;
};

TEST_F(SpriteFiles, APathOrALoadedFileGivesItsFirstImageAndABadOneAnEmptySprite) {
  const std::vector<uint8_t> good = WideFile();
  // Written in lower case with forward slashes, while the table asks for it as DATA\HUD\wide.gsh,
  // so the lookup has to treat both spellings as one file.
  disc_.Write("data/hud/wide.gsh", good);
  // The first image alone has two tiles, 128 bytes of pixels, so 40 bytes cannot hold it.
  disc_.Write("data/hud/cut.gsh", std::vector<uint8_t>(good.begin(), good.begin() + 40));
  // A well formed file with no images in it: reading succeeds but there is no first image to show.
  disc_.Write("data/hud/none.gsh", kestrel::tools::WriteShapeFile({}));
  disc_.Write("data/hud/text.gsh", std::vector<uint8_t>{'n', 'o', 't', ' ', 'a', ' ', 's', 'h', 'a', 'p', 'e'});
  const struct {
    const char* path;
    bool loaded;
    const char* message;  // part of what is printed
  } cases[] = {
      {"DATA\\HUD\\wide.gsh", true, ""},
      {"data/hud/missing.gsh", false, "CSprite::CSprite(data/hud/missing.gsh):  File_Load... FAILED!!!\n"},
      {"data/hud/cut.gsh", false, "data/hud/cut.gsh"},
      {"data/hud/text.gsh", false, "data/hud/text.gsh"},
      {"data/hud/none.gsh", false, ""},
      {nullptr, false, ""},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStdout();
    {
      // The inner block ends the sprite's life before the capture is read, so whatever its
      // destructor prints is captured too.
      const CSprite sprite(c.path, CSprite::kLoadDefault);
      EXPECT_EQ(sprite.IsLoaded(), c.loaded) << (c.path ? c.path : "null");
      EXPECT_EQ(sprite.GetTextureObject() != nullptr, c.loaded);
      if (c.loaded) {
        EXPECT_EQ(sprite.GetWidth(), 8);
        EXPECT_EQ(sprite.GetHeight(), 4);
      }
    }
    const std::string printed = testing::internal::GetCapturedStdout();
    // An empty message is found at position 0 of any output, so those rows check the loading and
    // leave the printed text open.
    EXPECT_NE(printed.find(c.message), std::string::npos) << printed;
  }

  // A loaded file stays its owner's; the sprite's texture is over its first image.
  const ArenaFile file(good);
  CSprite sprite(file.File());
  ASSERT_TRUE(sprite.IsLoaded());
  EXPECT_EQ(sprite.GetShapeFile(), file.File());
  // Comparing addresses, not contents, shows that the texture uses the image inside the file and
  // not a copy.
  EXPECT_EQ(sprite.GetTextureObject()->GetShape(), SHAPE_fileshape(file.File(), 0));
  EXPECT_EQ(sprite.GetWidth(), 8);
  EXPECT_FALSE(sprite.GetHorizontalSnap());
  // Both flags are raised first so that Init has something to clear.
  sprite.SetHorizontalSnap(true);
  sprite.SetVerticalSnap(true);
  ZQGL::TAR* texture = sprite.GetTextureObject();
  sprite.Init();  // keeps the texture, clears the snap flags
  EXPECT_EQ(sprite.GetTextureObject(), texture);
  EXPECT_FALSE(sprite.GetHorizontalSnap());
  EXPECT_FALSE(sprite.GetVerticalSnap());
}

// "SpriteType" records read from a level stream after the image assets they name.
class SpriteRecords : public testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    System::Registry::Manager::InitClass();
    ASSERT_TRUE(System::AssetTable::InitClass());
    ASSERT_TRUE(Loading::ResourceManager::DefaultType::InitClass());
    CSprite::InitClass(nullptr);
    // The pointer attached before the test is kept, so that TearDown can put it back.
    m_savedCore = g_GameSettings.GetCoreSettings();
    // Zeroing gives each test the same starting settings; a test then sets the language itself
    // before it loads. The cast to void pointer tells the compiler that overwriting a class object
    // bytewise is meant.
    std::memset(static_cast<void*>(&m_core), 0, sizeof m_core);
    g_GameSettings.AttachCoreSettings(&m_core);
  }
  void TearDown() override {
    // m_core is part of the fixture and dies with it, so the global settings must stop pointing at
    // it here.
    g_GameSettings.AttachCoreSettings(m_savedCore);
    EndLevel();
  }
  // What the level end frees: the definitions and the assets.
  static void EndLevel() {
    // The language test calls this after each case and TearDown calls it again, so the three
    // shutdowns must bear running twice in a row. A new Load must also work after them without
    // another InitClass.
    CSprite::Shutdown();
    Loading::ResourceManager::g_DefaultHandler->Shutdown();
    System::AssetTable::Shutdown();
  }

  // Builds one asset record whose id is made from the name, the same way AssetPresent and the
  // sprite records make theirs, so the name alone links them.
  static LevelStreamResource Image(const char* name, const std::vector<uint8_t>& bytes) {
    LevelStreamResource resource;
    resource.id = LevelStreamId(name);
    resource.type = LevelStreamId("TextureAsset");
    resource.fields.push_back(LevelStreamBulk(bytes));
    return resource;
  }
  static LevelStreamResource Sprite(const char* name, const std::vector<std::pair<uint32_t, const char*>>& fields) {
    LevelStreamResource resource;
    resource.id = LevelStreamId(name);
    resource.type = LevelStreamId("SpriteType");
    // Each pair becomes a field holding a single asset id. The fields keep the order given, which
    // lets a test put the default image between two language images.
    for (const auto& [field, asset] : fields)
      resource.fields.push_back(LevelStreamWords(field, kestrel::tools::kLevelStreamIdKind, {LevelStreamId(asset)}));
    return resource;
  }
  // Reads the stream as the level load does, then the shell phase's start-up; what was
  // printed.
  static std::string Load(const kestrel::tools::LevelStreamDescription& description) {
    const std::vector<uint8_t> bytes = kestrel::tools::BuildLevelStream(description);
    testing::internal::CaptureStdout();
    // The source reads from bytes, which lives until this function returns and so outlasts the
    // stream.
    RM::MemoryStreamSource source(bytes.data(), static_cast<int32_t>(bytes.size()), "test/level_a.str");
    RM::StreamInstance& stream = RM::ProcessStream(source);
    // The stream is read in steps. The limit of 1000 turns a stream that neither completes nor
    // fails into a test failure instead of a hang.
    for (int calls = 0; calls < 1000 && !RM::IsComplete(stream) && !RM::IsFailed(stream); ++calls)
      RM::ReadStream(stream);
    // An EXPECT and not an ASSERT: an ASSERT returns without a value, which a function returning a
    // string cannot do, and it would skip ending the stream and the capture.
    EXPECT_TRUE(RM::IsComplete(stream)) << RM::GetError(stream);
    RM::Terminate(stream);
    CSprite::Startup();
    return testing::internal::GetCapturedStdout();
  }
  static bool AssetPresent(const char* name) {
    // FindAsset wants somewhere to put the size; the answer here rests on the pointer alone.
    uint32_t size = 0;
    return Loading::ResourceManager::DefaultType::FindAsset(LevelStreamId(name), &size) != nullptr;
  }

  SCoreGameSettings m_core;
  SCoreGameSettings* m_savedCore = nullptr;
};

TEST_F(SpriteRecords, ARecordTakesTheCurrentLanguagesImageElseTheDefaultAndFreesTheRest) {
  using namespace SpriteTypeField;
  // The table of field ids starts at kFirstLanguage, so a language number has to be shifted down
  // before it is used as an index.
  const uint32_t language3 = kLanguageImage[3 - kFirstLanguage];
  const uint32_t language5 = kLanguageImage[5 - kFirstLanguage];
  const struct {
    int language;
    const char* chosen;  // the image the sprite shows, or null
    std::vector<const char*> kept, freed;
  } cases[] = {
      {3, "Flag_FR", {"Flag_FR"}, {"Flag", "Flag_DE"}},
      {1, "Flag", {"Flag"}, {"Flag_FR", "Flag_DE"}},
      {5, "Flag_DE", {"Flag_DE"}, {"Flag", "Flag_FR"}},
  };
  // The record lists language 3, then the default, then language 5, and each place wins once: 3
  // takes Flag_FR, 5 takes Flag_DE, and 1 has no field of its own and falls back to Flag. A choice
  // made by position would fail one of the cases.
  for (const auto& c : cases) {
    m_core.language = c.language;
    kestrel::tools::LevelStreamDescription description;
    // Flag_FR is 8x4 and the other two are 8x8, so the sprite's height tells whether the French
    // image is shown; the definition's crc tells the other two apart.
    const std::vector<uint8_t> quartered = QuarteredFile(), wide = WideFile();
    description.resources = {Image("Flag", quartered), Image("Flag_FR", wide), Image("Flag_DE", quartered),
                             Sprite("FlagSprite", {{language3, "Flag_FR"}, {kDefaultImage, "Flag"}, {language5, "Flag_DE"}})};
    Load(description);
    // An ASSERT, since the next line reads definition 0.
    ASSERT_EQ(g_SpriteHandler->GetCount(), 1);
    const SpriteDefinition& definition = g_SpriteHandler->GetDefinition(0);
    EXPECT_EQ(definition.id, LevelStreamId("FlagSprite"));
    EXPECT_EQ(definition.crc, LevelStreamId(c.chosen)) << c.language;
    for (const char* name : c.kept) EXPECT_TRUE(AssetPresent(name)) << c.language << " " << name;
    for (const char* name : c.freed) EXPECT_FALSE(AssetPresent(name)) << c.language << " " << name;
    const CSprite sprite(LevelStreamId("FlagSprite"));
    ASSERT_TRUE(sprite.IsLoaded());
    EXPECT_EQ(sprite.GetWidth(), 8);
    EXPECT_EQ(sprite.GetHeight(), std::string(c.chosen) == "Flag_FR" ? 4 : 8);
    // Empties the level so that the next case again finds one definition and a full set of assets.
    // The sprite lives to the end of the loop body, so its destructor runs after its definition
    // and image are gone.
    EndLevel();
  }
}

TEST_F(SpriteRecords, UnknownIdsFieldsAndUnsoundImagesGiveEmptySpritesAndAMessage) {
  m_core.language = 0;
  kestrel::tools::LevelStreamDescription description;
  // Junk loads into the stream like any asset; it is refused when its bytes are taken for a shape
  // file.
  description.resources = {Image("Good", QuarteredFile()), Image("Junk", std::vector<uint8_t>(40, 0x5A)),
                           Sprite("Later", {{SpriteTypeField::kDefaultImage, "Good"}, {0x1234, "Good"}}),
                           Sprite("Broken", {{SpriteTypeField::kDefaultImage, "Junk"}}),
                           Sprite("French", {{SpriteTypeField::kLanguageImage[1], "Good"}}),
                           Sprite("Earlier", {{SpriteTypeField::kDefaultImage, "Good"}})};
  const std::string printed = Load(description);
  // The odd field belongs to "Later", which must still load below: an unknown field is reported
  // and passed over, and the rest of the record counts.
  EXPECT_NE(printed.find("unknown field id 0x00001234"), std::string::npos) << printed;
  EXPECT_NE(printed.find(" is not a shape file"), std::string::npos) << printed;
  // "French" names another language's image: not taken, and not freed either, since
  // "Later" holds the same asset.
  EXPECT_TRUE(AssetPresent("Good"));
  // "Broken" and "French" are counted as well: a record without a usable image keeps its
  // definition and gives an empty sprite.
  ASSERT_EQ(g_SpriteHandler->GetCount(), 4);
  // Sorted by id, each found whatever its place in the stream.
  for (int i = 1; i < g_SpriteHandler->GetCount(); ++i)
    EXPECT_LT(g_SpriteHandler->GetDefinition(i - 1).id, g_SpriteHandler->GetDefinition(i).id);
  const struct {
    const char* name;
    bool loaded;
  } cases[] = {{"Later", true}, {"Earlier", true}, {"Broken", false}, {"French", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(CSprite(LevelStreamId(c.name)).IsLoaded(), c.loaded) << c.name;
  }
  testing::internal::CaptureStdout();
  // The constructor itself prints, so the capture starts before it. The whole output is compared,
  // so a second message would fail too.
  const CSprite unknown(0xABCDu);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Could not locate sprite definition of id '0xabcd'\n");
  EXPECT_FALSE(unknown.IsLoaded());
}

TEST(SpriteDrawSteps, PrimitivesAndTheConvexPolygonsAlternateEnds) {
  const struct {
    CSprite::EPolyPrimType type;
    uint8_t primitive;
  } table[] = {{CSprite::kPoints, GX_POINTS},        {CSprite::kLines, GX_LINES},
               {CSprite::kLineStrip, GX_LINESTRIP},  {CSprite::kTriangles, GX_TRIANGLES},
               {CSprite::kTriangleStrip, GX_TRIANGLESTRIP}, {CSprite::kConvexPolygon, GX_TRIANGLESTRIP}};
  for (const auto& row : table) {
    // Cleared for each row, so that a value left by the row before cannot pass; 0 is none of the
    // GX primitives.
    uint8_t primitive = 0;
    EXPECT_TRUE(CSprite::GpuPrimitive(row.type, primitive)) << row.type;
    EXPECT_EQ(primitive, row.primitive) << row.type;
  }
  uint8_t unused = 0;
  // A type outside the table is reported through the return value.
  EXPECT_FALSE(CSprite::GpuPrimitive(static_cast<CSprite::EPolyPrimType>(6), unused));

  // A convex polygon goes out as a strip taken from both ends in turn. Five corners are sent as 0,
  // 4, 1, 3, 2, which makes the triangles 0-4-1, 4-1-3 and 1-3-2 and fills the outline without
  // gaps. The other types keep their order.
  const struct {
    CSprite::EPolyPrimType type;
    std::vector<int> order;
  } orders[] = {{CSprite::kConvexPolygon, {0, 4, 1, 3, 2}},
                {CSprite::kConvexPolygon, {0, 3, 1, 2}},
                {CSprite::kConvexPolygon, {0, 2, 1}},
                {CSprite::kTriangles, {0, 1, 2, 3, 4}},
                {CSprite::kTriangleStrip, {0, 1, 2, 3}}};
  for (const auto& c : orders) {
    std::vector<int> sent;
    const int count = static_cast<int>(c.order.size());
    for (int position = 0; position < count; ++position)
      sent.push_back(CSprite::PolygonVertexAt(c.type, count, position));
    EXPECT_EQ(sent, c.order) << c.type << " " << count;
  }
}

// The screen and 2D layer figures the steps read, restored after each test.
class SpriteScreenFigures : public testing::Test {
 protected:
  void SetUp() override {
    // The expected numbers in the tests are worked out from these figures, so changing one means
    // working them out again.
    CScreen::m_sWidth = 640;
    CScreen::m_sHeight = 448;
    CScreen::m_2dXScale = 0.9f;
    CScreen::m_2dYScale = 0.8f;
    CScreen::m_2dXDisp = 32.0f;
    CScreen::m_2dYDisp = 22.4f;
  }
  void TearDown() override {
    CScreen::m_sWidth = m_width;
    CScreen::m_sHeight = m_height;
    CScreen::m_2dXScale = m_xScale;
    CScreen::m_2dYScale = m_yScale;
    CScreen::m_2dXDisp = m_xDisp;
    CScreen::m_2dYDisp = m_yDisp;
    g_viewport = m_viewport;
  }
  // These are filled when the fixture is constructed, before SetUp overwrites the globals.
  const int32_t m_width = CScreen::m_sWidth, m_height = CScreen::m_sHeight;
  const float m_xScale = CScreen::m_2dXScale, m_yScale = CScreen::m_2dYScale;
  const float m_xDisp = CScreen::m_2dXDisp, m_yDisp = CScreen::m_2dYDisp;
  const CViewport m_viewport = g_viewport;
};

TEST_F(SpriteScreenFigures, PositionsMapOntoTheViewportAndSnapOnTheFlaggedAxes) {
  // The third and fourth viewport numbers act as right and bottom edges. In the first row x is
  // (480 - 320) / (640 - 320) * 640 = 320 and y is 112 / 224 * 448 = 224. A viewport over the
  // whole screen changes nothing.
  const struct {
    CViewport viewport;
    float x, y, mappedX, mappedY;
  } maps[] = {{CViewport(320.0f, 0.0f, 640.0f, 224.0f, 1), 480.0f, 112.0f, 320.0f, 224.0f},
              {CViewport(0.0f, 0.0f, 640.0f, 448.0f, 0), 10.5f, 7.25f, 10.5f, 7.25f},
              {CViewport(), 10.5f, 7.25f, 10.5f, 7.25f}};  // no size: unchanged
  for (const auto& m : maps) {
    g_viewport = m.viewport;
    float x = m.x, y = m.y;
    CSprite::MapToViewport(x, y);
    EXPECT_FLOAT_EQ(x, m.mappedX);
    EXPECT_FLOAT_EQ(y, m.mappedY);
  }

  const ArenaFile file(QuarteredFile());
  CSprite sprite(file.File());
  // A snapped axis comes back in whole screen pixels, scaled and displaced; an unsnapped one keeps
  // the value passed in. With one flag set the two results are therefore in different units.
  const struct {
    bool horizontal, vertical;
    float x, y;
  } snaps[] = {{false, false, 100.3f, 50.6f},
               {true, false, 122.0f, 50.6f},   // floor(32 + 90.27 + 0.5)
               {false, true, 100.3f, 63.0f},   // floor(22.4 + 40.48 + 0.5)
               {true, true, 122.0f, 63.0f}};
  for (const auto& s : snaps) {
    sprite.SetHorizontalSnap(s.horizontal);
    sprite.SetVerticalSnap(s.vertical);
    // Snap changes its arguments in place, so each row starts from fresh values.
    float x = 100.3f, y = 50.6f;
    sprite.Snap(x, y);
    EXPECT_FLOAT_EQ(x, s.x) << s.horizontal << s.vertical;
    EXPECT_FLOAT_EQ(y, s.y) << s.horizontal << s.vertical;
  }

  // Only a quad over exactly the whole screen is left unsnapped.
  EXPECT_TRUE(CSprite::IsWholeScreen(0.0f, 0.0f, 640.0f, 448.0f));
  // Floats near 640 lie about 0.00006 apart, so 640.00005f is the next one above 640. Errors this
  // small must pass, while the half pixel below must not.
  EXPECT_TRUE(CSprite::IsWholeScreen(0.00005f, -0.00005f, 640.00005f, 448.0f));
  EXPECT_FALSE(CSprite::IsWholeScreen(0.0f, 0.0f, 640.0f, 447.0f));
  EXPECT_FALSE(CSprite::IsWholeScreen(0.5f, 0.0f, 640.0f, 448.0f));
}

// Sprites drawn over the screen on the 2D draw context.
class SpriteFrame : public testing::Test {
 protected:
  void SetUp() override {
    current.Start();
    // The sprites draw on this screen, so it has to be started first.
    CSprite::InitClass(&current.Screen());
  }
  void TearDown() override {
    g_viewport = m_viewport;
    current.Stop();
  }
  testsupport::CurrentScreen current;
  const CViewport m_viewport = g_viewport;
};

TEST_F(SpriteFrame, AQuadAPolygonAndAnUntexturedPolygonDrawOverTheScreen) {
  const ArenaFile file(QuarteredFile());
  CSprite sprite(file.File());
  ASSERT_TRUE(sprite.IsLoaded());
  CDrawContext* context = current.Screen().GetOrthographicDrawContext();
  ASSERT_NE(context, nullptr);
  // The draws up to EndDraw belong to one frame, and their order shows: each lies over those
  // before it.
  context->BeginDraw(true);
  // A grey ground over the whole screen: an untextured strip.
  const ZQGL::Colour grey{96, 96, 96, 255};
  // A vertex is two texture coordinates, then x, y and z, then the colour. The texture coordinates
  // stay 0 as no texture is used, and the corners zigzag as a strip needs.
  _spritepolyvert ground[4] = {{0, 0, 0, 0, 1, grey}, {0, 0, 640, 0, 1, grey}, {0, 0, 0, 448, 1, grey},
                               {0, 0, 640, 448, 1, grey}};
  CSprite::DrawPolyNoTex(ground, 4, CSprite::kTriangleStrip);

  // A quad given in a view over the screen's top left quarter: its corners come back
  // mapped onto the whole screen, where it is drawn.
  g_viewport = CViewport(0.0f, 0.0f, 320.0f, 224.0f, 0);
  // Corners run clockwise from the top left, and the colours and texture coordinates follow the
  // same order, so the image stands upright and darkens towards the bottom.
  ZQGL::COORD4 corners[4] = {{50, 50, 1, 1}, {130, 50, 1, 1}, {130, 130, 1, 1}, {50, 130, 1, 1}};
  ZQGL::Colour colours[4] = {{255, 255, 255, 255}, {255, 255, 255, 255}, {128, 128, 128, 255}, {128, 128, 128, 255}};
  COORD2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  sprite.DrawQuad(corners, colours, uvs);
  // DrawQuad writes the mapped positions back into the caller's array: 50 / 320 * 640 = 100 and
  // 130 / 224 * 448 = 260. An array that is to be drawn again needs its corners set anew.
  EXPECT_FLOAT_EQ(corners[0].x, 100.0f);
  EXPECT_FLOAT_EQ(corners[2].y, 260.0f);
  // Back to a view over the whole screen, where mapping changes nothing, so the polygons below
  // keep the positions given.
  g_viewport = CViewport(0.0f, 0.0f, 640.0f, 448.0f, 0);

  // The image's red quarter over a triangle, tinted half.
  const ZQGL::Colour half{128, 128, 128, 255};
  _spritepolyvert triangle[3] = {{0, 0, 320, 300, 1, half}, {0.5f, 0, 460, 300, 1, half}, {0, 0.5f, 320, 420, 1, half}};
  sprite.DrawPoly(triangle, 3, CSprite::kTriangles);

  // A black pentagon at half alpha over part of the quad.
  const ZQGL::Colour shade{0, 0, 0, 128};
  // The corners go round the outline in order, as the both-ends strip of a convex polygon expects.
  _spritepolyvert pentagon[5] = {{0, 0, 200, 80, 1, shade},  {0, 0, 360, 80, 1, shade}, {0, 0, 400, 200, 1, shade},
                                 {0, 0, 280, 280, 1, shade}, {0, 0, 200, 200, 1, shade}};
  CSprite::DrawPolyNoTex(pentagon, 5, CSprite::kConvexPolygon);
  // The frame has to be ended before it is read back for the comparison.
  context->EndDraw();
  current.ExpectPicture(current.ShownFrame(), KESTREL_SOURCE_DIR "/tests/effects/images/sprites.png");

  // An empty sprite draws nothing and leaves its corners as they are.
  CSprite empty(static_cast<const char*>(nullptr), CSprite::kLoadDefault);
  ZQGL::COORD4 untouched[4] = {{50, 50, 1, 1}, {130, 50, 1, 1}, {130, 130, 1, 1}, {50, 130, 1, 1}};
  // The quarter view is set again on purpose: if the empty sprite mapped its corners, 50 would
  // become 100.
  g_viewport = CViewport(0.0f, 0.0f, 320.0f, 224.0f, 0);
  empty.DrawQuad(untouched, colours, uvs);
  EXPECT_FLOAT_EQ(untouched[0].x, 50.0f);
}

}  // namespace
