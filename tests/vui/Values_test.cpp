// The player's strings, member-name hashes and random numbers against their known
// values, and a movie's action streams given back byte for byte once it is unloaded.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/vui/VyxTestHost.h"
#include "vui/VyxRand.h"
#include "vui/VyxValue.h"
#include "vui/ZQStringC.h"

namespace {

using vui_test::Host;

// The sizes of the blocks the player asks of its host, in order.
std::vector<size_t>& Allocations() {
  static std::vector<size_t> sizes;
  return sizes;
}

void RecordAllocations() {
  Allocations().clear();
  gVyxFuncs.memAlloc = [](size_t size) {
    Allocations().push_back(size);
    return std::calloc(1, size);
  };
}

TEST(VyxStrings, BlocksAreSizedForTheirTextOrWithAnEighthSpare) {
  Host host(false);
  RecordAllocations();
  ZQStringC text("abcd");
  ASSERT_EQ(Allocations(), std::vector<size_t>{16});
  EXPECT_EQ(text.Capacity(), 7u);

  // Room in an unshared block: the text grows in place.
  text.AppendByte('e');
  EXPECT_EQ(Allocations().size(), 1u);
  EXPECT_STREQ(text.c_str(), "abcde");

  // A shared block is copied first: 5 bytes needed, 5 + 0 + 12 rounded down to 16.
  ZQStringC shared("abcd");
  ZQStringC other = shared;
  Allocations().clear();
  other.AppendByte('e');
  EXPECT_EQ(Allocations(), std::vector<size_t>{16});
  EXPECT_STREQ(shared.c_str(), "abcd");

  // Growth to 100 bytes: 100 + 12 + 12 = 124 bytes, 115 of them for text.
  Allocations().clear();
  text.Append(std::string(95, 'x').c_str(), 95);
  EXPECT_EQ(Allocations(), std::vector<size_t>{124});
  EXPECT_EQ(text.Size(), 100u);
  EXPECT_EQ(text.Capacity(), 115u);

  // The empty string never allocates.
  Allocations().clear();
  ZQStringC empty("");
  ZQStringC joined;
  joined += empty;
  EXPECT_TRUE(empty.IsSharedEmpty());
  EXPECT_TRUE(Allocations().empty());
}

TEST(VyxStrings, NamesHashWithoutRegardToCase) {
  const struct {
    const char* text;
    uint16_t hash;
  } cases[] = {
      {"A", 0x292C},          {"a", 0x292C},         {"prototype", 0x0699}, {"PROTOtype", 0x0699},
      {"__proto__", 0x6BBD},  {"dkis", 0x4567},  // a 16-bit result of 0 is kept as 0x4567
  };
  for (const auto& c : cases) EXPECT_EQ(ZQHash(c.text), c.hash) << c.text;

  // The cached hash stops at the first 0 byte, whatever the length.
  Host host(false);
  const char bytes[] = {'a', 0, 'b'};
  EXPECT_EQ(ZQStringC(bytes, 3).Hash(), ZQHash("a"));
}

TEST(VyxStrings, Utf8SizeCountsCharactersByTheirLeadBytes) {
  Host host(false);
  const struct {
    std::string bytes;
    int32_t characters;
  } cases[] = {
      {"a\xC3\xA9", 2},
      {"a\x80zzz", 2},  // a stray continuation byte leads a four-byte sequence
      {"abcdefghi\xC3\xA9jklmnopq", 18},
      {"abcdefghijklmnopqrstuvwxyz0123456789", 36},
      {std::string("abcdefghij\0klmnopqrs", 20), 10},  // a 0 byte ends the text
      {"abcdefg\xE2\x82\xAC", 8},
      {"abcdefghijklmnopqrst\xC3\xA9uvwxyz0123456789", 37},
      {std::string("abcdefghijklmnopqrstu\0vwxyz", 27), 21},
      {"abcdefghijklmnop", 16},
      {"abcdefghijklmnopqrstuvwxyz0123456789abcdefghijkl", 48},
      {"abcdefghijklmnopqrstuvwxyz01\xC3\xA9", 29},  // the last read overlaps the one before
      {std::string("abcdefghijklmnopq\0", 18), 17},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ZQStringC(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())).UTF8_Size(), c.characters) << c.bytes;
  }
}

