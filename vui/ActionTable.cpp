// The dispatch table: one handler per opcode byte. Every opcode the opcode table
// knows has its handler here (some of them empty, leaving their operands on the
// stack); bytes it does not know never reach the table, as preparation refuses
// them, and should one, it ends the running actions with a message.

#include <array>

#include "vui/VyxActionInterpreter.h"
#include "vui/VyxOpcodes.h"

namespace {

using VM = VyxActionInterpreter;

// Maps each opcode byte to the function that runs it. BuildTable first points all entries at
// Unsupported, then overwrites those of the opcodes that have a handler, and the finished array
// becomes the interpreter's constant table. The handlers share one signature, taking the
// interpreter and the execution context, so the opcode byte alone is enough to choose the call. An
// entry that was not overwritten ends the actions through Abort.
void Unsupported(VM& vm, VyxExecutionContext& c) { vm.Abort(&c, "an opcode this player does not run"); }

constexpr std::array<VyxActionHandler, 256> BuildTable() {
  // With 256 entries any value of an opcode byte is a valid index, so a lookup needs no range
  // test.
  std::array<VyxActionHandler, 256> table{};
  {
    // Must come before the assignments below, which it would otherwise wipe out. It also means
    // that no entry is null.
    for (VyxActionHandler& h : table) h = Unsupported;
    // The empty handlers: their operands stay on the stack.
    for (VyxOpcode op : {kVyxOpEnd, kVyxOpToggleQuality, kVyxOpStopSounds, kVyxOpStringLessThan, kVyxOpMBLength,
                          kVyxOpCharToAscii, kVyxOpMBSubString, kVyxOpMBCharToAscii, kVyxOpMBAsciiToChar,
                          kVyxOpBitURShift, kVyxOpWaitForFrame}) {
      // End is among them, so its handler stops nothing: whatever runs a stream has to recognise
      // the End opcode itself, as the preparing walk does.
      table[op] = VM::_FunctionVyxActionEmpty;
    }
    // An opcode added to the opcode table needs a line here as well. Preparation accepts whatever
    // that table knows, so a forgotten entry would let the stream load and then abort when the
    // opcode is reached.
    table[kVyxOpPush] = VM::_FunctionVyxActionPush;
    table[kVyxOpDefineDictionary] = VM::_FunctionVyxActionDefineDictionary;
    table[kVyxOpPop] = VM::_FunctionVyxActionPop;
    table[kVyxOpPushDuplicate] = VM::_FunctionVyxActionPushDuplicate;
    table[kVyxOpStackSwap] = VM::_FunctionVyxActionStackSwap;
    table[kVyxOpStoreRegister] = VM::_FunctionVyxActionStoreRegister;
    table[kVyxOpGetVariable] = VM::_FunctionVyxActionGetVariable;
    table[kVyxOpSetVariable] = VM::_FunctionVyxActionSetVariable;
    table[kVyxOpDefineLocal] = VM::_FunctionVyxActionDefineLocal;
    table[kVyxOpDefineLocal2] = VM::_FunctionVyxActionDefineLocal2;
    // The two deletes differ in stack use and cannot share a handler: Delete replaces an object
    // and a name with its result, Delete2 a name alone.
    table[kVyxOpDelete] = VM::_FunctionVyxActionDelete;
    table[kVyxOpDelete2] = VM::_FunctionVyxActionDelete2;
    table[kVyxOpGetProperty] = VM::_FunctionVyxActionGetProperty;
    table[kVyxOpSetProperty] = VM::_FunctionVyxActionSetProperty;
    table[kVyxOpAdd] = VM::_FunctionVyxActionAdd;
    table[kVyxOpAdd2] = VM::_FunctionVyxActionAdd2;
    table[kVyxOpSubtract] = VM::_FunctionVyxActionSubtract;
    table[kVyxOpMultiply] = VM::_FunctionVyxActionMultiply;
    table[kVyxOpDivide] = VM::_FunctionVyxActionDivide;
    table[kVyxOpModulo] = VM::_FunctionVyxActionModulo;
    table[kVyxOpEquals] = VM::_FunctionVyxActionEquals;
    // LessThan and LessThan2 are separate opcodes with separate handlers; the handler of the
    // second is called Less2. StringLessThan has no work of its own and is on the empty list
    // above.
    table[kVyxOpLessThan] = VM::_FunctionVyxActionLessThan;
    table[kVyxOpAnd] = VM::_FunctionVyxActionAnd;
    table[kVyxOpOr] = VM::_FunctionVyxActionOr;
    table[kVyxOpNot] = VM::_FunctionVyxActionNot;
    table[kVyxOpToInteger] = VM::_FunctionVyxActionToInteger;
    table[kVyxOpToNumber] = VM::_FunctionVyxActionToNumber;
    table[kVyxOpIncrement] = VM::_FunctionVyxActionIncrement;
    table[kVyxOpDecrement] = VM::_FunctionVyxActionDecrement;
    table[kVyxOpLessThan2] = VM::_FunctionVyxActionLess2;
    table[kVyxOpGreater] = VM::_FunctionVyxActionGreater;
    // Equals, Equals2 and StrictEquals each have their own handler, so a change to one comparison
    // does not reach the others.
    table[kVyxOpEquals2] = VM::_FunctionVyxActionEquals2;
    table[kVyxOpStrictEquals] = VM::_FunctionVyxActionStrictEquals;
    table[kVyxOpBitAnd] = VM::_FunctionVyxActionBitAnd;
    table[kVyxOpBitOr] = VM::_FunctionVyxActionBitOr;
    table[kVyxOpBitXor] = VM::_FunctionVyxActionBitXor;
    table[kVyxOpBitLShift] = VM::_FunctionVyxActionBitLShift;
    // BitURShift is missing from this group because it is on the empty list; it leaves both the
    // stack and the context as they were.
    table[kVyxOpBitRShift] = VM::_FunctionVyxActionBitRShift;
    // The string handlers replace their operands with one result: two for StringEquals and
    // StringAdd, three for SubString, one for the others. The MB opcodes and CharToAscii are on
    // the empty list.
    table[kVyxOpStringEquals] = VM::_FunctionVyxActionStringEquals;
    table[kVyxOpStringLength] = VM::_FunctionVyxActionStringLength;
    table[kVyxOpSubString] = VM::_FunctionVyxActionSubString;
    table[kVyxOpStringAdd] = VM::_FunctionVyxActionStringAdd;
    table[kVyxOpAsciiToChar] = VM::_FunctionVyxActionAsciiToChar;
    table[kVyxOpToString] = VM::_FunctionVyxActionToString;
    table[kVyxOpGetMember] = VM::_FunctionVyxActionGetMember;
    table[kVyxOpSetMember] = VM::_FunctionVyxActionSetMember;
    table[kVyxOpInitObject] = VM::_FunctionVyxActionInitObject;
    table[kVyxOpInitArray] = VM::_FunctionVyxActionInitArray;
    table[kVyxOpNewObject] = VM::_FunctionVyxActionNewObject;
    table[kVyxOpNewMethod] = VM::_FunctionVyxActionNewMethod;
    table[kVyxOpTypeOf] = VM::_FunctionVyxActionTypeOf;
    table[kVyxOpTargetPath] = VM::_FunctionVyxActionTargetPath;
    table[kVyxOpEnumerate] = VM::_FunctionVyxActionEnumerate;
    table[kVyxOpEnumerate2] = VM::_FunctionVyxActionEnumerate2;
    table[kVyxOpCallFunction] = VM::_FunctionVyxActionCallFunction;
    table[kVyxOpCallMethod] = VM::_FunctionVyxActionCallMethod;
    table[kVyxOpReturn] = VM::_FunctionVyxActionReturn;
    // The two function opcodes need separate handlers because their records differ: the parameters
    // of the first are plain name offsets, those of the second are larger entries with the name
    // inside.
    table[kVyxOpDefineFunction] = VM::_FunctionVyxActionDefineFunction;
    table[kVyxOpDefineFunction2] = VM::_FunctionVyxActionDefineFunction2;
    table[kVyxOpNextFrame] = VM::_FunctionVyxActionNextFrame;
    table[kVyxOpPrevFrame] = VM::_FunctionVyxActionPrevFrame;
    table[kVyxOpPlay] = VM::_FunctionVyxActionPlay;
    table[kVyxOpStop] = VM::_FunctionVyxActionStop;
    table[kVyxOpGotoFrame] = VM::_FunctionVyxActionGotoFrame;
    table[kVyxOpGotoFrame2] = VM::_FunctionVyxActionGotoFrame2;
    table[kVyxOpGotoLabel] = VM::_FunctionVyxActionGotoLabel;
    table[kVyxOpCallFrame] = VM::_FunctionVyxActionCallFrame;
    table[kVyxOpSetTarget] = VM::_FunctionVyxActionSetTarget;
    table[kVyxOpSetTarget2] = VM::_FunctionVyxActionSetTarget2;
    // By the time this runs, preparation has turned the operand from a block size into the offset
    // where the block ends.
    table[kVyxOpWith] = VM::_FunctionVyxActionWith;
    // Branch distances are not rewritten by preparation; they stay signed and relative to the
    // opcode after the branch.
    table[kVyxOpBranchAlways] = VM::_FunctionVyxActionBranchAlways;
    table[kVyxOpBranchIfTrue] = VM::_FunctionVyxActionBranchIfTrue;
    table[kVyxOpBranchIfFalse] = VM::_FunctionVyxActionBranchIfFalse;
    table[kVyxOpGetUrl] = VM::_FunctionVyxActionGetUrl;
    table[kVyxOpGetUrl2] = VM::_FunctionVyxActionGetUrl2;
    table[kVyxOpCloneSprite] = VM::_FunctionVyxActionCloneSprite;
    table[kVyxOpRemoveSprite] = VM::_FunctionVyxActionRemoveSprite;
    table[kVyxOpStartDragMovie] = VM::_FunctionVyxActionStartDragMovie;
    table[kVyxOpStopDragMovie] = VM::_FunctionVyxActionStopDragMovie;
    table[kVyxOpTrace] = VM::_FunctionVyxActionTrace;
    table[kVyxOpRandom] = VM::_FunctionVyxActionRandom;
    table[kVyxOpGetTimer] = VM::_FunctionVyxActionGetTimer;
    table[kVyxOpThrow] = VM::_FunctionVyxActionThrow;
    // The block sizes in the try record also stay as they came, with the try, catch and finally
    // blocks following the record in that order.
    table[kVyxOpTry] = VM::_FunctionVyxActionTry;
    table[kVyxOpExtends] = VM::_FunctionVyxActionExtends;
    table[kVyxOpImplementsOp] = VM::_FunctionVyxActionImplementsOp;
    table[kVyxOpInstanceOf] = VM::_FunctionVyxActionInstanceOf;
    table[kVyxOpCastOp] = VM::_FunctionVyxActionCastOp;
    table[kVyxOpPushThis] = VM::_FunctionVyxActionPushThis;
    table[kVyxOpPushGlobal] = VM::_FunctionVyxActionPushGlobal;
    table[kVyxOpPush0] = VM::_FunctionVyxActionPush0;
    table[kVyxOpPush1] = VM::_FunctionVyxActionPush1;
    table[kVyxOpPushTrue] = VM::_FunctionVyxActionPushTrue;
    table[kVyxOpPushFalse] = VM::_FunctionVyxActionPushFalse;
    table[kVyxOpPushThisVariable] = VM::_FunctionVyxActionPushThisVariable;
    table[kVyxOpPushGlobalVariable] = VM::_FunctionVyxActionPushGlobalVariable;
    table[kVyxOpPushZeroSetVar] = VM::_FunctionVyxActionPushZeroSetVar;
    // A combined opcode is a single byte with a single entry. Since branches must land on the
    // start of an opcode, none can enter between its parts.
    table[kVyxOpCallFuncAndPop] = VM::_FunctionVyxActionCallFuncAndPop;
    table[kVyxOpCallFuncSetVar] = VM::_FunctionVyxActionCallFuncSetVar;
    table[kVyxOpCallMethodPop] = VM::_FunctionVyxActionCallMethodPop;
    table[kVyxOpCallMethodSetVar] = VM::_FunctionVyxActionCallMethodSetVar;
    table[kVyxOpPushString] = VM::_FunctionVyxActionPushString;
    table[kVyxOpPushStringDictByte] = VM::_FunctionVyxActionPushStringDictByte;
    table[kVyxOpPushStringDictWord] = VM::_FunctionVyxActionPushStringDictWord;
    table[kVyxOpPushStringGetVar] = VM::_FunctionVyxActionPushStringGetVar;
    table[kVyxOpPushStringGetMember] = VM::_FunctionVyxActionPushStringGetMember;
    table[kVyxOpPushStringSetVar] = VM::_FunctionVyxActionPushStringSetVar;
    table[kVyxOpPushStringSetMember] = VM::_FunctionVyxActionPushStringSetMember;
    table[kVyxOpStringDictByteGetVar] = VM::_FunctionVyxActionStringDictByteGetVar;
    table[kVyxOpStringDictByteGetMember] = VM::_FunctionVyxActionStringDictByteGetMember;
    table[kVyxOpDictCallFuncPop] = VM::_FunctionVyxActionDictCallFuncPop;
    table[kVyxOpDictCallFuncSetVar] = VM::_FunctionVyxActionDictCallFuncSetVar;
    table[kVyxOpDictCallMethodPop] = VM::_FunctionVyxActionDictCallMethodPop;
    table[kVyxOpDictCallMethodSetVar] = VM::_FunctionVyxActionDictCallMethodSetVar;
    table[kVyxOpPushFloat] = VM::_FunctionVyxActionPushFloat;
    table[kVyxOpPushByte] = VM::_FunctionVyxActionPushByte;
    table[kVyxOpPushWord] = VM::_FunctionVyxActionPushWord;
    table[kVyxOpPushDWord] = VM::_FunctionVyxActionPushDWord;
    // PushNULL and PushUndefined share one handler, so a script cannot tell the values they push
    // apart.
    table[kVyxOpPushNULL] = VM::_FunctionVyxActionPushUndefined;
    table[kVyxOpPushUndefined] = VM::_FunctionVyxActionPushUndefined;
  }
  return table;
}

}  // namespace

// constinit makes the build fail if the table cannot be computed at compile time. It is therefore
// complete before any start-up code runs, and being const it needs no locking to be read.
constinit const std::array<VyxActionHandler, 256> VyxActionInterpreter::sGlobalTable = BuildTable();
