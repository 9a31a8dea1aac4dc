// Serialised images: the class hash, restoring objects, raw blocks, block tables and
// texts in place, the first-reference rule and its rounding, dispatch through the
// class tables, the class registry, and images that must be refused.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/CMatrix.h"
#include "core/IRegisterSerializable.h"
#include "core/Serialize.h"
#include "core/VOP.h"
#include "tools/writers/ImageBuilder.h"

namespace {

using kestrel::be_f32;
using kestrel::be_i32;
using kestrel::be_u32;
using kestrel::ConsolePtr;
using kestrel::LoadBE32;
using kestrel::StoreBE32;
using kestrel::ToConsole;
using kestrel::tools::ImageBuilder;
using Serialize::In;

// Counts TestNode::Serialize calls. A test sets it to zero before restoring, and the total then
// shows whether a shared object was restored more than once.
int g_nodeSerializeCalls = 0;

// value, next, other, name, data (dataCount big-endian words).
struct TestNode {
  // The class word comes first in each object. In an image it holds the hash of the class name,
  // and restoring replaces it with the address of the class table.
  Serialize::Serializable base;
  be_u32 value;
  ConsolePtr<TestNode> next;
  ConsolePtr<Serialize::Serializable> other;
  Serialize::string name;
  ConsolePtr<be_u32> data;
  // Read in place through its big-endian type, so Serialize doesn't stream it. It can be used
  // there before data is converted.
  be_u32 dataCount;

  // The hash of this text is what an image stores, so it has to match the name the tests pass to
  // AddObject.
  static constexpr char kClassName[] = "TestNode";
  static const Serialize::SerializableTable kTable;
  // Converts the pointers in field order, and each one restores its target before the next is
  // looked at. Inside the struct the name Serialize means this method, hence the leading :: for
  // the namespace. The byte count is computed in 64 bits because a count of 0x40000000 times 4
  // would be 0 in 32.
  void Serialize(::Serialize::In& in) {
    ++g_nodeSerializeCalls;
    in >> next >> other >> name >> ::Serialize::Blob(data, uint64_t{dataCount} * 4, 4);
  }
};
// The tests write fields by offset: value 4, next 8, other 12, name 16 with its length at 20, data
// 24, dataCount 28. A change of layout has to stop the build here.
static_assert(sizeof(TestNode) == 32);
// constinit guarantees that the table is complete before any constructor runs at startup, so the
// restorer below can take it whatever the order of initialisation.
constinit const Serialize::SerializableTable TestNode::kTable = Serialize::MakeTable<TestNode>();
Serialize::RegisterSerializable g_testNodeRestorer{Serialize::TableFor<TestNode>()};

// 13 bytes: restored objects round to 16.
struct TestOdd {
  Serialize::Serializable base;
  // Nine bytes after the 4-byte class word give the odd size of 13. That is only possible because
  // the base has no alignment above one byte.
  uint8_t bytes[9];

  static constexpr char kClassName[] = "TestOdd";
  static const Serialize::SerializableTable kTable;
  void Serialize(::Serialize::In&) {}
};
static_assert(sizeof(TestOdd) == 13);
constinit const Serialize::SerializableTable TestOdd::kTable = Serialize::MakeTable<TestOdd>();
Serialize::RegisterSerializable g_testOddRestorer{Serialize::TableFor<TestOdd>()};

// A block table as the object's tail; its size follows the count.
struct TestTable {
  Serialize::Serializable base;
  // The count is at offset 4 and the entries start at 8, each a block pointer followed by a size.
  Serialize::BLOB_table table;

  static constexpr char kClassName[] = "TestTable";
  static const Serialize::SerializableTable kTable;
  // Computes the object's size from the count in the image, so the value can't be trusted yet. A
  // negative count is taken as no entries, and a result beyond 32 bits is held at UINT32_MAX so
  // that it stays too large instead of wrapping to a small one. Two entries give 8 + 2 * 8 = 24.
  uint32_t SizeOf() const {
    const int32_t count = table.count;
    const uint64_t size = 8 + (count > 0 ? uint64_t{static_cast<uint32_t>(count)} * 8 : 0);
    return size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
  }
  void Serialize(::Serialize::In& in) { in >> table; }
};
constinit const Serialize::SerializableTable TestTable::kTable =
    Serialize::MakeTable<TestTable>();
Serialize::RegisterSerializable g_testTableRestorer{Serialize::TableFor<TestTable>()};

// A hierarchy with an operation of its own: Shape's table adds Area.
struct Shape;
// The common table must stay the first member, so that the one address in an object's class word
// serves both the generic operations and Area.
struct ShapeTable {
  Serialize::SerializableTable base;
  float (*Area)(const Shape*);
};

// The shared start of Square and Circle. It has no table of its own and isn't registered, so an
// image can only hold the derived classes. The Table alias makes DispatchTable return a
// ShapeTable, where Area can be found.
struct Shape {
  Serialize::Serializable base;
  be_f32 scale;

