#pragma once
// The one script interpreter: its value, construction and target stacks, the
// preparation of action streams in a movie's data block and their reversal, the
// execution loop with its limits, variables and target paths, function calls and
// the shared register block, object construction and the routines behind the global
// functions. Opcode handlers are static members named after their opcodes, in the
// files of their families (ActionStack.cpp and the others). Main thread only.
//
// Limits the movie data cannot break: operands a handler reads below the running
// stream's base read as undefined and are never removed; a push onto a full stack, a
// register past the block, calls nested past kMaxCallDepth and more opcodes in one
// frame than the host's step budget end the running actions with one message naming
// the movie and the opcode's offset.

#include <array>
#include <cstdint>

#include "platform/arena/ByteSwap.h"
#include "vui/VyxHost.h"
#include "vui/VyxMovieActions.h"
#include "vui/VyxObject.h"

class VyxActionInterpreter;
class VyxScriptFunction;

// The constant pool in effect: count items from an item array in a movie's block.
struct VyxConstantPool {
  VyxMovieActions* movie = nullptr;
  uint32_t count = 0;
  uint32_t arrayOffset = 0;
  // Inline: pushes read the pool's entries in the run loop.
  VyxValue* Entry(uint32_t index) const {
    if (movie == nullptr || index >= count) return gpUndefinedValue;
    return movie->Item(kestrel::LoadBE32(movie->Data() + arrayOffset + 4 * index));
  }
};

// One running stream, handed to every handler.
struct VyxExecutionContext {
  VyxMovieActions* movie;
  uint32_t position;      // read position: an offset in the movie's block
  uint32_t opcodeOffset;  // the offset of the opcode being run
  VyxValue* target;
  VyxValue* withObject = nullptr;  // counted
  uint32_t withEnd = 0;
  VyxValue* superValue = nullptr;
  bool stop = false;

  const uint8_t* Bytes() const { return movie->Data(); }
  // 4 bytes big-endian at the position, not aligned.
  uint32_t ReadWord() {
    const uint32_t word = kestrel::LoadBE32(movie->Data() + position);
    position += 4;
    return word;
  }
  // Aligned to 4 from the block's start first.
  uint32_t ReadAlignedWord() {
    Align();
    return ReadWord();
  }
  void Align() { position = (position + 3) & ~3u; }
  const char* Text(uint32_t offset) const { return movie->Text(offset); }
};

using VyxActionHandler = void (*)(VyxActionInterpreter&, VyxExecutionContext&);

// A statement stepping a register (ActionHotPaths.h): the register, +1 or -1, and the
// offset of its closing Pop.
struct VyxRegisterStep {
  uint32_t number;
  int32_t step;
  uint32_t pop;
};

// The run loop's own copy of a stream's read position and of the stack's count, held
// in machine registers between opcodes (ActionHotPaths.h).
struct VyxRunCursor {
  uint32_t position;
  int32_t top;
};

// The register frame saved across a top-level run.
struct VyxSavedFrame {
  int32_t base;
  int32_t used;
};

struct VyxActionSetup {
  uint32_t inputWord = 0;
};

class VyxActionInterpreter {
 public:
  static constexpr int32_t kMaxCallDepth = 200;
  static constexpr int32_t kTableSize = 185;
  static const std::array<VyxActionHandler, 256> sGlobalTable;

  bool initialize(const VyxInitParmsT& parms);
  void shutdown();

  // Preparation of one stream at offset start of the movie's block: every opcode,
  // operand, text, branch target, nested body and constant item is checked first; a
  // stream that fails is left untouched and refused (false, with one message naming
  // the movie and the opcode offset).
  bool resolveStream(VyxMovieActions& movie, uint32_t start, const uint8_t* constants, uint32_t constantsSize,
                     int32_t* counter);
  void unresolveStream(VyxMovieActions& movie, uint32_t start, int32_t* counter);

