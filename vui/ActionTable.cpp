// The dispatch table: one handler per opcode byte. Opcodes the table knows whose
// handler this player does not run end the running actions with a message;
// bytes the table does not know never reach it (preparation refuses them).

#include <array>

#include "vui/VyxActionInterpreter.h"
#include "vui/VyxOpcodes.h"

namespace {

using VM = VyxActionInterpreter;

void Unsupported(VM& vm, VyxExecutionContext& c) { vm.Abort(&c, "an opcode this player does not run"); }

constexpr std::array<VyxActionHandler, 256> BuildTable() {
  std::array<VyxActionHandler, 256> table{};
  {
    for (VyxActionHandler& h : table) h = Unsupported;
    // The empty handlers: their operands stay on the stack.
    for (VyxOpcode op : {kVyxOpEnd, kVyxOpToggleQuality, kVyxOpStopSounds, kVyxOpStringLessThan, kVyxOpMBLength,
                          kVyxOpCharToAscii, kVyxOpMBSubString, kVyxOpMBCharToAscii, kVyxOpMBAsciiToChar,
                          kVyxOpBitURShift, kVyxOpWaitForFrame}) {
      table[op] = VM::_FunctionVyxActionEmpty;
    }
    table[kVyxOpSubtract] = VM::_FunctionVyxActionSubtract;
    table[kVyxOpMultiply] = VM::_FunctionVyxActionMultiply;
    table[kVyxOpNot] = VM::_FunctionVyxActionNot;
    table[kVyxOpPop] = VM::_FunctionVyxActionPop;
    table[kVyxOpGetVariable] = VM::_FunctionVyxActionGetVariable;
    table[kVyxOpSetVariable] = VM::_FunctionVyxActionSetVariable;
    table[kVyxOpStringAdd] = VM::_FunctionVyxActionStringAdd;
    table[kVyxOpGetProperty] = VM::_FunctionVyxActionGetProperty;
    table[kVyxOpSetProperty] = VM::_FunctionVyxActionSetProperty;
    table[kVyxOpTrace] = VM::_FunctionVyxActionTrace;
    table[kVyxOpDelete] = VM::_FunctionVyxActionDelete;
    table[kVyxOpDelete2] = VM::_FunctionVyxActionDelete2;
    table[kVyxOpDefineLocal] = VM::_FunctionVyxActionDefineLocal;
    table[kVyxOpCallFunction] = VM::_FunctionVyxActionCallFunction;
    table[kVyxOpReturn] = VM::_FunctionVyxActionReturn;
    table[kVyxOpNewObject] = VM::_FunctionVyxActionNewObject;
    table[kVyxOpDefineLocal2] = VM::_FunctionVyxActionDefineLocal2;
    table[kVyxOpInitArray] = VM::_FunctionVyxActionInitArray;
    table[kVyxOpInitObject] = VM::_FunctionVyxActionInitObject;
    table[kVyxOpEnumerate] = VM::_FunctionVyxActionEnumerate;
    table[kVyxOpAdd2] = VM::_FunctionVyxActionAdd2;
    table[kVyxOpLessThan2] = VM::_FunctionVyxActionLess2;
    table[kVyxOpEquals2] = VM::_FunctionVyxActionEquals2;
    table[kVyxOpPushDuplicate] = VM::_FunctionVyxActionPushDuplicate;
    table[kVyxOpStackSwap] = VM::_FunctionVyxActionStackSwap;
    table[kVyxOpGetMember] = VM::_FunctionVyxActionGetMember;
    table[kVyxOpSetMember] = VM::_FunctionVyxActionSetMember;
    table[kVyxOpIncrement] = VM::_FunctionVyxActionIncrement;
    table[kVyxOpDecrement] = VM::_FunctionVyxActionDecrement;
    table[kVyxOpCallMethod] = VM::_FunctionVyxActionCallMethod;
    table[kVyxOpEnumerate2] = VM::_FunctionVyxActionEnumerate2;
    table[kVyxOpGetUrl] = VM::_FunctionVyxActionGetUrl;
    table[kVyxOpStoreRegister] = VM::_FunctionVyxActionStoreRegister;
    table[kVyxOpDefineDictionary] = VM::_FunctionVyxActionDefineDictionary;
    table[kVyxOpDefineFunction2] = VM::_FunctionVyxActionDefineFunction2;
    table[kVyxOpPush] = VM::_FunctionVyxActionPush;
    table[kVyxOpBranchAlways] = VM::_FunctionVyxActionBranchAlways;
    table[kVyxOpGetUrl2] = VM::_FunctionVyxActionGetUrl2;
    table[kVyxOpDefineFunction] = VM::_FunctionVyxActionDefineFunction;
    table[kVyxOpBranchIfTrue] = VM::_FunctionVyxActionBranchIfTrue;
    table[kVyxOpBranchIfFalse] = VM::_FunctionVyxActionBranchIfFalse;
  }
  return table;
}

}  // namespace

constinit const std::array<VyxActionHandler, 256> VyxActionInterpreter::sGlobalTable = BuildTable();
