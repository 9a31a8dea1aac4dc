#include "vui/VyxActionInterpreter.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <iterator>

#include "platform/arena/ByteSwap.h"
#include "vui/ActionHotPaths.h"
#include "vui/ActionPushAndOperate.h"
#include "vui/StringPool.h"
#include "vui/VyxOpcodes.h"
#include "vui/VyxScriptFunction.h"

VyxActionInterpreter gVyxActionInterpreter;

namespace {

template <typename T>
T* AllocArray(int32_t count) {
  return static_cast<T*>(VyxMemAlloc(static_cast<size_t>(count > 0 ? count : 1) * sizeof(T)));
}

}  // namespace

bool VyxActionInterpreter::initialize(const VyxInitParmsT& parms) {
  stackCapacity_ = static_cast<int32_t>(parms.valueStack);
  targetCapacity_ = static_cast<int32_t>(parms.targetStack);
  constructionCapacity = static_cast<int32_t>(parms.targetStack);
  registerCapacity = static_cast<int32_t>(parms.registers);
  stack_ = AllocArray<VyxValue*>(stackCapacity_);
  targets_ = AllocArray<VyxValue*>(targetCapacity_);
  constructionStack = AllocArray<VyxValue*>(constructionCapacity);
  registers = AllocArray<VyxValue*>(registerCapacity);
  if (stack_ == nullptr || targets_ == nullptr || constructionStack == nullptr || registers == nullptr) {
    shutdown();
    return false;
  }
  for (int32_t i = 0; i < registerCapacity; ++i) registers[i] = gpUndefinedValue;
  stackCount_ = targetCount_ = constructionCount = 0;
  frameBase_ = registerBase = registerUsed = callDepth_ = 0;
  currentFunction = nullptr;
  currentActivation = nullptr;
  constantPool = VyxConstantPool{};
  pendingException = nullptr;
  aborted_ = budgetReported_ = false;
  shuttingDown = false;
  return true;
}

void VyxActionInterpreter::shutdown() {
  ClearStack();
  while (targetCount_ > 0) PopTarget();
  if (registers != nullptr) {
    for (int32_t i = 0; i < registerCapacity; ++i) VyxDrop(registers[i]);
  }
  VyxDrop(pendingException);
  VyxDrop(currentActivation);
  VyxMemFree(stack_);
  VyxMemFree(targets_);
  VyxMemFree(constructionStack);
  VyxMemFree(registers);
  stack_ = targets_ = constructionStack = registers = nullptr;
  stackCapacity_ = targetCapacity_ = constructionCapacity = registerCapacity = 0;
  stackCount_ = targetCount_ = constructionCount = 0;
  constantPool = VyxConstantPool{};
}

void VyxActionInterpreter::RegisterReferences(VyxMarkStack& marks) const {
  for (int32_t i = 0; i < stackCount_; ++i) marks.Visit(stack_[i]);
  for (int32_t i = 0; i < targetCount_; ++i) marks.Visit(targets_[i]);
  for (int32_t i = 0; i < constructionCount; ++i) marks.Visit(constructionStack[i]);
  for (int32_t i = 0; i < registerCapacity; ++i) marks.Visit(registers[i]);
  marks.Visit(currentActivation);
  marks.Visit(pendingException);
}

bool VyxActionInterpreter::PushPastCapacity() {
  Abort(nullptr, "the value stack is full");
  return false;
}

void VyxActionInterpreter::ClearStack() {
  while (stackCount_ > 0) {
    VyxValue* value = stack_[--stackCount_];
    stack_[stackCount_] = nullptr;
    value->Release();
  }
  frameBase_ = 0;
}

void VyxActionInterpreter::StatementSweep() {
  if (stackCount_ == 0 && gpValuesToRelease != nullptr && gpValuesToRelease->Count() != 0) {
    gpValuesToRelease->ReleaseValues();
  }
}

bool VyxActionInterpreter::PushTargetPastCapacity() {
  Abort(nullptr, "the target stack is full");
  return false;
}

namespace {

// The stream being run, for messages about it.
const VyxExecutionContext* s_running = nullptr;

}  // namespace

