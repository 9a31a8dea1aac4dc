// The bounded list kept inside its owner: what fits is kept in order, what does not is
// refused without touching what is there.

#include <gtest/gtest.h>

#include <vector>

#include "core/FixedList.h"

namespace {

// Copies the elements out through the list's iterators, so that they can be compared and printed
// as a vector.
std::vector<int> Contents(const FixedList<int, 3>& list) { return {list.begin(), list.end()}; }

TEST(FixedList, KeepsWhatFitsInOrderAndRefusesTheRest) {
  struct Case {
    const char* name;
    std::vector<int> added;
    std::vector<int> kept;
    int refused;
  };
  const Case cases[] = {
      {"empty", {}, {}, 0},
      {"under capacity", {4, 5}, {4, 5}, 0},
      {"at capacity", {4, 5, 6}, {4, 5, 6}, 0},
      {"past capacity", {4, 5, 6, 7, 8}, {4, 5, 6}, 2},
  };
  for (const Case& c : cases) {
    FixedList<int, 3> list;
    int refused = 0;
    // push_back answers false once the list is full: with {4, 5, 6, 7, 8} the values 7 and 8 are
    // refused, which makes 2.
    for (int value : c.added) refused += list.push_back(value) ? 0 : 1;
    EXPECT_EQ(Contents(list), c.kept) << c.name;
    EXPECT_EQ(refused, c.refused) << c.name;
    EXPECT_EQ(list.full(), c.kept.size() == 3) << c.name;
    // Neither the list nor the expected vector has a last element when empty.
    if (!list.empty()) {
      EXPECT_EQ(list.back(), c.kept.back()) << c.name;
    }
  }
}

TEST(FixedList, ABracedListKeepsItsLeadingElementsAndCopiesAreIndependent) {
  const FixedList<int, 3> braced{1, 2, 3, 4};
  EXPECT_EQ(Contents(braced), (std::vector<int>{1, 2, 3}));
  FixedList<int, 3> copy = braced;
  copy.pop_back();
  // After pop_back the copy holds {1, 2}, and this makes it {9, 2}. The source must still read {1,
  // 2, 3}.
  copy.front() = 9;
  EXPECT_EQ(Contents(copy), (std::vector<int>{9, 2}));
  EXPECT_EQ(Contents(braced), (std::vector<int>{1, 2, 3}));
  copy.clear();
  EXPECT_TRUE(copy.empty());
  // Clearing gives the capacity back, so adding works again.
  EXPECT_TRUE(copy.push_back(5));
  EXPECT_EQ(copy[0], 5);
}

TEST(FixedList, InsertAndEraseKeepTheOrderAndAFullListRefusesAnInsert) {
  struct Case {
    const char* name;
    std::vector<int> start;
    size_t at;
    bool inserted;
    std::vector<int> afterInsert;
    std::vector<int> afterErase;  // element `at` erased next
  };
  const Case cases[] = {
      {"at the front", {4, 5}, 0, true, {9, 4, 5}, {4, 5}},
      {"in the middle", {4, 5}, 1, true, {4, 9, 5}, {4, 5}},
      {"past the end goes last", {4}, 7, true, {4, 9}, {4, 9}},
      {"full", {4, 5, 6}, 1, false, {4, 5, 6}, {4, 6}},
  };
  for (const Case& c : cases) {
    FixedList<int, 3> list;
    for (int value : c.start) list.push_back(value);
    EXPECT_EQ(list.insert(c.at, 9), c.inserted) << c.name;
    EXPECT_EQ(Contents(list), c.afterInsert) << c.name;
    // Erases at the same index whether or not the insert took place. For the full list this
    // removes the 5, leaving {4, 6}, while index 7 is past the end and erases nothing.
    list.erase(c.at);
    EXPECT_EQ(Contents(list), c.afterErase) << c.name;
  }
}

}  // namespace
