// The game's fonts: the shared handle table (sharing by address, the last release, the
// table's compaction, the 33rd font), the alpha mapping, justification and snapping of
// drawn positions, and the "FontType" records of the level stream.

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
#include "effects/CFont.h"
#include "effects/CSprite.h"
#include "effects/FontHandler.h"
#include "gfxlib/Font.h"
#include "gfxlib/ZQGLFont.h"
#include "render/CDrawContext.h"
#include "render/CScreen.h"
#include "tests/support/CurrentScreen.h"
#include "tools/writers/FontWriter.h"
#include "tools/writers/LevelStreamWriter.h"
#include "tools/writers/ShapeWriter.h"

namespace {

namespace RM = Vantor::ResourceManager;
using kestrel::tools::LevelStreamId;

// Capital A to C, 4x4 glyphs advancing 5 pixels: "AB" measures 9 x 4.
std::vector<uint8_t> FontFile() {
  // The sheet has 16 x 16 texels at half a byte each, which makes 128 bytes, and 0x11 gives both
  // texels of a byte index 1. The 16 palette entries of two bytes are all 0xFFFF, so the glyphs
  // come out solid.
  kestrel::tools::ShapeEntry sheet;
  sheet.type = 24;
  sheet.width = sheet.height = 16;
  sheet.tiled = true;
  sheet.pixels.assign(128, 0x11);
  sheet.paletteType = 50;
  sheet.paletteEntries = 16;
  sheet.palette.assign(32, 0xFF);
  kestrel::tools::FontSource source;
  for (uint16_t code : {uint16_t{'A'}, uint16_t{'B'}, uint16_t{'C'}})
    source.glyphs.push_back(kestrel::tools::FontGlyph{code, 4, 4, 0, 0, 5, 0, 0});
  // The font file embeds the sheet as a finished shape file, so the sheet is written first.
  source.sheet = kestrel::tools::WriteShapeFile({sheet});
  std::vector<uint8_t> file;
  std::string error;
  // EXPECT and not ASSERT, because a function that returns a value cannot use the fatal form.
  EXPECT_TRUE(kestrel::tools::WriteFontFile(source, file, error)) << error;
  return file;
}

// Records the pen position of every glyph handed to the array driver.
std::vector<FONTDRAWENTRY> gDrawn;
// Entries are only appended here, so a test has to clear gDrawn before each draw it wants to
// measure.
void RecordArray(FONT*, const FONTDRAWENTRY* entries, int count) { gDrawn.insert(gDrawn.end(), entries, entries + count); }
const FONTDRIVEREXT kRecorder{sizeof(FONTDRIVEREXT), &RecordArray, nullptr, nullptr};
const FONTDRIVER kNoGpu{nullptr, nullptr, nullptr, nullptr, nullptr};  // glyphs go to the recorder only

// The library takes 16-bit characters up to a zero. The text measures 9 wide: the advance of 5 for
// A plus the 4 of B's own width.
const unsigned short kAB[] = {'A', 'B', 0};

class Fonts : public ::testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    CFont::InitClass(nullptr);
  }
  // The library works inside the copies, so a test has to release its fonts before they are freed
  // here. Passing null takes out drivers a test installed, and the ready flag is cleared by hand
  // for the next InitClass.
  void TearDown() override {
    for (char* copy : m_copies) VOP_free(copy);
    FONT_restore();
    FONT_installdriver(nullptr);
    FONT_installdriverextensions(nullptr);
    CFontModule::g_bReady = false;
  }
  // A copy of the font file at an address of its own, in arena memory.
  char* Copy() {
    // The file is built once and then copied, because handles are shared by address: each copy
    // counts as a different font although the bytes are equal.
    static const std::vector<uint8_t> file = FontFile();
    // GX wants texture data on 32-byte boundaries, and the file carries its sheet with it.
    char* memory = static_cast<char*>(VOP_allocalign("font test", static_cast<int32_t>(file.size()), 32, 0));
    std::memcpy(memory, file.data(), file.size());
    m_copies.push_back(memory);
    return memory;
  }
  std::vector<char*> m_copies;
};

TEST_F(Fonts, InitClassInstallsTheConsoleDriverAndCreatesTheStandardFont) {
  EXPECT_EQ(FONTcurrentdriver, &ZQGL::ZQGLFont::kDriver);
  ASSERT_NE(FONTstand, nullptr);
  EXPECT_TRUE(static_cast<bool>(FONTstand->state));  // the driver made its per-font state
  EXPECT_TRUE(CFontModule::g_bReady);
  // The standard font exists by now but takes no entry in the table.
  EXPECT_EQ(CFontModule::s_fontRefsCount, 0);
}

