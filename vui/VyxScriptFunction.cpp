/*
 * Makes script function values and carries out calls to them. Define, FromCodeBlock and Duplicate
 * fill in where the body lies, then Bind takes counted references to the owner, its root and the
 * captured scope. callFunction brackets each run of a body: SetupBeforeExecution, SetArgument for
 * each parameter, runStream, then CleanupAfterExecution. The interpreter's currentActivation links
 * these steps: it starts empty for a call, and EnsureActivation makes the frame only once a named
 * argument, a nested function or other code asks for it.
 */
#include "vui/VyxScriptFunction.h"

#include "platform/arena/ByteSwap.h"
#include "vui/StringPool.h"
#include "vui/VyxCIH.h"
#include "vui/VyxMovieFormat.h"
#include "vui/VyxPlayer.h"
#include "vui/VyxValueStartup.h"

using kestrel::LoadBE32;

namespace {

// An owner that is null, undefined or no clip instance falls back to the animation at level 0.
VyxValue* RootOf(VyxValue* owner) {
  if (owner != nullptr && owner->IsInstance()) return static_cast<VyxCIH*>(owner)->getRootAnimation();
  return _VyxGetAnimationAtLevel(0);
}

void RaiseZombieCount(VyxValue* root, int32_t step) {
  // Tests the kind alone, not IsDefined, so a root that has become undefined since Bind still gets
  // its count lowered.
  if (root == nullptr || !VyxIsInstanceKind(root->Kind())) return;
  VyxCIH* instance = static_cast<VyxCIH*>(root);
  if (step > 0) ++instance->zombieCount;
  else instance->decZombieCount();
}

}  // namespace

// For a newly made function only: the three fields are overwritten without releasing what they
// held. The root is worked out from the owner, so the owner is set first.
void VyxScriptFunction::Bind(VyxMovieActions* m, VyxValue* o, VyxValue* scope) {
  movie = m;
  owner = o;
  VyxAddRef(owner);
  root = RootOf(owner);
  VyxAddRef(root);
  RaiseZombieCount(root, 1);
  capturedScope = scope;
  VyxAddRef(capturedScope);
}

VyxScriptFunction* VyxScriptFunction::Define(Form form, VyxMovieActions* movie, uint32_t at, VyxScriptFunction* parent,
                                             VyxValue* owner) {
  VyxScriptFunction* f = new VyxScriptFunction();
  if (f == nullptr) return nullptr;
  VyxActionInterpreter& vm = gVyxActionInterpreter;
  // The enclosing function may not have needed an activation yet. It is made now so that Bind
  // below captures a real scope; otherwise the nested function would capture null and miss
  // variables its parent sets later.
  if (parent != nullptr) parent->CreatingNestedFunction(vm);
  f->form = form;
  f->record = at;
  if (form == Form::kFunction2) {
    const VyxFunction2Record& r = VyxRecordAt<VyxFunction2Record>(movie->Data(), at);
    f->parameterCount = r.parameterCount;
    f->flags = r.flags;
    f->bodySize = r.bodySize;
    // The body's code follows directly after the fixed-size record.
    f->bodyOffset = at + static_cast<uint32_t>(sizeof r);
  } else {
    const VyxFunctionRecord& r = VyxRecordAt<VyxFunctionRecord>(movie->Data(), at);
    f->parameterCount = r.parameterCount;
    f->bodySize = r.bodySize;
    f->bodyOffset = at + static_cast<uint32_t>(sizeof r);
  }
  f->Bind(movie, owner, parent != nullptr ? vm.currentActivation : nullptr);
  VyxPrototype* prototype = new VyxPrototype();
  if (prototype != nullptr) {
    // Prototypes are not queued as temporaries when constructed, and with deferral off the last
    // release destroys them at once instead of queueing them. If the allocation failed, the
    // function is still returned, without a prototype.
    prototype->deferredRelease_ = false;
    prototype->hash.SetProto(gpObjectPrototype);
    f->hash.SetPrototype(prototype);
  }
  return f;
}

VyxScriptFunction* VyxScriptFunction::FromCodeBlock(VyxMovieActions* movie, uint32_t code, uint32_t size,
                                                    const VyxConstantPool& pool, const char* name, VyxValue* owner,
                                                    VyxScriptFunction* parent) {
  VyxScriptFunction* f = new VyxScriptFunction();
  if (f == nullptr) return nullptr;
  if (parent != nullptr) parent->CreatingNestedFunction(gVyxActionInterpreter);
  f->form = Form::kCodeBlock;
  f->bodyOffset = code;
  f->bodySize = size;
  f->pool = pool;
  // Only the pointer is kept, so the name's text must outlive the function.
  f->codeBlockName = name;
  f->Bind(movie, owner, parent != nullptr ? gVyxActionInterpreter.currentActivation : nullptr);
  return f;
}

