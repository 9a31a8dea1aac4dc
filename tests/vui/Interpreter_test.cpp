// Scripts run from assembled movies: variables, paths, calls, registers, the value
// protocol and the limits that movie data cannot break.

#include <gtest/gtest.h>

#include "tests/vui/VyxTestHost.h"
#include "vui/VyxGC.h"
#include "vui/VyxValue.h"

namespace {

using vui_test::Host;

std::string RunFrame(const std::string& actions, const char* variable) {
  Host host;
  EXPECT_TRUE(Host::Load("frame\nactions\n" + actions + "\nend\n"));
  VyxUpdate(0);
  VyxUpdate(33);
  return Host::Var(variable);
}

struct ScriptCase {
  const char* name;
  const char* actions;
  const char* variable;
  const char* expected;
};

TEST(VyxInterpreter, ScriptsGiveTheirResults) {
  const ScriptCase cases[] = {
      {"set and read", "push \"x\", 5\nsetvariable", "x", "5"},
      {"dollar name is its own text", "push \"y\", \"$TITLE\"\ngetvariable\nsetvariable", "y", "$TITLE"},
      {"missing path reads undefined", "push \"y\", \"menu.title\"\ngetvariable\nsetvariable", "y", ""},
      {"escape", "push \"y\", \"a b/c\", 1, \"escape\"\ncallfunction\nsetvariable", "y", "a%20b%2Fc"},
      {"unescape", "push \"y\", \"a+b%41\", 1, \"unescape\"\ncallfunction\nsetvariable", "y", "a bA"},
      {"escape without argument", "push \"y\", 0, \"escape\"\ncallfunction\nsetvariable", "y", ""},
      {"isNaN of 12e5", "push \"y\", \"12e5\", 1, \"isNaN\"\ncallfunction\nsetvariable", "y", "false"},
      {"isNaN of 1e5", "push \"y\", \"1e5\", 1, \"isNaN\"\ncallfunction\nsetvariable", "y", "true"},
      {"Boolean of text 2", "push \"y\", \"2\", 1, \"Boolean\"\ncallfunction\nsetvariable", "y", "true"},
      {"Boolean of text abc", "push \"y\", \"abc\", 1, \"Boolean\"\ncallfunction\nsetvariable", "y", "false"},
      {"float with no fraction prints as integer", "push \"y\", 7.0\nsetvariable", "y", "7"},
      {"float prints six decimals", "push \"y\", 7.5\nsetvariable", "y", "7.500000"},
      {"integer add", "push \"y\", 2, 3\nadd2\nsetvariable", "y", "5"},
      {"text and number concatenate", "push \"y\", \"5\", 3\nadd2\nsetvariable", "y", "53"},
      // Integer arithmetic wraps modulo 2^32.
      {"integer add past the range", "push \"y\", 2147483647, 1\nadd2\nsetvariable", "y", "-2147483648"},
      {"integer multiply past the range", "push \"y\", 65536, 65537\nmultiply\nsetvariable", "y", "65536"},
      {"integer subtract below the range", "push \"y\", 0, 2147483647\nsubtract\npush 2\nsubtract\nsetvariable", "y",
       "2147483647"},
      {"increment past the range", "push \"y\", 2147483647\nincrement\nsetvariable", "y", "-2147483648"},
      {"decrement below the range", "push \"y\", 0, 2147483647\nsubtract\npush 1\nsubtract\ndecrement\nsetvariable", "y",
       "2147483647"},
      {"integer subtract", "push \"y\", 10, 3\nsubtract\nsetvariable", "y", "7"},
      {"integer less than", "push \"y\", 3, 2\nlessthan2\nsetvariable", "y", "false"},
      // A Push runs with the operator or member read after it.
      {"float and integer add", "push \"y\", 1.5, 2\nadd2\nsetvariable", "y", "3.500000"},
      {"float subtract", "push \"y\", 7.5, 2\nsubtract\nsetvariable", "y", "5.500000"},
      {"float multiply", "push \"y\", 3, 1.5\nmultiply\nsetvariable", "y", "4.500000"},
      {"texts join", "push \"y\", \"ab\", \"cd\"\nadd2\nsetvariable", "y", "abcd"},
      {"values pushed below the operands stay in order", "push \"y\", 7, 5, 2\nsubtract\npop\nsetvariable", "y",
       "7"},
      {"one pushed operand takes the value below it", "push \"y\", 9\npush 4\nsubtract\nsetvariable", "y", "5"},
      {"member a plain object holds",
       "push \"o\", \"x\", 4, 1\ninitobject\nsetvariable\npush \"y\", \"o\"\ngetvariable\npush \"x\"\ngetmember\nsetvariable",
       "y", "4"},
      {"member a plain object lacks reads undefined",
       "push \"o\", \"x\", 4, 1\ninitobject\nsetvariable\npush \"y\", \"o\"\ngetvariable\npush \"z\"\ngetmember\nsetvariable",
       "y", ""},
      {"length of a text counts characters", "push \"y\", \"h\xc3\xa9llo\", \"length\"\ngetmember\nsetvariable", "y",
       "5"},
      {"a body's last push stays apart from the opcode after the body",
       "function2 f 0x0 ()\n  push 1, 2\nendfunction\nadd2\npop\npush \"y\", 0, \"f\"\ncallfunction\nsetvariable", "y",
       "1"},
      {"branch if true on integer 0 falls through",
       "push \"y\", 1\nsetvariable\npush 0\nbranchiftrue skip\npush \"y\", 2\nsetvariable\nskip:", "y", "2"},
      {"branch if false on a false comparison jumps",
       "push \"y\", 1\nsetvariable\npush 2, 1\nlessthan2\nbranchiffalse skip\npush \"y\", 2\nsetvariable\nskip:", "y",
       "1"},
      {"register survives pop", "push 9\nstoreregister 1\npop\npush \"y\", r1\nsetvariable", "y", "9"},
      {"constant pool lookup", "constants \"a\", \"b\", \"third\"\npush \"y\", c2\nsetvariable", "y", "third"},
      {"delete of a missing member pushes 1", "push \"y\", \"q\"\ndelete2\nsetvariable", "y", "1"},
      {"empty handler keeps operands", "push \"y\", \"a\", \"b\"\nstringlessthan\npop\nsetvariable", "y", "a"},
      {"colon path to a missing clip reads from the root",
       "push \"ammo\", 4\nsetvariable\npush \"y\", \"/missing:ammo\"\ngetvariable\nsetvariable", "y", "4"},
      {"extern members go to the host", "push \"extern:score\", 12\nsetvariable\npush \"y\", 1\nsetvariable", "y",
       "1"},
  };
  for (const ScriptCase& c : cases) {
    EXPECT_EQ(RunFrame(c.actions, c.variable), c.expected) << c.name;
  }
}

TEST(VyxInterpreter, FunctionsBindArgumentsAndCloseOverLocals) {
  Host host;
  ASSERT_TRUE(Host::Load(R"(frame
actions
  function add (a, b)
    push "a"
    getvariable
    push "b"
    getvariable
    add2
    return
  endfunction
  push "sum", 4, 3, 2, "add"
  callfunction
  setvariable
  push "missing", 1, 1, "add"
  callfunction
  setvariable
  function2 twice 0x0 (r1:n)
    push r1, r1
    add2
    return
  endfunction
  push "t", 21, 1, "twice"
  callfunction
  setvariable
end
)"));
  VyxUpdate(0);
  VyxUpdate(33);
  EXPECT_EQ(Host::Var("sum"), "7");  // a is the first argument, 3
  EXPECT_EQ(Host::Var("missing"), "1");  // b is undefined: 1 + undefined converts to 1 below version 7
  EXPECT_EQ(Host::Var("t"), "42");
  char result[16];
  const char* args[] = {"20", "22"};
  ASSERT_TRUE(VyxCallFunction("add", result, sizeof result, nullptr, 2, args));
  EXPECT_STREQ(result, "2022");  // text arguments concatenate
}

TEST(VyxInterpreter, ObjectGraphsDroppedEachFrameLeaveThePoolsAsTheyStarted) {
  Host host;
  ASSERT_TRUE(Host::Load(R"(frame
actions
  push "a", 0
  initobject
  setvariable
  push "b", "peer", "a"
  getvariable
  push 1
  initobject
  setvariable
  push "a"
  getvariable
  push "peer", "b"
  getvariable
  setmember
  push "a", undefined
  setvariable
  push "b", undefined
  setvariable
end
frame
)"));
  VyxUpdate(0);
  VyxUpdate(33);
  VyxPartialGarbageCollection();
  VyxUpdate(0);
  const int32_t start = VyxGC::Count();
  for (int i = 0; i < 200; ++i) {
    VyxUpdate(66);
    if (i % 50 == 49) VyxPartialGarbageCollection();
  }
  VyxPartialGarbageCollection();
  VyxUpdate(0);
  EXPECT_EQ(VyxGC::Count(), start);
}

TEST(VyxInterpreter, BadStreamsAreRefusedWithOneMessage) {
  const char* bad[] = {
      "raw 0x99 0 0 0 0x00 0x00 0x10 0x00",  // a branch far past the stream
      "raw 0x01",                            // an opcode the table leaves empty
      "raw 0x96",                            // a Push whose operands run past the block
      // A function whose body takes in the stream's End: defining it would go on
      // past the stream (the opcode lands at 100, its record at 104, End at 128).
      "raw 0x9B 0 0 0  0 0 0 0  0 0 0 0  0 0 0 0  0 0 0 1  0 0 0 0  0 0 0 0",
  };
  for (const char* actions : bad) {
    Host host;
    ASSERT_TRUE(Host::Load(std::string("frame\nactions\n") + actions + "\nend\n"));
    VyxUpdate(0);
    EXPECT_TRUE(Host::HasMessage("refused")) << actions;
    EXPECT_EQ(VyxDebugIsPlaying(0), -1) << actions;
  }
}

TEST(VyxInterpreter, RunawayScriptsEndWithAMessage) {
  const struct {
    const char* actions;
    const char* message;
  } cases[] = {
      {"loop:\nbranchalways loop", "step budget"},
      {"function f ()\n  push 0, \"f\"\n  callfunction\nendfunction\npush 0, \"f\"\ncallfunction", "target stack is full"},
      {"loop:\npush 1\nbranchalways loop", "value stack is full"},
      {"push 1\nstoreregister 128", "register"},  // the 129th register
  };
  for (const auto& c : cases) {
    Host host;
    VyxSetStepBudget(100000);
    ASSERT_TRUE(Host::Load(std::string("frame\nactions\n") + c.actions + "\nend\n"));
    VyxUpdate(0);
    VyxUpdate(33);
    EXPECT_TRUE(Host::HasMessage(c.message)) << c.actions;
    EXPECT_TRUE(Host::HasMessage("opcode offset")) << c.actions;
    VyxSetStepBudget(1000000);
  }
}

// Opcodes the loop runs together still take a budget step each: with the budget spent
// at the last of them the actions end there with the message; one step more and they
// end quietly.
TEST(VyxInterpreter, OpcodesRunTogetherCountOneStepEachAgainstTheBudget) {
  const char* storeAndPop = "push 1\nstoreregister 1\npop";
  // r1 holds an integer of its own, then a statement steps it.
  const char* registerStep = "push 1, 1\nadd2\nstoreregister 1\npop\npush r1\nincrement\nstoreregister 1\npop";
  const char* compareAndBranch = "push 1, 2\nlessthan2\nbranchiffalse skip\nskip:";
  const char* pushAndAdd = "push 1, 2\nadd2\npop";
  const struct {
    const char* actions;
    uint32_t budget;
    bool message;
  } cases[] = {{storeAndPop, 2, true},      {storeAndPop, 3, false},      {registerStep, 7, true},
               {registerStep, 8, false},    {compareAndBranch, 2, true},  {compareAndBranch, 3, false},
               {pushAndAdd, 2, true},       {pushAndAdd, 3, false}};
  for (const auto& c : cases) {
    Host host;
    VyxSetStepBudget(c.budget);
    ASSERT_TRUE(Host::Load(std::string("frame\nactions\n") + c.actions + "\nend\n"));
    VyxUpdate(0);
    VyxUpdate(33);
    EXPECT_EQ(Host::HasMessage("step budget"), c.message) << c.actions << " in " << c.budget;
    VyxSetStepBudget(1000000);
  }
}

// A register's own integer steps in place; one a variable holds too stays as the
// variable has it.
TEST(VyxInterpreter, SteppingARegisterLeavesTheValueOthersHold) {
  Host host;
  ASSERT_TRUE(Host::Load(R"(frame
actions
  push 2, 3
  add2
  storeregister 1
  pop
  push "kept", r1
  setvariable
  push r1
  increment
  storeregister 1
  pop
  push r1
  increment
  storeregister 1
  pop
  push r1
  decrement
  storeregister 1
  pop
  push "stepped", r1
  setvariable
  push "kept"
  getvariable
  storeregister 2
  pop
  push r2
  decrement
  storeregister 2
  pop
  push "after", r2
  setvariable
end
)"));
  VyxUpdate(0);
  VyxUpdate(33);
  EXPECT_EQ(Host::Var("stepped"), "6");
  EXPECT_EQ(Host::Var("kept"), "5");
  EXPECT_EQ(Host::Var("after"), "4");
}

// Blocks the player holds from its host: taken less given back.
int64_t& HeldBlocks() {
  static int64_t held = 0;
  return held;
}

// Arithmetic, string building and member access, a loop's locals in registers: the
// values kept in registers outlive every statement's sweep, and a second and third run
// hold on to no more of the host's memory than the first left held.
TEST(VyxInterpreter, ARegisterLoopGivesItsResultsAndHoldsNoMoreMemory) {
  Host host;
  ASSERT_TRUE(Host::Load(R"(frame
actions
  function2 countdown 0x0 ()
    push "n", 0, "text", "", 2
    initobject
    storeregister 1
    pop
    push 50
    storeregister 2
    pop
    push ""
    storeregister 3
    pop
  again:
    push r1, "n", r1, "n"
    getmember
    push r2
    add2
    setmember
    push r1, "text", r1, "text"
    getmember
    push "xy"
    add2
    setmember
    push r3, "ab"
    add2
    storeregister 3
    pop
    push r2
    decrement
    storeregister 2
    pop
    push 0, r2
    lessthan2
    branchiftrue again
    push r1, "n"
    getmember
    push "/"
    add2
    push r1, "text"
    getmember
    push "length"
    getmember
    add2
    push "/"
    add2
    push r3, "length"
    getmember
    add2
    return
  endfunction
end
)"));
  VyxUpdate(0);
  VyxUpdate(33);
  HeldBlocks() = 0;
  gVyxFuncs.memAlloc = [](size_t size) {
    ++HeldBlocks();
    return std::calloc(1, size);
  };
  gVyxFuncs.memFree = [](void* block) {
    --HeldBlocks();
    std::free(block);
  };
  char result[64];
  int64_t held[3];
  for (int64_t& blocks : held) {
    ASSERT_TRUE(VyxCallFunction("countdown", result, sizeof result, nullptr, 0, nullptr));
    EXPECT_STREQ(result, "1275/100/100");  // 50 + 49 + ... + 1, then two texts of 50 pairs
    blocks = HeldBlocks();
  }
  EXPECT_EQ(held[1], held[0]);
  EXPECT_EQ(held[2], held[0]);
}

// A script asking for a thousand intervals of a function that never returns: the
// timer table bounds them, and each frame's runaway ends with one message.
TEST(VyxInterpreter, AnIntervalStormIsBoundedAndEachFrameEndsWithOneMessage) {
  Host host;
  VyxSetStepBudget(20000);
  ASSERT_TRUE(Host::Load(R"(frametime 10
frame
actions
  function spin ()
  loop:
    branchalways loop
  endfunction
  push "i", 0
  setvariable
top:
  push "last", 0, "spin"
  getvariable
  push 2, "setInterval"
  callfunction
  setvariable
  push "i", "i"
  getvariable
  increment
  setvariable
  push "i"
  getvariable
  push 1000
  lessthan2
  branchiftrue top
end
)"));
  VyxUpdate(0);
  VyxUpdate(10);
  EXPECT_EQ(Host::Var("i"), "1000");
  EXPECT_EQ(Host::Var("last"), std::to_string(VyxDefaultInitParms().intervalTimers));  // the table was full
  for (int frame = 0; frame < 3; ++frame) {
    vui_test::Log().messages.clear();
    VyxUpdate(10);
    int budgetMessages = 0;
    for (const std::string& m : vui_test::Log().messages) budgetMessages += m.find("step budget") != std::string::npos;
    EXPECT_EQ(budgetMessages, 1) << "frame " << frame;
  }
  VyxSetStepBudget(1000000);
}

TEST(VyxInterpreter, UpdatesRunWholeFramesAndCarryTheRest) {
  Host host;
  ASSERT_TRUE(Host::Load(R"(frametime 100
frame
actions
  push "n", "n"
  getvariable
  increment
  setvariable
end
frame
actions
  push "n", "n"
  getvariable
  increment
  setvariable
end
)"));
  VyxUpdate(0);
  VyxUpdate(250);
  EXPECT_EQ(Host::Var("n"), "2");
  VyxUpdate(50);
  EXPECT_EQ(Host::Var("n"), "3");
}

TEST(VyxInterpreter, IntervalsCallTheirFunctionEachInterval) {
  Host host;
  ASSERT_TRUE(Host::Load(R"(frametime 10
frame
actions
  function tick ()
    push "k", "k"
    getvariable
    increment
    setvariable
  endfunction
  push "id", 20, "tick"
  getvariable
  push 2, "setInterval"
  callfunction
  setvariable
end
)"));
  VyxUpdate(0);
  VyxUpdate(10);
  VyxUpdate(100);
  EXPECT_EQ(Host::Var("id"), "0");
  EXPECT_EQ(Host::Var("k"), "4");  // due once its time is below 0: frames 3, 5, 7 and 9 of the ten
}

}  // namespace

namespace {

// Values still holding the built-in objects when the player shuts down: each lets go
// of them before the built-in objects are freed.
TEST(VyxInterpreter, ShutdownFreesValuesThatStillHoldTheBuiltInObjects) {
  Host host;
  ASSERT_TRUE(Host::Load(R"(frame
actions
  push "kept", "Math"
  getvariable
  push "_global"
  getvariable
  push "Key"
  getvariable
  push "String"
  getvariable
  push 4
  initarray
  setvariable
  push "holder", "stage", "Stage"
  getvariable
  push 1
  initobject
  setvariable
end
)"));
  VyxUpdate(0);
  VyxUpdate(33);
  // The first element is the one pushed last: the String class, whose text is empty.
  EXPECT_EQ(Host::Var("kept"), ",[object Object],[object Object],[object Object]");
  VyxShutdown(0);
  EXPECT_FALSE(VyxIsInitialized());
}

}  // namespace
