#pragma once
// Assembly for the movie writer built from small pieces, for tests that run one
// expression per case: a variable read, a literal, a method call, a construction, and
// the typed text of a result ("i:3", "s:abc", "undefined" ...), which shows a wrong
// kind as well as a wrong value.

#include <cstdio>
#include <string>
#include <vector>

#include "tests/vui/VyxTestHost.h"
#include "vui/VyxActionInterpreter.h"
#include "vui/VyxPlayer.h"

namespace vui_test {

// Each piece pushes one value.
inline std::string Lit(const std::string& item) { return "push " + item + "\n"; }
inline std::string Get(const std::string& name) { return "push \"" + name + "\"\ngetvariable\n"; }
inline std::string Member(const std::string& object, const std::string& name) {
  return object + "push \"" + name + "\"\ngetmember\n";
}

// Arguments in call order: the last is pushed first, so the first lies on top.
inline std::string PushArguments(const std::vector<std::string>& args) {
  std::string out;
  for (auto it = args.rbegin(); it != args.rend(); ++it) out += *it;
  return out + "push " + std::to_string(args.size()) + "\n";
}

inline std::string Call(const std::string& object, const std::string& method, const std::vector<std::string>& args = {}) {
  return PushArguments(args) + object + "push \"" + method + "\"\ncallmethod\n";
}

inline std::string New(const std::string& cls, const std::vector<std::string>& args = {}) {
  return PushArguments(args) + "push \"" + cls + "\"\nnewobject\n";
}

inline std::string Array(const std::vector<std::string>& items) { return PushArguments(items) + "initarray\n"; }

// Statements.
inline std::string Set(const std::string& name, const std::string& value) {
  return "push \"" + name + "\"\n" + value + "setvariable\n";
}
inline std::string Drop(const std::string& value) { return value + "pop\n"; }
inline std::string SetMember(const std::string& object, const std::string& name, const std::string& value) {
  return object + name + value + "setmember\n";
}

// The value of a level-0 variable with its kind.
inline std::string Typed(const char* name) {
  VyxValue* v = gVyxActionInterpreter.getVariable(VyxFindLevel(0), nullptr, ZQStringC(name), 1, 1, 0);
  char text[512];
  v->toString(text, sizeof text);
  std::string prefix;
  switch (v->Kind()) {
    case kVyxKindUndefined: return "undefined";
    case kVyxKindString: prefix = "s:"; break;
    case kVyxKindInteger: prefix = "i:"; break;
    case kVyxKindFloat: prefix = "n:"; break;
    case kVyxKindBoolean: prefix = "b:"; break;
    case kVyxKindArray: prefix = "a:"; break;
    default: prefix = "o:"; break;
  }
  return prefix + text;
}

// Runs the setup and then stores the expression in y, in the first frame of a movie
// on level 0; the result of y.
inline std::string Evaluate(const std::string& setup, const std::string& expression) {
  if (!Host::Load("frame\nactions\n" + setup + Set("y", expression) + "end\n")) return "<no movie>";
  VyxUpdate(0);
  VyxUpdate(33);
  return Typed("y");
}

struct ExpressionCase {
  const char* name;
  std::string setup;
  std::string expression;
  const char* expected;
};

}  // namespace vui_test
