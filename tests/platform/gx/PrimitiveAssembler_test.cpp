// Primitive assembly: which triangles, segments and points each draw command's vertex
// stream gives, with windings kept and leftover vertices dropped.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gx/PrimitiveAssembler.h"

using namespace kestrel::gx;

namespace {

// Records what the assembler gives as "t(a,b,c)", "l(a,b)" and "p(a)", naming each
// vertex by the index stored in its x.
class Recorder final : public PrimitiveSink {
 public:
  void DrawTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c) override {
    out.push_back("t(" + Name(a) + "," + Name(b) + "," + Name(c) + ")");
  }
  void DrawLine(const ClipVertex& a, const ClipVertex& b) override {
    out.push_back("l(" + Name(a) + "," + Name(b) + ")");
  }
  void DrawPoint(const ClipVertex& p) override { out.push_back("p(" + Name(p) + ")"); }
  // No separators are added because each item ends in a bracket. Comparing the joined string
  // checks the count, order and winding of everything drawn in one go.
  std::string Joined() const {
    std::string s;
    for (const std::string& item : out) s += item;
    return s;
  }
  std::vector<std::string> out;

 private:
  // The cast gives "3" where to_string on the float itself would give "3.000000".
  static std::string Name(const ClipVertex& v) { return std::to_string(static_cast<int>(v.position[0])); }
};

// Vertex i carries i in its x, which is what Recorder reads back as its name. A count of 0 gives
// an empty vector, whose data() may be null.
std::vector<ClipVertex> Numbered(uint32_t count) {
  std::vector<ClipVertex> vertices(count);
  for (uint32_t i = 0; i < count; ++i) vertices[i].position[0] = static_cast<float>(i);
  return vertices;
}

}  // namespace

TEST(PrimitiveAssembler, EachPrimitiveTypeGivesItsTriangleLinesOrPoints) {
  using P = PrimitiveType;
  struct Case {
    P type;
    uint32_t vertices;
    const char* expected;
  };
  // Expected strings fix the corner order as well as the choice of corners. A quad is split along
  // the diagonal from its first to its third vertex, so 0 to 3 give (0,1,2) and (0,2,3). A fan
  // keeps vertex 0 in every triangle, and strips and fans of n vertices give n - 2 triangles,
  // hence nothing from two.
  const Case cases[] = {
      {P::QUADS, 8, "t(0,1,2)t(0,2,3)t(4,5,6)t(4,6,7)"},
      {P::QUADS, 7, "t(0,1,2)t(0,2,3)"},  // an unfinished quad draws nothing
      {P::TRIANGLES, 7, "t(0,1,2)t(3,4,5)"},
      {P::TRIANGLES, 2, ""},
      // Odd strip triangles swap their first two vertices to keep the winding.
      {P::TRIANGLESTRIP, 6, "t(0,1,2)t(2,1,3)t(2,3,4)t(4,3,5)"},
      {P::TRIANGLESTRIP, 2, ""},
      {P::TRIANGLEFAN, 5, "t(0,1,2)t(0,2,3)t(0,3,4)"},
      {P::LINES, 5, "l(0,1)l(2,3)"},
      {P::LINESTRIP, 4, "l(0,1)l(1,2)l(2,3)"},
      {P::LINESTRIP, 1, ""},
      {P::POINTS, 3, "p(0)p(1)p(2)"},
  };
  for (const Case& c : cases) {
    // A new recorder for each case keeps one case's output out of the next comparison.
    Recorder recorder;
    PrimitiveAssembler assembler(recorder);
    const std::vector<ClipVertex> vertices = Numbered(c.vertices);
    assembler.Draw(c.type, vertices.data(), c.vertices);
    // std::hex stays in force on the stream, so std::dec has to come before the vertex count.
    EXPECT_EQ(recorder.Joined(), c.expected) << "type 0x" << std::hex << int(c.type) << std::dec << ", "
                                             << c.vertices << " vertices";
  }
}

// Drives Begin, AddVertex and End by hand, where the table test above passes whole streams to
// Draw.
TEST(PrimitiveAssembler, EveryBeginStartsAFreshPrimitive) {
  Recorder recorder;
  PrimitiveAssembler assembler(recorder);
  const std::vector<ClipVertex> v = Numbered(6);
  ASSERT_TRUE(assembler.Begin(PrimitiveType::TRIANGLES));
  assembler.AddVertex(v[0]);
  assembler.AddVertex(v[1]);
  ASSERT_TRUE(assembler.Begin(PrimitiveType::TRIANGLESTRIP));  // the two above are dropped
  for (int i = 2; i < 6; ++i) assembler.AddVertex(v[i]);
  assembler.End();
  assembler.AddVertex(v[0]);  // outside any primitive: ignored
  // The strip's own first triangle counts as even, so 2,3,4 keeps its order and the next, 3,4,5,
  // comes out as (4,3,5). Vertices 0 and 1 left over from the earlier Begin would show up here as
  // extra or shifted triangles.
  EXPECT_EQ(recorder.Joined(), "t(2,3,4)t(4,3,5)");
}