TEST_F(Fonts, HandlesAreSharedByAddressAndTheTableStaysCompact) {
  char* data = Copy();
  auto* first = new CFont(data);
  auto* second = new CFont(data);
  ASSERT_NE(first->GetHandle(), nullptr);
  EXPECT_EQ(first->GetHandle(), second->GetHandle());
  EXPECT_EQ(CFontModule::s_fontRefsCount, 1);
  EXPECT_EQ(CFontModule::s_fontRefs[0].refCount, 2);
  delete first;  // the second still holds the library font and its driver state
  EXPECT_TRUE(static_cast<bool>(second->GetHandle()->state));
  delete second;
  EXPECT_EQ(CFontModule::s_fontRefsCount, 0);
  // The library's FONT lies in the file data itself, so it can still be looked at after the last
  // release. The memory stays allocated until TearDown.
  EXPECT_FALSE(static_cast<bool>(reinterpret_cast<FONT*>(data)->state));  // destroyed once

  // Copies at three addresses make three entries; releasing the middle one moves the
  // third into its place and both remaining ones are still found.
  char* copies[3] = {Copy(), Copy(), Copy()};
  FONT* handles[3];
  for (int i = 0; i < 3; ++i) handles[i] = CFont::CreateHandle(copies[i]);
  EXPECT_NE(handles[0], handles[1]);
  CFont::DestroyHandle(handles[1]);
  ASSERT_EQ(CFontModule::s_fontRefsCount, 2);
  EXPECT_EQ(CFontModule::s_fontRefs[1].fontData, copies[2]);
  // Asking again for a known address returns the old handle and adds a reference, so both
  // remaining entries now hold two.
  EXPECT_EQ(CFont::CreateHandle(copies[2]), handles[2]);
  EXPECT_EQ(CFont::CreateHandle(copies[0]), handles[0]);
  CFont::DestroyHandle(nullptr);  // in no entry: ignored
  // Each handle is listed twice, once for each reference taken above.
  for (int i : {0, 0, 2, 2}) CFont::DestroyHandle(handles[i]);
  EXPECT_EQ(CFontModule::s_fontRefsCount, 0);
}

TEST_F(Fonts, TheThirtyThirdFontDataGetsTheStandardFontAndAMessage) {
  std::vector<CFont*> fonts;
  // A copy for each font is what fills the table; 32 fonts on one address would share a single
  // entry.
  for (int i = 0; i < CFontModule::kMaxFontRefs; ++i) fonts.push_back(new CFont(Copy()));
  // The capture starts after the table is full, so the message can come only from the extra font.
  testing::internal::CaptureStdout();
  auto* extra = new CFont(Copy());
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(extra->GetHandle(), FONTstand);
  EXPECT_NE(printed.find("more than 32 distinct fonts"), std::string::npos) << printed;
  delete extra;  // the standard font is never released
  ASSERT_NE(FONTstand, nullptr);
  EXPECT_TRUE(static_cast<bool>(FONTstand->state));
  for (CFont* font : fonts) delete font;
  EXPECT_EQ(CFontModule::s_fontRefsCount, 0);
}

TEST_F(Fonts, FontsSharingAHandleKeepTheirOwnColourScaleAndHeight) {
  char* data = Copy();
  // This temporary font takes and releases the handle within the statement, so it leaves no
  // reference behind and records how the data looks before any change.
  const CColor loaded = CFont(data).GetColor();
  CFont first(data);
  first.SetColor(0x11223380u);
  first.SetScale(2.0f, 3.0f);
  first.SetHeight(20.0f);
  // Made while the first font has its own colour and scale in force on the shared handle, which
  // must not pass to the new one.
  CFont second(data);
  EXPECT_EQ(second.GetColor().r, loaded.r) << "a new font starts from the font data's own look";
  second.SetColor(0x445566FFu);
  second.SetScale(1.0f, 1.0f);
  second.SetHeight(8.0f);
  float x = 0.0f, y = 0.0f;
  // Read back only after the second font was changed, so a value stored in the shared handle would
  // show the second font's numbers.
  first.GetScale(x, y);
  EXPECT_EQ(x, 2.0f);
  EXPECT_EQ(y, 3.0f);
  EXPECT_EQ(first.GetHeight(), 20.0f);
  EXPECT_EQ(first.GetColor().r, 0x11);
  float width = 0.0f, height = 0.0f;
  // The two fonts are measured in turn through one handle: the first gives 9 * 2 = 18, then the
  // second must give 9 again.
  first.GetRenderedSizeW(kAB, width, height);
  EXPECT_FLOAT_EQ(width, 18.0f) << "measured at its own scale";
  second.GetRenderedSizeW(kAB, width, height);
  EXPECT_FLOAT_EQ(width, 9.0f);
}

