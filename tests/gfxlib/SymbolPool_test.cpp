// Symbol pool, constructor pools and the bit field of model data.

#include "gfxlib/SymbolPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "gfxlib/BitField.h"
#include "core/VOP.h"
#include "gfxlib/ZQGLMemory.h"

namespace {

// Watches the library's memory hooks: every block handed out must come back once
// with the size it was asked for. failAt makes that allocation (counting from 1) fail.
struct MemoryWatch {
  static inline std::map<void*, unsigned long> live;
  static inline std::vector<std::string> labels;
  static inline int allocations = 0;
  static inline int failAt = 0;
  static inline int sizeMismatches = 0;

  static void* Malloc(unsigned long size, const char* label) {
    ++allocations;
    if (allocations == failAt) return nullptr;
    void* block = ZQGLInternal::DefaultMalloc(size, label);
    live[block] = size;
    labels.emplace_back(label);
    return block;
  }
  static void Free(void* block, unsigned long size) {
    auto it = live.find(block);
    if (it == live.end() || it->second != size) ++sizeMismatches;
    if (it != live.end()) live.erase(it);
    ZQGLInternal::DefaultFree(block, size);
  }
};

class SymbolPoolTest : public testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();  // the heaps behind the library's default allocator
    savedMalloc_ = ZQGLInternal::ZQGLMalloc;
    savedFree_ = ZQGLInternal::ZQGLFree;
    savedDefault_ = ZQGL::GetSymbolPoolDefaultSize();
    ZQGLInternal::ZQGLMalloc = MemoryWatch::Malloc;
    ZQGLInternal::ZQGLFree = MemoryWatch::Free;
    MemoryWatch::live.clear();
    MemoryWatch::labels.clear();
    MemoryWatch::allocations = 0;
    MemoryWatch::failAt = 0;
    MemoryWatch::sizeMismatches = 0;
    ZQGL::SetSymbolPoolDefaultSize(512);
  }
  void TearDown() override {
    EXPECT_EQ(MemoryWatch::sizeMismatches, 0);
    EXPECT_TRUE(MemoryWatch::live.empty()) << MemoryWatch::live.size() << " blocks not returned";
    ZQGLInternal::ZQGLMalloc = savedMalloc_;
    ZQGLInternal::ZQGLFree = savedFree_;
    ZQGL::SetSymbolPoolDefaultSize(savedDefault_);
  }

  // A name other than any in avoid whose home slot in a pool of this capacity is slot.
  static std::string NameAtSlot(uint32_t slot, uint32_t capacity, const std::vector<std::string>& avoid) {
    for (int i = 0;; ++i) {
      std::string name = "sym" + std::to_string(i);
      if (ZQGL::SymbolPoolHash(name.c_str()) % capacity != slot) continue;
      bool taken = false;
      for (const std::string& other : avoid) taken |= other == name;
      if (!taken) return name;
    }
  }

 private:
  ZQGLInternal::MallocHook savedMalloc_ = nullptr;
  ZQGLInternal::FreeHook savedFree_ = nullptr;
  int savedDefault_ = 1;
};

TEST(SymbolPoolHash, TakesEachByteAsSignedChar) {
  struct Case {
    const char* name;
    uint32_t hash;
  };
  const Case cases[] = {
      {"", 0u},
      {"a", 0x61u},
      {"ab", 0x61u ^ 0x62u ^ (0x61u << 5)},
      // 0xFF is -1: every bit set, not 0xFF.
      {"\xff", 0xFFFFFFFFu},
      // 0x80 is -128 = 0xFFFFFF80; then 'a' folds in with the shifted value.
      {"\x80" "a", 0xFFFFFF80u ^ 0x61u ^ (0xFFFFFF80u << 5)},
  };
  for (const Case& c : cases) EXPECT_EQ(ZQGL::SymbolPoolHash(c.name), c.hash) << c.name;
}

TEST_F(SymbolPoolTest, SearchOfPoolWithoutEntriesFindsNothingAndCreatesNoTable) {
  ZQGL::SymbolPool pool;
  bool found = true;
  EXPECT_EQ(pool.Search("ZQGL::ViewPort::gpViewMatrix", &found), 0u);
  EXPECT_FALSE(found);
  pool.RemoveSymbol("ZQGL::ViewPort::gpViewMatrix");
  EXPECT_EQ(MemoryWatch::allocations, 0);
  EXPECT_EQ(pool.GetCount(), 0u);
}