TEST(PrimitiveAssembler, OnlyTheSevenDrawCommandsStartAPrimitive) {
  struct Case {
    uint8_t command;
    bool accepted;
    PrimitiveType type;
  };
  // Accepted bytes such as 0x9D, 0xA7 and 0xB5 have low bits set, and the type must come out the
  // same without them. For rejected bytes the type column is only a filler and is not compared.
  const Case cases[] = {
      {0x80, true, PrimitiveType::QUADS},         {0x90, true, PrimitiveType::TRIANGLES},
      {0x9D, true, PrimitiveType::TRIANGLESTRIP}, {0xA7, true, PrimitiveType::TRIANGLEFAN},
      {0xA8, true, PrimitiveType::LINES},         {0xB5, true, PrimitiveType::LINESTRIP},
      {0xB8, true, PrimitiveType::POINTS},        {0x88, false, PrimitiveType::QUADS},
      {0xC0, false, PrimitiveType::QUADS},        {0x00, false, PrimitiveType::QUADS},
      {0x40, false, PrimitiveType::QUADS},        {0xF8, false, PrimitiveType::QUADS},
  };
  for (const Case& c : cases) {
    PrimitiveType type = PrimitiveType::QUADS;
    // The int cast makes the byte print as a number, since a uint8_t would stream as a character.
    EXPECT_EQ(PrimitiveFromCommand(c.command, type), c.accepted) << "command 0x" << std::hex << int(c.command);
    if (c.accepted) {
      EXPECT_EQ(type, c.type) << "command 0x" << std::hex << int(c.command);
    }
  }
  // A value that is not a primitive draws nothing.
  Recorder recorder;
  PrimitiveAssembler assembler(recorder);
  const std::vector<ClipVertex> v = Numbered(3);
  EXPECT_FALSE(assembler.Begin(static_cast<PrimitiveType>(0x88)));
  // Begin takes a bare type value, not a command byte, so low bits are not stripped here and 0x91
  // is refused.
  EXPECT_FALSE(assembler.Begin(static_cast<PrimitiveType>(0x91)));
  // Three vertices would complete a triangle if a refused Begin had left a primitive open.
  for (const ClipVertex& vertex : v) assembler.AddVertex(vertex);
  EXPECT_TRUE(recorder.out.empty());
}

TEST(PrimitiveAssembler, TriangleCornerIndicesAreTheTrianglesTheAssemblerGives) {
  // Every type at every count up to nine vertices, leftovers included.
  using P = PrimitiveType;
  const P triangleTypes[] = {P::QUADS, P::TRIANGLES, P::TRIANGLESTRIP, P::TRIANGLEFAN};
  for (const P type : triangleTypes) {
    // Nine vertices cover repeats and leftovers together: two quads with one vertex over, three
    // whole triangles, or seven strip or fan triangles.
    for (uint32_t count = 0; count <= 9; ++count) {
      Recorder recorder;
      PrimitiveAssembler assembler(recorder);
      const std::vector<ClipVertex> vertices = Numbered(count);
      assembler.Draw(type, vertices.data(), count);
      std::string walked;
      // The result tells whether the type is made of triangles, not whether one was produced, so
      // it is true even for a count of 0.
      EXPECT_TRUE(ForEachTriangle(type, count, [&](uint32_t i, uint32_t j, uint32_t k) {
        walked += "t(" + std::to_string(i) + "," + std::to_string(j) + "," + std::to_string(k) + ")";
      }));
      EXPECT_EQ(walked, recorder.Joined()) << "type 0x" << std::hex << int(type) << std::dec << ", " << count
                                           << " vertices";
    }
  }
  const P others[] = {P::LINES, P::LINESTRIP, P::POINTS, static_cast<P>(0x88)};
  for (const P type : others) {
    // Six vertices would be enough for triangles, so the callback fails the test if it is called
    // at all before false is returned.
    EXPECT_FALSE(ForEachTriangle(type, 6, [](uint32_t, uint32_t, uint32_t) { ADD_FAILURE(); }));
  }
}