TEST_F(Fonts, ColourAlphaIsMappedAndDepthStaysZero) {
  CFont font(Copy());
  EXPECT_EQ(font.GetHandle()->filter, 1u);
  EXPECT_EQ(font.GetHandle()->depthMode, 0u);
  // Alpha is the low byte of the word. It is doubled and clamped to 255: 0x40 gives 0x80, 0x7F
  // gives 0xFE, and 0x80 would give 256, so it becomes 0xFF.
  const struct {
    uint32_t given;
    uint8_t alpha;
  } cases[] = {{0x11223340, 0x80}, {0x11223380, 0xFF}, {0x112233FF, 0xFF}, {0x11223300, 0x00}, {0x1122337F, 0xFE}};
  for (const auto& c : cases) {
    font.SetColor(c.given);
    const CColor stored = font.GetColor();
    EXPECT_EQ(stored.r, 0x11);
    EXPECT_EQ(stored.b, 0x33);
    EXPECT_EQ(stored.a, c.alpha) << std::hex << c.given;
    // The CColor overload has to map alpha in the same way as the packed word. The cast keeps the
    // low byte.
    font.SetColor(CColor{1, 2, 3, static_cast<uint8_t>(c.given)});
    EXPECT_EQ(font.GetColor().a, c.alpha) << std::hex << c.given;
  }
  font.SetDepth(0x00FFFFFF);
  EXPECT_EQ(static_cast<float>(font.GetHandle()->z), 0.0f);
  font.SetHeight(12.5f);
  EXPECT_EQ(font.GetHeight(), 12.5f);
}

TEST_F(Fonts, JustificationAndSnapsMoveTheDrawnPosition) {
  CFont font(Copy());
  float width = 0, height = 0;
  font.GetRenderedSizeW(kAB, width, height);
  // The positions expected below are worked out from exactly this size of 9 x 4.
  ASSERT_EQ(width, 9.0f);
  ASSERT_EQ(height, 4.0f);
  // These are static members of CScreen, so the values found here are put back at the end.
  const float savedScale[2] = {CScreen::m_2dXScale, CScreen::m_2dYScale};
  const float savedDisp[2] = {CScreen::m_2dXDisp, CScreen::m_2dYDisp};
  // Only the snapped cases use this scale and offset. Without a snap the position is drawn as
  // given.
  CScreen::m_2dXScale = 0.5f;
  CScreen::m_2dYScale = 0.5f;
  CScreen::m_2dXDisp = 10.0f;
  CScreen::m_2dYDisp = 3.0f;
  // Bit 0x1 moves the text left by its width, 100.2 - 9 = 91.2, and 0x2 by half of it, 100.2 - 4.5
  // = 95.7. Bits 0x4 and 0x8 do the same upwards with the height of 4. In the last case 60 - 4.5 =
  // 55.5 and 28 - 2 = 26.
  const struct {
    uint32_t flags;
    bool snap;
    float x, y;  // where the first glyph is drawn from (100.2, 50.2)
  } cases[] = {
      {0x0, false, 100.2f, 50.2f},
      {0x1, false, 91.2f, 50.2f},
      {0x3, false, 95.7f, 50.2f},   // centring wins over the right edge
      {0x4, false, 100.2f, 46.2f},
      {0xC, false, 100.2f, 48.2f},  // centring wins over the bottom edge
      {0x5, false, 91.2f, 46.2f},   // bottom-right corner at the position
      {0x0, true, 60.0f, 28.0f},    // floor(10 + 50.1 + 0.5), floor(3 + 25.1 + 0.5)
      {0xA, true, 55.5f, 26.0f},    // centred after the rounding: not whole
  };
  // The drivers are swapped only after the font was made, so its state still comes from the
  // console driver.
  FONT_installdriver(&kNoGpu);
  FONT_installdriverextensions(&kRecorder);
  for (const auto& c : cases) {
    font.SetJustification(c.flags);
    font.SetHorizontalSnap(c.snap);
    font.SetVerticalSnap(c.snap);
    gDrawn.clear();
    font.DrawTextW(100.2f, 50.2f, kAB);
    // One entry for each of A and B. The first entry's position is where the text starts.
    ASSERT_EQ(gDrawn.size(), 2u);
    EXPECT_FLOAT_EQ(gDrawn[0].x, c.x) << c.flags << " " << c.snap;
    EXPECT_FLOAT_EQ(gDrawn[0].y, c.y) << c.flags << " " << c.snap;
  }
  CScreen::m_2dXScale = savedScale[0];
  CScreen::m_2dYScale = savedScale[1];
  CScreen::m_2dXDisp = savedDisp[0];
  CScreen::m_2dYDisp = savedDisp[1];
}