  // Runs a stream: length -1 for frame, event and init actions (the target is pushed
  // as this), 0 or more for a block with a result of at most that many bytes.
  uint32_t runStream(VyxMovieActions& movie, uint32_t start, VyxValue* target, int32_t length);
  VyxSavedFrame PrepareForExecution(VyxActionSetup* setup);
  void CleanupAfterExecution(VyxSavedFrame saved, VyxActionSetup* setup);

  // Value stack.
  int32_t StackCount() const { return stackCount_; }
  int32_t FrameBase() const { return frameBase_; }
  // Operand i from the top (0 = top); undefined below the running stream's base.
  VyxValue* Peek(int32_t i) const {
    const int32_t at = stackCount_ - 1 - i;
    if (i < 0 || at < frameBase_) return gpUndefinedValue;
    return stack_[at];
  }
  // Argument i of a native call with argc arguments (0 = first = top).
  VyxValue* Argument(int32_t i, int32_t argc) const { return i < argc ? Peek(i) : gpUndefinedValue; }
  bool Push(VyxValue* value) {
    if (value == nullptr) value = gpUndefinedValue;
    if (stackCount_ >= stackCapacity_) return PushPastCapacity();
    value->AddRef();
    stack_[stackCount_++] = value;
    return true;
  }
  // Pop n: only when at least n values lie above the base.
  void PopN(int32_t n) {
    if (n <= 0 || stackCount_ - frameBase_ < n) return;
    PopDownTo(stackCount_ - n);
  }
  // Pops the values above count, never below the running stream's base.
  void PopDownTo(int32_t count) {
    if (count < frameBase_) count = frameBase_;
    VyxValue** const stack = stack_;
    while (stackCount_ > count) {
      const int32_t top = --stackCount_;
      VyxValue* value = stack[top];
      stack[top] = nullptr;
      value->Release();
    }
  }
  void ReplaceN(int32_t n, VyxValue* value) {
    PopN(n);
    Push(value);
  }
  void ClearStack();
  // The statement sweep: pending temporaries go when the stack is empty.
  void StatementSweep();

  // Target stack (this) and construction stack.
  bool PushTarget(VyxValue* value) {
    if (targetCount_ >= targetCapacity_) return PushTargetPastCapacity();
    VyxAddRef(value);
    targets_[targetCount_++] = value;
    return true;
  }
  void PopTarget() {
    if (targetCount_ == 0) return;
    VyxDrop(targets_[--targetCount_]);
  }
  VyxValue* TopTarget() const { return targetCount_ > 0 ? targets_[targetCount_ - 1] : nullptr; }

  // Ends every running stream with one message naming the movie and the offset.
  void Abort(const VyxExecutionContext* context, const char* what);
  bool Aborted() const { return aborted_; }
  void SetStepBudget(uint32_t steps) { stepBudget_ = steps; }
  // A new frame: its step budget is whole again.
  void ResetSteps() {
    steps_ = 0;
    budgetReported_ = false;
  }

  // Variables and paths.
  int32_t getContext(VyxValue* target, VyxValue* withObject, const ZQStringC& name, VyxValue*& context,
                     ZQStringC& finalName);
  VyxValue* getVariable(VyxValue* target, VyxValue* withObject, const ZQStringC& name, int passThrough,
                        int searchScope, int plainName);
  int setVariable(VyxValue* target, VyxValue* withObject, const ZQStringC& name, VyxValue* value, int assignment,
                  int searchScope, int plainName);
  // A name without a path, a with-object or a leading '$', read as getVariable reads
  // it from target with the scope chain searched.
  VyxValue* getPlainVariable(VyxValue* target, const ZQStringC& name);
  // True when a name holds a path: a byte below '0' (dots, slashes and the like) or a
  // colon.
  static bool NameNeedsParsing(const ZQStringC& name) {
    for (uint32_t i = 0; i < name.Size(); ++i) {
      const char c = name[i];
      if (static_cast<unsigned char>(c) < '0' || c == ':') return true;
    }
    return false;
  }
  VyxValue* getObject(VyxValue* target, VyxValue* withObject, const ZQStringC& path);
  void valueToObject(VyxValue* target, VyxValue* withObject, VyxValue* value, VyxValue*& object);
  void getName(VyxValue* instance, ZQStringC& out);
  void getName2(VyxValue* instance, ZQStringC& out);

