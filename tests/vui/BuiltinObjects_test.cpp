// Key, Mouse, Stage, Error, LoadVars, Date, Color, XML and Sound called from
// assembled movies, with the host's side of each recorded or answered here.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/vui/ScriptBuilder.h"
#include "vui/VyxBuiltinObjects.h"
#include "vui/VyxDate.h"
#include "vui/VyxValueStartup.h"

namespace {

using namespace vui_test;

// Bit 0 marks a button record, the controller starts at bit 2 and the type at bit 17, so
// ButtonWord(97, 1) is 1 + 4 + 97 * 131072 = 12713989. The controller is not masked: a value above
// 15 spills into bit 6 and up, which one of the Mouse checks uses on purpose.
uint32_t ButtonWord(uint32_t type, uint32_t controller) { return 1u | controller << 2 | type << 17; }

// The input word is set for the length of this one call and then put back to 0, so no case sees
// the word of the case before it. The argument reaches the script as text. The check is an EXPECT
// because ASSERT cannot be used in a function that returns a value.
std::string Probe(const char* function, uint32_t inputWord, const char* argument) {
  gVyxActionInterpreter.inputWord = inputWord;
  char result[128];
  const char* args[] = {argument};
  EXPECT_TRUE(VyxCallFunction(function, result, sizeof result, nullptr, 1, args));
  gVyxActionInterpreter.inputWord = 0;
  return result;
}

// probe(k): Key.getCode() | Key.getAscii() | Key.getController() | Key.isDown(k).
const char* const kKeyProbe = R"(frame
actions
  function probe (k)
    push 0, "Key"
    getvariable
    push "getCode"
    callmethod
    push "|"
    add2
    push 0, "Key"
    getvariable
    push "getAscii"
    callmethod
    add2
    push "|"
    add2
    push 0, "Key"
    getvariable
    push "getController"
    callmethod
    add2
    push "|"
    add2
    push "k"
    getvariable
    push 1, "Key"
    getvariable
    push "isDown"
    callmethod
    add2
    return
  endfunction
  function mouse (k)
    push 0, "Mouse"
    getvariable
    push "getController"
    callmethod
    return
  endfunction
  function stick (k)
    push 0, "Key"
    getvariable
    push "getAnalogStickInfo"
    callmethod
    storeregister 1
    push "controller"
    getmember
    push "/"
    add2
    push r1, "fXAxisValue"
    getmember
    add2
    return
  endfunction
end
)";

// One movie serves all the cases. Its functions come into being when the frame's actions run, so
// the updates must come before the first Probe.
TEST(VyxKeyObject, AnswersComeFromTheInputWord) {
  Host host;
  ASSERT_TRUE(Host::Load(kKeyProbe));
  VyxUpdate(0);
  VyxUpdate(33);
  // The expected text is code, ascii, controller and isDown in that order. Type 97 gives code 65
  // but ascii 97. Type 14 has the code 38, and getAscii gives 38 as well because a controller is
  // set, while type 1 with controller 0 leaves ascii at 1. A type without a key has code -1, so
  // isDown of -1 is true there; with bit 0 clear it is false whatever the rest of the word holds.
  struct KeyCase {
    const char* name;
    uint32_t word;
    const char* argument;
    const char* expected;
  } cases[] = {
      {"the character a", ButtonWord(97, 1), "65", "65|97|1|true"},
      {"left, from the table", ButtonWord(1, 0), "37", "37|1|0|true"},
      {"up: the table for getAscii only with a controller", ButtonWord(14, 2), "38", "38|38|2|true"},
      {"a type without a key", ButtonWord(7, 0), "-1", "-1|7|0|true"},
      {"a pad button", ButtonWord(300, 3), "300", "300|300|3|true"},
      {"another key is not down", ButtonWord(97, 1), "66", "65|97|1|false"},
      {"the null input word", 0, "-1", "-1|0|0|false"},
      {"a pointer record is never down", 0u | 5u << 2 | 97u << 17, "65", "65|97|5|false"},
  };
  for (const KeyCase& c : cases) EXPECT_EQ(Probe("probe", c.word, c.argument), c.expected) << c.name;
  EXPECT_EQ(Probe("mouse", ButtonWord(300, 3), ""), "3");
  // 17 is binary 10001. Shifted by two, its low bit lands in bit 2 and its high bit in bit 6, just
  // past the controller's field, so 1 is read.
  EXPECT_EQ(Probe("mouse", ButtonWord(300, 17), ""), "1");  // four bits only
  // The stick's controller is the word's controller less 2: 0 gives -2 here, 3 gives 1 and 2 gives
  // 0 below. Nothing follows the slash when the object has no fXAxisValue.
  EXPECT_EQ(Probe("stick", 0, ""), "-2/");
  EXPECT_EQ(Probe("stick", ButtonWord(300, 3), ""), "1/");
  // The first index is the reduced controller number and the second the axis, so controller 2 in
  // the word reads this entry. Type 501 brings the axis value along, where type 300 above did not.
  gpPool->analogSticks[0][0] = 0.5f;
  EXPECT_EQ(Probe("stick", ButtonWord(501, 2), ""), "0/0.500000");
}

