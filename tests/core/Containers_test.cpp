// The container library: fixed and growing element allocators and the list whose
// nodes they hand out.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/OrvoStdAllocator.h"
#include "core/OrvoStdList.h"

namespace {

using orvo_std::internal::growing_allocator_base;
using orvo_std::internal::static_allocator_base;

uintptr_t Address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// Counts live objects, so tests can see that erase and clear destroy elements.
struct Counted {
  static int live;
  explicit Counted(int v) : value(v) { ++live; }
  Counted(const Counted& other) : value(other.value) { ++live; }
  ~Counted() { --live; }
  int value;
};
int Counted::live = 0;

template <typename List>
std::vector<int> Values(const List& list) {
  std::vector<int> values;
  for (const auto& element : list) values.push_back(element.value);
  return values;
}

}  // namespace

TEST(Containers, StaticAllocatorHandsOutInAddressOrderAndReusesLastFreed) {
  static_allocator_base allocator(2);  // raised to 4: a free element holds a link
  ASSERT_TRUE(allocator.set_size(3));
  EXPECT_EQ(allocator.element_size(), 4u);
  void* first = allocator.allocate();
  void* second = allocator.allocate();
  void* third = allocator.allocate();
  EXPECT_EQ(Address(first), Address(allocator.storage()));
  EXPECT_EQ(Address(second), Address(first) + 4);
  EXPECT_EQ(Address(third), Address(first) + 8);
  EXPECT_EQ(allocator.used(), 3u);

  // Full: refused with a message, not past the storage.
  testing::internal::CaptureStdout();
  EXPECT_EQ(allocator.allocate(), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("all 3 elements are in use"),
            std::string::npos);

  allocator.deallocate(second);
  EXPECT_EQ(allocator.allocate(), second);

  // Addresses that are not elements of the storage are refused.
  int outside = 0;
  testing::internal::CaptureStdout();
  allocator.deallocate(&outside);
  allocator.deallocate(static_cast<uint8_t*>(first) + 1);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("not an element in use"),
            std::string::npos);
  EXPECT_EQ(allocator.used(), 3u);

  ASSERT_TRUE(allocator.set_size(0));
  EXPECT_EQ(allocator.storage(), nullptr);
  EXPECT_EQ(allocator.capacity(), 0u);
  EXPECT_EQ(allocator.used(), 0u);
}

TEST(Containers, GrowingAllocatorAddsBlocksAndGivesThemBackWhenEmpty) {
  growing_allocator_base allocator(8, 12);
  EXPECT_EQ(allocator.block_count(), 0u);
  std::vector<void*> elements;
  elements.push_back(allocator.allocate());
  EXPECT_EQ(allocator.block_count(), 1u);
  for (int i = 1; i < 8; ++i) elements.push_back(allocator.allocate());
  EXPECT_EQ(allocator.block_count(), 1u);
  // Address order within a block, after its 16-byte header.
  for (size_t i = 1; i < 8; ++i) EXPECT_EQ(Address(elements[i]), Address(elements[0]) + 12 * i);
  elements.push_back(allocator.allocate());  // the ninth
  EXPECT_EQ(allocator.block_count(), 2u);
  EXPECT_EQ(allocator.total(), 16u);

  for (void* element : elements) allocator.deallocate(element);
  EXPECT_EQ(allocator.block_count(), 0u);
  EXPECT_EQ(allocator.total(), 0u);
  EXPECT_EQ(allocator.used(), 0u);

  // Degenerate shapes are raised: at least one element of at least 4 bytes.
  growing_allocator_base small(0, 1);
  EXPECT_EQ(small.elements_per_block(), 1u);
  EXPECT_EQ(small.element_size(), 4u);
}

TEST(Containers, GrowingAllocatorCanKeepItsFirstBlock) {
  growing_allocator_base allocator(4, 8);
  void* first = allocator.allocate();
  for (int i = 1; i < 12; ++i) allocator.allocate();
  ASSERT_EQ(allocator.block_count(), 3u);

  allocator.free_memory(growing_allocator_base::keep_first_block);
  EXPECT_EQ(allocator.block_count(), 1u);
  EXPECT_EQ(allocator.total(), 4u);
  EXPECT_EQ(allocator.used(), 0u);
  // The kept block is the first one, all free, handed out in address order again.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Address(allocator.allocate()), Address(first) + 8 * i);
  EXPECT_EQ(allocator.block_count(), 1u);
  allocator.allocate();
  EXPECT_EQ(allocator.block_count(), 2u);
}

TEST(Containers, ListInsertsErasesAndClears) {
  Counted::live = 0;
  {
    orvo_std::list<Counted> list(2);  // two nodes per block
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.begin(), list.end());

    list.push_back(Counted(2));
    list.insert(list.end(), Counted(3));  // at the end: after the last node
    list.push_front(Counted(1));
    EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(list.size(), 3u);
    EXPECT_EQ(list.front().value, 1);
    EXPECT_EQ(list.back().value, 3);
    EXPECT_EQ(Counted::live, 3);

    auto after = list.erase(++list.begin());
    EXPECT_EQ(after->value, 3);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 3}));
    EXPECT_EQ(Counted::live, 2);
    EXPECT_EQ(list.erase(list.end()), list.end());  // the sentinel is never erased
    EXPECT_EQ(list.size(), 2u);

    list.emplace(list.begin(), 0);
    list.pop_back();
    EXPECT_EQ(Values(list), (std::vector<int>{0, 1}));
    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.begin(), list.end());
    EXPECT_EQ(Counted::live, 0);

    list.push_back(Counted(7));
    list.pop_front();  // the only node: the sentinel links to itself again
    EXPECT_EQ(list.size(), 0u);
    EXPECT_EQ(list.begin(), list.end());
    EXPECT_EQ(++list.end(), list.end());
    list.push_back(Counted(8));
  }
  EXPECT_EQ(Counted::live, 0);  // the list's destructor clears it
}

TEST(Containers, ListOnStaticAllocatorHoldsAtMostItsCapacity) {
  Counted::live = 0;
  orvo_std::list<Counted, orvo_std::static_allocator_list_base<Counted>> list;
  ASSERT_TRUE(list.set_size(2));
  EXPECT_TRUE(list.push_back(Counted(1)));
  EXPECT_TRUE(list.push_back(Counted(2)));
  testing::internal::CaptureStdout();
  EXPECT_FALSE(list.push_back(Counted(3)));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(Values(list), (std::vector<int>{1, 2}));
  list.pop_front();
  EXPECT_TRUE(list.push_back(Counted(3)));  // the freed node is reused
  EXPECT_EQ(Values(list), (std::vector<int>{2, 3}));
  list.clear();
  EXPECT_EQ(Counted::live, 0);
}