  // Calls: the arguments are the top values, first on top; one result replaces them.
  void callFunction(VyxValue* thisObject, VyxValue* function, int32_t argumentCount);
  VyxValue* GetRegisterValue(uint32_t index) const {
    const int64_t at = static_cast<int64_t>(registerBase) + index;
    return at < registerCapacity ? registers[at] : gpUndefinedValue;
  }
  bool SetRegisterValue(uint32_t index, VyxValue* value) {
    const int64_t at = static_cast<int64_t>(registerBase) + index;
    if (at >= registerCapacity) {
      Abort(nullptr, "a register lies past the register block");
      return false;
    }
    VyxAssign(registers[at], value != nullptr ? value : gpUndefinedValue);
    if (static_cast<int32_t>(index) + 1 > registerUsed) registerUsed = static_cast<int32_t>(index) + 1;
    return true;
  }
  VyxSavedFrame PushStaticData();
  void PopStaticData(VyxSavedFrame saved);
  // The current activation object, made when a local needs one.
  VyxFrameStack* EnsureActivation(VyxScriptFunction* function);

  // Construction, enumeration, concatenation, variables from the host, FS commands.
  VyxValue* _createObject(VyxValue* target, VyxValue* withObject, const ZQStringC& className, int32_t argumentCount,
                          int runConstructor);
  void _doEnumerate(VyxValue* target, VyxValue* withObject);
  VyxString* _concatAsStrings(VyxValue* right, VyxValue* left);
  void loadVariables(VyxValue* target, VyxValue* withObject, VyxValue* url);
  static const char* urlDecode(const char* text, ZQStringC& name, ZQStringC& value);
  static bool isFSCommand(const char* url);
  // Hands the command to the host; `movie` names the movie whose script sends it
  // (VyxFSCommandMovieName answers it while the host handles the command).
  static bool doFSCommand(const char* url, const char* arguments, const char* movie);

  // State read by the other parts of the player.
  VyxScriptFunction* currentFunction = nullptr;
  VyxFrameStack* currentActivation = nullptr;  // counted
  VyxConstantPool constantPool;
  VyxValue* pendingException = nullptr;  // counted
  // Set by Return: a Try whose block returned ends the stream it runs in as well.
  bool returnRequested = false;
  uint32_t inputWord = 0;
  bool shuttingDown = false;

  VyxValue** constructionStack = nullptr;
  int32_t constructionCount = 0;
  int32_t constructionCapacity = 0;

  // The register block (every register holds one reference; undefined when unused).
  VyxValue** registers = nullptr;
  int32_t registerCapacity = 0;
  int32_t registerBase = 0;
  int32_t registerUsed = 0;

