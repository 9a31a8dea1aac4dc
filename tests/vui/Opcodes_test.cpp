// The opcodes run from assembled movies, each table checked against results worked
// out by hand from the conversion rules: operators, strings, compact literals,
// members and construction, calls, classes and exceptions, the timeline and the
// host operations.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/vui/VyxTestHost.h"
#include "vui/VyxOpcodes.h"
#include "vui/VyxTimeline.h"

namespace vui_ops_test {

using vui_test::Host;

// Runs one frame of actions in a movie of the given version; the value of y.
std::string RunY(const std::string& actions, int version = 6) {
  // A host for each call, so variables and registers of one case cannot colour the next.
  Host host;
  // The newline before "end" lets a case leave off its own last one.
  EXPECT_TRUE(Host::Load("version " + std::to_string(version) + "\nframe\nactions\n" + actions + "\nend\n"));
  // The step of no time is enough for a movie to be loaded, as the refusal test below shows by
  // looking after it alone. The result is read only after a second step.
  VyxUpdate(0);
  VyxUpdate(33);
  // Results come back as text, so the tables expect "3.500000" for a fraction, "2" for a whole
  // float and "true" for a boolean. A variable that was not set reads as an empty text.
  return Host::Var("y");
}

// One row of a table. The actions push the name "y" first and their result after it, because
// setvariable takes the value from the top and the name from below. For example, "y", 7, 2 and
// divide leave "y", 3.5 for setvariable to store.
struct OpCase {
  const char* name;
  const char* actions;  // leaves y set
  const char* expected;
  // Last and with a default, so that only rows about another version's rules need to name one.
  int version = 6;
};

// Uses EXPECT and not ASSERT, so a failing row is reported by its name and the rows after it still
// run.
void RunCases(const std::vector<OpCase>& cases) {
  for (const OpCase& c : cases) EXPECT_EQ(RunY(c.actions, c.version), c.expected) << c.name;
}

// Many rows end in typeof before they store. That turns an undefined result into the text
// "undefined", which cannot be mistaken for a variable that was not set. Where the two versions
// differ, the row names its version, as with undefined below 1: true in version 6, undefined in
// version 7.
TEST(VyxOpcodes, OperatorsFollowTheirConversionRules) {
  // Some rows worked through: the joined texts grow 2, 4, 8, 16, 32 bytes, the last kept in r2
  // while r1 still holds 16, so the final sum is 48 long. The register row adds 1.5 three times to
  // reach 4.5 on the stack, and r1 must still read 1.5. The bit row gives 12 and 10 = 8, or 1 = 9,
  // xor 3 = 10. A shift of 33 gives 0; a count cut to five bits would shift by 1 and give 2. The
  // unsigned shift leaves both operands, so its row pops the 1 itself.
  RunCases({
      {"divide by integer zero", "push \"y\", 1, 0\ndivide\ntypeof\nsetvariable", "undefined"},
      {"divide by float zero", "push \"y\", 1, -0.0\ndivide\ntypeof\nsetvariable", "undefined"},
      {"divide gives a float", "push \"y\", 7, 2\ndivide\nsetvariable", "3.500000"},
      {"modulo by zero", "push \"y\", 7, 0\nmodulo\ntypeof\nsetvariable", "undefined"},
      {"modulo keeps the dividend's sign", "push \"y\", -7, 3\nmodulo\nsetvariable", "-1"},
      {"modulo of floats", "push \"y\", -7.5, 2\nmodulo\nsetvariable", "-1.500000"},
      {"old add of text and number", "push \"y\", \"5\", 3\nadd\nsetvariable", "8"},
      // A sum only the stack holds takes the next sum in place; a register's float and
      // a text kept elsewhere stay as they were.
      {"float sums in turn", "push \"y\", 1.5, 2\nadd2\npush 0.25\nadd2\npush 1\nadd2\nsetvariable", "4.750000"},
      {"a register's float stays",
       "push 1.5\nstoreregister 1\npop\npush r1, r1\nadd2\npush r1\nadd2\npop\npush \"y\", r1\nsetvariable",
       "1.500000"},
      {"texts joined in turn",
       "push \"ab\"\nstoreregister 1\npop\npush r1, r1\nadd2\nstoreregister 1\npop\npush r1, r1\nadd2\n"
       "storeregister 1\npop\npush r1, r1\nadd2\nstoreregister 1\npop\npush r1, r1\nadd2\nstoreregister 2\npop\n"
       "push \"y\", r2, r1\nadd2\nsetvariable",
       "abababababababababababababababababababababababab"},
      {"equals within the tolerance", "push \"y\", 1.0, 1.0005\nequals\nsetvariable", "true"},
      {"equals past the tolerance", "push \"y\", 1.0, 1.002\nequals\nsetvariable", "false"},
      {"equals of two non-numeric texts", "push \"y\", \"abc\", \"xyz\"\nequals\nsetvariable", "true"},
      {"old less than", "push \"y\", 2, 3.5\nlessthan\nsetvariable", "true"},
      {"and of integers", "push \"y\", 2, 0\nand\nsetvariable", "false"},
      {"or of floats", "push \"y\", 0.0, 0.5\nor\nsetvariable", "true"},
      {"to integer truncates", "push \"y\", -2.7\ntointeger\nsetvariable", "-2"},
      {"typed less than with a non-number", "push \"y\", \"abc\", 5\nlessthan2\ntypeof\nsetvariable", "undefined"},
      {"typed less than of texts is byte order", "push \"y\", \"10\", \"9\"\nlessthan2\nsetvariable", "true"},
      {"typed less than reads a numeric text as an integer", "push \"y\", \"2.5\", 2\nlessthan2\nsetvariable", "false"},
      {"greater converts a non-numeric text to 0", "push \"y\", 5, \"abc\"\ngreater\nsetvariable", "true"},
      {"greater of texts", "push \"y\", \"b\", \"a\"\ngreater\nsetvariable", "true"},
      {"text plus number", "push \"y\", \"5\", 3\nadd2\nsetvariable", "53"},
      {"number plus text", "push \"y\", 3, \"5\"\nadd2\nsetvariable", "35"},
      {"two booleans add as floats", "push \"y\", true, true\nadd2\nsetvariable", "2"},
      {"integer and boolean add as integers", "push \"y\", 2, true\nadd2\nsetvariable", "3"},
      {"to number of hex text", "push \"y\", \"0x10\"\ntonumber\nsetvariable", "16"},
      {"to number of 1e3", "push \"y\", \"1e3\"\ntonumber\ntypeof\nsetvariable", "undefined"},
      {"to number of 12e3", "push \"y\", \"12e3\"\ntonumber\nsetvariable", "12"},
      {"to number of 1.5", "push \"y\", \"1.5\"\ntonumber\nsetvariable", "1.500000"},
      {"to number of abc", "push \"y\", \"abc\"\ntonumber\ntypeof\nsetvariable", "undefined"},
      {"typed equality is case-sensitive", "push \"y\", \"Menu\", \"menu\"\nequals2\nsetvariable", "false"},
      {"typed equality: integer then true", "push \"y\", 1, true\nequals2\nsetvariable", "true"},
      {"typed equality: true then integer", "push \"y\", true, 1\nequals2\nsetvariable", "false"},
      {"typed equality: integer and fractional text", "push \"y\", 2, \"2.0004\"\nequals2\nsetvariable", "true"},
      {"typed equality: text and boolean", "push \"y\", \"true\", true\nequals2\nsetvariable", "false"},
      {"typed equality: undefined and undefined", "push \"y\", undefined, undefined\nequals2\nsetvariable", "true"},
      {"strict equality ignores case", "push \"y\", \"Menu\", \"menu\"\nstrictequals\nsetvariable", "true"},
      {"strict equality of integer and near float", "push \"y\", 1, 1.0004\nstrictequals\nsetvariable", "true"},
      {"strict equality of text and number", "push \"y\", \"1\", 1\nstrictequals\nsetvariable", "false"},
      {"shift left by 33", "push \"y\", 1, 33\nbitlshift\nsetvariable", "0"},
      {"shift left by 31", "push \"y\", 1, 31\nbitlshift\nsetvariable", "-2147483648"},
      {"shift right keeps the sign", "push \"y\", -8, 1\nbitrshift\nsetvariable", "-4"},
      {"shift right past 31", "push \"y\", -8, 40\nbitrshift\nsetvariable", "-1"},
      {"bit and, or, xor", "push \"y\", 12, 10\nbitand\npush 1\nbitor\npush 3\nbitxor\nsetvariable", "10"},
      {"unsigned shift is an empty handler", "push \"y\", 8, 1\nbiturshift\npop\nsetvariable", "8"},
      {"increment of a text steps as a float", "push \"y\", \"1.5\"\nincrement\nsetvariable", "2.500000"},
      {"not", "push \"y\", \"\"\nnot\nsetvariable", "true"},
      {"version 7: less than with undefined", "push \"y\", undefined, 1\nlessthan\ntypeof\nsetvariable", "undefined",
       7},
      {"version 6: less than with undefined", "push \"y\", undefined, 1\nlessthan\nsetvariable", "true"},
      {"version 7: add with undefined", "push \"y\", undefined, 1\nadd2\ntypeof\nsetvariable", "undefined", 7},
      {"version 7: text plus undefined", "push \"y\", \"x\", undefined\nadd2\nsetvariable", "xundefined", 7},
      {"version 7: bit operators", "push \"y\", undefined, 1\nbitor\ntypeof\nsetvariable", "undefined", 7},
  });
}

// Two ways of counting meet here. The text "\xC3\xA9x" is three bytes but two code points, and
// substring takes its second code point, "x"; a byte count would have cut the first character in
// half. Stringlength counts bytes, so two such characters give 4.
TEST(VyxOpcodes, StringOperatorsCountBytesAndCodePoints) {
  // Substring positions start at 1, a start of 0 also means the first character, a length of -1
  // runs to the end, and a start far past the end gives an empty text. For asciitochar, 321 is 256
  // + 65, and the low byte 65 is "A". Chartoascii leaves "q" as it was and does not give 113.
  RunCases({
      {"substring from 2 for 3", "push \"y\", \"hello\", 2, 3\nsubstring\nsetvariable", "ell"},
      {"substring from 0", "push \"y\", \"hello\", 0, 2\nsubstring\nsetvariable", "he"},
      {"substring to the end", "push \"y\", \"hello\", 2, -1\nsubstring\nsetvariable", "ello"},
      {"substring of no characters", "push \"y\", \"hello\", 2, 0\nsubstring\nsetvariable", ""},
      {"substring past the end", "push \"y\", \"hello\", 2000000000, 3\nsubstring\nsetvariable", ""},
      {"substring counts code points", "push \"y\", \"\xC3\xA9x\", 2, 1\nsubstring\nsetvariable", "x"},
      {"length counts bytes", "push \"y\", \"\xC3\xA9\xC3\xA9\"\nstringlength\nsetvariable", "4"},
      {"length of undefined", "push \"y\", undefined\nstringlength\nsetvariable", "0"},
      {"string equality", "push \"y\", \"ab\", \"ab\"\nstringequals\nsetvariable", "true"},
      {"version 7: two undefined are equal", "push \"y\", undefined, undefined\nstringequals\nsetvariable", "true", 7},
      {"version 7: undefined and empty", "push \"y\", undefined, \"\"\nstringequals\ntypeof\nsetvariable",
       "undefined", 7},
      {"version 6: undefined and empty", "push \"y\", undefined, \"\"\nstringequals\nsetvariable", "true"},
      {"version 7: string add of undefined", "push \"y\", undefined, \"x\"\nstringadd\nsetvariable", "undefinedx", 7},
      {"version 6: string add of undefined", "push \"y\", undefined, \"x\"\nstringadd\nsetvariable", "x"},
      {"ascii to char keeps the low byte", "push \"y\", 321\nasciitochar\nsetvariable", "A"},
      {"ascii to char of undefined", "push \"y\", undefined\nasciitochar\ntypeof\nsetvariable", "undefined"},
      {"to string of 2.0", "push \"y\", 2.0\ntostring\nsetvariable", "2"},
      {"to string of 2.5", "push \"y\", 2.5\ntostring\nsetvariable", "2.500000"},
      {"to string of true", "push \"y\", true\ntostring\ntypeof\nsetvariable", "string"},
      {"version 7: to string of undefined", "push \"y\", undefined\ntostring\nsetvariable", "undefined", 7},
      {"char to ascii keeps its operand", "push \"y\", \"q\"\nchartoascii\nsetvariable", "q"},
  });
}

// These opcodes carry their operand in the action stream, so a row pushes "y" by itself and lets
// the opcode add the value. Opcodes ending in setvar take only the name from the stack, which is
// why their rows have no setvariable of their own.
TEST(VyxOpcodes, CompactOpcodesPushTheirLiterals) {
  // Byte and word literals are sign-extended: 0xFF becomes -1 and 0x8000 becomes -32768. The float
  // operand is the bit pattern of an IEEE single, so 0x3FC00000 is 1.5. Pool opcodes take an index
  // into the latest constants list, and index 9 in a pool of one gives undefined. The two branch
  // rows set y to 1 first and to 2 after the branch, so the value left tells whether the jump was
  // taken.
  RunCases({
      {"push byte 0xFF", "push \"y\"\npushbyte 0xFF\nsetvariable", "-1"},
      {"push word 0x8000", "push \"y\"\npushword 0x8000\nsetvariable", "-32768"},
      {"push dword", "push \"y\"\npushdword 0x7FFFFFFF\nsetvariable", "2147483647"},
      {"push float 3FC00000", "push \"y\"\npushfloat 0x3FC00000\nsetvariable", "1.500000"},
      {"push 0 and 1", "push \"y\"\npush0\npush1\nadd2\nsetvariable", "1"},
      {"push true", "push \"y\"\npushtrue\nsetvariable", "true"},
      {"null is undefined", "push \"y\"\npushnull\npushundefined\nstrictequals\nsetvariable", "true"},
      {"this names itself", "push \"y\"\npushthis\nsetvariable", "this"},
      {"this read two ways", "push \"y\"\npushthis\ngetvariable\npushthisvariable\nequals2\nsetvariable", "true"},
      {"the global object", "push \"y\"\npushglobalvariable\npushglobal\ngetvariable\nequals2\nsetvariable", "true"},
      {"push string", "push \"y\"\npushstring \"hi\"\nsetvariable", "hi"},
      {"pool entries by byte and word", "constants \"a\", \"b\"\npush \"y\"\npushstringdictbyte 0\npushstringdictword 1\nadd2\nsetvariable",
       "ab"},
      {"a pool index past the pool", "constants \"a\"\npush \"y\"\npushstringdictbyte 9\ntypeof\nsetvariable",
       "undefined"},
      {"variable by text", "push \"v\", 4\nsetvariable\npush \"y\"\npushstringgetvar \"v\"\nsetvariable", "4"},
      {"variable by pool entry", "constants \"v\"\npush \"v\", 6\nsetvariable\npush \"y\"\nstringdictbytegetvar 0\nsetvariable",
       "6"},
      {"store a literal", "push \"y\"\npushstringsetvar \"stored\"", "stored"},
      {"store zero", "push \"y\"\npushzerosetvar", "0"},
      {"member by text", "push \"y\", \"k\", 9, 1\ninitobject\npushstringgetmember \"k\"\nsetvariable", "9"},
      {"member by pool entry", "constants \"k\"\npush \"y\", \"k\", 9, 1\ninitobject\nstringdictbytegetmember 0\nsetvariable",
       "9"},
      {"member store of a literal",
       "push \"o\", 0\ninitobject\nsetvariable\npush \"o\"\ngetvariable\npush \"k\"\npushstringsetmember \"v\"\n"
       "push \"y\", \"o\"\ngetvariable\npush \"k\"\ngetmember\nsetvariable",
       "v"},
      {"branch if false falls through on true", "push \"y\", 1\nsetvariable\npushtrue\nbranchiffalse skip\npush \"y\", 2\nsetvariable\nskip:",
       "2"},
      {"branch if false jumps on false", "push \"y\", 1\nsetvariable\npushfalse\nbranchiffalse skip\npush \"y\", 2\nsetvariable\nskip:",
       "1"},
  });
}

// Each opcode here joins a call with what usually follows it, a pop or a setvariable. The stack
// must end exactly as the separate opcodes would leave it, or the next setvariable would take the
// wrong pair.
TEST(VyxOpcodes, CombinedCallOpcodesLeaveTheStackAsPlainCallsWould) {
  // A call expects its arguments, then their count, then the name or the object and method. In
  // "call and store" the stack is "y", 3, 1, "f": one argument, 3, goes to f, and what it returns
  // is stored under "y". In the pop rows "kept" lies under the call. If the result 5 stayed on the
  // stack, setvariable would take "kept" as the name and y would be left unset.
  RunCases({
      {"call and pop leaves what lay below",
       "function f ()\npush 5\nreturn\nendfunction\nconstants \"f\"\npush \"y\", \"kept\"\npush 0\ndictcallfuncpop 0\nsetvariable",
       "kept"},
      {"call and store", "function f (a)\npush \"a\"\ngetvariable\nreturn\nendfunction\npush \"y\", 3, 1, \"f\"\ncallfuncsetvar",
       "3"},
      {"call by pool entry and store",
       "function f ()\npush 8\nreturn\nendfunction\nconstants \"f\"\npush \"y\", 0\ndictcallfuncsetvar 0", "8"},
      {"method call and store",
       "function m ()\npush 7\nreturn\nendfunction\npush \"o\", \"m\", \"m\"\ngetvariable\npush 1\ninitobject\nsetvariable\n"
       "push \"y\", 0, \"o\"\ngetvariable\npush \"m\"\ncallmethodsetvar",
       "7"},
      {"method call by pool entry and pop",
       "function m ()\npush \"z\", 1\nsetvariable\nendfunction\nconstants \"m\"\npush \"o\", \"m\", \"m\"\ngetvariable\npush 1\n"
       "initobject\nsetvariable\npush \"y\", \"kept\", 0, \"o\"\ngetvariable\ndictcallmethodpop 0\nsetvariable",
       "kept"},
  });
}

// Literals are built from the top of the stack down, so array elements are pushed last first: 30,
// 20, 10 and the count 3 make 10,20,30, and element 1 is 20. For objects the same order means
// that, of two pairs with one name, the first written is stored last and stays.
TEST(VyxOpcodes, MembersLiteralsAndDescriptions) {
  // The rows that store "kept" check how much an opcode takes off the stack. Newobject with a
  // missing class must remove the name, the count and both arguments and push one result, which
  // the row pops. The length member of "a\xC3\xA9" "b" is 3 characters, where stringlength counts
  // bytes. That literal is split because a "b" straight after the hex escape would be read as one
  // more hex digit.
  RunCases({
      {"array element by integer", "push \"y\", 30, 20, 10, 3\ninitarray\npush 1\ngetmember\nsetvariable", "20"},
      {"array element by float", "push \"y\", 30, 20, 10, 3\ninitarray\npush 1.0\ngetmember\nsetvariable", "20"},
      {"array literal order", "push \"y\", 30, 20, 10, 3\ninitarray\nsetvariable", "10,20,30"},
      {"first pair written wins", "push \"y\", \"a\", 1, \"a\", 2, 2\ninitobject\npush \"a\"\ngetmember\nsetvariable", "1"},
      {"member of undefined", "push \"y\", undefined, \"a\"\ngetmember\ntypeof\nsetvariable", "undefined"},
      {"set member on a number stores nothing",
       "push \"y\", \"kept\", 5, \"a\", 1\nsetmember\nsetvariable", "kept"},
      {"typeof a function", "function f ()\nendfunction\npush \"y\", \"f\"\ngetvariable\ntypeof\nsetvariable", "function"},
      {"typeof the root", "push \"y\", \"_root\"\ngetvariable\ntypeof\nsetvariable", "movieclip"},
      {"typeof an object", "push \"y\", 0\ninitobject\ntypeof\nsetvariable", "object"},
      {"typeof a boolean", "push \"y\", false\ntypeof\nsetvariable", "boolean"},
      {"target path of the root", "push \"y\", \"_root\"\ngetvariable\ntargetpath\nsetvariable", "_level0"},
      {"target path of an object", "push \"y\", 0\ninitobject\ntargetpath\ntypeof\nsetvariable", "string"},
      {"target path of undefined", "push \"y\", undefined\ntargetpath\ntypeof\nsetvariable", "undefined"},
      // A plain object's own members are read and written in place, but special path
      // elements and registerClass answer before its table, and a text's length counts
      // its characters.
      {"own member of a plain object",
       "push \"o\", 0\ninitobject\nsetvariable\npush \"o\"\ngetvariable\npush \"m\", 4\nsetmember\n"
       "push \"y\", \"o\"\ngetvariable\npush \"m\"\ngetmember\nsetvariable",
       "4"},
      {"a member named _root reads the root",
       "push \"o\", 0\ninitobject\nsetvariable\npush \"o\"\ngetvariable\npush \"_root\", 4\nsetmember\n"
       "push \"y\", \"o\"\ngetvariable\npush \"_root\"\ngetmember\ntypeof\nsetvariable",
       "movieclip"},
      {"a member named registerClass reads the registration",
       "push \"o\", 0\ninitobject\nsetvariable\npush \"o\"\ngetvariable\npush \"registerClass\", 4\nsetmember\n"
       "push \"y\", \"o\"\ngetvariable\npush \"registerClass\"\ngetmember\ntypeof\nsetvariable",
       "function"},
      {"a member the object lacks comes from its prototype",
       "push \"p\", \"m\", 6, 1\ninitobject\nsetvariable\npush \"o\", 0\ninitobject\nsetvariable\n"
       "push \"o\"\ngetvariable\npush \"__proto__\", \"p\"\ngetvariable\nsetmember\n"
       "push \"y\", \"o\"\ngetvariable\npush \"m\"\ngetmember\nsetvariable",
       "6"},
      {"length of a text in characters", "push \"y\", \"a\xC3\xA9" "b\", \"length\"\ngetmember\nsetvariable", "3"},
      {"new of a missing class leaves no arguments",
       "push \"y\", \"kept\", 1, 2, 2, \"NoSuchClass\"\nnewobject\npop\nsetvariable", "kept"},
      {"new by member passes its arguments",
       "function C (a, b)\npush \"this\"\ngetvariable\npush \"s\", \"a\"\ngetvariable\npush \"b\"\ngetvariable\nadd2\nsetmember\n"
       "endfunction\npush \"ns\", \"C\", \"C\"\ngetvariable\npush 1\ninitobject\nsetvariable\n"
       "push \"y\", 4, 3, 2, \"ns\"\ngetvariable\npush \"C\"\nnewmethod\npush \"s\"\ngetmember\nsetvariable",
       "7"},
  });
}

// f returns this.tag followed by its two arguments.
constexpr const char* kTaggedFunction =
    "function f (a, b)\npush \"this\"\ngetvariable\npush \"tag\"\ngetmember\npush \"a\"\ngetvariable\nadd2\n"
    "push \"b\"\ngetvariable\nadd2\nreturn\nendfunction\n"
    "push \"o\", \"tag\", \"T\", 1\ninitobject\nsetvariable\n";

// Arguments are pushed last first, so 2, 1, o and the count 3 give "call" the receiver o, then a =
// 1 and b = 2. The tag is a text, so each add2 joins: "T", "T1", "T12". Apply takes a receiver and
// an array instead, and 2, 1 with the count 2 builds the array 1,2. An answer of "T12" thus proves
// both the receiver and the argument order.
TEST(VyxOpcodes, CallAndApplyChooseTheReceiver) {
  // Made a std::string so that each row can join its own actions to the shared function and
  // object.
  const std::string f = kTaggedFunction;
  // The rows point into temporary strings. Those live until the end of this whole statement, so
  // the pointers hold while RunCases works through them; a table kept in a variable and run
  // afterwards would be left with dangling pointers.
  RunCases({
      {"call", (f + "push \"y\", 2, 1, \"o\"\ngetvariable\npush 3, \"f\"\ngetvariable\npush \"call\"\ncallmethod\nsetvariable").c_str(),
       "T12"},
      {"call named in capitals",
       (f + "push \"y\", 2, 1, \"o\"\ngetvariable\npush 3, \"f\"\ngetvariable\npush \"CALL\"\ncallmethod\nsetvariable").c_str(),
       "T12"},
      {"apply", (f + "push \"y\", 2, 1, 2\ninitarray\npush \"o\"\ngetvariable\npush 2, \"f\"\ngetvariable\npush \"apply\"\n"
                     "callmethod\nsetvariable").c_str(),
       "T12"},
      {"an empty method name calls the object",
       (f + "push \"y\", 2, 1, 2, \"f\"\ngetvariable\npush \"\"\ncallmethod\nsetvariable").c_str(),
       "3"},  // this is f itself, which has no tag: 0 + 1 + 2
      {"a call through a dotted name runs on the object",
       (f + "push \"o\"\ngetvariable\npush \"f\", \"f\"\ngetvariable\nsetmember\npush \"y\", 2, 1, 2, \"o.f\"\ncallfunction\n"
            "setvariable").c_str(),
       "T12"},
      {"a method call on undefined",
       "push \"y\", \"kept\", 1, 1, undefined, \"m\"\ncallmethod\npop\nsetvariable", "kept"},
  });
}

TEST(VyxOpcodes, ClassesLinkPrototypesAndAnswerInstanceOf) {
  Host host;
  // The constructor of B calls super with no arguments and an undefined method name, which calls
  // the super object itself. Later, extends is given 3 and "x", which are no classes: it must
  // report them and take both, leaving "kept", "a" for setvariable. Last, g runs instanceof with
  // nothing on its stack while its caller still has "short" waiting. The result is undefined, and
  // the caller's name is still there to store it under.
  ASSERT_TRUE(Host::Load(R"(version 6
frame
actions
  function A ()
    push "this"
    getvariable
    push "fromA", 1
    setmember
  endfunction
  function B ()
    push 0, "super"
    getvariable
    push undefined
    callmethod
    pop
  endfunction
  function I ()
  endfunction
  push "B"
  getvariable
  push "prototype"
  getmember
  push "own", 5
  setmember
  push "B"
  getvariable
  push "A"
  getvariable
  extends
  push "I"
  getvariable
  push 1, "B"
  getvariable
  implementsop
  push "inst", 0, "B"
  newobject
  setvariable
  push "isB", "inst"
  getvariable
  push "B"
  getvariable
  instanceof
  setvariable
  push "isA", "inst"
  getvariable
  push "A"
  getvariable
  instanceof
  setvariable
  push "isI", "inst"
  getvariable
  push "I"
  getvariable
  instanceof
  setvariable
  push "plain", 0
  initobject
  push "A"
  getvariable
  instanceof
  setvariable
  push "numbers", 1, 2
  instanceof
  setvariable
  push "cast", "A"
  getvariable
  push "inst"
  getvariable
  castop
  push "inst"
  getvariable
  strictequals
  setvariable
  push "badcast", "A"
  getvariable
  push 0
  initobject
  castop
  typeof
  setvariable
  push "fromA", "inst"
  getvariable
  push "fromA"
  getmember
  setvariable
  push "own", "inst"
  getvariable
  push "own"
  getmember
  setvariable
  push "kept", "a", 3, "x"
  extends
  setvariable
  function g ()
    instanceof
    return
  endfunction
  push "short", 0, "g"
  callfunction
  typeof
  setvariable
end
)"));
  VyxUpdate(0);
  VyxUpdate(33);
  EXPECT_EQ(Host::Var("isB"), "true");
  // This answer comes through the link that extends made, since the instance was built from B.
  EXPECT_EQ(Host::Var("isA"), "true");
  // B does not extend I, so only implementsop can make this true.
  EXPECT_EQ(Host::Var("isI"), "true");
  // An object literal has no link to A, which shows that instanceof does not answer true for just
  // any object.
  EXPECT_EQ(Host::Var("plain"), "false");
  EXPECT_EQ(Host::Var("numbers"), "true");  // two values of one kind without member tables
  // A cast that succeeds gives back the object itself, so the script compares it with the original
  // by strictequals.
  EXPECT_EQ(Host::Var("cast"), "true");
  // The object literal is no A, so the cast gives no object and typeof sees undefined.
  EXPECT_EQ(Host::Var("badcast"), "undefined");
  EXPECT_EQ(Host::Var("fromA"), "1");  // the super constructor ran on the new object
  EXPECT_EQ(Host::Var("own"), "5");    // the subclass prototype kept its members
  EXPECT_TRUE(Host::HasMessage("invalid objects in Extends"));
  EXPECT_EQ(Host::Var("kept"), "a");  // extends popped both of its operands
  EXPECT_EQ(Host::Var("short"), "undefined");
}

// Three try blocks in turn: one that catches a throw from a called function into a variable, one
// that catches into a register, and two nested ones without a catch. The last pair must come at
// the end of the script, because its exception ends the frame's actions.
TEST(VyxOpcodes, TryCatchesThrowsFromNestedCallsAndRunsFinally) {
  Host host;
  // Before the first try the stack holds "depth", 1, 2, and the add2 after endtry needs those same
  // values to give 3. In the nested pair the inner block throws "inner", its finally adds "f1" and
  // throws "outer", and the outer finally adds "f2". With no catch on the way, the assignment to
  // "unreached" is not run.
  ASSERT_TRUE(Host::Load(R"(version 6
frame
actions
  function thrower ()
    push "boom"
    throw
    push "after", 1
    setvariable
  endfunction
  push "depth", 1, 2
  try catch e finally
    push 0, "thrower"
    callfunction
  catch
    push "caught", "e"
    getvariable
    setvariable
  finally
    push "finally", 1
    setvariable
  endtry
  add2
  setvariable
  try catch r3
    push "x"
    throw
  catch
    push "reg", r3
    setvariable
  endtry
  push "order", ""
  setvariable
  try finally
    try finally
      push "inner"
      throw
    finally
      push "order", "order"
      getvariable
      push "f1"
      add2
      setvariable
      push "outer"
      throw
    endtry
  finally
    push "order", "order"
    getvariable
    push "f2"
    add2
    setvariable
  endtry
  push "unreached", 1
  setvariable
end
)"));
  VyxUpdate(0);
  VyxUpdate(33);
  // The catch sees the thrown value as the variable e, although the throw was made inside thrower.
  EXPECT_EQ(Host::Var("caught"), "boom");
  // Empty because it was not set: the throw leaves thrower at once, and the two lines after it do
  // not run.
  EXPECT_EQ(Host::Var("after"), "");
  EXPECT_EQ(Host::Var("finally"), "1");
  EXPECT_EQ(Host::Var("depth"), "3");  // the try left the stack as it found it
  // Here the catch names register 3, so the value is read from the register and not through a
  // variable.
  EXPECT_EQ(Host::Var("reg"), "x");
  // The inner finally block runs before the outer one, and each of them exactly once.
  EXPECT_EQ(Host::Var("order"), "f1f2");
  EXPECT_EQ(Host::Var("unreached"), "");  // no catch took it: the frame's actions end
  EXPECT_TRUE(Host::HasMessage("un-caught exception"));
  EXPECT_TRUE(Host::HasMessage("\"outer\""));  // the throw in the finally block replaced the first
}

// A return inside a try returns from the function, after the finally block; a return
// in the finally block wins; a called function's own return ends only that call.
TEST(VyxOpcodes, ReturnInsideTryReturnsFromTheFunction) {
  // In the first row f returns 5, its finally block sets x to 1, and y is 5 + 1 = 6; running on to
  // the push of 9 would give 10. In the second the finally block's 2 replaces the 1. In the third
  // the 3 from inner is popped and h must carry on to return 7, so a return inside a call must not
  // be taken for one that leaves h's own try.
  RunCases({
      {"return from the try block",
       "function f ()\ntry finally\npush 5\nreturn\nfinally\npush \"x\", 1\nsetvariable\nendtry\npush 9\nreturn\n"
       "endfunction\npush \"y\", 0, \"f\"\ncallfunction\npush \"x\"\ngetvariable\nadd2\nsetvariable",
       "6"},
      {"return from the finally block wins",
       "function g ()\ntry finally\npush 1\nreturn\nfinally\npush 2\nreturn\nendtry\nendfunction\n"
       "push \"y\", 0, \"g\"\ncallfunction\nsetvariable",
       "2"},
      {"a called function's return",
       "function inner ()\npush 3\nreturn\nendfunction\nfunction h ()\ntry catch e\npush 0, \"inner\"\ncallfunction\npop\n"
       "catch\nendtry\npush 7\nreturn\nendfunction\npush \"y\", 0, \"h\"\ncallfunction\nsetvariable",
       "7"},
  });
}

// Blocks of Try and With must end inside their stream; the first opcode lands at 100,
// so their records start at 104.
TEST(VyxOpcodes, TryAndWithBlocksPastTheStreamAreRefused) {
  // Each row is one opcode byte, three bytes up to the record's start, and then the record in
  // four-byte words. The first three words of a Try are the sizes of its try, catch and finally
  // blocks, and the last places the catch name. One word at a time is made too large. The bytes 0
  // 0x10 0 0 come to 4096 or more in either byte order, far past these few bytes of actions.
  const char* bad[] = {
      "raw 0x8F 0 0 0  0 0x10 0 0  0 0 0 0  0 0 0 0  1 0 0 0  0 0 0 0",  // a try block past the end
      "raw 0x8F 0 0 0  0 0 0 0  0 0x10 0 0  0 0 0 0  1 0 0 0  0 0 0 0",  // a catch block past the end
      "raw 0x8F 0 0 0  0 0 0 0  0 0 0 0  0 0x10 0 0  2 0 0 0  0 0 0 0",  // a finally block past the end
      "raw 0x8F 0 0 0  0 0 0 0  0 0 0 0  0 0 0 0  1 0 0 0  0x7F 0 0 0",  // a catch name past the block
      "raw 0x94 0 0 0  0 0x10 0 0",                                       // a with block past the end
  };
  for (const char* actions : bad) {
    Host host;
    // The assembler takes raw bytes as they are, so loading must succeed here; the refusal comes
    // from the player when it reads the block.
    ASSERT_TRUE(Host::Load(std::string("frame\nactions\n") + actions + "\nend\n"));
    VyxUpdate(0);
    EXPECT_TRUE(Host::HasMessage("refused")) << actions;
    // A refused movie leaves the level empty, which this call reports as -1.
    EXPECT_EQ(VyxDebugIsPlaying(0), -1) << actions;
  }
}

// Every opcode without operand bytes, run on an empty stack, inside a function and
// over values of every common kind, ends with defined results: the player goes on
// running its frames.
TEST(VyxOpcodes, EveryOpcodeSurvivesMissingAndOddOperands) {
  // The first prelude leaves the stack empty. The second piles up undefined, a boolean, an
  // integer, a float, a dotted text, an empty text, an object, an array and, on top, the root
  // clip. It ends in a newline because the opcode's line is joined straight on to it.
  const char* const preludes[] = {
      "",
      "push undefined, true, -1, 2.5, \"a.b\", \"\"\npush 0\ninitobject\npush 0\ninitarray\npush \"_root\"\ngetvariable\n",
  };
  for (const VyxOpcodeInfo& op : kVyxOpcodes) {
    // The "op" line is given a code and no operands, so opcodes that need operand bytes are left
    // out. The end opcode is left out as well, because it would cut off the actions that follow
    // it.
    if (op.operands != VyxOperands::kNone || op.code == kVyxOpEnd) continue;
    for (const char* prelude : preludes) {
      // The text "op 0xFF" with its newline and terminator takes nine bytes, and snprintf keeps to
      // the buffer's size in any case.
      char code[16];
      std::snprintf(code, sizeof code, "op 0x%02X\n", op.code);
      const std::string body = std::string(prelude) + code;
      // The same body runs twice: first inside probe, on a function's own stack, and then directly
      // in the frame. The call passes a count of 0 and its result is popped, so the second run
      // does not find it on the stack.
      const std::string actions = "function probe ()\n" + body + "endfunction\npush 0, \"probe\"\ncallfunction\npop\n" +
                                  body + "push \"y\", \"alive\"\nsetvariable";
      Host host;
      // A second frame with empty actions gives the timeline somewhere to go after the opcode has
      // run.
      ASSERT_TRUE(Host::Load("frame\nactions\n" + actions + "\nend\nframe\nactions\nend\n")) << op.name;
      VyxUpdate(0);
      VyxUpdate(33);
      // One more step than the other tests take, so that the player is seen to run on after the
      // frame with the opcode.
      VyxUpdate(33);
      // GetUrl2 over the root and an empty text unloads level 0, as a script may ask.
      if (op.code != kVyxOpGetUrl2) {
        // Either answer for a loaded level will do, since an opcode may stop the timeline; only
        // -1, an empty level, is a failure.
        EXPECT_NE(VyxDebugIsPlaying(0), -1) << op.name << " " << prelude;
      }
    }
  }
}

// Frame one sets frames to 1, stops, tries two with blocks and jumps to frame 2, counted from zero
// and so the third. The middle frame would add 1 to frames, which makes that variable show whether
// it was passed through.
TEST(VyxOpcodes, TheTimelineAndTheWithSlotDriveTheRoot) {
  Host host;
  // A with on undefined must jump over its block to the label, while one on the root runs it. The
  // third frame reaches the root by settarget and starts it again, undoing the stop of frame one,
  // and then clears the target with an empty text.
  ASSERT_TRUE(Host::Load(R"(version 6
frame
actions
  push "frames", 1
  setvariable
  stop
  push undefined
  with skipped
    push "inside", 1
    setvariable
skipped:
  push "_root"
  getvariable
  with done
    push "withvar", 2
    setvariable
done:
  gotoframe 2
end
frame
actions
  push "frames", "frames"
  getvariable
  push 1
  add2
  setvariable
end
frame
actions
  push "third", 1
  setvariable
  settarget "_level0"
  play
  settarget ""
end
)"));
  VyxUpdate(0);
  VyxUpdate(33);
  // Empty shows that the block of the with on undefined was skipped and not run against some other
  // object.
  EXPECT_EQ(Host::Var("inside"), "");
  EXPECT_EQ(Host::Var("withvar"), "2");
  EXPECT_EQ(Host::Var("third"), "1");     // the goto queued the third frame's actions
  EXPECT_EQ(VyxDebugIsPlaying(0), 1);     // which started the root through the with slot
  VyxUpdate(33);
  EXPECT_EQ(Host::Var("frames"), "1");    // past the last frame the timeline wraps to the first
}

// Sends commands, traces, random numbers, the timer and a drag from one frame, then reads what
// reached the host and the player's drag state.
TEST(VyxOpcodes, HostOperationsReachTheHost) {
  Host host;
  // Startdragmovie reads from the top of the stack: the target "_root", the lock flag, the
  // constrain flag and then the rectangle, bottom first. With 0, 1, 2, 3 pushed, bottom is 3 and
  // left is 0.
  ASSERT_TRUE(Host::Load(R"(version 7
frame
actions
  geturl "FSCommand:quit" "now"
  push "FSCommand:vars", "args"
  geturl2
  push 5
  trace
  push undefined
  trace
  push "r", 10
  random
  setvariable
  push "r0", 0
  random
  setvariable
  push "ru", undefined
  random
  setvariable
  push "t"
  gettimer
  setvariable
  push 0, 1, 2, 3, 0, true, "_root"
  startdragmovie
end
)"));
  VyxUpdate(0);
  VyxUpdate(33);
  // Must stop the test when it fails, because the next two lines index the list.
  ASSERT_GE(vui_test::Log().commands.size(), 2u);
  // The log joins command and argument with a bar. The "FSCommand:" prefix is not part of the
  // command the host is given, and both forms of geturl come out alike.
  EXPECT_EQ(vui_test::Log().commands[0], "quit|now");
  EXPECT_EQ(vui_test::Log().commands[1], "vars|args");
  EXPECT_TRUE(Host::HasMessage("VyxTrace: 5\n"));
  EXPECT_TRUE(Host::HasMessage("VyxTrace: undefined\n"));
  // The number differs from run to run, so only its range is checked: 10 allows 0 to 9. std::stoi
  // throws on an empty text, so a random that stored nothing ends the test here.
  const int r = std::stoi(Host::Var("r"));
  EXPECT_TRUE(r >= 0 && r < 10);
  // A limit of 0 leaves no number to choose from, and undefined is treated the same way; both must
  // give 0.
  EXPECT_EQ(Host::Var("r0"), "0");
  EXPECT_EQ(Host::Var("ru"), "0");
  EXPECT_EQ(Host::Var("t"), "0");  // movie time starts at start-up
  const VyxDragState& drag = VyxDrag();
  ASSERT_NE(drag.target, nullptr);
  EXPECT_EQ(drag.bottom, 3.0f);  // the constrain flag was the integer 0: the rectangle is taken
  EXPECT_EQ(drag.left, 0.0f);
}

// While the host handles an FS command it can tell which movie sent it; outside one
// there is none.
TEST(VyxOpcodes, TheHostHearsWhichMovieSentAnFSCommand) {
  // Static so that the lambda below can reach it without a capture, and cleared because a static
  // keeps its contents when the test is run again in one process.
  static std::vector<std::string> senders;
  senders.clear();
  Host host;
  // Sends one command by each form, geturl with its texts in the stream and geturl2 with them on
  // the stack, as both must make the sender known.
  ASSERT_TRUE(Host::Load(R"(frame
actions
  geturl "FSCommand:first" ""
  push "FSCommand:second", "x"
  geturl2
end
)"));
  // Put in place before the first update, since the commands are sent while the updates run.
  gVyxFuncs.fsCommand = [](const char*, const char*) {
    // Asked inside the callback, the only time there is a sender. The null check matters because
    // building a std::string from a null pointer is undefined.
    const char* movie = VyxFSCommandMovieName();
    senders.push_back(movie != nullptr ? movie : "(null)");
  };
  VyxUpdate(0);
  VyxUpdate(33);
  ASSERT_EQ(senders.size(), 2u);
  // rfind with position 0 looks only at the start, so this asks for a name that begins with
  // "movie" and leaves the rest open.
  EXPECT_EQ(senders[0].rfind("movie", 0), 0u) << senders[0];
  EXPECT_EQ(senders[1], senders[0]);
  EXPECT_EQ(VyxFSCommandMovieName(), nullptr);
}

// A URL counts as a movie when it ends in ".swf" in any mix of cases. The ending is taken off
// before the host is asked, and the rest of the name keeps its case.
TEST(VyxOpcodes, GetUrlLoadsAndUnloadsMoviesByTheirNames) {
  // Static for the same reason as the list in the test above: the hook is a lambda without
  // captures.
  static std::vector<std::string> requested;
  requested.clear();
  Host host;
  // Geturl2 expects the URL below its target. The script pushes them the other way round and lets
  // stackswap put them right, so the row also checks the swap.
  ASSERT_TRUE(Host::Load(R"(frame
actions
  geturl "menu.SWF" "_level1"
  push "_level2", "Other.sWf"
  stackswap
  geturl2
  geturl "notes.txt" "_level3"
end
)"));
  // Only notes the name and delivers no file, so the test sees the requests and nothing is loaded
  // into the levels.
  gVyxFuncs.loadAnimation = [](const char* name, VyxFile*) { requested.push_back(name); };
  VyxUpdate(0);
  VyxUpdate(33);
  // Exactly two: "notes.txt" must not lead to a request. The check also guards the indexing below.
  ASSERT_EQ(requested.size(), 2u);
  EXPECT_EQ(requested[0], "menu");
  EXPECT_EQ(requested[1], "Other");
}

}  // namespace vui_ops_test