class FontRecords : public Fonts {
 protected:
  // A failed ASSERT in here makes gtest skip the test body, so the body can rely on the asset
  // table and the default handler being there.
  void SetUp() override {
    Fonts::SetUp();
    System::Registry::Manager::InitClass();
    ASSERT_TRUE(System::AssetTable::InitClass());
    ASSERT_TRUE(Loading::ResourceManager::DefaultType::InitClass());
  }
  void TearDown() override {
    CFont::Shutdown();
    Loading::ResourceManager::g_DefaultHandler->Shutdown();
    System::AssetTable::Shutdown();
    Fonts::TearDown();
  }
};

TEST_F(FontRecords, RecordsGiveTheirFontFilesAndUnknownFieldsAreReportedAndSkipped) {
  using kestrel::tools::LevelStreamResource;
  // An asset is a resource whose only field is the file's bytes as bulk data.
  auto asset = [](const char* name, std::vector<uint8_t> bytes) {
    LevelStreamResource resource;
    resource.id = LevelStreamId(name);
    resource.type = LevelStreamId("TextureAsset");
    resource.fields.push_back(kestrel::tools::LevelStreamBulk(std::move(bytes)));
    return resource;
  };
  // Each pair is a field id and the name of the asset it points to. The name is written into the
  // stream as an id, not as text.
  auto font = [](const char* name, std::vector<std::pair<uint32_t, const char*>> fields) {
    LevelStreamResource resource;
    resource.id = LevelStreamId(name);
    resource.type = LevelStreamId("FontType");
    for (const auto& [field, target] : fields)
      resource.fields.push_back(
          kestrel::tools::LevelStreamWords(field, kestrel::tools::kLevelStreamIdKind, {LevelStreamId(target)}));
    return resource;
  };
  kestrel::tools::LevelStreamDescription description;
  // The unknown fields stand on both sides of the valid one, so the reader has to carry on
  // correctly after skipping either. Their ids 0x1234 and 0x5678 are the 4660 and 22136 in the
  // messages.
  description.resources = {asset("Big", FontFile()), asset("Junk", std::vector<uint8_t>(64, 0x5A)),
                           font("HudBig", {{0x1234, "Big"}, {FontTypeField::kFontAsset, "Big"}, {0x5678, "Big"}}),
                           font("Broken", {{FontTypeField::kFontAsset, "Junk"}})};
  const std::vector<uint8_t> bytes = kestrel::tools::BuildLevelStream(description);
  testing::internal::CaptureStdout();
  RM::MemoryStreamSource source(bytes.data(), static_cast<int32_t>(bytes.size()), "test/level_f.str");
  RM::StreamInstance& stream = RM::ProcessStream(source);
  // The limit on the calls turns a stream that never finishes into a failed check instead of a
  // hang.
  for (int calls = 0; calls < 1000 && !RM::IsComplete(stream) && !RM::IsFailed(stream); ++calls) RM::ReadStream(stream);
  EXPECT_TRUE(RM::IsComplete(stream)) << RM::GetError(stream);
  RM::Terminate(stream);
  // Startup runs after the stream is finished but inside the capture, so its messages are checked
  // together with those of the reading.
  CFont::Startup();
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("Number of FontType objects coming in: '2'"), std::string::npos) << printed;
  EXPECT_NE(printed.find("WARNING: Unknown field in FontType,  field id is 4660\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("field id is 22136\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("is not a font file"), std::string::npos) << printed;
  const FontHandler& handler = *CFontModule::g_FontHandler;
  ASSERT_EQ(handler.GetCount(), 2);
  // Definitions are kept in rising order of id and not in stream order, which is why the loop
  // below tells the two apart by id.
  EXPECT_LT(handler.GetDefinition(0).id, handler.GetDefinition(1).id);
  for (int i = 0; i < 2; ++i) {
    const FontDefinition& definition = handler.GetDefinition(i);
    // The record that names the junk asset keeps its definition, but with null font data.
    EXPECT_EQ(definition.fontData != nullptr, definition.id == LevelStreamId("HudBig")) << i;
  }
}