  void RegisterReferences(VyxMarkStack& marks) const;

#define VYX_HANDLER(name) static void _FunctionVyxAction##name(VyxActionInterpreter&, VyxExecutionContext&)
  VYX_HANDLER(Empty);
  // Stack, registers, variables and properties.
  VYX_HANDLER(Push);
  VYX_HANDLER(DefineDictionary);
  VYX_HANDLER(Pop);
  VYX_HANDLER(PushDuplicate);
  VYX_HANDLER(StackSwap);
  VYX_HANDLER(StoreRegister);
  VYX_HANDLER(GetVariable);
  VYX_HANDLER(SetVariable);
  VYX_HANDLER(DefineLocal);
  VYX_HANDLER(DefineLocal2);
  VYX_HANDLER(Delete);
  VYX_HANDLER(Delete2);
  VYX_HANDLER(GetProperty);
  VYX_HANDLER(SetProperty);
  // Arithmetic, comparison, logic and bit operators (ActionOperators.cpp).
  VYX_HANDLER(Add);
  VYX_HANDLER(Add2);
  VYX_HANDLER(Subtract);
  VYX_HANDLER(Multiply);
  VYX_HANDLER(Divide);
  VYX_HANDLER(Modulo);
  VYX_HANDLER(Equals);
  VYX_HANDLER(LessThan);
  VYX_HANDLER(And);
  VYX_HANDLER(Or);
  VYX_HANDLER(Not);
  VYX_HANDLER(ToInteger);
  VYX_HANDLER(ToNumber);
  VYX_HANDLER(Increment);
  VYX_HANDLER(Decrement);
  VYX_HANDLER(Less2);
  VYX_HANDLER(Greater);
  VYX_HANDLER(Equals2);
  VYX_HANDLER(StrictEquals);
  VYX_HANDLER(BitAnd);
  VYX_HANDLER(BitOr);
  VYX_HANDLER(BitXor);
  VYX_HANDLER(BitLShift);
  VYX_HANDLER(BitRShift);
  // String operators (ActionStrings.cpp).
  VYX_HANDLER(StringEquals);
  VYX_HANDLER(StringLength);
  VYX_HANDLER(SubString);
  VYX_HANDLER(StringAdd);
  VYX_HANDLER(AsciiToChar);
  VYX_HANDLER(ToString);
  // Members, construction and descriptions (ActionObjects.cpp).
  VYX_HANDLER(GetMember);
  VYX_HANDLER(SetMember);
  VYX_HANDLER(InitObject);
  VYX_HANDLER(InitArray);
  VYX_HANDLER(NewObject);
  VYX_HANDLER(NewMethod);
  VYX_HANDLER(TypeOf);
  VYX_HANDLER(TargetPath);
  VYX_HANDLER(Enumerate);
  VYX_HANDLER(Enumerate2);
  // Functions (ActionFunctions.cpp).
  VYX_HANDLER(CallFunction);
  VYX_HANDLER(CallMethod);
  VYX_HANDLER(Return);
  VYX_HANDLER(DefineFunction);
  VYX_HANDLER(DefineFunction2);
  // Timeline, targets, control flow and host operations (ActionTimeline.cpp).
  VYX_HANDLER(NextFrame);
  VYX_HANDLER(PrevFrame);
  VYX_HANDLER(Play);
  VYX_HANDLER(Stop);
  VYX_HANDLER(GotoFrame);
  VYX_HANDLER(GotoFrame2);
  VYX_HANDLER(GotoLabel);
  VYX_HANDLER(CallFrame);
  VYX_HANDLER(SetTarget);
  VYX_HANDLER(SetTarget2);
  VYX_HANDLER(With);
  VYX_HANDLER(BranchAlways);
  VYX_HANDLER(BranchIfTrue);
  VYX_HANDLER(BranchIfFalse);
  VYX_HANDLER(GetUrl);
  VYX_HANDLER(GetUrl2);
  VYX_HANDLER(CloneSprite);
  VYX_HANDLER(RemoveSprite);
  VYX_HANDLER(StartDragMovie);
  VYX_HANDLER(StopDragMovie);
  VYX_HANDLER(Trace);
  VYX_HANDLER(Random);
  VYX_HANDLER(GetTimer);
  // Classes and exceptions (ActionExceptions.cpp).
  VYX_HANDLER(Throw);
  VYX_HANDLER(Try);
  VYX_HANDLER(Extends);
  VYX_HANDLER(ImplementsOp);
  VYX_HANDLER(InstanceOf);
  VYX_HANDLER(CastOp);
  // Compact opcodes (ActionCompact.cpp).
  VYX_HANDLER(PushThis);
  VYX_HANDLER(PushGlobal);
  VYX_HANDLER(Push0);
  VYX_HANDLER(Push1);
  VYX_HANDLER(PushTrue);
  VYX_HANDLER(PushFalse);
  VYX_HANDLER(PushUndefined);
  VYX_HANDLER(PushThisVariable);
  VYX_HANDLER(PushGlobalVariable);
  VYX_HANDLER(PushZeroSetVar);
  VYX_HANDLER(CallFuncAndPop);
  VYX_HANDLER(CallFuncSetVar);
  VYX_HANDLER(CallMethodPop);
  VYX_HANDLER(CallMethodSetVar);
  VYX_HANDLER(PushString);
  VYX_HANDLER(PushStringDictByte);
  VYX_HANDLER(PushStringDictWord);
  VYX_HANDLER(PushStringGetVar);
  VYX_HANDLER(PushStringGetMember);
  VYX_HANDLER(PushStringSetVar);
  VYX_HANDLER(PushStringSetMember);
  VYX_HANDLER(StringDictByteGetVar);
  VYX_HANDLER(StringDictByteGetMember);
  VYX_HANDLER(DictCallFuncPop);
  VYX_HANDLER(DictCallFuncSetVar);
  VYX_HANDLER(DictCallMethodPop);
  VYX_HANDLER(DictCallMethodSetVar);
  VYX_HANDLER(PushFloat);
  VYX_HANDLER(PushByte);
  VYX_HANDLER(PushWord);
  VYX_HANDLER(PushDWord);
#undef VYX_HANDLER