void VyxActionInterpreter::Abort(const VyxExecutionContext* context, const char* what) {
  if (aborted_) return;
  aborted_ = true;
  if (context == nullptr) context = s_running;
  if (context != nullptr) {
    std::snprintf(abortMessage_, sizeof abortMessage_,
                  "<WARNING> Vyx: movie \"%s\": %s at opcode offset 0x%x; its actions stop\n", context->movie->Name(),
                  what, context->opcodeOffset);
  } else {
    std::snprintf(abortMessage_, sizeof abortMessage_, "<WARNING> Vyx: %s; the actions stop\n", what);
  }
}

void VyxActionInterpreter::ReportAbort() {
  if (!aborted_) return;
  if (abortMessage_[0] != 0) VyxPrint("%s", abortMessage_);
  aborted_ = false;
}

namespace {

// Where the run loop sends each opcode: the hot ones to their inline code, End to the
// stream's end, the rest to the table.
enum RunTarget : uint8_t {
  kRunTable,
  kRunEnd,
  kRunPush,
  kRunPop,
  kRunStoreRegister,
  kRunBranchAlways,
  kRunBranchIfTrue,
  kRunBranchIfFalse,
  kRunAdd2,
  kRunSubtract,
  kRunMultiply,
  kRunLessThan2,
  kRunIncrement,
  kRunDecrement,
  kRunGetMember,
  kRunSetMember,
  kRunGetVariable,
};

constexpr std::array<RunTarget, 256> BuildRunTargets() {
  std::array<RunTarget, 256> targets{};
  targets[kVyxOpEnd] = kRunEnd;
  targets[kVyxOpPush] = kRunPush;
  targets[kVyxOpPop] = kRunPop;
  targets[kVyxOpStoreRegister] = kRunStoreRegister;
  targets[kVyxOpBranchAlways] = kRunBranchAlways;
  targets[kVyxOpBranchIfTrue] = kRunBranchIfTrue;
  targets[kVyxOpBranchIfFalse] = kRunBranchIfFalse;
  targets[kVyxOpAdd2] = kRunAdd2;
  targets[kVyxOpSubtract] = kRunSubtract;
  targets[kVyxOpMultiply] = kRunMultiply;
  targets[kVyxOpLessThan2] = kRunLessThan2;
  targets[kVyxOpIncrement] = kRunIncrement;
  targets[kVyxOpDecrement] = kRunDecrement;
  targets[kVyxOpGetMember] = kRunGetMember;
  targets[kVyxOpSetMember] = kRunSetMember;
  targets[kVyxOpGetVariable] = kRunGetVariable;
  return targets;
}

constexpr std::array<RunTarget, 256> kRunTargets = BuildRunTargets();

// How far past start the run loop reads before it checks the with block's end
// (withLimit, or none) and the block's length (span): the nearer of them; 0, a check
// at every opcode, when the with block ends before start.
uint32_t CheckFrom(uint32_t withLimit, uint32_t start, uint32_t span) {
  const uint32_t withFrom = withLimit == UINT32_MAX ? UINT32_MAX : withLimit >= start ? withLimit - start : 0;
  return withFrom < span ? withFrom : span;
}

}  // namespace

