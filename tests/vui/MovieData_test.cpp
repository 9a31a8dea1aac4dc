// The display side of movie data: the writer's records read back into the player's
// tables, imports linked between movies, host handles asked for and given back, the
// block left as it came, and damaged blocks refused with the movie named.

#include <gtest/gtest.h>

#include <cstring>

#include "core/BigEndian.h"
#include "tests/vui/RecordingHost.h"
#include "vui/VyxFile.h"
#include "vui/VyxMovieData.h"
#include "vui/VyxMovieFormat.h"
#include "vui/VyxPlayer.h"

namespace {

using vui_test::Calls;
using vui_test::FixtureText;
using vui_test::RecordingHost;
using vui_test::Served;

// Serves assembled movies to the player through a recording host and checks the tables read from
// their blocks, then checks the assembler's own output. In the player tests the sources are served
// first, VyxLoadAnimation names a movie and a level, VyxUpdate runs, and LevelData then reaches
// the tables through the level's root clip. LevelData gives null both for a level without a root
// and for a root without a movie, which is what the refusal test looks for. Call counts and served
// blocks are read while the host is still in scope. The last two tests call the assembler directly
// and need no host.
const VyxMovieData* LevelData(int32_t level) {
  VyxCIH* root = VyxFindLevel(level);
  return root != nullptr && root->movie != nullptr ? root->movie->Data() : nullptr;
}

TEST(VyxMovieData, TheMenuFixtureReadsLinksAndFindsItsImport) {
  RecordingHost host;
  ASSERT_TRUE(RecordingHost::Serve("shared", FixtureText("shared.vyxs")));
  ASSERT_TRUE(RecordingHost::Serve("menu", FixtureText("menu.vyxs")));
  VyxLoadAnimation("menu", "_level0");
  VyxUpdate(0);
  const VyxMovieData* movie = LevelData(0);
  ASSERT_NE(movie, nullptr);
  ASSERT_TRUE(movie->Linked());
  const VyxTimelineData& root = movie->RootTimeline();
  // Frames are counted from zero: with two frames the labels give 0 and 1, and a label that does
  // not exist gives -1 rather than a usable frame.
  EXPECT_EQ(root.FrameCount(), 2);
  EXPECT_EQ(root.LabelToFrame("IDLE"), 1);
  EXPECT_EQ(root.LabelToFrame("start"), 0);
  EXPECT_EQ(root.LabelToFrame("none"), -1);
  // Character 1 is the import: after linking it is the shared movie's logo shape.
  const VyxCharacterRef logo = movie->Character(1);
  // This must stop the test when it fails, because the lines below go through logo.Get().
  ASSERT_TRUE(logo);
  // The reference carries the movie that owns the character, so an import's kind and host handle
  // are read from the shared movie's table and not from the menu's.
  EXPECT_NE(logo.movie, movie);
  EXPECT_EQ(logo.Get()->kind, VyxCharacterKind::kShape);
  EXPECT_EQ(RecordingHost::Name(logo.Get()->host), "shared:1");
  // The emblem sprite has three frames; the button four parts, a hit square and a
  // release condition.
  int32_t sprites = 0, buttons = 0;
  for (const VyxCharacterData& c : movie->Characters()) {
    if (c.kind == VyxCharacterKind::kSprite) {
      ++sprites;
      EXPECT_EQ(movie->Timeline(c.timeline).FrameCount(), 3);
    }
    if (c.kind == VyxCharacterKind::kButton) {
      ++buttons;
      // The list holds one record more than the four parts. The hit square is kept as two
      // triangles of three corners each, which makes the six entries checked next.
      EXPECT_EQ(c.parts.size(), 5u);
      EXPECT_EQ(c.hitTriangles.size(), 6u);
      ASSERT_EQ(c.conditions.size(), 1u);
      EXPECT_EQ(c.conditions[0].conditions, 0x08u);
    }
  }
  EXPECT_EQ(sprites, 1);
  EXPECT_EQ(buttons, 1);
  EXPECT_EQ(RecordingHost::Count("bind 2 menu:2"), 1u);  // the crest image's texture
}

TEST(VyxMovieData, ResolveLinkAndUnresolveLeaveTheBlockAsItCame) {
  std::vector<uint8_t> original;
  {
    // The host has a scope of its own, and the bytes and the call counts are compared before it
    // ends.
    RecordingHost host;
    ASSERT_TRUE(RecordingHost::Serve("shared", FixtureText("shared.vyxs")));
    ASSERT_TRUE(RecordingHost::Serve("menu", FixtureText("menu.vyxs")));
    // This assignment copies the bytes, and it has to come before the load: a reference would
    // follow whatever the player writes into the block and the comparison would always hold.
    original = Served()["menu"].output.data;
    VyxLoadAnimation("menu", "_level0");
    VyxUpdate(0);
    VyxUpdate(100);
    ASSERT_NE(LevelData(0), nullptr);
    // Shutting down comes before the comparison, since the block is expected back in its first
    // state only once the movie has been let go.
    VyxShutdown(0);
    EXPECT_EQ(Served()["menu"].output.data, original);
    // Every shape the host gave a unit for is given back.
    EXPECT_EQ(RecordingHost::Count("freeUnit menu:"), 8u);
    EXPECT_EQ(RecordingHost::Count("freeUnit shared:"), 1u);
  }
}

// Two ways an import can fail: "shared" is served but exports no such name, and "nowhere" is not
// served at all. Neither stops the importing movie from loading. Imports take character numbers in
// source order, so the two empty slots are 1 and 2, and placing them is allowed.
TEST(VyxMovieData, AnImportThatIsNeverExportedLeavesAnEmptySlot) {
  RecordingHost host;
  ASSERT_TRUE(RecordingHost::Serve("shared", FixtureText("shared.vyxs")));
  ASSERT_TRUE(RecordingHost::Serve("main", R"(
import missing "shared" "NoSuchName"
import gone "nowhere" "Logo"
frame
place 1 missing
place 2 gone
)"));
  VyxLoadAnimation("main", "_level0");
  VyxUpdate(0);
  const VyxMovieData* movie = LevelData(0);
  ASSERT_NE(movie, nullptr);
  EXPECT_FALSE(movie->Character(1));
  EXPECT_FALSE(movie->Character(2));
  EXPECT_TRUE(RecordingHost::HasMessage("\"NoSuchName\" from \"shared\" was not found"));
}

// A small movie whose records the damage table below breaks one field at a time.
constexpr const char* kSmall = R"(
font f "Font"
shape s
  rect 0 0 10 10
endshape
text t bounds 0 0 10 10 font f text "hi"
button b bounds 0 0 10 10
  part up s
  hit 0,0 10,0 10,10
endbutton
statictext st bounds 0 0 10 10
  run font f x 0 y 0 scale 1 glyphs 0:20
endstatictext
frame
place 1 b name "b0_0"
actions
  push "x", 1
  setvariable
end
)";

// One row of the damage table. The finder is a plain function pointer, so the lambdas in the table
// cannot capture anything and must work out their offset from the block alone.
struct Damage {
  const char* what;
  // Returns the offset of the word to overwrite in the block, given the block.
  uint32_t (*field)(const std::vector<uint8_t>& data);
  // Written as a whole big-endian 32-bit word, so it replaces four bytes whatever the width of the
  // field found there.
  uint32_t value;
};

// Gives the offset of a character's record from the start of the block. The root record lies at
// 16, and its table holds one four-byte offset per character, so index 3 is read at characterTable
// + 12. The index is not checked here, and the block must still be intact when this is called.
uint32_t CharacterRecord(const std::vector<uint8_t>& d, uint32_t index) {
  const VyxMovieRoot& root = VyxRecordAt<VyxMovieRoot>(d.data(), 16);
  return kestrel::LoadBE32(d.data() + root.characterTable + 4 * index);
}

// Characters are numbered from 1 in the order of kSmall: font 1, shape 2, text 3, button 4, static
// text 5. The first two rows use fixed offsets, 16 + 8 + 12 = 36 and 16 + 8 + 4 = 28. The count
// 0x40000000 times four bytes an entry is 2^32, which is 0 in 32 bits, so a size worked out in 32
// bits would look small.
const Damage kDamages[] = {
    {"character count past the block", [](const std::vector<uint8_t>&) { return 16u + 8 + 0x0C; }, 0x40000000},
    {"frame table past the block", [](const std::vector<uint8_t>&) { return 16u + 8 + 4; }, 0x7FFFFFF0},
    {"a character offset past the block",
     [](const std::vector<uint8_t>& d) {
       // Four bytes into the table is entry 1, the font's offset.
       const VyxMovieRoot& root = VyxRecordAt<VyxMovieRoot>(d.data(), 16);
       return static_cast<uint32_t>(root.characterTable) + 4;
     },
     0xFFFFFF00},
    {"a text field's font index", [](const std::vector<uint8_t>& d) { return CharacterRecord(d, 3) + 0x18; }, 99},
    {"a hit triangle's vertex",
     [](const std::vector<uint8_t>& d) {
       // The word is stored as the bytes 00 07 00 00. Read as 16-bit values that is vertex 7 and
       // then vertex 0, while the hit area has three corners.
       const uint32_t b = CharacterRecord(d, 4);
       return static_cast<uint32_t>(VyxRecordAt<VyxCharacterButtonRecord>(d.data(), b).hitTriangles);
     },
     0x00070000},
    {"a button record's character",
     [](const std::vector<uint8_t>& d) {
       // The second word of the button's first part record; 1000 is far past the five characters
       // of the movie.
       const uint32_t b = CharacterRecord(d, 4);
       return static_cast<uint32_t>(VyxRecordAt<VyxCharacterButtonRecord>(d.data(), b).records) + 4;
     },
     1000},
    {"a static text's glyph count",
     [](const std::vector<uint8_t>& d) {
       const uint32_t t = CharacterRecord(d, 5);
       return static_cast<uint32_t>(VyxRecordAt<VyxCharacterStaticTextRecord>(d.data(), t).records) + 0x30;
     },
     0x10000000},
    {"the text field's initial text past the block", [](const std::vector<uint8_t>& d) { return CharacterRecord(d, 3) + 0x34; },
     0xFFFFFFF0},
};

// Each row builds its own host and serves the source again, so damage done for one row does not
// reach the next.
TEST(VyxMovieData, DamagedBlocksAreRefusedNamingTheMovieAndTheLevelStaysEmpty) {
  for (const Damage& damage : kDamages) {
    SCOPED_TRACE(damage.what);
    RecordingHost host;
    ASSERT_TRUE(RecordingHost::Serve("broken", kSmall));
    // A reference, not a copy: the word has to change in the served block itself for the player to
    // meet it.
    std::vector<uint8_t>& data = Served()["broken"].output.data;
    // Undamaged, the block reads.
    VyxMovieData check;
    std::string error;
    // Shows that the source is sound before it is damaged, so a later refusal comes from the one
    // changed word. The 16 is the root record's offset, as in CharacterRecord.
    ASSERT_TRUE(check.Read(data.data(), static_cast<uint32_t>(data.size()), 16, error)) << error;
    // The finder runs on the undamaged block before the store is made, so the offsets it follows
    // are still good.
    kestrel::StoreBE32(data.data() + damage.field(data), damage.value);
    VyxLoadAnimation("broken", "_level0");
    VyxUpdate(0);
    EXPECT_EQ(LevelData(0), nullptr);
    EXPECT_EQ(VyxDebugIsPlaying(0), -1);
    EXPECT_TRUE(RecordingHost::HasMessage("movie \"broken\" refused"));
  }
}

TEST(VyxMovieWriter, ShapesBecomeTrianglesWithTheirFillsAndLines) {
  kestrel::tools::VyxMovieOutput out;
  std::string error;
  ASSERT_TRUE(kestrel::tools::AssembleVyx(FixtureText("menu.vyxs"), out, error)) << error;
  ASSERT_EQ(out.images.size(), 1u);
  EXPECT_EQ(out.images[0].path, "crest.png");
  // Batches refer to an image by its character number, so this is what tells the bitmap batch from
  // the others.
  const int32_t crest = out.images[0].character;
  // The flags gather over all shapes and batches: each feature has to turn up somewhere in the
  // fixture, in no particular shape.
  bool gradientVaries = false, bitmapFill = false, lineQuads = false;
  for (const kestrel::tools::VyxShapeMesh& shape : out.shapes) {
    for (const kestrel::tools::VyxMeshBatch& batch : shape.batches) {
      ASSERT_EQ(batch.triangles.size() % 3, 0u);
      if (batch.image == crest) {
        bitmapFill = true;
        // A value of 64 shows that u is not scaled to the range 0 to 1 in the writer's mesh.
        EXPECT_EQ(batch.triangles[2].u, 64.0f);
      }
      // One vertex that differs from the first of its batch is enough; a batch of one flat colour
      // leaves the flag as it was.
      for (const auto& v : batch.triangles) gradientVaries |= v.colour != batch.triangles[0].colour;
      for (const auto& v : batch.triangles) lineQuads |= v.colour == 0xC0C0C0FFu;
    }
  }
  EXPECT_TRUE(gradientVaries);
  EXPECT_TRUE(bitmapFill);
  EXPECT_TRUE(lineQuads);
}

TEST(VyxMovieWriter, SourceFaultsNameTheirLine) {
  // The error is a fragment looked for inside the message, so the assembler may put other words
  // around it.
  struct Case {
    const char* source;
    const char* error;
  } cases[] = {
      {"frame\nplace 1 nothing\n", "line 2: no character nothing"},
      {"shape s\n  rect 0 0 1 1\n", "has no end"},
      {"sprite s\nendsprite\nframe\n", "line 2: a sprite needs a frame"},
      {"place 1 2\n", "line 1: place before any frame"},
      {"text t bounds 0 0 1 1\nframe\n", "line 1: a text field needs a font"},
      {"frame\nonclip load\n", "line 2: onclip must follow a place"},
  };
  for (const Case& c : cases) {
    kestrel::tools::VyxMovieOutput out;
    std::string error;
    EXPECT_FALSE(kestrel::tools::AssembleVyx(c.source, out, error)) << c.source;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

}  // namespace
