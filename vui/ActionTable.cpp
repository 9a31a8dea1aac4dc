// The dispatch table: one handler per opcode byte. Opcodes the table knows whose
// handler this player does not have yet end the running actions with a message;
// bytes the table does not know never reach it (preparation refuses them).

#include <array>

#include "vui/VyxActionInterpreter.h"

namespace {

using VM = VyxActionInterpreter;

void Unsupported(VM& vm, VyxExecutionContext& c) { vm.Abort(&c, "an opcode this player does not run"); }

constexpr std::array<VyxActionHandler, 256> BuildTable() {
  std::array<VyxActionHandler, 256> table{};
  {
    for (VyxActionHandler& h : table) h = Unsupported;
    // The empty handlers: their operands stay on the stack.
    for (int op : {0x00, 0x08, 0x09, 0x29, 0x31, 0x32, 0x35, 0x36, 0x37, 0x65, 0x8A}) {
      table[op] = VM::_FunctionVyxActionEmpty;
    }
    table[0x0B] = VM::_FunctionVyxActionSubtract;
    table[0x0C] = VM::_FunctionVyxActionMultiply;
    table[0x12] = VM::_FunctionVyxActionNot;
    table[0x17] = VM::_FunctionVyxActionPop;
    table[0x1C] = VM::_FunctionVyxActionGetVariable;
    table[0x1D] = VM::_FunctionVyxActionSetVariable;
    table[0x21] = VM::_FunctionVyxActionStringAdd;
    table[0x22] = VM::_FunctionVyxActionGetProperty;
    table[0x23] = VM::_FunctionVyxActionSetProperty;
    table[0x26] = VM::_FunctionVyxActionTrace;
    table[0x3A] = VM::_FunctionVyxActionDelete;
    table[0x3B] = VM::_FunctionVyxActionDelete2;
    table[0x3C] = VM::_FunctionVyxActionDefineLocal;
    table[0x3D] = VM::_FunctionVyxActionCallFunction;
    table[0x3E] = VM::_FunctionVyxActionReturn;
    table[0x40] = VM::_FunctionVyxActionNewObject;
    table[0x41] = VM::_FunctionVyxActionDefineLocal2;
    table[0x42] = VM::_FunctionVyxActionInitArray;
    table[0x43] = VM::_FunctionVyxActionInitObject;
    table[0x46] = VM::_FunctionVyxActionEnumerate;
    table[0x47] = VM::_FunctionVyxActionAdd2;
    table[0x48] = VM::_FunctionVyxActionLess2;
    table[0x49] = VM::_FunctionVyxActionEquals2;
    table[0x4C] = VM::_FunctionVyxActionPushDuplicate;
    table[0x4D] = VM::_FunctionVyxActionStackSwap;
    table[0x4E] = VM::_FunctionVyxActionGetMember;
    table[0x4F] = VM::_FunctionVyxActionSetMember;
    table[0x50] = VM::_FunctionVyxActionIncrement;
    table[0x51] = VM::_FunctionVyxActionDecrement;
    table[0x52] = VM::_FunctionVyxActionCallMethod;
    table[0x55] = VM::_FunctionVyxActionEnumerate2;
    table[0x83] = VM::_FunctionVyxActionGetUrl;
    table[0x87] = VM::_FunctionVyxActionStoreRegister;
    table[0x88] = VM::_FunctionVyxActionDefineDictionary;
    table[0x8E] = VM::_FunctionVyxActionDefineFunction2;
    table[0x96] = VM::_FunctionVyxActionPush;
    table[0x99] = VM::_FunctionVyxActionBranchAlways;
    table[0x9A] = VM::_FunctionVyxActionGetUrl2;
    table[0x9B] = VM::_FunctionVyxActionDefineFunction;
    table[0x9D] = VM::_FunctionVyxActionBranchIfTrue;
    table[0xB8] = VM::_FunctionVyxActionBranchIfFalse;
  }
  return table;
}

}  // namespace

constinit const std::array<VyxActionHandler, 256> VyxActionInterpreter::sGlobalTable = BuildTable();