  using Table = ShapeTable;
  static constexpr char kClassName[] = "Shape";
  // Works only once the class word holds a table address, that is after restoring or after
  // Construct. Before that it still holds a hash or zero.
  float Area() const { return Serialize::DispatchTable(*this)->Area(this); }
};

struct Square {
  // Has to be the first member: a pointer to the Shape is then also a pointer to the Square, which
  // the cast in Area relies on.
  Shape base;
  be_f32 side;

  static constexpr char kClassName[] = "Square";
  static const ShapeTable kTable;
  void Serialize(::Serialize::In&) {}
};
// The lambda captures nothing, so it converts to a plain function pointer and the table can still
// be a constant.
constinit const ShapeTable Square::kTable{
    Serialize::MakeTable<Square>(), [](const Shape* shape) {
      const auto* square = reinterpret_cast<const Square*>(shape);
      return square->side * square->side * shape->scale;
    }};
Serialize::RegisterSerializable g_squareRestorer{Serialize::TableFor<Square>()};

struct Circle {
  Shape base;
  be_f32 radius;

  static constexpr char kClassName[] = "Circle";
  static const ShapeTable kTable;
  void Serialize(::Serialize::In&) {}
};
constinit const ShapeTable Circle::kTable{
    Serialize::MakeTable<Circle>(), [](const Shape* shape) {
      const auto* circle = reinterpret_cast<const Circle*>(shape);
      // The factor is exactly 3, so scale 1 and radius 2 give exactly 12 and the result can be
      // compared for equality.
      return 3.0f * circle->radius * circle->radius * shape->scale;
    }};
Serialize::RegisterSerializable g_circleRestorer{Serialize::TableFor<Circle>()};

// Field offsets used by the tests: first 4, second 8, all 12, allCount 16.
struct ShapeHolder {
  Serialize::Serializable base;
  ConsolePtr<Shape> first;
  ConsolePtr<Shape> second;
  // Points at an array of pointers. Restoring it takes two steps, first the array as a block and
  // then each of its allCount elements as an object.
  ConsolePtr<ConsolePtr<Shape>> all;
  be_u32 allCount;

  static constexpr char kClassName[] = "ShapeHolder";
  static const Serialize::SerializableTable kTable;
  void Serialize(::Serialize::In& in) {
    in >> first >> second >> ::Serialize::Objects(all, allCount);
  }
};
constinit const Serialize::SerializableTable ShapeHolder::kTable =
    Serialize::MakeTable<ShapeHolder>();
Serialize::RegisterSerializable g_shapeHolderRestorer{Serialize::TableFor<ShapeHolder>()};

// Two class names with the same hash (0x62B69198), registered only in a test registry.
struct ClashA {
  Serialize::Serializable base;
  static constexpr char kClassName[] = "Shape5496";
  static const Serialize::SerializableTable kTable;
  void Serialize(::Serialize::In&) {}
};
constinit const Serialize::SerializableTable ClashA::kTable = Serialize::MakeTable<ClashA>();
struct ClashB {
  Serialize::Serializable base;
  static constexpr char kClassName[] = "Shape6181";
  static const Serialize::SerializableTable kTable;
  void Serialize(::Serialize::In&) {}
};
constinit const Serialize::SerializableTable ClashB::kTable = Serialize::MakeTable<ClashB>();

// A plain number has no class table, so a pointer to one must be streamed with Blob and not as an
// object.
static_assert(!Serialize::Restorable<be_u32>);
static_assert(Serialize::Restorable<Square>);

// An image copied into console memory of exactly its size, released at the end.
class ArenaImage {
 public:
  // Copies the bytes because restoring rewrites the image in place, which leaves the original for
  // further use. An empty image still allocates one byte, so there is a block to free, while
  // size() reports 0.
  explicit ArenaImage(const std::vector<uint8_t>& bytes) : m_size(static_cast<uint32_t>(bytes.size())) {
    m_block = static_cast<uint8_t*>(VOP_alloc("image test", bytes.empty() ? 1 : m_size, 0));
    std::memcpy(m_block, bytes.data(), bytes.size());
  }
  // Objects restored from the image lie inside this block, so no pointer to them may be used after
  // the ArenaImage has gone.
  ~ArenaImage() { VOP_free(m_block); }
  uint8_t* data() const { return m_block; }
  uint32_t size() const { return m_size; }