 private:
  friend class VyxScriptFunction;
  VyxValue* lookupInScopes(const ZQStringC& name);
  // The last places a name is looked for: the defining clip's members for a context
  // that is not a clip, then the host is told of an undefined variable.
  VyxValue* lookupInRoot(VyxValue* context, const ZQStringC& name);
  bool storeInScopes(const ZQStringC& name, VyxValue* value);
  void _getNameString(VyxValue* instance, ZQStringC& out, bool slash);
  void ReportAbort();
  // CallMethod of a native function found on an object without a class: true when
  // the call ran; false, with nothing done, when the general path must run it.
  bool CallNativeMethod(VyxExecutionContext& c, VyxValue* object, VyxValue* function, int32_t count);
  // Runs a native function on the top argc values (present above the base), which its
  // result replaces; the constant pool in effect is kept.
  void CallNative(VyxNativeFunction* function, VyxValue* thisObject, int32_t argc) {
    const int32_t base = stackCount_ - argc;
    const VyxConstantPool savedPool = constantPool;
    VyxValue* result = function->routine(thisObject, argc);
    if (result == nullptr) result = gpUndefinedValue;
    result->AddRef();
    PopDownTo(base);
    Push(result);
    result->Release();
    constantPool = savedPool;
  }
  // The hot opcodes (ActionHotPaths.h), each in a handler's form and in the run
  // loop's form on a cursor. The integer forms answer false, leaving the stack as it
  // was, when their operands are not integers (or the result would not stay one).
  void RunPush(VyxExecutionContext& c);
  void RunPop();
  void RunStoreRegister(VyxExecutionContext& c);
  bool RunIntegerAdd();
  bool RunIntegerSubtract();
  bool RunIntegerMultiply();
  bool RunIntegerLess();
  bool RunIntegerStep(int32_t step);
  // condition 0: always; 1: when the popped value is true; -1: when it is false.
  void RunBranch(VyxExecutionContext& c, int condition);
  VyxValue* PushedValue(const VyxMovieActions& movie, const uint8_t* items, uint32_t i) const;
  void RunPush(const uint8_t* bytes, const VyxMovieActions& movie, VyxRunCursor& r);
  // A Push at the cursor with the opcode after it (ActionPushAndOperate.h); false, with
  // nothing done, when the two must run apart.
  bool RunPushAndOperate(const uint8_t* bytes, const VyxMovieActions& movie, VyxRunCursor& r, uint8_t opcode);
  void RunPop(VyxRunCursor& r);
  void RunStoreRegister(const uint8_t* bytes, VyxRunCursor& r);
  // StoreRegister at the cursor with the Pop after it; false, with nothing done, when
  // the two must run apart.
  bool RunStoreRegisterAndPop(const uint8_t* bytes, VyxRunCursor& r);
  static bool FindRegisterStep(const uint8_t* bytes, const VyxMovieActions& movie, uint32_t position,
                               VyxRegisterStep& s);
  bool RunRegisterStep(const VyxRegisterStep& s, VyxRunCursor& r);
  template <typename Op>
  bool RunIntegerOperator(VyxRunCursor& r, Op op);
  bool RunIntegerAdd(VyxRunCursor& r);
  bool RunIntegerSubtract(VyxRunCursor& r);
  bool RunIntegerMultiply(VyxRunCursor& r);
  bool RunIntegerLess(VyxRunCursor& r);
  bool RunIntegerStep(VyxRunCursor& r, int32_t step);
  void RunBranch(const uint8_t* bytes, VyxRunCursor& r, int condition);
  // Add2 of two numbers of which at least one is a float.
  bool RunFloatAdd(VyxRunCursor& r);
  // Add2 of two strings: their texts joined.
  bool RunTextAdd(VyxRunCursor& r);
  // LessThan2 of two integers followed by a conditional branch whose own checks the
  // loop has made: the comparison decides the branch without a boolean on the stack.
  bool RunIntegerLessAndBranch(const uint8_t* bytes, VyxRunCursor& r);
  // GetMember and SetMember on a plain object by a string that names no special path
  // element (a read answers only a member the object holds itself), and the length of
  // a string; anything else answers false with nothing done.
  bool RunMemberRead(VyxRunCursor& r);
  bool RunMemberWrite(VyxRunCursor& r);
  // GetVariable by a string, without a with-object: the name is read in place (the
  // stack holds it while the lookup runs).
  bool RunGetVariable(VyxRunCursor& r, VyxValue* target);
  // The cursor's stack access: Peek, PopN, ReplaceN and the statement sweep.
  static uint32_t ReadAlignedWord(const uint8_t* bytes, VyxRunCursor& r);
  VyxValue* PeekAt(const VyxRunCursor& r, int32_t i) const;
  void PopAt(VyxRunCursor& r, int32_t n);
  void ReplaceAt(VyxRunCursor& r, int32_t n, VyxValue* value);
  void SweepAt(const VyxRunCursor& r);
  // A push onto a full stack ends the running actions.
  bool PushPastCapacity();
  bool PushTargetPastCapacity();