TEST_F(SymbolPoolTest, TableTakesTheDefaultRaisedAfterConstruction) {
  ZQGL::SetSymbolPoolDefaultSize(1);
  ZQGL::SymbolPool pool;  // as pools built during static initialisation
  EXPECT_EQ(pool.GetCapacity(), 1u);
  ZQGL::SetSymbolPoolDefaultSize(512);
  ASSERT_TRUE(pool.AddSymbol("first", 0x10));
  EXPECT_EQ(pool.GetCapacity(), 512u);
  ASSERT_EQ(MemoryWatch::labels.size(), 2u);
  EXPECT_EQ(MemoryWatch::labels[0], "ZQGL::SymbolEntry");
  EXPECT_EQ(MemoryWatch::labels[1], "ZQGL::SymbolPool::mpSymbolTable");
}

TEST_F(SymbolPoolTest, The512thNameGrowsTableTo1024AndAllStayFindable) {
  ZQGL::SymbolPool pool;
  for (uint32_t i = 0; i < 511; ++i) ASSERT_TRUE(pool.AddSymbol(("name" + std::to_string(i)).c_str(), 0x1000 + i));
  EXPECT_EQ(pool.GetCapacity(), 512u);
  ASSERT_TRUE(pool.AddSymbol("name511", 0x1000 + 511));
  EXPECT_EQ(pool.GetCapacity(), 1024u);
  EXPECT_EQ(pool.GetCount(), 512u);
  for (uint32_t i = 0; i < 512; ++i) {
    bool found = false;
    EXPECT_EQ(pool.Search(("name" + std::to_string(i)).c_str(), &found), 0x1000 + i);
    EXPECT_TRUE(found) << i;
  }
}

TEST_F(SymbolPoolTest, DuplicateNamesAreRemovedOneAtATime) {
  ZQGL::SymbolPool pool;
  ASSERT_TRUE(pool.AddSymbol("shape_tree", 0x100));
  ASSERT_TRUE(pool.AddSymbol("shape_tree", 0x200));
  EXPECT_EQ(pool.GetCount(), 2u);
  bool found = false;
  const uint32_t first = pool.Search("shape_tree", &found);
  ASSERT_TRUE(found);
  pool.RemoveSymbol("shape_tree");
  const uint32_t second = pool.Search("shape_tree", &found);
  ASSERT_TRUE(found);
  EXPECT_NE(first, second);
  EXPECT_EQ(first + second, 0x300u);
  pool.RemoveSymbol("shape_tree");
  pool.Search("shape_tree", &found);
  EXPECT_FALSE(found);
  EXPECT_EQ(pool.GetCount(), 0u);
}

TEST_F(SymbolPoolTest, RemovingAnEntryInsideACollisionRunKeepsLaterOnesFindable) {
  ZQGL::SymbolPool pool;
  std::vector<std::string> names;
  for (int i = 0; i < 3; ++i) names.push_back(NameAtSlot(7, 512, names));
  for (size_t i = 0; i < names.size(); ++i) ASSERT_TRUE(pool.AddSymbol(names[i].c_str(), 0x40 + uint32_t(i)));

  pool.RemoveSymbol(names[1].c_str());
  bool found = false;
  EXPECT_EQ(pool.Search(names[2].c_str(), &found), 0x42u);
  EXPECT_TRUE(found);
  EXPECT_EQ(pool.Search(names[0].c_str(), &found), 0x40u);
  EXPECT_TRUE(found);
  pool.Search(names[1].c_str(), &found);
  EXPECT_FALSE(found);
  // Removing the head of the run leaves the rest reachable too.
  pool.RemoveSymbol(names[0].c_str());
  EXPECT_EQ(pool.Search(names[2].c_str(), &found), 0x42u);
  EXPECT_TRUE(found);
}