// In the expected texts the letter before the colon is the kind of the value: i for an integer, n
// for a number, b for a boolean, s for a string and o for an object turned into text. Names are
// matched by exact case here.
TEST(VyxKeyObject, ConstantsAndWhoAnswers) {
  const std::string key = Get("Key");
  // The new object gets Key as its __proto__, yet reading LEFT from it is expected to fail: the
  // constants are answered for Key itself and are not found along the prototype chain.
  const std::string heir = Set("o", Lit("0") + "initobject\n") + SetMember(Get("o"), Lit("\"__proto__\""), key);
  const ExpressionCase cases[] = {
      {"LEFT", "", Member(key, "LEFT"), "i:37"},
      {"ESCAPED", "", Member(key, "ESCAPED"), "i:27"},
      {"isToggled", "", Call(key, "isToggled"), "b:false"},
      {"isDown without argument", "", Call(key, "isDown"), "b:false"},
      {"an heir of Key sees no constant", heir, Member(Get("o"), "LEFT"), "undefined"},
      {"left is not LEFT", "", Member(key, "left"), "undefined"},
      {"Mouse has no hide", "", Member(Get("Mouse"), "hide"), "undefined"},
  };
  for (const ExpressionCase& c : cases) {
    Host host;
    EXPECT_EQ(Evaluate(c.setup, c.expression), c.expected) << c.name;
  }
}

// Adding o twice and removing it twice must answer true and then false, which shows that the
// second add left no second entry. Key's set is empty again afterwards, so the loop that follows
// starts from nothing.
TEST(VyxKeyObject, ListenerSetsHoldEachListenerOnceAndRefuseWhenFull) {
  Host host;
  const std::string key = Get("Key");
  const std::string mouse = Get("Mouse");
  // The add for Mouse goes to a set of its own, so removing o from Key does not touch it. The last
  // addListener has no argument and must add nothing. The loop below tests its counter after the
  // body, so with n starting at 0 the body runs for n = 0 to 64, which is 65 times.
  std::string script = Set("o", Lit("0") + "initobject\n") + Drop(Call(key, "addListener", {Get("o")})) +
                       Drop(Call(key, "addListener", {Get("o")})) + Set("first", Call(key, "removeListener", {Get("o")})) +
                       Set("second", Call(key, "removeListener", {Get("o")})) +
                       Drop(Call(mouse, "addListener", {Get("o")})) + Drop(Call(key, "addListener"));
  // Sixty-five new objects offered to Key: the sixty-fifth is refused.
  script += "push \"n\", 0\nsetvariable\nmore:\n" + Drop(Call(key, "addListener", {Lit("0") + "initobject\n"})) +
            "push \"n\", \"n\"\ngetvariable\nincrement\nsetvariable\npush \"n\"\ngetvariable\npush 65\nlessthan2\n"
            "branchiftrue more\n";
  ASSERT_TRUE(Host::Load("frame\nactions\n" + script + "end\n"));
  VyxUpdate(0);
  VyxUpdate(33);
  EXPECT_EQ(Host::Var("first"), "true");
  EXPECT_EQ(Host::Var("second"), "false");
  // Only o was offered to Mouse, and none of the 65 objects offered to Key may show up here.
  EXPECT_EQ(gpPool->mouseListeners.Count(), 1);
  EXPECT_EQ(gpPool->keyListeners.Count(), VyxListenerSet::kSlots);
  EXPECT_TRUE(Host::HasMessage("no more are taken"));
}

// This drives the set directly, without a script, to reach the state with exactly one slot left.
TEST(VyxKeyObject, TheSixtyFourthListenerTakesTheFirstFreeSlot) {
  Host host;
  VyxListenerSet set;
  std::vector<VyxObject*> objects;
  for (int i = 0; i < 64; ++i) {
    objects.push_back(new VyxObject());
    // The test holds its own reference to each object until the loop at the end, so the pointers
    // stay valid for the comparisons whatever the set does with its references in Clear.
    objects.back()->AddRef();
  }
  for (int i = 0; i < 63; ++i) ASSERT_TRUE(set.Add(objects[static_cast<size_t>(i)]));
  // Which slot is left over is looked up rather than assumed. With 63 of the 64 slots taken just
  // one is null, so it makes no difference that the loop keeps the last one it finds.
  int freeSlot = -1;
  for (int s = 0; s < VyxListenerSet::kSlots; ++s) {
    if (set.At(s) == nullptr) freeSlot = s;
  }
  ASSERT_TRUE(set.Add(objects[63]));
  EXPECT_EQ(set.At(freeSlot), objects[63]);
  // The set is full and already holds objects[0], so this Add has to answer false.
  EXPECT_FALSE(set.Add(objects[0]));
  set.Clear();
  for (VyxObject* o : objects) o->Release();
}

// Kept outside the test because the hook is a lambda without captures, and so the test can change
// the width after the movie has run.
float s_stageWidth = 640.0f;

