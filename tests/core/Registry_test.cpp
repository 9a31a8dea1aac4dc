/*
 * Checks the registry's hash sections through slot positions, counts and capacities as well as
 * plain lookups. The fixture initialises the shared manager before each test, hands out sections
 * through Make and destroys them afterwards. The tests go from placement and duplicate keys
 * through removal markers and growth to nested child sections. Several depend on exact insertion
 * order, because colliding keys take whichever slot the earlier ones left.
 */
#include "core/Registry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using System::Registry::Entry;
using System::Registry::Manager;
using System::Registry::Section;

namespace {

// Must be nonzero, since Add refuses an entry of type 0.
constexpr uint32_t kUserType = 0x1234;

// The extra value tells apart entries with the same key, so a test can see which of two adds was
// kept.
Entry MakeEntry(uint32_t key, uintptr_t extra = 0) {
  Entry entry;
  entry.key = key;
  entry.type = kUserType;
  entry.extra = extra;
  return entry;
}

// Gets the slot by subtracting the start of the entry array from the pointer Find returns; -1
// means the key is absent. Both pointers are fetched on each call, so the result stays right after
// a resize.
int32_t SlotOf(Section* section, uint32_t key) {
  Entry* entry = section->Find(key);
  return entry ? static_cast<int32_t>(entry - section->GetEntries()) : -1;
}

class Registry : public testing::Test {
 protected:
  void SetUp() override {
    Manager::InitClass();
    manager_ = Manager::GetSingleton();
    // A fatal failure here skips the test body, so no test runs with a null manager.
    ASSERT_NE(manager_, nullptr);
  }
  void TearDown() override {
    // Child sections are not in this list: they go with their parent, and destroying them here as
    // well would free them twice.
    for (Section* section : sections_) manager_->DestroySection(section);
  }
  // Returns null on failure instead of asserting, because gtest's ASSERT macros need a function
  // returning void.
  Section* Make(uint32_t capacity, uint32_t id = 0x51) {
    Section* section = manager_->CreateSection(id, capacity);
    if (section != nullptr) sections_.push_back(section);
    return section;
  }

  Manager* manager_ = nullptr;
  // A test must not itself destroy a section listed here, as TearDown would do so again.
  std::vector<Section*> sections_;
};

}  // namespace

TEST_F(Registry, GlobalSectionIsMadeOnceWithItsIdAndSize) {
  Section* global = Manager::GetGlobalSection();
  ASSERT_NE(global, nullptr);
  EXPECT_EQ(global->GetId(), 0x2EEA5EF0u);
  EXPECT_EQ(global->GetCapacity(), 17u);
  // SetUp has already run InitClass, so this repeat call must leave the same manager and global
  // section in place.
  Manager::InitClass();
  EXPECT_EQ(Manager::GetGlobalSection(), global);
  EXPECT_EQ(Manager::GetSingleton(), manager_);
}

TEST_F(Registry, KeysProbeDownwardFromKeyModCapacityLessOne) {
  Section* section = Make(17);
  ASSERT_NE(section, nullptr);
  // 5 and 21 share home slot 5; 16 and 32 share slot 0, and the second wraps to 16.
  const struct {
    uint32_t key;
    int32_t slot;
  } cases[] = {{5, 5}, {21, 4}, {16, 0}, {32, 16}, {0xFFFFFFFFu, 15}};
  // The order matters: 5 must go in before 21 and 16 before 32 for the second of each pair to be
  // displaced. With capacity 17 the modulus is 16, so 0xFFFFFFFF lands in slot 15, and slot 16 is
  // reached only by wrapping below 0.
  for (const auto& c : cases) ASSERT_NE(section->Add(MakeEntry(c.key)), nullptr) << c.key;
  for (const auto& c : cases) EXPECT_EQ(SlotOf(section, c.key), c.slot) << c.key;
  EXPECT_EQ(section->GetCount(), 5u);
}