  VyxValue** stack_ = nullptr;
  int32_t stackCount_ = 0;
  int32_t stackCapacity_ = 0;
  int32_t frameBase_ = 0;
  VyxValue** targets_ = nullptr;
  int32_t targetCount_ = 0;
  int32_t targetCapacity_ = 0;
  int32_t callDepth_ = 0;
  uint32_t steps_ = 0;
  uint32_t stepBudget_ = 1000000;
  bool aborted_ = false;
  bool budgetReported_ = false;  // this frame's spent budget has had its message
  char abortMessage_[256] = {};
};

extern VyxActionInterpreter gVyxActionInterpreter;

// The routines of the native global functions.
VyxValue* cbCallMethod_setInterval(VyxValue* thisObject, int32_t argc);
VyxValue* cbCallMethod_clearInterval(VyxValue* thisObject, int32_t argc);
VyxValue* cbCallMethod_isNaN(VyxValue* thisObject, int32_t argc);
VyxValue* cbCallMethod_boolean(VyxValue* thisObject, int32_t argc);
VyxValue* cbCallMethod_escape(VyxValue* thisObject, int32_t argc);
VyxValue* cbCallMethod_unescape(VyxValue* thisObject, int32_t argc);
VyxValue* cbCallMethod_ASSetPropFlags(VyxValue* thisObject, int32_t argc);
// The number test of isNaN over a text: true when the text is a number.
bool VyxTextIsNumber(const char* text);
