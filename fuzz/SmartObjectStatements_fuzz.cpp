// Arbitrary text as smart-object action statements, one a line: each is parsed (it
// is refused, or it names an action and keeps at most twelve non-empty arguments
// within that action's range, none holding a separator) and run on a smart object in
// the scene, then as a transition's statements read from a level stream. Wild
// keywords, counts, numbers (huge, negative, not finite), names and '@' fields must
// neither crash nor overrun.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/CRC32.h"
#include "core/VOP.h"
#include "fuzz/support/LevelStreamInput.h"
#include "game/CheckpointMgr.h"
#include "game/IEvent.h"
#include "game/Timer.h"
#include "scene/CDestructorQueue.h"
#include "scene/CScene.h"
#include "scene/CSimNodeFactory.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/PlacedTriggers.h"
#include "tools/writers/LevelStreamWriter.h"
#include "vehicles/SmartObjectDefinition.h"
#include "vehicles/SmartObjectFields.h"
#include "vehicles/SmartObjectManager.h"
#include "vehicles/SmartObjectInstance.h"
#include "vehicles/SmartObjectStatement.h"
#include "vehicles/SpawnSmartObject.h"

namespace {

namespace Field = SmartObjectField;
using kestrel::tools::LevelStreamId;
using kestrel::tools::LevelStreamResource;

// Traps instead of using assert, so a broken rule ends the process in every build, even one with
// NDEBUG.
void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// Holds for a statement whose Parse gave kNone; a refused one is never passed in. The argument
// count must fit the action's own range as well as the general limit.
void CheckStatement(const SmartObject::Statement& statement) {
  Check(statement.GetAction() != nullptr && statement.GetKeywordId() != 0);
  const int count = statement.GetArgumentCount();
  Check(count >= statement.GetMinArguments() && count <= statement.GetMaxArguments());
  Check(count <= SmartObject::kMaxStatementArguments);
  for (int i = 0; i < count; ++i) {
    const char* argument = statement.GetArgument(i);
    Check(argument != nullptr && argument[0] != '\0');
    // Space and comma separate arguments, so either one inside an argument would mean the split
    // missed it.
    Check(std::strpbrk(argument, " ,") == nullptr);
  }
  // Asking one past the last argument must give null, even when all twelve slots are filled and
  // the index equals the limit.
  Check(statement.GetArgument(count) == nullptr);
}

// "Crate": Whole, whose transition on "Smash" (carrying the input's statements) and on
// "Mend" lead to Broken and back.
std::vector<uint8_t> CrateStream(const std::string& statements) {
  kestrel::tools::LevelStreamDescription description;
  // Ids and types both come from LevelStreamId on plain names, so a record can point to another by
  // hashing the same word, whichever is added first.
  auto record = [](const char* name, const char* type) {
    LevelStreamResource resource;
    resource.id = LevelStreamId(name);
    resource.type = LevelStreamId(type);
    return resource;
  };
  const char* links[][3] = {{"Smash", "Broken", "Smash"}, {"Mend", "Whole", "Mend"}};
  for (const auto& [name, target, event] : links) {
    LevelStreamResource transition = record(name, "SOBStateTransitionType");
    transition.fields.push_back(kestrel::tools::LevelStreamWords(Field::Transition::kTarget, 2, {LevelStreamId(target)}));
    transition.fields.push_back(kestrel::tools::LevelStreamText(Field::Transition::kEvent, event));
    // Mend carries no action, so the input's text enters the stream exactly once.
    if (std::strcmp(name, "Smash") == 0) {
      transition.fields.push_back(kestrel::tools::LevelStreamText(Field::Transition::kAction, statements));
    }
    description.resources.push_back(transition);
  }
  LevelStreamResource whole = record("Whole", "SOBStateType");
  whole.fields.push_back(kestrel::tools::LevelStreamWords(Field::State::kTransition, 2, {LevelStreamId("Smash")}));
  description.resources.push_back(whole);
  LevelStreamResource broken = record("Broken", "SOBStateType");
  broken.fields.push_back(kestrel::tools::LevelStreamWords(Field::State::kTransition, 2, {LevelStreamId("Mend")}));
  description.resources.push_back(broken);
  LevelStreamResource crate = record("Crate", "SmartObjectType");
  crate.fields.push_back(kestrel::tools::LevelStreamText(Field::Definition::kName, "Crate"));
  for (const char* state : {"Whole", "Broken"}) {
    crate.fields.push_back(kestrel::tools::LevelStreamWords(Field::Definition::kState, 2, {LevelStreamId(state)}));
  }
  crate.fields.push_back(kestrel::tools::LevelStreamWords(Field::Definition::kMaxHitPoints, 1, {50}));
  description.resources.push_back(crate);
  return kestrel::tools::BuildLevelStream(description);
}

// Runs once per process. What an input changes afterwards has to be put back by the teardown at
// the end of each run.
void StartUp() {
  VOP_startmemory();
  CheckpointMgr::DestroyForTests();
  PlacedTriggers::InitClass();
  FillScriptObjectServices();
  SmartObject::Manager::InitClass();
  SpawnSmartObject::InitClass();
  ESM::Timer::Init();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (StartUp(), true);
  (void)started;
  if (size > 4096) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const size_t zero = text.find('\0');
  // Cuts the text at its first zero byte, since Parse takes a C string and would stop there
  // anyway. With no zero, find gives npos and substr keeps everything.
  const std::string statements = text.substr(0, zero);

  ISimNodeConstructor* factory = CSimNodeFactory::FindConstructor(SmartObject::Factory::kTypeId);
  factory->OnAssetsLoaded();
  const std::vector<uint8_t> bytes = CrateStream(statements);
  // Held until the function returns, so the stream's bytes outlast every shutdown call below.
  const std::unique_ptr<uint8_t[]> stream = fuzzsupport::ReadAsLevelStream(bytes.data(), bytes.size());
  SmartObject::Manager::Init();

  auto* crate = static_cast<SmartObject::Instance*>(factory->CreateSimNode(LevelStreamId("Crate")));
  if (crate != nullptr) {
    crate->Initialize(LevelStreamId("Crate"), nullptr, -1);
    CScene::g_scene.Add(*crate, nullptr);
    // Line by line, as ExecuteStatement takes them.
    for (size_t start = 0; start <= statements.size();) {
      size_t end = statements.find('\n', start);
      if (end == std::string::npos) end = statements.size();
      const std::string line = statements.substr(start, end - start);
      // A fresh statement for each line, so nothing from an earlier parse carries over.
      SmartObject::Statement statement;
      if (statement.Parse(line.c_str()) == SmartObject::StatementError::kNone) {
        CheckStatement(statement);
        // Wild arguments may make an action do nothing, but Execute must still return 0.
        Check(statement.Execute(*crate) == 0);
      }
      start = end + 1;
    }
    // The same statements as the transition's, parsed when the records were read.
    for (int round = 0; round < 2; ++round) {
      SimpleEvent smash(ZQ::CRC32::CalcString("Smash"));
      crate->HandleEventOrMessage(smash);
      SimpleEvent mend(ZQ::CRC32::CalcString("Mend"));
      crate->HandleEventOrMessage(mend);
    }
    // A long step, taken while the crate is still in the scene, so that timers started by the
    // statements can run out before teardown.
    ESM::Timer::UpdateTimers(600.0f);
    CScene::g_scene.Update(1.0f);
  }
  // Outside the if, so the records and services are released even when no crate was made.
  factory->OnShutdown();
  CScene::g_scene.Reset();
  CDestructorQueue::Reset();
  SmartObject::Manager::Shutdown();
  ESM::Timer::Shutdown();
  // StartUp initialises the timers only once, so they are started again here for the next input.
  ESM::Timer::Init();
  return 0;
}