// The width is checked twice in each case: once as the script sees it at 640, and again after the
// host's answer has changed. A size stored at startup would pass the first check and fail the
// second.
TEST(VyxStageObject, SizeFollowsTheHostAtEveryLookup) {
  const std::string stage = Get("Stage");
  {
    Host host;
    EXPECT_EQ(Evaluate("", Member(stage, "width")), "undefined");  // the host reports no size
  }
  const ExpressionCase cases[] = {
      {"width", "", Member(stage, "width"), "n:640"},
      {"height", "", Member(stage, "height"), "n:448"},
      {"align", "", Member(stage, "align"), "undefined"},
      {"scaleMode", "", Member(stage, "scaleMode"), "undefined"},
      {"no listeners", "", Member(stage, "addListener"), "undefined"},
      {"Width is not width", "", Member(stage, "Width"), "undefined"},
  };
  for (const ExpressionCase& c : cases) {
    Host host;
    gVyxFuncs.getStageWidth = [] { return s_stageWidth; };
    gVyxFuncs.getStageHeight = [] { return 448.0f; };
    EXPECT_EQ(Evaluate(c.setup, c.expression), c.expected) << c.name;
    // No update runs between this line and the next lookup, so 320 can only come from asking the
    // hook again.
    s_stageWidth = 320.0f;
    EXPECT_EQ(Host::Var("Stage.width"), "320");
    // The variable outlives the Host, and the next case expects to start from 640.
    s_stageWidth = 640.0f;
  }
}

// The message is taken from the constructor only when there is exactly one argument; with none or
// two it is the text Error. Both toString and the conversion to text give the message, not the
// name, and a number stored into message reads back as a string.
TEST(VyxErrorObject, MessageAndNameAreFieldsOfTheError) {
  const std::string e = Get("e");
  const std::string boom = Set("e", New("Error", {Lit("\"boom\"")}));
  const ExpressionCase cases[] = {
      {"message", boom, Member(e, "message"), "s:boom"},
      {"name", boom, Member(e, "name"), "s:Error"},
      {"no argument", Set("e", New("Error")), Member(e, "message"), "s:Error"},
      {"two arguments", Set("e", New("Error", {Lit("1"), Lit("2")})), Member(e, "message"), "s:Error"},
      {"a number stored as text", boom + SetMember(e, Lit("\"message\""), Lit("42")), Member(e, "message"), "s:42"},
      {"toString", boom, Call(e, "toString"), "s:boom"},
      {"text conversion", boom, e, "o:boom"},
      {"MESSAGE is no property", boom, Member(e, "MESSAGE"), "undefined"},
  };
  for (const ExpressionCase& c : cases) {
    Host host;
    EXPECT_EQ(Evaluate(c.setup, c.expression), c.expected) << c.name;
  }
}

// A function's static, so that the hooks below can reach it without captures. It lives on between
// cases, which is why AnswerVariables empties it first.
std::vector<std::string>& Sent() {
  static std::vector<std::string> sent;
  return sent;
}

// The copy comes from VyxMemAlloc, with one byte more for the ending zero, and is not freed here:
// it passes to whoever called the hook.
char* HostText(const char* text) {
  char* copy = static_cast<char*>(VyxMemAlloc(std::strlen(text) + 1));
  std::strcpy(copy, text);
  return copy;
}

// Called after the Host is made and before the script runs. The answers are given at once, inside
// the hook, so a load has its data by the time it returns to the script.
void AnswerVariables() {
  Sent().clear();
  gVyxFuncs.loadVariables = [](const char* url) {
    Sent().push_back(std::string("load ") + url);
    // Each part tries one rule of the reader: %20 becomes a space, a pair with an empty name is
    // passed over and reading goes on to c, and a part without an equals sign ends it, so d is not
    // set.
    return HostText("a=1&b=x%20y&=skipped&c=3&broken&d=4");
  };
  // This text differs from the one above so that a case can tell which of the two hooks supplied
  // the variables.
  gVyxFuncs.loadVariablesNull = [] { return HostText("reply=yes"); };
  // The five arguments are joined with bars, so an empty target or method still shows as a gap in
  // the recorded line.
  gVyxFuncs.sendVariables = [](const char* url, const char* target, const char* method, const char* data,
                               int32_t reply) {
    Sent().push_back(std::string(url) + "|" + target + "|" + method + "|" + data + "|" + std::to_string(reply));
  };
  // Kind times 100 lets the kind be read off the answer, 300 for kind 3, and a call that passes a
  // name would show up as -1.
  gVyxFuncs.getBytesTotal = [](const char* name, int32_t kind) { return name == nullptr ? kind * 100 : -1; };
}