TEST_F(Registry, AddOfAPresentKeyFailsAndKeepsTheFirstEntry) {
  Section* section = Make(17);
  ASSERT_NE(section->Add(MakeEntry(7, 1)), nullptr);
  EXPECT_EQ(section->Add(MakeEntry(7, 2)), nullptr);
  ASSERT_NE(section->Find(7), nullptr);
  EXPECT_EQ(section->Find(7)->extra, 1u);
  EXPECT_EQ(section->GetCount(), 1u);

  // Key 0 marks unused slots and type 0 empty ones: neither can be stored.
  EXPECT_EQ(section->Add(MakeEntry(0)), nullptr);
  // Key 8 is valid and unused, so only the zero type can cause the refusal.
  Entry typeless = MakeEntry(8);
  typeless.type = 0;
  EXPECT_EQ(section->Add(typeless), nullptr);
  EXPECT_EQ(section->Find(0), nullptr);
  EXPECT_FALSE(section->Exists(8));
}

TEST_F(Registry, RemovedKeyIsGoneAndItsSlotIsReused) {
  Section* section = Make(17);
  ASSERT_NE(section->Add(MakeEntry(5)), nullptr);
  ASSERT_NE(section->Add(MakeEntry(21)), nullptr);  // slot 4, past 5's slot
  EXPECT_TRUE(section->Remove(5));
  EXPECT_EQ(section->Find(5), nullptr);
  EXPECT_EQ(SlotOf(section, 21), 4);  // the marker keeps the run whole
  EXPECT_FALSE(section->Remove(5));   // not present: nothing changes
  EXPECT_EQ(section->GetCount(), 1u);

  Entry* again = section->Add(MakeEntry(5, 9));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again - section->GetEntries(), 5);
  EXPECT_EQ(section->GetCount(), 2u);
}

// A key whose live entry lies past a removed slot in its run must not be stored a
// second time in that removed slot.
TEST_F(Registry, AddNeverStoresAKeyTwice) {
  Section* section = Make(17);
  ASSERT_NE(section->Add(MakeEntry(5, 1)), nullptr);   // slot 5
  ASSERT_NE(section->Add(MakeEntry(21, 2)), nullptr);  // slot 4
  ASSERT_TRUE(section->Remove(5));                     // slot 5 free, run intact
  // The home slot of 21 is free again, yet Add has to look on to slot 4 and find the live entry
  // before it may reuse slot 5.
  EXPECT_EQ(section->Add(MakeEntry(21, 3)), nullptr);
  EXPECT_EQ(section->Find(21)->extra, 2u);
  ASSERT_TRUE(section->Remove(21));
  EXPECT_EQ(section->Find(21), nullptr);  // no second copy left behind
  EXPECT_EQ(section->GetCount(), 0u);
}

TEST_F(Registry, FullSectionGrowsByHalfAndKeepsEveryEntry) {
  Section* section = Make(17);
  // Seventeen keys fill all 17 slots without growth; only the eighteenth triggers it, giving 17 +
  // 17/2 = 25.
  for (uint32_t key = 1; key <= 17; ++key) ASSERT_NE(section->Add(MakeEntry(key, key)), nullptr);
  EXPECT_EQ(section->GetCapacity(), 17u);
  ASSERT_NE(section->Add(MakeEntry(18, 18)), nullptr);
  EXPECT_EQ(section->GetCapacity(), 25u);
  EXPECT_EQ(section->GetCount(), 18u);
  for (uint32_t key = 1; key <= 18; ++key) {
    ASSERT_NE(section->Find(key), nullptr) << key;
    EXPECT_EQ(section->Find(key)->extra, key);
  }
}