uint32_t VyxActionInterpreter::runStream(VyxMovieActions& movie, uint32_t start, VyxValue* target, int32_t length) {
  if (length == -1) PushTarget(target);
  VyxExecutionContext context{&movie, start, start, target};
  const VyxExecutionContext* outer = s_running;
  s_running = &context;
  const int32_t oldBase = frameBase_;
  frameBase_ = stackCount_;
  if (++callDepth_ > kMaxCallDepth) Abort(&context, "calls nest too deep");
  const uint8_t* bytes = movie.Data();
  // How far past start the opcodes of a block with a result may lie.
  const uint32_t span = length >= 0 ? static_cast<uint32_t>(length) : UINT32_MAX;
  // The position, the stack's count, the step count and budget and the end of the with
  // block live in locals while the hot opcodes run: of all the loop reads they change
  // only the abort flag, and only a push or a register store can set that. A table
  // handler gets the locals in the context and the members, and everything is read
  // back after it.
  static const void* const kLabels[] = {&&table,     &&end,          &&push,         &&pop,
                                        &&store,     &&branchAlways, &&branchIfTrue, &&branchIfFalse,
                                        &&add2,      &&subtract,     &&multiply,     &&lessThan2,
                                        &&increment, &&decrement,    &&getMember,    &&setMember,
                                        &&getVariable};  // in RunTarget's order
  static_assert(std::size(kLabels) == kRunGetVariable + 1);
  VyxRunCursor r{start, stackCount_};
  uint32_t steps = 0;
  uint32_t budget = 0;
  uint32_t withLimit = UINT32_MAX;  // the with block's end, or none
  uint32_t checkFrom = span;  // CheckFrom's answer for withLimit
  uint8_t opcode = 0;
  // The with block's object is let go once the position reaches its end.
  auto leaveWith = [&]() {
    VyxValue* with = context.withObject;
    context.withObject = nullptr;
    context.withEnd = 0;
    withLimit = UINT32_MAX;
    checkFrom = span;
    VyxRelease(with);
  };

resume:
  r.position = context.position;
  r.top = stackCount_;
  steps = steps_;
  budget = stepBudget_;
  if (pendingException != nullptr || aborted_) goto leave;
  if (context.withEnd != 0 || withLimit != UINT32_MAX) {
    withLimit = context.withEnd != 0 ? context.withEnd : UINT32_MAX;
    checkFrom = CheckFrom(withLimit, start, span);
  }
  if (context.stop) {
    if (r.position >= withLimit) leaveWith();
    context.opcodeOffset = r.position++;
    goto leave;
  }
  goto step;

// After a push or a register store.
next:
  if (aborted_) goto leave;
step:
  // One comparison while the position is short of both ends; a position before start
  // reads as far past it and makes both checks.
  if (r.position - start >= checkFrom) {
    if (r.position >= withLimit) leaveWith();
    if (r.position + 1 - start > span) {
      context.opcodeOffset = r.position++;
      Push(gpUndefinedValue);
      goto leave;
    }
  }
  context.opcodeOffset = r.position;
  opcode = bytes[r.position++];
  if (++steps > budget) {
    if (opcode == kVyxOpEnd) goto end;
    // One message a frame: the streams the frame still starts end at once, unreported.
    if (budgetReported_) {
      aborted_ = true;
      abortMessage_[0] = 0;
    } else {
      Abort(&context, "the step budget of the frame is spent");
      budgetReported_ = true;
    }
    goto leave;
  }
  goto* kLabels[kRunTargets[opcode]];

end:
  --steps;  // End is not a step
  if (length >= 0) Push(gpUndefinedValue);
  goto leave;
push: {
  // A register stepped by a statement of its own runs as one when the later opcodes'
  // checks would pass (no with block ending, inside the block's length, within the
  // step budget).
  VyxRegisterStep registerStep;
  if (FindRegisterStep(bytes, movie, r.position, registerStep) && registerStep.pop < withLimit &&
      registerStep.pop + 1 - start <= span && budget - steps >= 3 && RunRegisterStep(registerStep, r)) {
    context.opcodeOffset = registerStep.pop;
    steps += 3;
    goto next;
  }
  // So does a Push with the operator or member read after it.
  const uint32_t operatorAt = ((r.position + 3) & ~3u) + 8;
  if (vyx_hot::OperatesAfterPush(bytes[operatorAt]) && operatorAt < withLimit && operatorAt + 1 - start <= span &&
      steps < budget && RunPushAndOperate(bytes, movie, r, bytes[operatorAt])) {
    context.opcodeOffset = operatorAt;
    ++steps;
    goto step;
  }
  RunPush(bytes, movie, r);
  goto next;
}
pop:
  RunPop(r);
  goto step;
store: {
  // Followed by a Pop whose own checks would pass, the two run as one.
  const uint32_t popAt = ((r.position + 3) & ~3u) + 4;
  if (bytes[popAt] == kVyxOpPop && popAt < withLimit && popAt + 1 - start <= span && steps < budget &&
      RunStoreRegisterAndPop(bytes, r)) {
    context.opcodeOffset = popAt;
    ++steps;
    goto next;
  }
  RunStoreRegister(bytes, r);
  goto next;
}
branchAlways:
  RunBranch(bytes, r, 0);
  goto step;
branchIfTrue:
  RunBranch(bytes, r, 1);
  goto step;
branchIfFalse:
  RunBranch(bytes, r, -1);
  goto step;
add2:
  if (RunIntegerAdd(r) || RunFloatAdd(r) || RunTextAdd(r)) goto step;
  goto table;
subtract:
  if (RunIntegerSubtract(r)) goto step;
  goto table;
multiply:
  if (RunIntegerMultiply(r)) goto step;
  goto table;
lessThan2:
  // Followed by a conditional branch whose own checks would pass, the two run as one.
  if ((bytes[r.position] == kVyxOpBranchIfFalse || bytes[r.position] == kVyxOpBranchIfTrue) &&
      r.position < withLimit && r.position + 1 - start <= span && steps < budget) {
    const uint32_t branchAt = r.position;
    if (RunIntegerLessAndBranch(bytes, r)) {
      context.opcodeOffset = branchAt;
      ++steps;
      goto step;
    }
  }
  if (RunIntegerLess(r)) goto step;
  goto table;
increment:
  if (RunIntegerStep(r, 1)) goto step;
  goto table;
decrement:
  if (RunIntegerStep(r, -1)) goto step;
  goto table;
getMember:
  if (RunMemberRead(r)) goto step;
  goto table;
setMember:
  if (RunMemberWrite(r)) goto step;
  goto table;
getVariable:
  // A lookup may reach the host (undefined variables, the extern object), which may
  // run scripts: the loop's state is handed over and read back as for a handler.
  if (context.withObject == nullptr) {
    context.position = r.position;
    steps_ = steps;
    if (RunGetVariable(r, context.target)) goto resume;
  }
  goto table;
table:
  context.position = r.position;
  steps_ = steps;
  sGlobalTable[opcode](*this, context);
  goto resume;

leave:
  context.position = r.position;
  steps_ = steps;
  if (length >= 0) {
    if (stackCount_ == frameBase_) Push(gpUndefinedValue);
    while (stackCount_ > frameBase_ + 1) {
      // Keep the lowest value pushed since the stream began: its result.
      VyxValue* value = stack_[--stackCount_];
      stack_[stackCount_] = nullptr;
      value->Release();
    }
  } else {
    while (stackCount_ > frameBase_) {
      VyxValue* value = stack_[--stackCount_];
      stack_[stackCount_] = nullptr;
      value->Release();
    }
  }
  frameBase_ = oldBase;
  --callDepth_;
  VyxRelease(context.withObject);
  s_running = outer;
  if (length == -1) PopTarget();
  if ((stackCount_ == 0 || (stackCount_ == 1 && stack_[0] == gpUndefinedValue)) && gpValuesToRelease != nullptr &&
      gpValuesToRelease->Count() != 0) {
    gpValuesToRelease->ReleaseValues();
  }
  return context.position;
}

