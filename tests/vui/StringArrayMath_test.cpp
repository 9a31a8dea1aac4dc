// The String, Array and Math classes called from assembled movies, one expression a
// case, each result checked with its kind.

#include <gtest/gtest.h>

#include "tests/vui/ScriptBuilder.h"
#include "vui/VyxGC.h"
#include "vui/VyxRand.h"
#include "vui/VyxValueStartup.h"

namespace {

using namespace vui_test;

// Checks script-visible String, Array and Math behaviour by running small assembled movies and
// comparing the text of one result per case. A case pairs setup statements with an expression
// piece; Evaluate stores the expression in y on level 0, updates the player twice and reads y back
// with a kind prefix, so "i:2" and "n:2" are different answers. The table tests go through this
// loop, while those on capacity, on comparators that change the array and on random drive the
// player or the native objects directly. Setup must create the variables that its expression
// reads.
void RunCases(const std::vector<ExpressionCase>& cases) {
  for (const ExpressionCase& c : cases) {
    // Constructed inside the loop, so one host is destroyed before the next case builds its own.
    Host host;
    // A failed expectation doesn't end the loop, so the remaining cases still run. A movie that
    // doesn't load gives "<no movie>", which matches no expected text and so fails under the
    // case's name.
    EXPECT_EQ(Evaluate(c.setup, c.expression), c.expected) << c.name;
  }
}

// Holds assembly text that pushes the variable s, not the value of s. Each use reads the variable
// again when the movie runs.
const std::string kS = Get("s");
// The text goes between the quotes unescaped, so it must not contain a double quote itself.
std::string Text(const char* text) { return Set("s", Lit(std::string("\"") + text + "\"")); }

TEST(VyxStringClass, MethodsCountCharactersAndKeepTheirDefaults) {
  // The literal is split before b because b is a hex digit and would otherwise be taken into the
  // \xA9 escape. The string has four bytes but three characters, so a method that counted bytes
  // would give 4 for length and 3 for the index of b.
  const std::string accented = Text("a\xC3\xA9" "b");  // a, e acute (two bytes), b
  // Negative positions differ by method. On "hello", slice(-2) starts at 5 - 2 = 3 and gives "lo",
  // and substr(-3, 2) starts at 2 and gives "ll", but substring(-3, 2) clamps the start to 0 and
  // gives "he". The cases with -2147483648 and 2147483647 guard the range arithmetic: for
  // substr(2, 2147483647), start plus length no longer fits in 32 signed bits.
  RunCases({
      {"length counts characters", accented, Member(kS, "length"), "i:3"},
      {"charAt takes a whole two-byte character", accented, Call(kS, "charAt", {Lit("1")}), "s:\xC3\xA9"},
      {"charAt past the end", accented, Call(kS, "charAt", {Lit("3")}), "undefined"},
      {"charAt below 0", accented, Call(kS, "charAt", {Lit("-1")}), "undefined"},
      {"charCodeAt gives text", Text("A"), Call(kS, "charCodeAt", {Lit("0")}), "s:65"},
      {"charCodeAt decodes UTF-8", accented, Call(kS, "charCodeAt", {Lit("1")}), "s:233"},
      {"charCodeAt past the end", Text("A"), Call(kS, "charCodeAt", {Lit("5")}), "undefined"},
      {"concat converts its arguments", Text("a"), Call(kS, "concat", {Lit("1"), Lit("true")}), "s:a1true"},
      {"fromCharCode on the class", "", Call(Get("String"), "fromCharCode", {Lit("72"), Lit("233")}),
       "s:H\xC3\xA9"},
      {"indexOf finds", Text("hello"), Call(kS, "indexOf", {Lit("\"l\"")}), "i:2"},
      {"indexOf from a start", Text("hello"), Call(kS, "indexOf", {Lit("\"l\""), Lit("3")}), "i:3"},
      {"indexOf with three arguments starts at 0", Text("hello"),
       Call(kS, "indexOf", {Lit("\"l\""), Lit("3"), Lit("0")}), "i:2"},
      {"indexOf of a missing text", Text("hello"), Call(kS, "indexOf", {Lit("\"z\"")}), "i:-1"},
      {"indexOf counts characters", accented, Call(kS, "indexOf", {Lit("\"b\"")}), "i:2"},
      {"indexOf without argument", Text("hello"), Call(kS, "indexOf"), "undefined"},
      {"lastIndexOf is always undefined", Text("hello"), Call(kS, "lastIndexOf", {Lit("\"l\"")}), "undefined"},
      {"slice from the end", Text("hello"), Call(kS, "slice", {Lit("-2")}), "s:lo"},
      {"slice backwards is empty", Text("hello"), Call(kS, "slice", {Lit("3"), Lit("1")}), "s:"},
      {"substr from the end", Text("hello"), Call(kS, "substr", {Lit("-3"), Lit("2")}), "s:ll"},
      {"substr to the end", Text("hello"), Call(kS, "substr", {Lit("1")}), "s:ello"},
      {"substring swaps", Text("hello"), Call(kS, "substring", {Lit("4"), Lit("1")}), "s:ell"},
      {"substring clamps below 0", Text("hello"), Call(kS, "substring", {Lit("-3"), Lit("2")}), "s:he"},
      {"substring of the widest range", Text("hello"),
       Call(kS, "substring", {Lit("-2147483648"), Lit("2147483647")}), "s:hello"},
      {"slice of the widest range", Text("hello"), Call(kS, "slice", {Lit("-2147483648"), Lit("2147483647")}),
       "s:hello"},
      {"substr of a huge length", Text("hello"), Call(kS, "substr", {Lit("2"), Lit("2147483647")}), "s:llo"},
      {"upper case leaves other letters", accented, Call(kS, "toUpperCase"), "s:A\xC3\xA9" "B"},
      {"lower case", Text("HeLLo"), Call(kS, "toLowerCase"), "s:hello"},
      {"split keeps a last empty element", Text("a,b,"), Member(Call(kS, "split", {Lit("\",\"")}), "length"),
       "i:3"},
      {"split with a limit of 1", Text("a,b,c"), Call(kS, "split", {Lit("\",\""), Lit("1")}), "a:a"},
      {"split into characters up to the limit", accented, Call(kS, "split", {Lit("\"\""), Lit("2")}),
       "a:a,\xC3\xA9"},
      {"split without argument holds the receiver", Text("a,b"), Call(kS, "split"), "a:a,b"},
      {"split with a negative limit is empty", Text("a,b"), Call(kS, "split", {Lit("\",\""), Lit("-1")}), "a:"},
      {"a String object answers the same", Set("s", New("String", {Lit("\"hello\"")})),
       Call(kS, "substring", {Lit("1"), Lit("3")}), "s:el"},
  });
}

const std::string kA = Get("a");
// Items are pieces that each push one value, so an item may itself be an Array(...) piece, which
// is how the nested arrays below are made.
std::string MakeArray(const std::vector<std::string>& items) { return Set("a", Array(items)); }
// This is setup text, so each case that uses it builds a new array, and a splice or reverse in one
// case can't affect another.
const std::string k12345 = MakeArray({Lit("1"), Lit("2"), Lit("3"), Lit("4"), Lit("5")});
const std::string k123 = MakeArray({Lit("1"), Lit("2"), Lit("3")});
// a, then y := a (a method's own result is checked separately where it matters).
std::string After(const std::string& setup, const std::string& call) { return setup + Drop(call); }

// Where the expression is the call, the case checks what the method returns; where After wraps the
// call and the expression is kA, it checks what the call did to the array. Both are needed for
// splice, which answers the changed array and not the removed elements: splice(1, 2) on 1,2,3,4,5
// gives 1,4,5.
TEST(VyxArrayClass, MethodsGiveTheirResults) {
  // q is pushed before p, so subtract leaves q minus p. For p = 1 and q = 3 that is 2, a positive
  // result, which puts 3 ahead of 1.
  const std::string descending = "function desc (p, q)\npush \"q\"\ngetvariable\npush \"p\"\ngetvariable\n"
                                 "subtract\nreturn\nendfunction\n";
  // Answers 0.5 for every pair. The case expects 3,1,2 to stay as it was, so a fraction below 1
  // must count as equal, not as greater.
  const std::string half = "function half (p, q)\npush 0.5\nreturn\nendfunction\n";
  // SetMember takes its name as a piece, hence Lit("5"), while Member takes the bare name. Writing
  // and reading parse names differently: storing under "3abc" fills index 3 and makes the length
  // 4, yet reading "3abc" gives undefined and reading " 3" finds the element. For concat, the
  // receiver's nested array stays one element, so 1, [2,3], 4, 5 and [6] make a length of 5.
  // splice clamps its start and count: -100 and -5 both become 0, so "q" lands in front and
  // nothing is removed.
  RunCases({
      {"a store past the end leaves holes", MakeArray({}) + SetMember(kA, Lit("5"), Lit("\"x\"")),
       Call(kA, "join", {Lit("\"-\"")}), "s:-----x"},
      {"join and toString are one method", k123, Call(kA, "toString"), "s:1,2,3"},
      {"sort by text: numbers", After(MakeArray({Lit("10"), Lit("9"), Lit("1")}), Call(kA, "sort")), kA, "a:1,10,9"},
      {"sort by text: upper case first", After(MakeArray({Lit("\"b\""), Lit("\"B\""), Lit("\"a\"")}), Call(kA, "sort")),
       kA, "a:B,a,b"},
      {"sort answers undefined", MakeArray({Lit("3"), Lit("1")}), Call(kA, "sort"), "undefined"},
      {"a comparator sorts descending", descending + After(MakeArray({Lit("1"), Lit("3"), Lit("2")}),
                                                            Call(kA, "sort", {Get("desc")})),
       kA, "a:3,2,1"},
      {"a comparator of halves keeps the order", half + After(MakeArray({Lit("3"), Lit("1"), Lit("2")}),
                                                              Call(kA, "sort", {Get("half")})),
       kA, "a:3,1,2"},
      {"sortOn over arrays of arrays",
       After(MakeArray({Array({Lit("1"), Lit("\"b\"")}), Array({Lit("2"), Lit("\"a\"")})}),
             Call(kA, "sortOn", {Lit("\"1\"")})),
       kA, "a:2,a,1,b"},
      {"splice answers the array", k12345, Call(kA, "splice", {Lit("1"), Lit("2")}), "a:1,4,5"},
      {"splice from the end removes the rest", After(k12345, Call(kA, "splice", {Lit("-2")})), kA, "a:1,2,3"},
      {"splice inserts", After(MakeArray({Lit("1"), Lit("2")}),
                               Call(kA, "splice", {Lit("1"), Lit("0"), Lit("\"a\""), Lit("\"b\"")})),
       kA, "a:1,a,b,2"},
      {"splice at the end appends", After(k123, Call(kA, "splice", {Lit("3"), Lit("1"), Lit("\"z\"")})), kA,
       "a:1,2,3,z"},
      {"splice before the start inserts first",
       After(k123, Call(kA, "splice", {Lit("-100"), Lit("-5"), Lit("\"q\"")})), kA, "a:q,1,2,3"},
      {"splice past the end with a huge count",
       After(k123, Call(kA, "splice", {Lit("2147483647"), Lit("2147483647"), Lit("\"z\"")})), kA, "a:1,2,3,z"},
      {"splice of a huge count", After(k123, Call(kA, "splice", {Lit("1"), Lit("2147483647")})), kA, "a:1"},
      {"splice of the lowest start", After(k123, Call(kA, "splice", {Lit("-2147483648"), Lit("1")})), kA, "a:2,3"},
      {"splice without arguments", k123, Call(kA, "splice"), "undefined"},
      {"slice from 1", k123, Call(kA, "slice", {Lit("1")}), "a:2,3"},
      {"slice from the end", k123, Call(kA, "slice", {Lit("-2")}), "a:2,3"},
      {"slice past the end", k123, Call(kA, "slice", {Lit("0"), Lit("10")}), "a:1,2,3"},
      {"slice at the end is empty", k123, Call(kA, "slice", {Lit("3")}), "a:"},
      {"slice backwards", k123, Call(kA, "slice", {Lit("2"), Lit("1")}), "undefined"},
      {"slice before the start", k123, Call(kA, "slice", {Lit("-10")}), "undefined"},
      {"concat flattens its arguments one level",
       MakeArray({Lit("1"), Array({Lit("2"), Lit("3")})}),
       Member(Call(kA, "concat", {Lit("4"), Array({Lit("5"), Array({Lit("6")})})}), "length"), "i:5"},
      {"concat reads holes as undefined", MakeArray({}) + SetMember(kA, Lit("2"), Lit("1")), Call(kA, "concat"),
       "a:,,1"},
      {"pop of an empty array", MakeArray({}), Call(kA, "pop"), "undefined"},
      {"pop gives the last element", k123, Call(kA, "pop"), "i:3"},
      {"shift gives the first element", k123, Call(kA, "shift"), "i:1"},
      {"shift moves the rest down", After(k123, Call(kA, "shift")), kA, "a:2,3"},
      {"push answers the length", k123, Call(kA, "push", {Lit("4"), Lit("5")}), "i:5"},
      {"unshift without arguments", MakeArray({}), Call(kA, "unshift"), "i:0"},
      {"unshift puts the arguments first", After(k123, Call(kA, "unshift", {Lit("8"), Lit("9")})), kA,
       "a:8,9,1,2,3"},
      {"reverse keeps the middle", k12345, Call(kA, "reverse"), "a:5,4,3,2,1"},
      {"an array holding itself joins once", MakeArray({Lit("1")}) + Drop(Call(kA, "push", {kA})),
       Call(kA, "join"), "s:1,"},
      {"storing length changes nothing", k123 + SetMember(kA, Lit("\"length\""), Lit("0")), Member(kA, "length"),
       "i:3"},
      {"a digit and letters write an element",
       MakeArray({}) + SetMember(kA, Lit("\"3abc\""), Lit("\"x\"")), Member(kA, "length"), "i:4"},
      {"a digit and letters do not read one", MakeArray({}) + SetMember(kA, Lit("\"3abc\""), Lit("\"x\"")),
       Member(kA, "3abc"), "undefined"},
      {"a blank and a digit read an element", MakeArray({}) + SetMember(kA, Lit("\"3abc\""), Lit("\"x\"")),
       Member(kA, " 3"), "s:x"},
      {"a negative name stores nothing", MakeArray({}) + SetMember(kA, Lit("\"-1\""), Lit("\"x\"")),
       Member(kA, "length"), "i:0"},
      {"a length past the limit makes an empty array", "", Member(New("Array", {Lit("2000000")}), "length"), "i:0"},
      {"an index past the limit stores nothing", MakeArray({}) + SetMember(kA, Lit("\"2000000\""), Lit("1")),
       Member(kA, "length"), "i:0"},
      {"a method borrowed by another object does nothing",
       k123 + Set("o", Lit("0") + "initobject\n") + SetMember(Get("o"), Lit("\"j\""), Member(kA, "join")),
       Call(Get("o"), "j"), "undefined"},
  });
}

TEST(VyxArrayClass, ElementsGrowInPowersOfTwo) {
  Host host;
  // A fatal check, since the lookups below need the variable that this movie creates.
  ASSERT_TRUE(Host::Load("frame\nactions\n" + MakeArray({}) + SetMember(kA, Lit("5"), Lit("1")) + "end\n"));
  VyxUpdate(0);
  VyxUpdate(33);
  VyxValue* a = gVyxActionInterpreter.getVariable(VyxFindLevel(0), nullptr, ZQStringC("a"), 1, 1, 0);
  // Must hold before the static_cast below, which does no checking of its own.
  ASSERT_TRUE(a->IsKind(kVyxKindArray));
  VyxArray* array = static_cast<VyxArray*>(a);
  // The store at index 5 made the length 6, and the next power of two is 8.
  EXPECT_EQ(array->Capacity(), 8);
  // Pairs of element count and expected capacity. Each count is the first that no longer fits the
  // previous capacity: 9 is past 8, and 17 is past 16.
  const int32_t expected[][2] = {{9, 16}, {17, 32}};
  // The same array keeps growing across both rows. It starts at length 6, takes three appends to
  // reach 9, then eight more to reach 17.
  for (const auto& [count, capacity] : expected) {
    while (array->length < count) array->set(array->length, gpUndefinedValue);
    EXPECT_EQ(array->Capacity(), capacity) << count;
  }
  // Used as an index, the limit itself is already out of range; set reports the refusal by
  // returning false.
  EXPECT_FALSE(array->set(VyxArray::kMaxLength, gpUndefinedValue));
}

// A comparator that pushes onto the array it sorts, and one that sorts it again.
TEST(VyxArrayClass, ComparatorsThatChangeTheArraySortASnapshot) {
  Host host;
  // Values are pushed last first with the count on top, so a starts as 3,5,1 and b as a,c. During
  // the sort of a, each call of grow pushes a 0 onto a and then answers q minus p, for descending
  // order. Each call of nested starts a plain text sort of b, without a comparator, while the
  // outer sort of b is still running.
  ASSERT_TRUE(Host::Load(R"(frame
actions
  function grow (p, q)
    push 0, 1, "a"
    getvariable
    push "push"
    callmethod
    pop
    push "q"
    getvariable
    push "p"
    getvariable
    subtract
    return
  endfunction
  function nested (p, q)
    push 0, "b"
    getvariable
    push "sort"
    callmethod
    pop
    push "p"
    getvariable
    push "q"
    getvariable
    subtract
    return
  endfunction
  push "a", 1, 5, 3, 3
  initarray
  setvariable
  push "grow"
  getvariable
  push 1, "a"
  getvariable
  push "sort"
  callmethod
  pop
  push "b", "c", "a", 2
  initarray
  setvariable
  push "nested"
  getvariable
  push 1, "b"
  getvariable
  push "sort"
  callmethod
  pop
end
)"));
  VyxUpdate(0);
  VyxUpdate(33);
  // The zeros that grow adds end up after the sorted elements, and their number depends on how
  // many comparisons the sort makes. Only the first five characters, "5,3,1", are therefore
  // compared; the whole text is printed on failure.
  const std::string grown = Host::Var("a");
  EXPECT_EQ(grown.substr(0, 5), "5,3,1") << grown;
  EXPECT_EQ(Host::Var("b"), "a,c");
}

TEST(VyxMathObject, MethodsGiveTheirResults) {
  const std::string m = Get("Math");
  // A piece that computes NaN inside the movie, used below as a first argument.
  const std::string nan = Call(m, "sqrt", {Lit("-1")});
  // round goes away from zero on halves, so -2.5 gives -3. Adding 0.5 to 0.49999997 in single
  // precision rounds the sum up to 1.0, which is why that case expects 1 and not 0. The lowest
  // integer has no positive counterpart in 32 bits, so abs leaves it unchanged. abs keeps the
  // integer kind for an integer but answers a number for a text, and max answers a number even for
  // two integers.
  RunCases({
      {"sin without argument", "", Call(m, "sin"), "undefined"},
      {"max with one argument", "", Call(m, "max", {Lit("3")}), "undefined"},
      {"max ignores a third argument", "", Call(m, "max", {Lit("1"), Lit("2"), Lit("9")}), "n:2"},
      {"round of 2.5", "", Call(m, "round", {Lit("2.5")}), "i:3"},
      {"round of -2.5", "", Call(m, "round", {Lit("-2.5")}), "i:-3"},
      {"round adds the half in single precision", "", Call(m, "round", {Lit("0.49999997")}), "i:1"},
      {"round of a huge number saturates", "", Call(m, "round", {Lit("1e30")}), "i:2147483647"},
      {"min of NaN and 1", "", Call(m, "min", {nan, Lit("1")}), "n:1"},
      {"max of NaN and 1", "", Call(m, "max", {nan, Lit("1")}), "n:1"},
      {"abs of an integer", "", Call(m, "abs", {Lit("-5")}), "i:5"},
      {"abs of the lowest integer", "", Call(m, "abs", {Lit("-2147483648")}), "i:-2147483648"},
      {"abs of a number", "", Call(m, "abs", {Lit("-5.5")}), "n:5.500000"},
      {"abs of a text", "", Call(m, "abs", {Lit("\"-3\"")}), "n:3"},
      {"pow", "", Call(m, "pow", {Lit("2"), Lit("10")}), "n:1024"},
      {"atan2 takes y first", "", Call(m, "atan2", {Lit("1"), Lit("0")}), "n:1.570796"},
      {"floor", "", Call(m, "floor", {Lit("-1.5")}), "n:-2"},
      {"PI is no member", "", Member(m, "PI"), "undefined"},
      {"names are case-sensitive", "", Call(m, "SIN", {Lit("1")}), "undefined"},
  });
}

// A NaN makes min and max answer their second argument, the NaN here.
TEST(VyxMathObject, ANaNSecondArgumentIsTheAnswer) {
  const std::string m = Get("Math");
  for (const char* method : {"min", "max"}) {
    Host host;
    const std::string result = Evaluate("", Call(m, method, {Lit("1"), Call(m, "sqrt", {Lit("-1")})}));
    // Searches for "nan" instead of comparing the whole text, because the printed form can carry a
    // sign that differs between platforms. Neither "undefined" nor "<no movie>" contains it, so
    // those results still fail.
    EXPECT_NE(result.find("nan"), std::string::npos) << method << " gave " << result;
  }
}

TEST(VyxMathObject, RandomStaysWithinZeroAndOneAndMethodValuesAreShared) {
  Host host;
  // A fixed seed makes the first value below repeatable. Another draw between this line and that
  // check would shift the sequence and break it.
  VyxSeedRand(4357);
  VyxValue* random = gpGlobalMathObject->objectMemberLookup(gpGlobalMathObject, ZQStringC("random"));
  ASSERT_NE(random, nullptr);
  // A second lookup must return the same pointer, so method values are not created anew for each
  // lookup.
  EXPECT_EQ(gpGlobalMathObject->objectMemberLookup(gpGlobalMathObject, ZQStringC("random")), random);
  // The cast relies on random being a native function; its routine is then called directly with no
  // arguments, without a movie or the interpreter.
  VyxNativeRoutine routine = static_cast<VyxNativeFunction*>(random)->routine;
  EXPECT_FLOAT_EQ(routine(gpGlobalMathObject, 0)->toFloat(), 0.81733006f);
  for (int i = 0; i < 2000; ++i) {
    const float f = routine(gpGlobalMathObject, 0)->toFloat();
    ASSERT_GE(f, 0.0f);
    // The upper bound is inclusive, so a result of exactly 1.0 passes.
    ASSERT_LE(f, 1.0f);
    // Called on each pass so that the 2000 results don't pile up as pending values. The float was
    // already copied into f, so nothing reads a result after its release.
    VyxReleasePendingValues();
  }
}

}  // namespace