TEST_F(Registry, TinyCapacitiesStillHashAndGrow) {
  const struct {
    uint32_t n;
    uint32_t grown;
  } steps[] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {17, 25}, {25, 37}, {0xFFFFFFFFu, 0xFFFFFFFFu}};
  // The size grows by half, rounded down, but by at least one: 25 + 12 = 37, while 1 has no half
  // to add and still becomes 2. The largest value stays put instead of overflowing.
  for (const auto& s : steps) EXPECT_EQ(Manager::RecommendedSize(s.n), s.grown) << s.n;

  // Both requests are raised to 2, the smallest capacity whose modulus, capacity less one, is not
  // zero. Keys 3, 4 and 5 each then find the section full and make it grow.
  for (uint32_t capacity : {0u, 1u}) {
    Section* section = Make(capacity);
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->GetCapacity(), 2u);
    for (uint32_t key = 1; key <= 5; ++key) ASSERT_NE(section->Add(MakeEntry(key)), nullptr);
    EXPECT_EQ(section->GetCapacity(), 6u);  // 2 -> 3 -> 4 -> 6
    for (uint32_t key = 1; key <= 5; ++key) EXPECT_TRUE(section->Exists(key)) << key;
  }
}

// Growth carries removed markers over; a live key must survive even when its
// marker comes first in the old array.
TEST_F(Registry, GrowthKeepsLiveKeysAheadOfTheirRemovedMarkers) {
  Section* section = Make(17);
  ASSERT_NE(section->Add(MakeEntry(5)), nullptr);      // slot 5
  ASSERT_NE(section->Add(MakeEntry(21, 1)), nullptr);  // slot 4
  ASSERT_TRUE(section->Remove(5));
  ASSERT_TRUE(section->Remove(21));                    // marker of 21 in slot 4
  ASSERT_NE(section->Add(MakeEntry(21, 2)), nullptr);  // reuses slot 5
  EXPECT_EQ(SlotOf(section, 21), 5);

  // At capacity 25 the modulus is 24, so the old marker and the live entry of 21 share the new
  // home slot 21. The marker sits in slot 4 and the live entry in slot 5, so a walk up the old
  // array meets the marker first.
  ASSERT_TRUE(section->Resize(25));
  ASSERT_NE(section->Find(21), nullptr);
  EXPECT_EQ(section->Find(21)->extra, 2u);
  EXPECT_EQ(section->Add(MakeEntry(21, 3)), nullptr);
  // Remove has to act on the live entry, not stop at a carried marker with the same key.
  ASSERT_TRUE(section->Remove(21));
  EXPECT_FALSE(section->Exists(21));
  ASSERT_NE(section->Add(MakeEntry(5)), nullptr);
  EXPECT_TRUE(section->Exists(5));
}

TEST_F(Registry, ChildSectionsHangFromEntriesAndAreDestroyedWithTheirParent) {
  Section* parent = Make(17, 0x77);
  // The child's id is also its key in the parent, so it follows the same rules as Add: unique and
  // not 0.
  Section* child = parent->CreateChildSection(0xABC, 5);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->GetId(), 0xABCu);
  EXPECT_EQ(child->GetCapacity(), 5u);
  Entry* entry = parent->Find(0xABC);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->type, System::Registry::kTypeSection);
  EXPECT_EQ(entry->AsSection(), child);
  EXPECT_EQ(parent->CreateChildSection(0xABC, 5), nullptr);  // key taken
  EXPECT_EQ(parent->CreateChildSection(0, 5), nullptr);

  Section* grandchild = child->CreateChildSection(0xDEF, 3);
  ASSERT_NE(grandchild, nullptr);
  ASSERT_NE(grandchild->Add(MakeEntry(1)), nullptr);

  EXPECT_TRUE(parent->DestroyChildSection(0xABC));  // and the grandchild with it
  EXPECT_FALSE(parent->Exists(0xABC));
  EXPECT_FALSE(parent->DestroyChildSection(0xABC));

  // Destroying a parent takes its children: TearDown destroys this one.
  ASSERT_NE(parent->CreateChildSection(0x123, 3), nullptr);
}