// A load without an argument clears loaded even after an earlier load had set it. With sendAndLoad
// the reply's variables go into the object given as second argument, while loaded turns true on
// the sender. A method moved to an object that is not a LoadVars answers false.
TEST(VyxLoadVarsObject, VariablesGoToAndComeFromTheHost) {
  const std::string lv = Get("lv");
  const std::string made = Set("lv", New("LoadVars"));
  const std::string loaded = made + Set("ok", Call(lv, "load", {Lit("\"menu.txt\"")}));
  const std::string other = Set("other", Lit("0") + "initobject\n");
  const ExpressionCase cases[] = {
      {"fresh is not loaded", made, Member(lv, "loaded"), "b:false"},
      {"a load is done when it returns", loaded, Member(lv, "loaded"), "b:true"},
      {"pairs become variables", loaded, Member(lv, "b"), "s:x y"},
      {"an empty name is skipped; a pair without = ends", loaded, Member(lv, "d"), "undefined"},
      {"pairs before the end are kept", loaded, Member(lv, "c"), "s:3"},
      {"a load without argument fails and unloads",
       loaded + Set("ok", Call(lv, "load")), Member(lv, "loaded"), "b:false"},
      {"toString", made + SetMember(lv, Lit("\"a\""), Lit("1")), Call(lv, "toString"), "s:a=1"},
      {"send without argument", made, Call(lv, "send"), "b:false"},
      {"send", made, Call(lv, "send", {Lit("\"u\"")}), "b:true"},
      {"sendAndLoad fills the reply object", made + other + Drop(Call(lv, "sendAndLoad", {Lit("\"u\""), Get("other")})),
       Member(Get("other"), "reply"), "s:yes"},
      {"sendAndLoad leaves the sender loaded", made + other + Drop(Call(lv, "sendAndLoad", {Lit("\"u\""), Get("other")})),
       Member(lv, "loaded"), "b:true"},
      {"contentType", made, Member(lv, "contentType"), "s:application/x-www-form-urlencoded"},
      {"byte counts of kind 3", made, Call(lv, "getBytesTotal"), "n:300"},
      {"a method on another object", made + other + SetMember(Get("other"), Lit("\"l\""), Member(lv, "load")),
       Call(Get("other"), "l", {Lit("\"u\"")}), "b:false"},
  };
  for (const ExpressionCase& c : cases) {
    Host host;
    AnswerVariables();
    EXPECT_EQ(Evaluate(c.setup, c.expression), c.expected) << c.name;
  }
  // A further run outside the table looks at what reached the host rather than at the answer the
  // script got.
  Host host;
  AnswerVariables();
  Evaluate(made + SetMember(lv, Lit("\"a\""), Lit("1")), Call(lv, "send", {Lit("\"u\"")}));
  ASSERT_EQ(Sent().size(), 1u);
  // Only the url was given, so target and method are empty; a=1 is the one variable the script
  // set, and loaded and contentType are not sent with it. The 0 is the reply argument.
  EXPECT_EQ(Sent()[0], "u|||a=1|0");
}

// The host's clock: Tuesday 4 March 2008, 09:05:07 local, one hour ahead of UTC.
void FixedClock() {
  // The fields run seconds, minutes, hours, weekday, day, month, year, milliseconds, with months
  // counted from 0, so the second 2 is March. Only the hours depend on the local flag: 9 against 8
  // gives the offset of +1 hour that the cases expect.
  gVyxFuncs.getRealTimeClock = [](VyxSysClock* clock, int32_t local) {
    *clock = VyxSysClock{7, 5, local ? 9 : 8, 2, 4, 2, 2008, 250};
  };
}

// Set methods store a field as given: day 40 stays 40, though the weekday is worked out for it, 36
// days after Tuesday the 4th being a Wednesday. The hour setters carry into the other record:
// local hour 0 is 23 on the 3rd in UTC, and UTC hour 23 is 0 on the 5th locally. setYear adds no
// century, so 99 reads back as 99 - 1900 = -1801.
TEST(VyxDateClass, MethodsReadAndWriteTheRecords) {
  const std::string d = Get("d");
  const std::string now = Set("d", New("Date"));
  const ExpressionCase cases[] = {
      {"text", now, Call(d, "toString"), "s:Tue Mar 4 09:05:07 GMT+0100 2008"},
      {"text conversion", now, d, "o:Tue Mar 4 09:05:07 GMT+0100 2008"},
      {"offset in minutes", now, Call(d, "getTimezoneOffset"), "i:60"},
      {"UTC hours", now, Call(d, "getUTCHours"), "i:8"},
      {"weekday", now, Call(d, "getDay"), "i:2"},
      {"milliseconds", now, Call(d, "getMilliseconds"), "i:250"},
      {"year since 1900", now, Call(d, "getYear"), "i:108"},
      {"setYear takes a full year", now + Drop(Call(d, "setYear", {Lit("99")})), Call(d, "getYear"), "i:-1801"},
      {"setFullYear answers 0", now, Call(d, "setFullYear", {Lit("2010"), Lit("11"), Lit("31")}), "i:0"},
      {"setFullYear sets the month", now + Drop(Call(d, "setFullYear", {Lit("2010"), Lit("11"), Lit("31")})),
       Call(d, "getMonth"), "i:11"},
      {"setFullYear alone keeps the day", now + Drop(Call(d, "setFullYear", {Lit("2010")})), Call(d, "getDate"),
       "i:4"},
      {"a set method without argument", now, Call(d, "setDate"), "undefined"},
      {"a day out of range is kept", now + Drop(Call(d, "setDate", {Lit("40")})), Call(d, "toString"),
       "s:Wed Mar 40 09:05:07 GMT+0100 2008"},
      {"a month out of range is kept", now + Drop(Call(d, "setMonth", {Lit("12")})), Call(d, "getMonth"), "i:12"},
      {"a month out of range prints no name", now + Drop(Call(d, "setMonth", {Lit("12")})), Call(d, "toString"),
       "s:Wed ??? 4 09:05:07 GMT+0100 2008"},
      {"local hours carry into the UTC day", now + Drop(Call(d, "setHours", {Lit("0")})), Call(d, "getUTCDate"),
       "i:3"},
      {"UTC hours carry into the local record", now + Drop(Call(d, "setUTCHours", {Lit("23")})), Call(d, "getDate"),
       "i:5"},
      {"getTime", now, Call(d, "getTime"), "i:0"},
      {"setTime", now, Call(d, "setTime", {Lit("5")}), "i:0"},
      {"UTC", now, Call(d, "UTC"), "undefined"},
      {"one argument is a year", Set("d", New("Date", {Lit("1999")})), Call(d, "getFullYear"), "i:1999"},
      {"-1 keeps the clock's field", Set("d", New("Date", {Lit("1999"), Lit("-1"), Lit("9")})), Call(d, "toString"),
       "s:Tue Mar 9 09:05:07 GMT+0100 1999"},
      {"fields at the ends of their range",
       Set("d", New("Date", {Lit("2147483647"), Lit("2147483647"), Lit("2147483647"), Lit("2147483647")})) +
           Drop(Call(d, "setUTCHours", {Lit("-2147483648")})),
       Call(d, "getUTCHours"), "i:-2147483648"},
      {"a method on another object", now + Set("o", Lit("0") + "initobject\n") +
                                         SetMember(Get("o"), Lit("\"f\""), Member(d, "setDate")),
       Call(Get("o"), "f", {Lit("1")}), "undefined"},
  };
  for (const ExpressionCase& c : cases) {
    Host host;
    FixedClock();
    EXPECT_EQ(Evaluate(c.setup, c.expression), c.expected) << c.name;
  }
}

