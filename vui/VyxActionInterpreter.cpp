#include "vui/VyxActionInterpreter.h"

#include <cstdint>
#include <cstdio>

#include "platform/arena/ByteSwap.h"
#include "vui/ActionHotPaths.h"
#include "vui/StringPool.h"
#include "vui/VyxOpcodes.h"
#include "vui/VyxScriptFunction.h"

VyxActionInterpreter gVyxActionInterpreter;

VyxValue* VyxConstantPool::Entry(uint32_t index) const {
  if (movie == nullptr || index >= count) return gpUndefinedValue;
  return movie->Item(kestrel::LoadBE32(movie->Data() + arrayOffset + 4 * index));
}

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

bool VyxActionInterpreter::PushTarget(VyxValue* value) {
  if (targetCount_ >= targetCapacity_) {
    Abort(nullptr, "the target stack is full");
    return false;
  }
  VyxAddRef(value);
  targets_[targetCount_++] = value;
  return true;
}

void VyxActionInterpreter::PopTarget() {
  if (targetCount_ == 0) return;
  VyxDrop(targets_[--targetCount_]);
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
  // The position, the stack's count and the step count live in locals while the hot
  // opcodes run; a table handler gets them in the context and the members, and they
  // are read back after it.
  VyxRunCursor r{start, stackCount_};
  uint32_t steps = steps_;
  while (pendingException == nullptr && !aborted_) {
    if (context.withEnd != 0 && r.position >= context.withEnd) {
      VyxValue* with = context.withObject;
      context.withObject = nullptr;
      context.withEnd = 0;
      VyxRelease(with);
    }
    context.opcodeOffset = r.position;
    const uint8_t opcode = bytes[r.position++];
    if (context.stop) break;
    if (r.position - start > span) {
      Push(gpUndefinedValue);
      break;
    }
    if (opcode == 0) {
      if (length >= 0) Push(gpUndefinedValue);
      break;
    }
    if (++steps > stepBudget_) {
      // One message a frame: the streams the frame still starts end at once, unreported.
      if (budgetReported_) {
        aborted_ = true;
        abortMessage_[0] = 0;
      } else {
        Abort(&context, "the step budget of the frame is spent");
        budgetReported_ = true;
      }
      break;
    }
    switch (opcode) {
      case kVyxOpPush: RunPush(bytes, movie, r); continue;
      case kVyxOpPop: RunPop(r); continue;
      case kVyxOpStoreRegister: {
        // Followed by a Pop whose own checks would pass (no with block ending, inside
        // the block's length, within the step budget), the two run as one.
        const uint32_t pop = ((r.position + 3) & ~3u) + 4;
        if (bytes[pop] == kVyxOpPop && (context.withEnd == 0 || pop < context.withEnd) &&
            pop + 1 - start <= span && steps < stepBudget_ && RunStoreRegisterAndPop(bytes, r)) {
          context.opcodeOffset = pop;
          ++steps;
          continue;
        }
        RunStoreRegister(bytes, r);
        continue;
      }
      case kVyxOpBranchAlways: RunBranch(bytes, r, 0); continue;
      case kVyxOpBranchIfTrue: RunBranch(bytes, r, 1); continue;
      case kVyxOpBranchIfFalse: RunBranch(bytes, r, -1); continue;
      case kVyxOpAdd2: if (RunIntegerAdd(r)) continue; break;
      case kVyxOpSubtract: if (RunIntegerSubtract(r)) continue; break;
      case kVyxOpMultiply: if (RunIntegerMultiply(r)) continue; break;
      case kVyxOpLessThan2: if (RunIntegerLess(r)) continue; break;
      case kVyxOpIncrement: if (RunIntegerStep(r, 1)) continue; break;
      case kVyxOpDecrement: if (RunIntegerStep(r, -1)) continue; break;
      default: break;
    }
    context.position = r.position;
    steps_ = steps;
    sGlobalTable[opcode](*this, context);
    r.position = context.position;
    r.top = stackCount_;
    steps = steps_;
  }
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