 private:
  uint8_t* m_block;
  uint32_t m_size;
};

std::vector<uint8_t> ZeroBytes(size_t size) { return std::vector<uint8_t>(size, 0); }

// The class word is left at zero, as the builder fills it in from the class name passed to
// AddObject. Pointers also stay zero, which means null, until the builder sets them.
std::vector<uint8_t> NodeBytes(uint32_t value, uint32_t dataCount = 0) {
  std::vector<uint8_t> bytes = ZeroBytes(sizeof(TestNode));
  StoreBE32(&bytes[4], value);
  StoreBE32(&bytes[28], dataCount);
  return bytes;
}

uint32_t AddressOf(const void* p) { return ToConsole(p); }

TEST(SerialisedImage, ClassHashIsOneAtATimeOverSignedBytesWithArithmeticShifts) {
  struct Case {
    const char* name;
    uint32_t hash;
  };
  const Case cases[] = {
      {"abc", 0xED131F5Bu},
      {"Abc", 0x5BF104D5u},  // logical shifts would give 0x28D104D5
      {"", 0u},
      {"Shape5496", 0x62B69198u},
      {"Shape6181", 0x62B69198u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(static_cast<uint32_t>(Serialize::ClassHash(c.name)), c.hash);
  }
  // The hash must also work at compile time, where constant class tables need it.
  static_assert(static_cast<uint32_t>(Serialize::ClassHash("abc")) == 0xED131F5Bu);
}

TEST(SerialisedImage, RestoresNestedObjectsTextsAndRawBlocksInPlace) {
  ImageBuilder builder;
  const auto root = builder.AddObject("TestNode", NodeBytes(1));
  const auto child = builder.AddObject("TestNode", NodeBytes(2, 3));
  const auto name = builder.AddText("second");
  std::vector<uint8_t> words = ZeroBytes(12);
  StoreBE32(&words[0], 10);
  StoreBE32(&words[4], 20);
  StoreBE32(&words[8], 30);
  const auto data = builder.AddBlob(words, 4);
  const auto odd = builder.AddObject("TestOdd", ZeroBytes(13));
  builder.Pointer(root, 8, child);
  builder.Pointer(root, 12, odd);
  builder.Text(child, 16, name);
  builder.Pointer(child, 24, data);
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(builder.Build(root, bytes, error)) << error;
  // First-reference order: root, child, its text and data, then the root's other.
  EXPECT_EQ(builder.OffsetOf(child), 32u);
  EXPECT_EQ(builder.OffsetOf(name), 64u);
  EXPECT_EQ(builder.OffsetOf(data), 72u);
  EXPECT_EQ(builder.OffsetOf(odd), 84u);

  ArenaImage image(bytes);
  g_nodeSerializeCalls = 0;
  In in(image.data(), image.size(), "nested.img");
  TestNode* node = in.RootObject<TestNode>();
  ASSERT_TRUE(in) << in.Error();
  ASSERT_EQ(static_cast<void*>(node), image.data());
  EXPECT_EQ(in.RestoredEnd(), image.size());
  // One call for the root and one for the child. The TestOdd has its own Serialize, which doesn't
  // count.
  EXPECT_EQ(g_nodeSerializeCalls, 2);

  // Class words hold table addresses, pointers hold addresses inside the image.
  EXPECT_EQ(node->base.dispatch.address(), AddressOf(&TestNode::kTable));
  TestNode* second = node->next.get();
  EXPECT_EQ(reinterpret_cast<uint8_t*>(second), image.data() + 32);
  EXPECT_EQ(node->value, 1u);
  EXPECT_EQ(second->value, 2u);
  EXPECT_FALSE(second->next);
  EXPECT_STREQ(second->name.c_str(), "second");
  EXPECT_EQ(second->name.length, 6u);
  EXPECT_EQ(second->data.get()[2], 30u);
  // Reads the raw word of the child's data pointer at 32 + 24 = 56, to show that the stored offset
  // 72 was replaced by an address.
  EXPECT_EQ(LoadBE32(image.data() + 32 + 24), AddressOf(image.data() + 72));
  auto* other = Serialize::As<TestOdd>(node->other.get());
  ASSERT_NE(other, nullptr);
  // As compares the class before it casts, so asking for the wrong class gives null and not a
  // misread object.
  EXPECT_EQ(Serialize::As<TestNode>(node->other.get()), nullptr);

  // The generic operations go through the table.
  Serialize::Serializable& generic = Serialize::AsSerializable(*node);
  EXPECT_STREQ(generic.ClassName(), "TestNode");
  EXPECT_EQ(generic.SizeOf(), 32u);
  EXPECT_EQ(generic.Substitution(), &generic);
  EXPECT_STREQ(node->other->ClassName(), "TestOdd");
  EXPECT_EQ(node->other->SizeOf(), 13u);
}

TEST(SerialisedImage, RestoresARootStructureStartedByTheFormat) {
  // A plain structure without a class word. RootObject can't restore it, because there is no hash
  // to look up.
  struct Root {
    be_u32 count;
    ConsolePtr<TestNode> node;
    Serialize::Matrix matrix;
  };
  ImageBuilder builder;
  const auto root = builder.AddBlob(ZeroBytes(sizeof(Root)));
  const auto node = builder.AddObject("TestNode", NodeBytes(7));
  builder.Pointer(root, 4, node);
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(builder.Build(root, bytes, error)) << error;
  StoreBE32(&bytes[8], 0x3F800000u);  // matrix.m[0][0] = 1.0f

  ArenaImage image(bytes);
  In in(image.data(), image.size(), "root.img");
  auto* rootStruct = reinterpret_cast<Root*>(image.data());
  // Declares the root's bytes as already restored, so that new blocks are expected behind them. It
  // has to come before the first pointer is streamed.
  in.start(rootStruct, sizeof(Root));
  in >> rootStruct->node >> rootStruct->matrix;
  ASSERT_TRUE(in) << in.Error();
  EXPECT_EQ(rootStruct->node->value, 7u);
  EXPECT_EQ(rootStruct->matrix.Get().m[0][0], 1.0f);
  EXPECT_EQ(in.RestoredEnd(), image.size());
}

TEST(SerialisedImage, SharedObjectsAreRestoredOnceAndCyclesEnd) {
  ImageBuilder builder;
  const auto a = builder.AddObject("TestNode", NodeBytes(1));
  const auto b = builder.AddObject("TestNode", NodeBytes(2));
  const auto c = builder.AddObject("TestNode", NodeBytes(3));
  builder.Pointer(a, 8, b);   // first reference: restores b
  builder.Pointer(a, 12, b);  // back reference
  builder.Pointer(b, 8, c);
  builder.Pointer(b, 12, b);  // to itself
  builder.Pointer(c, 8, b);   // back up the chain
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(builder.Build(a, bytes, error)) << error;

  ArenaImage image(bytes);
  g_nodeSerializeCalls = 0;
  In in(image.data(), image.size(), "cycle.img");
  TestNode* root = in.RootObject<TestNode>();
  ASSERT_TRUE(in) << in.Error();
  // Four pointers lead to b, yet it is restored once: three objects, three calls.
  EXPECT_EQ(g_nodeSerializeCalls, 3);
  TestNode* second = root->next.get();
  TestNode* third = second->next.get();
  // The field is typed as the common base, so it is compared with the address of the base member,
  // which is also where the object starts.
  EXPECT_EQ(root->other.get(), &second->base);
  EXPECT_EQ(second->other.get(), &second->base);
  EXPECT_EQ(third->next.get(), second);
  EXPECT_EQ(third->value, 3u);

  // The image start is offset 0, which reads as null: nothing can point at the root.
  builder.Pointer(c, 12, a);
  // The pointer would have to be stored as offset 0, so the builder has to refuse it instead of
  // writing what reads back as null.
  EXPECT_FALSE(builder.Build(a, bytes, error));
}

// Each case restores one field of a 16-byte root structure whose target lies at
// offset 16, and checks how far the restored region moves.
TEST(SerialisedImage, EachNewBlockMovesTheRestoredEndByItsRoundedSize) {
  struct Case {
    const char* name;
    std::function<void(uint8_t* image)> lay;
    std::function<void(In& in, uint8_t* image)> restore;
    // The expected distance beyond the 16-byte root, after rounding up to the unit that belongs to
    // the kind of block.
    uint64_t moved;
  };
  // The sizes differ by kind. A text counts its terminator, so length 5 needs 6 bytes and takes 8.
  // A table entry takes at least 128 bytes even for 1. A raw block rounds to the alignment it is
  // given, so 5 bytes take 16 or stay 5. Null and a target inside the root move nothing.
  const Case cases[] = {
      {"text of length 5",
       [](uint8_t* image) {
         StoreBE32(image, 16);
         StoreBE32(image + 4, 5);
         // Six bytes are copied, so the terminator comes along: a text without one is refused.
         std::memcpy(image + 16, "hello", 6);
       },
       [](In& in, uint8_t* image) { in >> *reinterpret_cast<Serialize::string*>(image); }, 8},
      {"object of 13 bytes",
       [](uint8_t* image) {
         StoreBE32(image, 16);
         // The target needs a known class word, since restoring an object starts with looking up
         // its hash.
         StoreBE32(image + 16, static_cast<uint32_t>(Serialize::ClassHash("TestOdd")));
       },
       [](In& in, uint8_t* image) {
         in >> *reinterpret_cast<ConsolePtr<TestOdd>*>(image);
       },
       16},
      {"block table entry of 1 byte",
       [](uint8_t* image) {
         StoreBE32(image, 1);
         StoreBE32(image + 4, 16);
         StoreBE32(image + 8, 1);
       },
       [](In& in, uint8_t* image) { in >> *reinterpret_cast<Serialize::BLOB_table*>(image); },
       128},
      {"raw block of 5 bytes aligned to 16", [](uint8_t* image) { StoreBE32(image, 16); },
       [](In& in, uint8_t* image) {
         in >> Serialize::Blob(*reinterpret_cast<ConsolePtr<uint8_t>*>(image), 5, 16);
       },
       16},
      {"raw block of 5 bytes aligned to 1", [](uint8_t* image) { StoreBE32(image, 16); },
       [](In& in, uint8_t* image) {
         in >> Serialize::Blob(*reinterpret_cast<ConsolePtr<uint8_t>*>(image), 5, 1);
       },
       5},
      {"character array of 5 with alignment 0 (at least 4)",
       [](uint8_t* image) { StoreBE32(image, 16); },
       [](In& in, uint8_t* image) {
         in >> Serialize::Array(*reinterpret_cast<ConsolePtr<char>*>(image), 5, 0);
       },
       8},
      {"null object pointer", [](uint8_t*) {},
       [](In& in, uint8_t* image) { in >> *reinterpret_cast<ConsolePtr<TestNode>*>(image); }, 0},
      {"back reference into the root", [](uint8_t* image) { StoreBE32(image, 8); },
       [](In& in, uint8_t* image) {
         in >> Serialize::Blob(*reinterpret_cast<ConsolePtr<uint8_t>*>(image), 4, 4);
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The largest move ends at 16 + 128 = 144, so 256 bytes leave room for each of the cases.
    std::vector<uint8_t> zeros(256, 0);
    ArenaImage image(zeros);
    c.lay(image.data());
    In in(image.data(), image.size(), "rounding.img");
    // With the first 16 bytes declared as restored, offset 16 counts as a new block and offset 8
    // as a back reference.
    in.start(image.data(), 16);
    c.restore(in, image.data());
    ASSERT_TRUE(in) << in.Error();
    EXPECT_EQ(in.RestoredEnd(), 16 + c.moved);
  }
}

TEST(SerialisedImage, DerivedOperationsGoThroughTheClassTable) {
  ImageBuilder builder;
  std::vector<uint8_t> holderBytes = ZeroBytes(sizeof(ShapeHolder));
  StoreBE32(&holderBytes[16], 3);
  const auto holder = builder.AddObject("ShapeHolder", holderBytes);
  std::vector<uint8_t> squareBytes = ZeroBytes(sizeof(Square));
  // Scale is at offset 4 and side at 8, so the area comes to 3 * 3 * 2 = 18. The circle below uses
  // the same offsets for scale 1 and radius 2: 3 * 2 * 2 * 1 = 12.
  kestrel::StoreBEFloat(&squareBytes[4], 2.0f);
  kestrel::StoreBEFloat(&squareBytes[8], 3.0f);
  const auto square = builder.AddObject("Square", squareBytes);
  std::vector<uint8_t> circleBytes = ZeroBytes(sizeof(Circle));
  kestrel::StoreBEFloat(&circleBytes[4], 1.0f);
  kestrel::StoreBEFloat(&circleBytes[8], 2.0f);
  const auto circle = builder.AddObject("Circle", circleBytes);
  // Three pointers of 4 bytes, matching the count of 3 written at offset 16 of the holder.
  const auto array = builder.AddBlob(ZeroBytes(12), 4);
  builder.Pointer(holder, 4, square);
  builder.Pointer(holder, 8, circle);
  builder.Pointer(holder, 12, array);
  builder.Pointer(array, 0, circle);   // back references
  builder.Pointer(array, 4, ImageBuilder::kNull);
  builder.Pointer(array, 8, square);
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(builder.Build(holder, bytes, error)) << error;

  ArenaImage image(bytes);
  In in(image.data(), image.size(), "shapes.img");
  ShapeHolder* shapes = in.RootObject<ShapeHolder>();
  ASSERT_TRUE(in) << in.Error();
  EXPECT_EQ(shapes->first->Area(), 18.0f);
  EXPECT_EQ(shapes->second->Area(), 12.0f);
  ConsolePtr<Shape>* all = shapes->all.get();
  // The array element and the field lead to the same object, not to a second copy of the circle.
  EXPECT_EQ(all[0].get(), shapes->second.get());
  EXPECT_FALSE(all[1]);
  EXPECT_EQ(all[2]->Area(), 18.0f);
  EXPECT_EQ(Serialize::DispatchTable(*shapes->first), &Square::kTable);
  EXPECT_STREQ(Serialize::AsSerializable(*shapes->second).ClassName(), "Circle");
}

TEST(SerialisedImage, ClassesWhoseNamesHashAlikeAreBothRefused) {
  // A registry apart from the program's one, so the clashing names can't affect other tests. All
  // are static, so the restorers it hands out remain valid until the program ends.
  static Serialize::SerializableRegistry registry;
  static Serialize::RegisterSerializable clashA{Serialize::TableFor<ClashA>(), registry};
  static Serialize::RegisterSerializable clashB{Serialize::TableFor<ClashB>(), registry};
  static Serialize::RegisterSerializable odd{Serialize::TableFor<TestOdd>(), registry};
  static Serialize::RegisterSerializable oddAgain{Serialize::TableFor<TestOdd>(), registry};

  // The program's registry restores by hash as well.
  TestOdd built{};
  // DoRestore writes the class word of the object it is given and returns the table it found, so
  // the zeroed TestOdd can answer ClassName afterwards.
  ASSERT_EQ(Serialize::IRegisterSerializable::DoRestore(Serialize::ClassHash("TestOdd"),
                                                         &built.base),
            &TestOdd::kTable);
  EXPECT_STREQ(built.base.ClassName(), "TestOdd");
  Square square{};
  // Gives an object made in code its class word, without any image or hash lookup.
  Serialize::Construct(square);
  EXPECT_EQ(Serialize::DispatchTable(square.base), &Square::kTable);
  // The clashing classes were registered in the local registry only, so the program's registry
  // doesn't know this hash.
  EXPECT_EQ(Serialize::IRegisterSerializable::DoRestore(Serialize::ClassHash("Shape5496"),
                                                         &built.base),
            nullptr);

  // For a shared hash Find gives no restorer at all, since choosing either could be wrong, and
  // reports the two classes in sharing.
  const auto lookup = registry.Find(Serialize::ClassHash("Shape6181"));
  EXPECT_EQ(lookup.restorer, nullptr);
  ASSERT_NE(lookup.sharing[0], nullptr);
  ASSERT_NE(lookup.sharing[1], nullptr);
  // Compares the texts, not the pointers, and asks only that they differ, so the order of the two
  // doesn't matter.
  EXPECT_NE(std::string(lookup.sharing[0]->Name()), lookup.sharing[1]->Name());
  // The same class registered twice is simply that class.
  EXPECT_EQ(registry.Find(Serialize::ClassHash("TestOdd")).restorer->Table(), &TestOdd::kTable);
  EXPECT_EQ(registry.Find(Serialize::ClassHash("TestNode")).restorer, nullptr);

  ImageBuilder builder;
  builder.AddObject("Shape5496", ZeroBytes(4));
  std::vector<uint8_t> bytes;
  std::string error;
  // Blocks are numbered in the order they were added, so 0 is the object above.
  ASSERT_TRUE(builder.Build(0, bytes, error)) << error;
  ArenaImage image(bytes);
  // The fourth argument makes the image look up its classes in the local registry instead of the
  // program's.
  In in(image.data(), image.size(), "clash.img", &registry);
  EXPECT_EQ(in.RootObject<Serialize::Serializable>(), nullptr);
  EXPECT_NE(std::string(in.Error()).find("shared by classes"), std::string::npos) << in.Error();
}

// The image every corrupt case starts from:
//   root TestNode -> next TestNode (name "child", data 2 words) ; other -> TestTable (2 blocks)
struct SampleImage {
  // The built image with the offset of each block, so that a corrupt case can patch a field
  // relative to its block instead of by a fixed number.
  std::vector<uint8_t> bytes;
  uint32_t root, child, text, data, table, block0, block1;
};

SampleImage BuildSample() {
  ImageBuilder builder;
  const auto root = builder.AddObject("TestNode", NodeBytes(1));
  const auto child = builder.AddObject("TestNode", NodeBytes(2, 2));
  const auto text = builder.AddText("child");
  const auto data = builder.AddBlob(ZeroBytes(8), 4);
  // 8 bytes for the class word and the count, then two entries of 8 bytes. BlockTable fills in
  // everything but the class word.
  std::vector<uint8_t> tableBytes = ZeroBytes(8 + 16);
  const auto table = builder.AddObject("TestTable", tableBytes);
  const auto block0 = builder.AddBlob(ZeroBytes(3), 1);
  const auto block1 = builder.AddBlob(ZeroBytes(200), 1);
  builder.Pointer(root, 8, child);
  builder.Pointer(root, 12, table);
  builder.Text(child, 16, text);
  builder.Pointer(child, 24, data);
  builder.BlockTable(table, 4, {block0, block1});
  SampleImage sample;
  std::string error;
  EXPECT_TRUE(builder.Build(root, sample.bytes, error)) << error;
  sample.root = builder.OffsetOf(root);
  sample.child = builder.OffsetOf(child);
  sample.text = builder.OffsetOf(text);
  sample.data = builder.OffsetOf(data);
  sample.table = builder.OffsetOf(table);
  sample.block0 = builder.OffsetOf(block0);
  sample.block1 = builder.OffsetOf(block1);
  return sample;
}

// The unchanged sample has to restore, so that each refusal in the next test can be put down to
// the change made there.
TEST(SerialisedImage, TheSampleImageRestores) {
  SampleImage sample = BuildSample();
  ArenaImage image(sample.bytes);
  In in(image.data(), image.size(), "sample.img");
  TestNode* root = in.RootObject<TestNode>();
  ASSERT_TRUE(in) << in.Error();
  auto* table = Serialize::As<TestTable>(root->other.get());
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->table.Entries()[1].block.get(), image.data() + sample.block1);
  // The first block has only 3 bytes, but the next one starts a full 128 further on.
  EXPECT_EQ(sample.block1 - sample.block0, 128u);
  EXPECT_EQ(in.RestoredEnd(), image.size());
}

TEST(SerialisedImage, CorruptImagesAreRefusedWithAReason) {
  const SampleImage sample = BuildSample();
  const uint32_t size = static_cast<uint32_t>(sample.bytes.size());
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> corrupt;
    const char* reason;
  };
  // Each case patches the sample where one particular check has to catch it. The count 0x40000000
  // times 4 bytes is 2^32, which is 0 in 32 bits, and the text length 0xFFFFFFF0 added to the
  // text's offset wraps in the same way. A table count of 0x10000000 asks for 2 GB and 8 bytes,
  // far beyond the image.
  const Case cases[] = {
      {"unknown class at the root",
       [](std::vector<uint8_t>& b) { StoreBE32(&b[0], 0x12345678); }, "unknown class hash 0x12345678"},
      {"unknown class deeper in",
       [&](std::vector<uint8_t>& b) { StoreBE32(&b[sample.table], 0xDEADBEEF); },
       "unknown class hash 0xDEADBEEF"},
      {"pointer past the end", [&](std::vector<uint8_t>& b) { StoreBE32(&b[8], size); },
       "runs past"},
      {"object too close to the end",
       [&](std::vector<uint8_t>& b) {
         StoreBE32(&b[12], size - 8);
         // The class word itself is valid, so the lookup succeeds and the refusal has to come from
         // the size: 8 bytes remain where a TestNode needs 32.
         StoreBE32(&b[size - 8], static_cast<uint32_t>(Serialize::ClassHash("TestNode")));
       },
       "needs 32 bytes"},
      {"object size from data past the end",
       [&](std::vector<uint8_t>& b) { StoreBE32(&b[sample.table + 4], 0x10000000); },
       "gives a size"},
      {"text not terminated",
       [&](std::vector<uint8_t>& b) { b[sample.text + 5] = 'x'; }, "not terminated"},
      {"text length past the end",
       [&](std::vector<uint8_t>& b) { StoreBE32(&b[sample.child + 20], 0xFFFFFFF0u); },
       "runs past"},
      {"raw block count that would wrap",
       [&](std::vector<uint8_t>& b) { StoreBE32(&b[sample.child + 28], 0x40000000u); },
       "runs past"},
      {"block table entry of negative size",
       [&](std::vector<uint8_t>& b) { StoreBE32(&b[sample.table + 12], 0xFFFFFFFFu); },
       "negative size"},
      {"object pointer back into a text",
       [&](std::vector<uint8_t>& b) { StoreBE32(&b[12], sample.text); },
       "no object was restored"},
      {"object pointer into the middle of an object",
       [&](std::vector<uint8_t>& b) { StoreBE32(&b[12], sample.child + 4); },
       "no object was restored"},
      {"object pointer to offset 1",
       [&](std::vector<uint8_t>& b) { StoreBE32(&b[sample.child + 12], 1); },
       "no object was restored"},
      {"object of the wrong class in a typed field",
       [&](std::vector<uint8_t>& b) {
         // TestOdd is a registered class, so this passes the lookup and has to be caught by the
         // type of the field that points at it.
         StoreBE32(&b[sample.child], static_cast<uint32_t>(Serialize::ClassHash("TestOdd")));
       },
       "is a TestOdd where a TestNode is expected"},
      {"text ending in a pointer still to be converted",
       [&](std::vector<uint8_t>& b) {
         // The child's name points back at its own length word; the zero after it is
         // the high byte of the data pointer, which is converted next.
         StoreBE32(&b[sample.child + 16], sample.child + 20);
         // A length of 4 covers the length word at 20 to 23 exactly, so the byte checked as the
         // terminator is the one at 24.
         StoreBE32(&b[sample.child + 20], 4);
       },
       "relied on it"},
      {"image too short for an object", [](std::vector<uint8_t>& b) { b.resize(3); },
       "holds no object"},
      {"empty image", [](std::vector<uint8_t>& b) { b.clear(); }, "no image"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = sample.bytes;
    c.corrupt(bytes);
    // The block is made after the change, so it has exactly the changed size, also where the case
    // shortens the image.
    ArenaImage image(bytes);
    In in(image.data(), image.size(), "corrupt.img");
    EXPECT_EQ(in.RootObject<TestNode>(), nullptr);
    EXPECT_TRUE(in.Failed());
    EXPECT_NE(std::string(in.Error()).find(c.reason), std::string::npos) << in.Error();
  }
}

// A back reference may point into a block whose later pointers are still offsets.
// What a check read there must not change when those pointers are converted.
TEST(SerialisedImage, APointerCheckedThroughABackReferenceIsNeverRewritten) {
  ImageBuilder builder;
  // A data count of 1 together with a real block makes the root's pointer at 24 one that has to be
  // converted. Had it been null, there would be nothing to rewrite.
  const auto root = builder.AddObject("TestNode", NodeBytes(1, 1));
  std::vector<uint8_t> holderBytes = ZeroBytes(sizeof(ShapeHolder));
  StoreBE32(&holderBytes[16], 1);
  const auto holder = builder.AddObject("ShapeHolder", holderBytes);
  const auto data = builder.AddBlob(ZeroBytes(4), 4);
  // The root's other at 12 is streamed before its data at 24, so the holder is restored while the
  // data pointer is still an offset.
  builder.Pointer(root, 12, holder);
  builder.Pointer(root, 24, data);
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(builder.Build(root, bytes, error)) << error;
  // The holder's one-element array is the root's bytes 21-24: three zero bytes of the
  // root's (null) text length and the high byte of its data pointer, converted after
  // the holder is restored. Read now, the element is null.
  StoreBE32(&bytes[builder.OffsetOf(holder) + 12], 21);

  ArenaImage image(bytes);
  In in(image.data(), image.size(), "overlap.img");
  EXPECT_EQ(in.RootObject<TestNode>(), nullptr);
  // The error names offset 24, the pointer whose conversion would change a byte the null check had
  // already read.
  EXPECT_NE(std::string(in.Error()).find("offset 24 would be rewritten"), std::string::npos)
      << in.Error();
}

TEST(SerialisedImage, ObjectsNestingBeyondTheLimitAreRefused) {
  // The limit counts the root too: a chain of kMaxNesting objects must restore, and one more must
  // be refused.
  for (const int depth : {In::kMaxNesting, In::kMaxNesting + 1}) {
    SCOPED_TRACE(depth);
    ImageBuilder builder;
    ImageBuilder::Block previous = builder.AddObject("TestNode", NodeBytes(0));
    for (int i = 1; i < depth; ++i) {
      const ImageBuilder::Block node = builder.AddObject("TestNode", NodeBytes(i));
      // Each node hangs on the next field of the one before, so restoring it nests one level
      // deeper.
      builder.Pointer(previous, 8, node);
      previous = node;
    }
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(builder.Build(0, bytes, error)) << error;
    ArenaImage image(bytes);
    In in(image.data(), image.size(), "deep.img");
    const bool restored = in.RootObject<TestNode>() != nullptr;
    EXPECT_EQ(restored, depth <= In::kMaxNesting) << in.Error();
  }
}

TEST(SerialisedImage, ImageDescriptionBuildsARestorableImage) {
  // Each line adds one field after the class word, in the order of the struct, and a string takes
  // 8 bytes for pointer and length. Names may be used before the block they stand for is
  // described, as child and table are here.
  const std::string description = R"(# a root node with a child, a text and a block table
object root TestNode
  u32 1
  ptr child
  ptr table
  string null
  ptr null
  u32 0
text greeting "hello there"
object child TestNode
  u32 2
  ptr null
  ptr table
  string greeting
  ptr words
  u32 2
blob words 8
  u32 0xCAFE
  i32 -1
object table TestTable
  table words2 null
blob words2
  bytes 01 02 03
)";
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(kestrel::tools::BuildImageFromText(description, bytes, error)) << error;
  ArenaImage image(bytes);
  In in(image.data(), image.size(), "described.img");
  TestNode* root = in.RootObject<TestNode>();
  ASSERT_TRUE(in) << in.Error();
  TestNode* child = root->next.get();
  EXPECT_EQ(child->value, 2u);
  // Both nodes name the same table, so both pointers must end at one object.
  EXPECT_EQ(child->other.get(), root->other.get());
  EXPECT_STREQ(child->name.c_str(), "hello there");
  EXPECT_EQ(child->data.get()[0], 0xCAFEu);
  // Written as i32 -1 and read back unsigned, which shows that the bits are stored unchanged.
  EXPECT_EQ(child->data.get()[1], 0xFFFFFFFFu);
  auto* table = Serialize::As<TestTable>(root->other.get());
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->table.Entries()[0].block.get()[2], 3u);
  // A null in the table line keeps its place as an entry without a block, so later entries don't
  // move up.
  EXPECT_FALSE(table->table.Entries()[1].block);

  EXPECT_FALSE(kestrel::tools::BuildImageFromText("object a TestNode\n  ptr b\n", bytes, error));
  EXPECT_NE(error.find("line 2"), std::string::npos) << error;
}

}  // namespace