TEST_F(SymbolPoolTest, EmptyKeepsTheTableAndFreeMemoryReturnsIt) {
  ZQGL::SymbolPool pool;
  for (const char* name : {"a", "bb", "ccc"}) ASSERT_TRUE(pool.AddSymbol(name, 1));
  pool.Empty();
  EXPECT_EQ(pool.GetCount(), 0u);
  EXPECT_EQ(pool.GetCapacity(), 512u);
  EXPECT_EQ(MemoryWatch::live.size(), 1u);  // the table
  bool found = true;
  pool.Search("bb", &found);
  EXPECT_FALSE(found);
  ASSERT_TRUE(pool.AddSymbol("bb", 2));
  EXPECT_EQ(pool.Search("bb", &found), 2u);
  pool.FreeMemory();
  EXPECT_TRUE(MemoryWatch::live.empty());
  // A pool freed like this works again, with a new table.
  ASSERT_TRUE(pool.AddSymbol("again", 3));
  EXPECT_EQ(pool.Search("again", &found), 3u);
}

// When the library's allocator refuses, the insertion fails and the pool is left as
// it was; nothing leaks (TearDown checks) and the table never stays full.
TEST_F(SymbolPoolTest, RefusedAllocationLeavesThePoolUnchanged) {
  struct Case {
    const char* what;
    int existing;  // names added first, with memory
    int failAt;    // which later allocation fails (1 = the new entry)
  };
  const Case cases[] = {
      {"entry", 0, 1},
      {"first table", 0, 2},
      {"growth of a full table", 3, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZQGL::SetSymbolPoolDefaultSize(4);
    ZQGL::SymbolPool pool;
    for (int i = 0; i < c.existing; ++i) ASSERT_TRUE(pool.AddSymbol(("old" + std::to_string(i)).c_str(), 10 + i));
    const uint32_t capacity = pool.GetCapacity();
    MemoryWatch::failAt = MemoryWatch::allocations + c.failAt;
    EXPECT_FALSE(pool.AddSymbol("new", 99));
    bool found = true;
    pool.Search("new", &found);
    EXPECT_FALSE(found);
    EXPECT_EQ(pool.GetCount(), uint32_t(c.existing));
    EXPECT_EQ(pool.GetCapacity(), capacity);
    for (int i = 0; i < c.existing; ++i) {
      EXPECT_EQ(pool.Search(("old" + std::to_string(i)).c_str(), &found), uint32_t(10 + i));
    }
    // With memory again the same insertion succeeds (and grows where needed).
    ASSERT_TRUE(pool.AddSymbol("new", 99));
    EXPECT_EQ(pool.Search("new", &found), 99u);
    EXPECT_LT(pool.GetCount(), pool.GetCapacity());
  }
}

// ---- constructor pools ----

int gConstructed = 0;
void ConstructThing(void*, ZQGL::DynamicLoader*, const char*) { ++gConstructed; }
void DestroyThing(void*) {}
void ConstructOther(void*, ZQGL::DynamicLoader*, const char*) {}
void DestroyOther(void*) {}
void* BuildRuntime(const char*, ZQGL::DynamicLoader*, int& size, bool& destroy, const char*) {
  size = 12;
  destroy = true;
  return nullptr;
}
void DestroyRuntime(void*, int) {}

// Pools of the library are built before main without allocating.
constinit ZQGL::ConstructorPool gStaticConsPool;
constinit ZQGL::RuntimeAllocConstructorPool gStaticRuntimePool;
constinit ZQGL::SymbolPool gStaticSymbolPool;
constinit ZQGL::SymbolPool gUntouchedStaticPool;  // never used: as static initialisation left it

TEST_F(SymbolPoolTest, ConstructorPoolFindsFunctionsByTypeName) {
  gConstructed = 0;
  ZQGL::ConstructorPool& pool = gStaticConsPool;
  ASSERT_TRUE(pool.AddType("ZQGL::TAR", ConstructThing, DestroyThing));
  ASSERT_TRUE(pool.AddType("ZQGL::Model", ConstructOther, DestroyOther));
  EXPECT_EQ(pool.FindConstructor("ZQGL::TAR"), &ConstructThing);
  EXPECT_EQ(pool.FindDestructor("ZQGL::TAR"), &DestroyThing);
  EXPECT_EQ(pool.FindConstructor("ZQGL::Model"), &ConstructOther);
  EXPECT_EQ(pool.FindConstructor("ZQGL::tar"), nullptr);  // names are case-sensitive
  pool.FindConstructor("ZQGL::TAR")(nullptr, nullptr, "tex");
  EXPECT_EQ(gConstructed, 1);

  pool.RemoveType("ZQGL::TAR");
  EXPECT_EQ(pool.FindConstructor("ZQGL::TAR"), nullptr);
  EXPECT_EQ(pool.FindDestructor("ZQGL::TAR"), nullptr);
  EXPECT_EQ(pool.FindDestructor("ZQGL::Model"), &DestroyOther);
  pool.FreeMemory();
  EXPECT_EQ(pool.FindConstructor("ZQGL::Model"), nullptr);
}

TEST_F(SymbolPoolTest, RuntimeAllocPoolHoldsBothOrNeither) {
  ZQGL::RuntimeAllocConstructorPool& pool = gStaticRuntimePool;
  ASSERT_TRUE(pool.AddType("ZQGL::GeoPrimState", BuildRuntime, DestroyRuntime));
  int size = 0;
  bool destroy = false;
  EXPECT_EQ(pool.FindConstructor("ZQGL::GeoPrimState")("text", nullptr, size, destroy, "name"), nullptr);
  EXPECT_EQ(size, 12);
  EXPECT_TRUE(destroy);
  EXPECT_EQ(pool.FindDestructor("ZQGL::GeoPrimState"), &DestroyRuntime);

  // The destructor's entry is refused: the constructor is not kept alone.
  MemoryWatch::failAt = MemoryWatch::allocations + 2;
  EXPECT_FALSE(pool.AddType("ZQGL::TAR", BuildRuntime, DestroyRuntime));
  EXPECT_EQ(pool.FindConstructor("ZQGL::TAR"), nullptr);
  EXPECT_EQ(pool.FindDestructor("ZQGL::TAR"), nullptr);
  pool.FreeMemory();
}

TEST_F(SymbolPoolTest, StaticPoolStartsWithoutTable) {
  EXPECT_EQ(gUntouchedStaticPool.GetCapacity(), 1u);
  EXPECT_EQ(gStaticSymbolPool.GetCount(), 0u);
  ASSERT_TRUE(gStaticSymbolPool.AddSymbol("x", 1));  // the table takes the raised default
  EXPECT_EQ(gStaticSymbolPool.GetCapacity(), 512u);
  gStaticSymbolPool.FreeMemory();
}

// ---- bit field ----

TEST(BitField, ImageSizeIsCountBytesPlusTwoUnrounded) {
  struct Case {
    uint16_t count;
    int size;
  };
  const Case cases[] = {{0, 2}, {1, 3}, {8, 3}, {9, 4}, {16, 4}, {17, 5}, {0xFFFF, 2 + 8192}};
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes(2 + 8192, 0);
    bytes[0] = uint8_t(c.count >> 8);  // big-endian count
    bytes[1] = uint8_t(c.count);
    const auto* field = ZQGLInternal::BitField::FromBytes(bytes.data(), bytes.size());
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetCount(), c.count);
    EXPECT_EQ(field->GetMemoryImageSize(), c.size) << c.count;
  }
}

