/*
 * Turns statement text into a call of a C++ handler on a smart-object instance. Statement::Parse
 * splits the text, finds the keyword by CRC-32 in a sorted table merged from four families of
 * actions, and checks the argument count; Statement::Execute hands the stored texts to the handler
 * it found. Handlers resolve '@' fields only as they run, so one parsed statement can serve many
 * instances and read each one's own property. Action::ExecuteStatement does both steps for a text
 * used once.
 */
#include "vehicles/SmartObjectAction.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <vector>

#include "core/CRC32.h"
#include "core/GameTicks.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSUtil.h"
#include "vehicles/SmartObjectActionFamilies.h"
#include "vehicles/SmartObjectArguments.h"
#include "vehicles/SmartObjectInstance.h"
#include "vehicles/SpawnSmartObject.h"

namespace SmartObject {
namespace {

// Null for an instance without a spawner, so callers must allow for a missing sender.
BSObject* SpawnerObject(const Instance& instance) {
  const SpawnSmartObject* spawner = instance.GetSpawner();
  return spawner != nullptr ? spawner->GetBSObject() : nullptr;
}

// Keywords bound to this still parse and have their argument count checked, so statements that use
// them are accepted and run without effect.
void Nothing(Instance&, const Action::Arguments&) {}

void DestroySelf(Instance& instance, const Action::Arguments&) { instance.MarkForDestruction(1); }

void ResetHitpoints(Instance& instance, const Action::Arguments&) { instance.ResetHitPoints(); }

// Each message (the first argument's CRC-32, or the ids of a '@' list) goes to the
// group (the second argument's CRC-32) or to the groups of a '@' list field.
void SendMessages(Instance& instance, const Action::Arguments& arguments) {
  BSObject* sender = SpawnerObject(instance);
  std::array<uint32_t, 64> messages{};
  size_t count = 0;
  if (Argument::IsField(arguments[0])) {
    const propertydata::FlexPropList list = Argument::List(instance, arguments[0]);
    // The fixed buffer limits a list to its first 64 ids; later ones are not sent.
    for (uint32_t i = 0; i < list.GetCount() && count < messages.size(); ++i) messages[count++] = list.Get(i);
  } else {
    messages[count++] = Argument::NameId(arguments[0]);
  }
  for (size_t i = 0; i < count; ++i) {
    if (Argument::IsField(arguments[1])) {
      // BSSendMessageToList takes the sender by reference, so without a spawner object nothing is
      // sent. The group branch passes the pointer on, null included.
      if (sender != nullptr) {
        // The + 1 skips the '@', so the hash is that of the bare field name.
        BSSendMessageToList(messages[i], *sender, nullptr, nullptr, Argument::NameId(arguments[1] + 1));
      }
    } else {
      BSSendMessageToGroup(Argument::NameId(arguments[1]), messages[i], sender, instance.GetTrigger(), nullptr,
                           nullptr);
    }
  }
}

void MessageOnTimer(Instance& instance, const Action::Arguments& arguments) {
  const float delay = Argument::Float(instance, arguments[0]) * kTicksPerSecond;
  // TextId, not NameId: for a '@' argument the message is the CRC-32 of the field's text, not of
  // the field's name.
  instance.ArmMessageTimer(delay, Argument::TextId(instance, arguments[1]));
}

// A scripted sequence of the level played by the object from its first action: by
// name, or an effects package by its name's base name. An empty name starts nothing,
// nor does a name the level holds no sequence of.
void StartActionScript(Instance& instance, const Action::Arguments& arguments) {
  const char* name = Argument::Text(instance, arguments[0]);
  // Text gives "" rather than null for a missing field, so the first character can be read without
  // a null test.
  if (name[0] != '\0') instance.StartGag(name, 0);
}

void StartEffectsPackage(Instance& instance, const Action::Arguments& arguments) {
  const char* name = Argument::Text(instance, arguments[0]);
  if (name[0] != '\0') instance.StartGag(static_cast<int>(propertydata::GetBaseNameCRC(name)), 0);
}

void StopEffectsPackage(Instance& instance, const Action::Arguments&) { instance.StopGag(); }

// The keyword table: every family's actions, sorted by the keyword's CRC-32 at first
// use. Each keyword belongs to one family only.
std::vector<Action> BuildTable() {
  std::vector<Action> table;
  for (const std::span<const Action> family : {OwnActions(), NodeActions(), EffectActions(), PlayerActions()}) {
    table.insert(table.end(), family.begin(), family.end());
  }
  // Find searches by halving, which works only on a table sorted by keywordId.
  std::sort(table.begin(), table.end(), [](const Action& a, const Action& b) { return a.keywordId < b.keywordId; });
  // Sorting puts equal ids side by side, so comparing neighbours finds any duplicate. The check
  // exists only in builds with assertions on.
  assert(std::adjacent_find(table.begin(), table.end(), [](const Action& a, const Action& b) {
           return a.keywordId == b.keywordId;
         }) == table.end());
  return table;
}

bool IsSeparator(char c) { return c == ' ' || c == ','; }

}  // namespace

std::span<const Action> OwnActions() {
  // Each row holds the keyword's id, the fewest and the most arguments, and the handler. The array
  // is static because the returned span only points into it. Keep the size equal to the number of
  // rows: a spare entry would be zero-filled and have a null handler.
  static const std::array<Action, 10> s_actions = {{
      {ZQ::CRC32::CalcString("SendMessages"), 2, 2, &SendMessages},
      {ZQ::CRC32::CalcString("DestroySelf"), 0, 0, &DestroySelf},
      {ZQ::CRC32::CalcString("AttachMMG"), 7, 11, &Nothing},
      {ZQ::CRC32::CalcString("DetachMMG"), 0, 0, &Nothing},
      {ZQ::CRC32::CalcString("ResetHitpoints"), 0, 0, &ResetHitpoints},
      {ZQ::CRC32::CalcString("MarkAsDestroyed"), 0, 0, &Nothing},
      {ZQ::CRC32::CalcString("MessageOnTimer"), 2, 2, &MessageOnTimer},
      {ZQ::CRC32::CalcString("StartActionScript"), 1, 1, &StartActionScript},
      {ZQ::CRC32::CalcString("StartEffectsPackage"), 1, 1, &StartEffectsPackage},
      {ZQ::CRC32::CalcString("StopEffectsPackage"), 0, 0, &StopEffectsPackage},
  }};
  return s_actions;
}

const Action* Action::Find(uint32_t keywordId) {
  // Built once and never changed afterwards, so the returned pointers stay good and a Statement
  // can keep one.
  static const std::vector<Action> s_table = BuildTable();
  const auto found = std::lower_bound(s_table.begin(), s_table.end(), keywordId,
                                      [](const Action& action, uint32_t id) { return action.keywordId < id; });
  // lower_bound stops at the first id not below the one sought, which may belong to another
  // keyword, so the ids are compared again.
  return found != s_table.end() && found->keywordId == keywordId ? &*found : nullptr;
}

const char* StatementErrorText(StatementError error) {
  switch (error) {
    case StatementError::kNone: return "none";
    case StatementError::kEmpty: return "empty statement";
    case StatementError::kUnknownKeyword: return "unknown keyword";
    case StatementError::kArgumentCount: return "argument count outside the keyword's range";
  }
  // Reached only by a value outside the enumerators above.
  return "refused";
}

// The statement is reset first and its members are set only after the last check, so a refused
// text leaves one without an action. "SendMessages Open,DoorGroup" stores "Open" and "DoorGroup",
// each with its own null, at offsets 0 and 5, with a count of 2.
StatementError Statement::Parse(const char* text) {
  *this = Statement();
  if (text == nullptr) return StatementError::kEmpty;
  char buffer[Action::kStatementSize];
  std::strncpy(buffer, text, Action::kStatementSize - 1);
  // strncpy writes no terminator when the text fills the buffer. A longer text is cut at
  // kStatementSize - 1 characters.
  buffer[Action::kStatementSize - 1] = '\0';
  // The keyword ends at the first space.
  char* cursor = buffer;
  while (*cursor == ' ') ++cursor;
  if (*cursor == '\0') return StatementError::kEmpty;
  char* keyword = cursor;
  while (*cursor != '\0' && *cursor != ' ') ++cursor;
  // Ends the keyword in place and steps past the space. A comma does not end a keyword, so
  // "SendMessages,Open" is looked up as one word and refused.
  if (*cursor != '\0') *cursor++ = '\0';
  const Action* action = Action::Find(ZQ::CRC32::CalcString(keyword));
  if (action == nullptr) return StatementError::kUnknownKeyword;
  // Up to twelve arguments; tokens after the twelfth are not read.
  std::string texts;
  // Offsets rather than pointers, because the string may move its characters as it grows and again
  // when it is moved into the member.
  uint16_t offsets[Action::kMaxArguments] = {};
  int count = 0;
  while (count < Action::kMaxArguments) {
    while (IsSeparator(*cursor)) ++cursor;
    // A run of separators counts as one and trailing ones add nothing, so no argument is ever
    // empty.
    if (*cursor == '\0') break;
    const char* start = cursor;
    while (*cursor != '\0' && !IsSeparator(*cursor)) ++cursor;
    offsets[count++] = static_cast<uint16_t>(texts.size());
    texts.append(start, static_cast<size_t>(cursor - start));
    texts.push_back('\0');
  }
  if (count < action->minArguments || count > action->maxArguments) return StatementError::kArgumentCount;
  m_action = action;
  m_texts = std::move(texts);
  std::copy(std::begin(offsets), std::end(offsets), std::begin(m_offsets));
  m_count = count;
  return StatementError::kNone;
}

uint32_t Statement::GetKeywordId() const { return m_action != nullptr ? m_action->keywordId : 0; }
int Statement::GetMinArguments() const { return m_action != nullptr ? m_action->minArguments : 0; }
int Statement::GetMaxArguments() const { return m_action != nullptr ? m_action->maxArguments : 0; }

// Null outside the parsed arguments. The pointer leads into m_texts and lasts only while the
// statement is unchanged.
const char* Statement::GetArgument(int index) const {
  return index >= 0 && index < m_count ? m_texts.c_str() + m_offsets[index] : nullptr;
}

int Statement::Execute(Instance& instance) const {
  if (m_action == nullptr) return -1;
  // Slots past m_count stay null, which the Argument readers take as a missing argument.
  const char* arguments[Action::kMaxArguments] = {};
  for (int i = 0; i < m_count; ++i) arguments[i] = GetArgument(i);
  m_action->execute(instance, arguments);
  return 0;
}

int Action::ExecuteStatement(Instance& instance, const char* text) {
  Statement statement;
  // Each kind of refusal becomes -1 here; call Parse directly to learn the reason.
  if (statement.Parse(text) != StatementError::kNone) return -1;
  return statement.Execute(instance);
}

}  // namespace SmartObject
