#pragma once
// One smart-object action statement split once into its action and its argument
// texts: a keyword, then up to kMaxStatementArguments arguments separated by spaces or
// commas, of which the first kStatementBufferSize - 1 characters are read. The actions
// and their keywords are vehicles/SmartObjectAction.h's. Main thread only.

#include <cstddef>
#include <cstdint>
#include <string>

namespace SmartObject {

class Action;
class Instance;

inline constexpr int kMaxStatementArguments = 12;
// The statement buffer: at most its size - 1 characters of a statement are read.
inline constexpr size_t kStatementBufferSize = 512;

// Why a statement was refused.
enum class StatementError { kNone, kEmpty, kUnknownKeyword, kArgumentCount };
const char* StatementErrorText(StatementError error);

class Statement {
 public:
  // Splits the text; on a refusal nothing is kept and the reason is returned.
  StatementError Parse(const char* text);
  // Runs the action with the arguments on the instance: 0, or -1 without an action.
  int Execute(Instance& instance) const;
  // The action; null before a successful Parse.
  const Action* GetAction() const { return m_action; }
  // The action's keyword id (CRC-32) and argument range; 0 without an action.
  uint32_t GetKeywordId() const;
  int GetMinArguments() const;
  int GetMaxArguments() const;
  int GetArgumentCount() const { return m_count; }
  // The argument's text; null past the last one.
  const char* GetArgument(int index) const;

 private:
  const Action* m_action = nullptr;
  std::string m_texts;  // the arguments, each ended by '\0'
  uint16_t m_offsets[kMaxStatementArguments] = {};
  int m_count = 0;
};

}  // namespace SmartObject