TEST(BitField, BitsArePackedLeastSignificantFirst) {
  // Nine bits: 0, 2, 7 and 8 set. Bit 8 is the lowest bit of the fourth byte; the
  // byte's next bit would be bit 9, which lies past the count.
  const uint8_t bytes[] = {0x00, 0x09, 0x85, 0x03};
  const auto* field = ZQGLInternal::BitField::FromBytes(bytes, sizeof bytes);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->GetMemoryImageSize(), 4);
  const int expected[] = {1, 0, 1, 0, 0, 0, 0, 1, 1};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(field->GetBit(i), expected[i]) << i;
  EXPECT_EQ(field->GetBit(9), 0);
  EXPECT_EQ(field->GetBit(-1), 0);
}

TEST(BitField, TruncatedImageIsRefused) {
  const uint8_t bytes[] = {0x00, 0x09, 0xFF, 0xFF};
  EXPECT_EQ(ZQGLInternal::BitField::FromBytes(bytes, 3), nullptr);  // needs 4
  EXPECT_EQ(ZQGLInternal::BitField::FromBytes(bytes, 1), nullptr);  // no whole count
  EXPECT_EQ(ZQGLInternal::BitField::FromBytes(nullptr, 4), nullptr);
  EXPECT_NE(ZQGLInternal::BitField::FromBytes(bytes, 4), nullptr);
}

}  // namespace