TEST_F(Fonts, RecordsPastTheAnnouncedCountAreSkippedWithAMessage) {
  FontHandler handler;
  const FontHandler::Id type("FontType");
  const struct {
    int announced, records, kept;
  } cases[] = {{1, 2, 1}, {0, 1, 0}, {3, 3, 3}};
  for (const auto& c : cases) {
    // Each announcement starts the count afresh: the second case ends with 0 although the first
    // kept 1.
    handler.Notify(type, RM::NotifyParams{c.announced});
    testing::internal::CaptureStdout();
    for (int i = 0; i < c.records; ++i) {
      // A surplus record is accepted too and then dropped, so BeginResource returning true does
      // not mean that the record is kept.
      EXPECT_TRUE(handler.BeginResource(type, 100 + i));
      handler.EndResource(type, 100 + i);
    }
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(handler.GetCount(), c.kept) << c.announced;
    // Compares two truth values, so a message that appears without surplus records fails as well
    // as a missing one.
    EXPECT_EQ(printed.find("more records than") != std::string::npos, c.records > c.announced) << printed;
  }
}

// Text drawn through the console font driver over the screen: a grey ground, a thin
// white cross at each drawing position, and "AB" (solid glyphs) six times enlarged,
// centred on the first cross in opaque orange, with its bottom-right corner on the
// second in blue at alpha 0x40 (drawn at 0x80, so the cross shows through), and placed
// by the library's origin at the third in green. The driver draws each glyph with a
// border of one texel past its measured size.
class FontFrame : public Fonts {
 protected:
  // The screen starts before the fonts and stops after them, and the sprites are set up on it
  // last.
  void SetUp() override {
    current.Start();
    Fonts::SetUp();
    CSprite::InitClass(&current.Screen());
  }
  void TearDown() override {
    Fonts::TearDown();
    current.Stop();
  }
  static void Box(float x0, float y0, float x1, float y1, ZQGL::Colour colour) {
    // The corners go top left, top right, bottom left, bottom right, the order in which a strip of
    // two triangles fills the rectangle.
    _spritepolyvert box[4] = {{0, 0, x0, y0, 1, colour}, {0, 0, x1, y0, 1, colour}, {0, 0, x0, y1, 1, colour},
                              {0, 0, x1, y1, 1, colour}};
    CSprite::DrawPolyNoTex(box, 4, CSprite::kTriangleStrip);
  }
  testsupport::CurrentScreen current;
};

TEST_F(FontFrame, JustifiedAndTranslucentTextReachesTheFrame) {
  CFont font(Copy());
  ASSERT_NE(font.GetHandle(), nullptr);
  CDrawContext* context = current.Screen().GetOrthographicDrawContext();
  ASSERT_NE(context, nullptr);
  context->BeginDraw(true);
  Box(0, 0, 640, 448, ZQGL::Colour{96, 96, 96, 255});
  const struct {
    float x, y;
    uint32_t justification, colour;
  } lines[] = {{320, 120, 0x2, 0xFF8020FF}, {320, 260, 0x5, 0x2060FF40}, {320, 340, 0x0, 0x30E040FF}};
  // The scale holds for all three lines and makes the text 54 x 24. The first line therefore
  // starts at x 320 - 27 = 293, and the second at 266, 236.
  font.SetScale(6.0f, 6.0f);
  for (const auto& line : lines) {
    // The cross goes down before the text, because the translucent line has to blend over it.
    Box(line.x - 20, line.y, line.x + 20, line.y + 1, ZQGL::Colour{255, 255, 255, 255});
    Box(line.x, line.y - 20, line.x + 1, line.y + 20, ZQGL::Colour{255, 255, 255, 255});
    font.SetJustification(line.justification);
    font.SetColor(line.colour);
    font.DrawTextW(line.x, line.y, kAB);
  }
  context->EndDraw();
  // The shown frame is taken only after EndDraw, when the drawing is complete.
  current.ExpectPicture(current.ShownFrame(), KESTREL_SOURCE_DIR "/tests/effects/images/font_text.png");
}

}  // namespace