// A joined string holds the left text whole, zeros included, and the right text up
// to its first 0 byte; an empty side leaves the other's block shared.
TEST(VyxStrings, JoinsKeepTheLeftTextWholeAndTheRightUpToItsEnd) {
  Host host;
  const struct {
    std::string left;
    std::string right;
    std::string joined;
  } cases[] = {
      {"ab", "cd", "abcd"},
      {std::string("a\0b", 3), "cd", std::string("a\0bcd", 5)},
      {"ab", std::string("c\0d", 3), "abc"},
      {"", "cd", "cd"},
      {"ab", "", "ab"},
      {std::string(40, 'x'), "\xC3\xA9", std::string(40, 'x') + "\xC3\xA9"},
  };
  for (const auto& c : cases) {
    const ZQStringC left(c.left.data(), static_cast<uint32_t>(c.left.size()));
    const ZQStringC right(c.right.data(), static_cast<uint32_t>(c.right.size()));
    VyxString* joined = VyxString::Join(left, right);
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(std::string(joined->text.c_str(), joined->text.Size()), c.joined) << c.left << "+" << c.right;
    EXPECT_EQ(joined->CharacterCount(), joined->text.UTF8_Size()) << c.joined;
    if (c.left.empty()) {
      EXPECT_EQ(joined->text.Data(), right.Data());
    }
    if (c.right.empty()) {
      EXPECT_EQ(joined->text.Data(), left.Data());
    }
  }
}

TEST(VyxRandom, SeededWith4357ItGivesTheReferenceSequence) {
  VyxSeedRand(4357);
  const uint32_t first[] = {3510405877u, 4290933890u, 2191955339u, 564929546u, 152112058u};
  for (uint32_t expected : first) EXPECT_EQ(VyxRand(), expected);
  for (int i = 5; i < 623; ++i) VyxRand();
  // The 624th value is the last of the first block; the 625th the first of the next.
  EXPECT_EQ(VyxRand(), 730882493u);
  EXPECT_EQ(VyxRand(), 2222118351u);
}

// Two frames with every kind of constant item, a constant pool, both function forms
// (one defined inside the other, one never called so its body is only prepared), a
// with block, branches and a host URL.
constexpr const char* kEveryRecord = R"(version 7
frame
actions
  constants "first", "second", 3.5
  push "a", c1, 12, -3, 1.5, true, false, undefined
  pop
  pop
  pop
  pop
  pop
  pop
  setvariable
  function outer (x, y)
    function2 inner 0x0 (r1:p, q)
      push r1
      return
    endfunction
    push "x"
    getvariable
    return
  endfunction
  function - ()
    push "o"
    getvariable
    with done
    push "z", 1
    setvariable
  done:
    push 0
    pushbyte -1
    pushfloat 1.5
  endfunction
  pop
  push 4, 1, "outer"
  callfunction
  pop
  geturl "FSCommand:ping" "now"
end
frame
actions
  push "n", 0
  setvariable
top:
  push "n", "n"
  getvariable
  increment
  setvariable
  push "n"
  getvariable
  push 3
  lessthan2
  branchiftrue top
end
)";

TEST(VyxActionStreams, AnUnloadedMovieComesBackByteForByte) {
  std::vector<uint8_t> original, constants;
  std::string error;
  ASSERT_TRUE(kestrel::tools::AssembleVyx(kEveryRecord, original, constants, error)) << error;
  {
    Host host;
    ASSERT_TRUE(Host::Load(kEveryRecord));
    const std::vector<uint8_t>& data = vui_test::Movies().back().data;
    VyxUpdate(0);
    ASSERT_EQ(VyxDebugIsPlaying(0), 1);
    EXPECT_NE(data, original);  // prepared in place
    VyxUpdate(66);  // both frames run; the functions keep their pools in their records
    EXPECT_EQ(Host::Var("n"), "3");
    VyxShutdown(0);
    EXPECT_EQ(data, original);
  }
}

}  // namespace