// getDayOfWeek takes year, month from 0 and day. The table gives fixed points from an outside
// source, and the loop then covers the days between them.
TEST(VyxDateClass, CalendarRules) {
  // Weekdays from Python's calendar (0 = Sunday).
  const int32_t weekdays[][4] = {
      {1, 0, 1, 1},      {1550, 0, 1, 0},   {1600, 0, 1, 6},    {1752, 8, 14, 4},   {1899, 11, 31, 0},
      {1900, 1, 28, 3},  {1900, 2, 1, 4},   {1970, 0, 1, 4},    {2000, 0, 1, 6},    {2000, 1, 29, 2},
      {2008, 2, 4, 2},   {2009, 0, 5, 1},   {2099, 11, 31, 4},  {2100, 2, 1, 1},    {2400, 1, 29, 2},
      {2599, 11, 31, 2},
  };
  for (const auto& w : weekdays) EXPECT_EQ(VyxDate::getDayOfWeek(w[0], w[1], w[2]), w[3]) << w[0] << "-" << w[1] << "-" << w[2];
  // Every day of the years 1 to 2599 against a running weekday (1 January 1 was a Monday).
  int32_t weekday = 1;
  // Mismatches are counted and checked once, since an EXPECT in the loop could print a message for
  // each of more than 900,000 days.
  int32_t mismatches = 0;
  for (int32_t year = 1; year <= 2599; ++year) {
    for (int32_t month = 0; month < 12; ++month) {
      // The month lengths are tested along with the weekdays: one day too many or too few would
      // shift the running weekday against getDayOfWeek from there on.
      for (int32_t day = 1; day <= VyxDate::dateGetNumDaysInMonth(month, year); ++day) {
        if (VyxDate::getDayOfWeek(year, month, day) != weekday) ++mismatches;
        weekday = (weekday + 1) % 7;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
  // A month of -2 gives -1, which is no weekday, instead of an index.
  EXPECT_EQ(VyxDate::getDayOfWeek(2008, -2, 1), -1);
  // Years divisible by 100 are leap years only when 400 divides them too, hence 2000 and 2400 here
  // against 1900 and 2100 below.
  for (int32_t year : {2000, 2004, 2400}) EXPECT_EQ(VyxDate::dateIsYearLeap(year), 1) << year;
  for (int32_t year : {1900, 2100, 2007}) EXPECT_EQ(VyxDate::dateIsYearLeap(year), 0) << year;
  EXPECT_EQ(VyxDate::dateGetNumDaysInMonth(1, 2000), 29);
  EXPECT_EQ(VyxDate::dateGetNumDaysInMonth(1, 1900), 28);

  // setDates takes the hours away from the source. 1 March 2008 at 00:30 less 2 is 22:30 on 29
  // February. 31 December at 22:00 less -3 is hour 25, so 01:00 on 1 January 2009. The last row
  // has no shift at all: hour 30 alone moves the 4th to the 5th at 06:00.
  struct Shift {
    VyxSysClock source;
    int32_t hours;
    int32_t day, month, year, hour;
  } shifts[] = {
      {{0, 30, 0, 0, 1, 2, 2008, 0}, 2, 29, 1, 2008, 22},
      {{0, 0, 22, 0, 31, 11, 2008, 0}, -3, 1, 0, 2009, 1},
      {{0, 0, 30, 0, 4, 2, 2008, 0}, 0, 5, 2, 2008, 6},
  };
  for (const Shift& s : shifts) {
    VyxSysClock target{};
    VyxDate::setDates(s.source, target, s.hours);
    EXPECT_EQ(target.day, s.day);
    EXPECT_EQ(target.month, s.month);
    EXPECT_EQ(target.year, s.year);
    EXPECT_EQ(target.hours, s.hour);
  }

  Host host;
  VyxDate* date = new VyxDate();
  // The test's own reference, given back by Release at the end.
  date->AddRef();
  // The weekday field is 0, Sunday, but the expected text says Mon: toString works the weekday out
  // from the date and does not trust the field.
  date->local = VyxSysClock{9, 8, 7, 0, 5, 0, 2009, 0};
  for (int32_t offset : {-5, 5}) {
    date->offset = offset;
    ZQStringC text;
    date->toString(text);
    if (offset < 0) {
      EXPECT_STREQ(text.c_str(), "Mon Jan 5 07:08:09 GMT-0500 2009");
    }
  }
  date->Release();
}

// Method names match in any letter case here, unlike the names on Key and Stage. setRGB keeps 24
// bits, so -1 reads back as 0xFFFFFF. getRGB answers what setRGB last set, and a later
// setTransform changes rb in getTransform without changing that answer. Without a target both read
// methods give undefined.
TEST(VyxColorClass, ReadsAndWritesTheTargetsTransform) {
  const std::string c = Get("c");
  // Bound to _root, so the native check at the end can find the same transform on level 0.
  const std::string bound = Set("c", New("Color", {Get("_root")}));
  const ExpressionCase cases[] = {
      {"setRGB then getRGB", bound + Drop(Call(c, "setRGB", {Lit("0x123456")})), Call(c, "getRGB"), "i:1193046"},
      {"setRGB of -1", bound + Drop(Call(c, "setRGB", {Lit("-1")})), Call(c, "getRGB"), "i:16777215"},
      {"case does not matter", bound + Drop(Call(c, "SETRGB", {Lit("0x10")})), Call(c, "getrgb"), "i:16"},
      {"getTransform after setRGB",
       bound + Drop(Call(c, "setRGB", {Lit("0xFF0000")})) + Set("t", Call(c, "getTransform")),
       Member(Get("t"), "rb"), "i:255"},
      {"getTransform with an argument", bound, Call(c, "getTransform", {Lit("1")}), "undefined"},
      {"setTransform without argument", bound, Call(c, "setTransform"), "undefined"},
      {"setTransform of the red offset alone",
       bound + Drop(Call(c, "setRGB", {Lit("0x123456")})) +
           Drop(Call(c, "setTransform", {Lit("\"rb\", 255, 1") + "initobject\n"})) + Set("t", Call(c, "getTransform")),
       Member(Get("t"), "rb"), "i:255"},
      {"getRGB keeps what setRGB set",
       bound + Drop(Call(c, "setRGB", {Lit("0x123456")})) +
           Drop(Call(c, "setTransform", {Lit("\"rb\", 255, 1") + "initobject\n"})),
       Call(c, "getRGB"), "i:1193046"},
      {"a multiplier far out of range reads back saturated",
       bound + Drop(Call(c, "setTransform", {Lit("\"aa\", 2147483647, 1") + "initobject\n"})) +
           Set("t", Call(c, "getTransform")),
       Member(Get("t"), "aa"), "i:2147483647"},
      {"no target", Set("c", New("Color", {Lit("5")})), Call(c, "getRGB"), "undefined"},
      {"no target: getTransform", Set("c", New("Color")), Call(c, "getTransform"), "undefined"},
  };
  for (const ExpressionCase& cc : cases) {
    Host host;
    EXPECT_EQ(Evaluate(cc.setup, cc.expression), cc.expected) << cc.name;
  }
  Host host;
  // The expression is only there because Evaluate wants one; what counts is the setup.
  Evaluate(bound + Drop(Call(c, "setRGB", {Lit("0x123456")})), Lit("1"));
  // Entries 1 to 3 are the multipliers of red, green and blue and 5 to 7 their offsets as
  // fractions of 255. For 0x123456 the offsets are 18, 52 and 86, and the multipliers are 0 so
  // that nothing of the original colour remains.
  const float* t = VyxFindLevel(0)->data->colourTransform;
  EXPECT_FLOAT_EQ(t[5] * 255.0f, 18.0f);
  EXPECT_FLOAT_EQ(t[6] * 255.0f, 52.0f);
  EXPECT_FLOAT_EQ(t[7] * 255.0f, 86.0f);
  EXPECT_EQ(t[1] + t[2] + t[3], 0.0f);
  EXPECT_TRUE(VyxFindLevel(0)->data->scriptColour);
}

// A small implementation: a document "doc" with two children "a" and "b".
struct FakeXmlNode final : IVyxXmlNode {
  std::string name;
  // Points back without owning; it is null for the document itself.
  FakeXmlNode* parent = nullptr;
  // Owned: the destructor deletes them, so deleting the document frees the whole tree.
  std::vector<FakeXmlNode*> children;
  // The place of the one walk over the children that can be under way; beginChildren starts it
  // again, and a second walk begun meanwhile would disturb the first.
  size_t cursor = 0;
  std::vector<std::pair<std::string, std::string>> attributes;
  size_t attributeCursor = 0;
  ~FakeXmlNode() override {
    for (FakeXmlNode* child : children) delete child;
  }
  // The position is looked up in the parent's list on each call. The sum is signed so that one
  // step back from index 0 gives -1 and fails the range test, where size_t would wrap round to a
  // huge index.
  FakeXmlNode* Sibling(int step) {
    if (parent == nullptr) return nullptr;
    for (size_t i = 0; i < parent->children.size(); ++i) {
      if (parent->children[i] == this) {
        const long j = static_cast<long>(i) + step;
        return j >= 0 && j < static_cast<long>(parent->children.size()) ? parent->children[static_cast<size_t>(j)]
                                                                         : nullptr;
      }
    }
    return nullptr;
  }
  void beginAttributes() override { attributeCursor = 0; }
  // The two pointers lead into the stored strings and hold only until the list changes, for
  // setAttribute may make the vector move its elements.
  bool nextAttribute(const char*& n, const char*& v) override {
    if (attributeCursor >= attributes.size()) return false;
    n = attributes[attributeCursor].first.c_str();
    v = attributes[attributeCursor].second.c_str();
    ++attributeCursor;
    return true;
  }
  void setAttribute(const char* n, const char* v) override { attributes.push_back({n, v}); }
  void beginChildren() override { cursor = 0; }
  // At the end this returns null and leaves the cursor where it is, so further calls go on
  // returning null.
  IVyxXmlNode* nextChild() override { return cursor < children.size() ? children[cursor++] : nullptr; }
  IVyxXmlNode* firstChild() override { return children.empty() ? nullptr : children.front(); }
  IVyxXmlNode* lastChild() override { return children.empty() ? nullptr : children.back(); }
  IVyxXmlNode* nextSibling() override { return Sibling(1); }
  IVyxXmlNode* previousSibling() override { return Sibling(-1); }
  IVyxXmlNode* parentNode() override { return parent; }
  int32_t hasChildNodes() override { return children.empty() ? 0 : 1; }
  const char* getNodeName() override { return name.c_str(); }
  const char* getNodeValue() override { return nullptr; }
  void setNodeName(const char* text) override { name = text; }
  void setNodeValue(const char*) override {}
  int32_t getNodeType() override { return 1; }
  const char* toString() override { return name.c_str(); }
  const char* getContentType() override { return "text/xml"; }
  // Null here is what the docTypeDecl case turns into the string "null" on the script's side.
  const char* getDocTypeDecl() override { return nullptr; }
  int32_t getBytesTotal() override { return 42; }
  int32_t getBytesLoaded() override { return 42; }
  int32_t getIgnoreWhite() override { return 1; }
  int32_t isLoaded() override { return 1; }
  int32_t getStatus() override { return 0; }
  // Renaming the node makes the call and its url visible to a script through nodeName.
  void load(const char* url) override { name = std::string("loaded ") + url; }
  void parseXml(const char*) override {}
};

struct FakeXmlImpl final : IVyxXmlImpl {
  int destroyed = 0;
  // The text to parse is ignored: each document gets the same tree, doc with a before b.
  IVyxXmlNode* createDocument(const char*) override {
    auto* doc = new FakeXmlNode();
    doc->name = "doc";
    for (const char* n : {"a", "b"}) {
      auto* child = new FakeXmlNode();
      child->name = n;
      child->parent = doc;
      doc->children.push_back(child);
    }
    return doc;
  }
  // Counts before deleting, so the test can compare documents made with documents given back.
  void destroyDocument(IVyxXmlNode* document) override {
    ++destroyed;
    delete document;
  }
};

// With no implementation set, an XML object still answers each property with an empty value
// instead of failing. The missing name is the string "null", not undefined. A store to ignoreWhite
// is taken up without effect, so it still reads false.
TEST(VyxXmlClass, WithoutAnImplementationDocumentsAreEmpty) {
  const std::string x = Get("x");
  const std::string made = Set("x", New("XML", {Lit("\"<a/>\"")}));
  const ExpressionCase cases[] = {
      {"firstChild", made, Member(x, "firstChild"), "undefined"},
      {"nodeName", made, Member(x, "nodeName"), "s:null"},
      {"childNodes", made, Member(x, "childNodes"), "undefined"},
      {"status", made, Member(x, "status"), "i:0"},
      {"loaded", made, Member(x, "loaded"), "b:false"},
      {"hasChildNodes", made, Call(x, "hasChildNodes"), "b:false"},
      {"load", made, Call(x, "load", {Lit("\"menu.xml\"")}), "undefined"},
      {"getBytesTotal", made, Call(x, "getBytesTotal"), "i:0"},
      {"stores are consumed", made + SetMember(x, Lit("\"ignoreWhite\""), Lit("true")), Member(x, "ignoreWhite"),
       "b:false"},
  };
  for (const ExpressionCase& c : cases) {
    Host host;
    EXPECT_EQ(Evaluate(c.setup, c.expression), c.expected) << c.name;
  }
}

// Reading firstChild twice gives two different objects over one node, so a name or an attribute
// set through one is seen through the other. load acts only when given exactly one string.
// hasChildNodes is false on the document although it has two children, and false on a because that
// node has none.
TEST(VyxXmlClass, WrappersTranslateToTheImplementation) {
  FakeXmlImpl impl;
  // The global points at a local object, so it has to be cleared before the test returns; the test
  // without an implementation also relies on it being null.
  gpVyxXmlImpl = &impl;
  const std::string x = Get("x");
  const std::string made = Set("x", New("XML", {Lit("\"<doc/>\"")}));
  const std::string first = Member(x, "firstChild");
  const ExpressionCase cases[] = {
      {"firstChild's name", made, Member(first, "nodeName"), "s:a"},
      {"two reads make two wrappers", made, first + first + "equals2\n", "b:false"},
      {"the last child's previous sibling", made, Member(Member(Member(x, "lastChild"), "previousSibling"), "nodeName"),
       "s:a"},
      {"childNodes", made, Member(Member(x, "childNodes"), "length"), "i:2"},
      {"a document does not answer hasChildNodes", made, Call(x, "hasChildNodes"), "b:false"},
      {"a node does", made, Call(first, "hasChildNodes"), "b:false"},
      {"renaming a node", made + Set("f", first) + SetMember(Get("f"), Lit("\"NODENAME\""), Lit("\"z\"")),
       Member(first, "nodeName"), "s:z"},
      {"a number is no name", made + Set("f", first) + SetMember(Get("f"), Lit("\"nodeName\""), Lit("5")),
       Member(first, "nodeName"), "s:a"},
      {"attributes go to the node", made + Set("f", first) +
                                        SetMember(Member(Get("f"), "attributes"), Lit("\"id\""), Lit("\"7\"")),
       Member(Member(first, "attributes"), "id"), "s:7"},
      {"load with one text", made + Drop(Call(x, "load", {Lit("\"u\"")})), Member(x, "nodeName"), "s:loaded u"},
      {"load with a number does nothing", made + Drop(Call(x, "load", {Lit("5")})), Member(x, "nodeName"), "s:doc"},
      {"load with two texts does nothing", made + Drop(Call(x, "load", {Lit("\"u\""), Lit("\"v\"")})),
       Member(x, "nodeName"), "s:doc"},
      {"contentType", made, Member(x, "contentType"), "s:text/xml"},
      {"docTypeDecl", made, Member(x, "docTypeDecl"), "s:null"},
  };
  for (const ExpressionCase& c : cases) {
    Host host;
    EXPECT_EQ(Evaluate(c.setup, c.expression), c.expected) << c.name;
  }
  // Each case makes one document, and its Host is gone at the end of the loop body, so by now as
  // many must have been destroyed as there are cases.
  EXPECT_EQ(impl.destroyed, static_cast<int>(std::size(cases)));
  gpVyxXmlImpl = nullptr;
}

// The log outlives the Host, so what happens while a movie is being freed can still be read
// afterwards.
std::vector<std::string>& Played() {
  static std::vector<std::string> played;
  return played;
}

// Spr has index 0, Click 1 and spr 2. Names are compared without regard to case and the first
// match counts, so asking for spr finds Spr, which is no sound, and the real sound of that name is
// not reached. The first frame puts a Sound into s for the script that follows.
const char* const kSoundMovie = R"(export "Spr" 0
sound "Click"
sound "spr"
frame
actions
  push "s", 0, "Sound"
  newobject
  setvariable
end
)";

void HostSounds() {
  Played().clear();
  gVyxFuncs.loadSound = [](void*, int32_t index, const char* name) -> void* {
    Played().push_back("load " + std::to_string(index) + " " + (name != nullptr ? name : ""));
    // An invented handle, never followed as a pointer. The base keeps it from being null for index
    // 0, and the hooks below subtract it to get the index back.
    return reinterpret_cast<void*>(static_cast<uintptr_t>(0x1000 + index));
  };
  gVyxFuncs.startSound = [](void* sound, const char* name) {
    Played().push_back("start " + std::to_string(reinterpret_cast<uintptr_t>(sound) - 0x1000) + " " + name);
  };
  gVyxFuncs.freeSound = [](void* sound) {
    Played().push_back("free " + std::to_string(reinterpret_cast<uintptr_t>(sound) - 0x1000));
  };
}

// The script goes into a second frame, after the one that makes s, and three updates carry the
// movie there. Only the start lines are returned; loads and frees stay in the log.
std::string RunSound(const std::string& script) {
  const std::string source = std::string(kSoundMovie) + "frame\nactions\n" + script + "end\n";
  // This text matches none of the expected results, so a movie that fails to load cannot pass for
  // one that played nothing.
  if (!Host::Load(source)) return "<no movie>";
  for (int i = 0; i < 3; ++i) VyxUpdate(i == 0 ? 0 : 33);
  std::string out;
  for (const std::string& p : Played()) {
    if (p.rfind("start", 0) == 0) out += p + ";";
  }
  return out;
}

// The name passed to the host is the export's own, Click, even when the script asked for CLICK.
// When a second attach finds no sound, the earlier one stays attached, so start still plays Click.
TEST(VyxSoundClass, StartPlaysTheAttachedExport) {
  const std::string s = Get("s");
  const struct {
    const char* name;
    std::string script;
    const char* expected;
  } cases[] = {
      {"a new Sound plays nothing", Drop(Call(s, "start")), ""},
      {"attach ignores letter case", Drop(Call(s, "attachSound", {Lit("\"CLICK\"")})) + Drop(Call(s, "start")),
       "start 1 Click;"},
      {"the first match is no sound: nothing attached",
       Drop(Call(s, "attachSound", {Lit("\"spr\"")})) + Drop(Call(s, "start")), ""},
      {"a second attach replaces the first",
       Drop(Call(s, "attachSound", {Lit("\"Click\"")})) + Drop(Call(s, "attachSound", {Lit("\"Spr\"")})) +
           Drop(Call(s, "start")) + Drop(Call(s, "stop")),
       "start 1 Click;"},
      {"attach without argument", Drop(Call(s, "attachSound")) + Drop(Call(s, "start")), ""},
      {"an unknown name", Drop(Call(s, "attachSound", {Lit("\"none\"")})) + Drop(Call(s, "start")), ""},
  };
  for (const auto& c : cases) {
    Host host;
    HostSounds();
    EXPECT_EQ(RunSound(c.script), c.expected) << c.name;
  }
  {
    Host host;
    HostSounds();
    RunSound("");
    // Both sounds are loaded with the movie, before a script attaches one. Spr is passed over, so
    // the first entry has index 1.
    EXPECT_EQ(Played()[0], "load 1 Click");
    EXPECT_EQ(Played()[1], "load 2 spr");
  }
  // The host's sounds are freed with the movie.
  EXPECT_EQ(Played().back(), "free 2");
}

}  // namespace