// The copy shares the body, captured scope, prototype and proto link with this function, while
// Bind works out a new root from the new owner. sizeHint is not copied, so the copy's first
// activation has the default size. Code blocks are refused with null.
VyxScriptFunction* VyxScriptFunction::Duplicate(VyxValue* newOwner) {
  if (form == Form::kCodeBlock) return nullptr;
  VyxScriptFunction* f = new VyxScriptFunction();
  if (f == nullptr) return nullptr;
  f->form = form;
  f->record = record;
  f->bodyOffset = bodyOffset;
  f->bodySize = bodySize;
  f->parameterCount = parameterCount;
  f->flags = flags;
  f->pool = pool;
  f->Bind(movie, newOwner, capturedScope);
  f->hash.SetPrototype(hash.Prototype());
  f->hash.SetProto(hash.Proto());
  return f;
}

const char* VyxScriptFunction::GetName() const {
  if (form == Form::kCodeBlock) return codeBlockName != nullptr ? codeBlockName : "";
  if (movie == nullptr) return "";
  // Both function records begin with the name.
  const char* name = movie->Text(VyxRecordAt<VyxFunctionRecord>(movie->Data(), record).name);
  return name != nullptr ? name : "";
}

// The fields are emptied before any release, since a release can destroy values whose clean-up
// leads back here. The zombie count is lowered while this function's reference still keeps the
// root alive.
void VyxScriptFunction::DestroyGCPointers() {
  VyxValue* values[3] = {capturedScope, owner, root};
  capturedScope = owner = nullptr;
  VyxValue* oldRoot = root;
  root = nullptr;
  RaiseZombieCount(oldRoot, -1);
  for (VyxValue* v : values) VyxRelease(v);
  VyxObject::DestroyGCPointers();
}

void VyxScriptFunction::RegisterReferences(VyxMarkStack& marks) {
  VyxObject::RegisterReferences(marks);
  marks.Visit(capturedScope);
  marks.Visit(owner);
  marks.Visit(root);
}

VyxFrameStack* VyxActionInterpreter::EnsureActivation(VyxScriptFunction* function) {
  if (currentActivation != nullptr) return currentActivation;
  // The hint is the member count left by the function's last activation: a call that ended with 7
  // members gets 7 here next time. Without a hint the size is 4.
  const int32_t size = function != nullptr && function->sizeHint != 0 ? function->sizeHint : 4;
  VyxFrameStack* frame = new VyxFrameStack(size, function != nullptr ? function->capturedScope : nullptr);
  if (frame == nullptr) return nullptr;
  // This reference is the interpreter's own; CleanupAfterExecution gives it back.
  frame->AddRef();
  currentActivation = frame;
  return frame;
}

void VyxScriptFunction::SetupBeforeExecution(VyxActionInterpreter& vm, VyxValue* thisObject) {
  state_.activation = vm.currentActivation;
  // Emptied so that the callee gets a frame of its own instead of writing its variables into the
  // caller's.
  vm.currentActivation = nullptr;
  if (form != Form::kFunction2) return;
  state_.registers = vm.PushStaticData();
  // Preloaded values take consecutive registers from 1, in the order of the tests below. Flags
  // 0x045 put this in register 1, undefined in 2 and _root in 3. Register 0 is left out because a
  // parameter entry uses 0 to mean that it is passed by name.
  uint32_t next = 1;
  auto preload = [&](VyxValue* value) { vm.SetRegisterValue(next++, value != nullptr ? value : gpUndefinedValue); };
  VyxValue* self = owner != nullptr ? owner->findChild(StringPool::Constant(kStrthis), nullptr) : thisObject;
  if (flags & 0x001) preload(self);
  // This bit supplies undefined but still uses up a register, so the values after it keep their
  // numbers.
  if (flags & 0x004) preload(gpUndefinedValue);
  if (flags & 0x010) {
    VyxValue* super = thisObject != nullptr ? thisObject->findChild(StringPool::Constant(kStrsuper), nullptr) : nullptr;
    // When the receiver has no defined super, the owner's is tried; if that is null as well,
    // preload stores undefined.
    if ((super == nullptr || !super->IsDefined()) && owner != nullptr) {
      super = owner->findChild(StringPool::Constant(kStrsuper), nullptr);
    }
    preload(super);
  }
  if (flags & 0x040) preload(owner != nullptr ? owner->findChild(ZQStringC("_root"), nullptr) : nullptr);
  if (flags & 0x080) preload(owner != nullptr ? owner->findChild(ZQStringC("_parent"), nullptr) : nullptr);
  if (flags & 0x100) preload(gpGlobalGlobalObject);
}