VyxSavedFrame VyxActionInterpreter::PrepareForExecution(VyxActionSetup* setup) {
  if (setup != nullptr) inputWord = setup->inputWord;
  return PushStaticData();
}

void VyxActionInterpreter::CleanupAfterExecution(VyxSavedFrame saved, VyxActionSetup*) {
  if (pendingException != nullptr) {
    ZQStringC text;
    pendingException->toString(text);
    VyxPrint("<WARNING> Actionscript un-caught exception encountered\n");
    VyxPrint("<WARNING> Actionscript error message: \"%s\"\n", text.c_str());
    VyxValue* exception = pendingException;
    pendingException = nullptr;
    exception->Release();
  }
  ReportAbort();
  PopStaticData(saved);
}

VyxSavedFrame VyxActionInterpreter::PushStaticData() {
  const VyxSavedFrame saved{registerBase, registerUsed};
  registerBase += registerUsed;
  if (registerBase > registerCapacity) registerBase = registerCapacity;
  registerUsed = 0;
  return saved;
}

void VyxActionInterpreter::PopStaticData(VyxSavedFrame saved) {
  for (int32_t i = 0; i < registerUsed && registerBase + i < registerCapacity; ++i) {
    VyxAssign(registers[registerBase + i], gpUndefinedValue);
  }
  registerBase = saved.base;
  registerUsed = saved.used;
}