// Stores one argument where the body will look for it: in a register when a DefineFunction2 entry
// names one, else as a member of the activation, made here if need be. The index is not checked,
// so it must be below parameterCount.
void VyxScriptFunction::SetArgument(VyxActionInterpreter& vm, VyxValue* value, uint32_t index) {
  if (movie == nullptr) return;
  const uint8_t* data = movie->Data();
  if (form == Form::kFunction2) {
    const uint32_t parameters = VyxRecordAt<VyxFunction2Record>(data, record).parameters;
    const VyxFunction2Parameter& entry =
        VyxRecordAt<VyxFunction2Parameter>(data, parameters + sizeof(VyxFunction2Parameter) * index);
    if (entry.reg != 0) {
      vm.SetRegisterValue(entry.reg, value);
      return;
    }
    const char* name = movie->Text(entry.name);
    if (VyxFrameStack* frame = vm.EnsureActivation(this)) frame->hash.Set(ZQStringC(name != nullptr ? name : ""), value);
    return;
  }
  if (form != Form::kFunction1) return;
  const uint32_t parameters = VyxRecordAt<VyxFunctionRecord>(data, record).parameters;
  // The table holds a 4-byte big-endian text reference per parameter, so the one at index 2 starts
  // 8 bytes in.
  const char* name = movie->Text(LoadBE32(data + parameters + 4 * index));
  if (VyxFrameStack* frame = vm.EnsureActivation(this)) frame->hash.Set(ZQStringC(name != nullptr ? name : ""), value);
}

void VyxScriptFunction::CleanupAfterExecution(VyxActionInterpreter& vm) {
  if (VyxFrameStack* made = vm.currentActivation) {
    const int32_t count = made->hash.Count();
    // Counted before the release below, and capped because sizeHint has 16 bits. A call that made
    // no activation leaves the old hint.
    sizeHint = static_cast<uint16_t>(count > 0xffff ? 0xffff : count);
    vm.currentActivation = nullptr;
    // Gives up only the interpreter's reference; a nested function that captured this frame keeps
    // it alive.
    made->Release();
  }
  vm.currentActivation = state_.activation;
  if (form == Form::kFunction2) vm.PopStaticData(state_.registers);
}

void VyxActionInterpreter::callFunction(VyxValue* thisObject, VyxValue* function, int32_t argc) {
  if (argc < 0) argc = 0;
  // An argument count taken from the script cannot reach below the current frame: a claim of 5
  // with 3 values above frameBase_ becomes 3.
  if (argc > stackCount_ - frameBase_) argc = stackCount_ - frameBase_;
  const int32_t base = stackCount_ - argc;
  if (function != nullptr && function->IsKind(kVyxKindNativeFunction)) {
    CallNative(static_cast<VyxNativeFunction*>(function), thisObject, argc);
  } else if (function != nullptr && function->IsKind(kVyxKindScriptFunction)) {
    VyxScriptFunction* f = static_cast<VyxScriptFunction*>(function);
    const VyxConstantPool savedPool = constantPool;
    VyxScriptFunction* savedFunction = currentFunction;
    currentFunction = f;
    constantPool = f->pool;
    VyxValue* owner = f->owner;
    // A body runs on behalf of its owner clip, so once that clip is undefined, removed or an empty
    // level without state, the call takes its arguments off and gives undefined.
    const bool ownerGone = owner == nullptr || !owner->IsDefined() ||
                           (VyxIsInstanceKind(owner->Kind()) && (static_cast<VyxCIH*>(owner)->state == VyxCIH::kRemoved ||
                                                                 (owner->Kind() == kVyxKindEmptyLevel &&
                                                                  static_cast<VyxCIH*>(owner)->state == VyxCIH::kNone)));
    if (ownerGone || f->movie == nullptr) {
      PopN(argc);
      Push(gpUndefinedValue);
    } else {
      PushTarget(thisObject);
      // The body may drop the last reference to its own function; this one keeps f alive until its
      // clean-up has finished.
      f->AddRef();
      f->SetupBeforeExecution(*this, thisObject);
      const uint32_t parameters = f->parameterCount;
      // Runs over the declared parameters, not the arguments: with 3 declared and 1 passed, the
      // last two become undefined, and surplus arguments are ignored. The values are stored before
      // PopN takes them off the stack.
      for (uint32_t i = 0; i < parameters; ++i) {
        f->SetArgument(*this, i < static_cast<uint32_t>(argc) ? Peek(static_cast<int32_t>(i)) : gpUndefinedValue, i);
      }
      PopN(argc);
      runStream(*f->movie, f->bodyOffset, owner, static_cast<int32_t>(f->bodySize));
      returnRequested = false;  // the function's own Return ends here
      f->CleanupAfterExecution(*this);
      f->Release();
      PopTarget();
    }
    currentFunction = savedFunction;
    constantPool = savedPool;
  } else {
    PopN(argc);
    Push(gpUndefinedValue);
  }
  // After an exception or abort the stack goes back to its height below the arguments, so no
  // half-made result stays behind.
  if (pendingException != nullptr || aborted_) PopDownTo(base);
}
