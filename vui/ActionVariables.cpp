// Names as scripts read and write them: splitting target paths, the scope chain of
// script functions, the with-object and the target clip, and instance names.

#include <cstring>

#include "vui/StringPool.h"
#include "vui/Vyx.h"
#include "vui/VyxActionInterpreter.h"
#include "vui/VyxCIH.h"
#include "vui/VyxPlayer.h"
#include "vui/VyxScriptFunction.h"
#include "vui/VyxValueStartup.h"

namespace {

// Turns the text of a variable or object path into a place to read or write, and an instance back
// into its path. Parsed reads and writes share one first step, getContext, which walks the path to
// a context object and a last name; getVariable, setVariable and getObject then look up or store
// that name. The frames of the running script function take part too, starting from
// currentActivation or, without one, from the function's capturedScope. Callers treat a null
// context as a path that leads nowhere.
constexpr uint32_t kSegmentLimit = 255;

}  // namespace

// Does one findChild per separator and returns 1 for a path that starts with a slash, else 0. For
// "a.b.x" it finds a, then b inside a, and gives back b with the final name x. The last name is
// not looked up here, so the caller decides what a missing one means.
int32_t VyxActionInterpreter::getContext(VyxValue* target, VyxValue* withObject, const ZQStringC& name,
                                         VyxValue*& context, ZQStringC& finalName) {
  if (withObject == nullptr && !NameNeedsParsing(name)) {
    context = target;
    finalName = name;
    return 0;
  }
  const char* text = name.c_str();
  const uint32_t length = name.Size();
  uint32_t i = 0;
  int32_t kind = 0;
  context = target;
  if (length > 0 && text[0] == '/') {
    context = VyxFindLevel(0);
    kind = 1;
    i = 1;
  }
  bool withUsed = false;
  char segment[kSegmentLimit + 1] = {};
  uint32_t n = 0;
  auto lookup = [&]() -> VyxValue* {
    segment[n] = 0;
    // The with-object takes part in the first step alone; later steps search only the child found
    // before.
    VyxValue* with = withUsed ? nullptr : withObject;
    withUsed = true;
    if (context == nullptr) return nullptr;
    return context->findChild(ZQStringC(segment, n), with);
  };
  for (; i < length; ++i) {
    const char c = text[i];
    // Two dots are the text of a segment, not two separators: "...x" looks up a child named ".."
    // and leaves x as the final name.
    if (c == '.' && i + 1 < length && text[i + 1] == '.') {
      if (n + 2 > kSegmentLimit) return kind;  // a segment past the limit names nothing
      segment[n++] = '.';
      segment[n++] = '.';
      ++i;
      continue;
    }
    if (c == '.') {
      VyxValue* child = lookup();
      if (child == nullptr) {
        context = nullptr;
        finalName = ZQStringC();
        return kind;
      }
      context = child;
      n = 0;
      continue;
    }
    // A found left part ends the walk, and the rest is taken unsplit: "a:b.c" gives the final name
    // "b.c". When it is not found, the part is dropped and the scan goes on in the same context.
    if (c == ':') {
      VyxValue* child = lookup();
      if (child != nullptr) {
        context = child;
        finalName = ZQStringC(text + i + 1, length - i - 1);
        return kind;
      }
      n = 0;
      continue;
    }
    if (n >= kSegmentLimit) {
      context = nullptr;
      finalName = ZQStringC();
      return kind;
    }
    segment[n++] = c;
  }
  finalName = ZQStringC(segment, n);
  // Without any lookup the name had no path, so a bare "x" belongs to the with-object and not to
  // the target.
  if (!withUsed && withObject != nullptr) context = withObject;
  return kind;
}

VyxValue* VyxActionInterpreter::lookupInScopes(const ZQStringC& name) {
  VyxValue* scope = currentActivation != nullptr ? currentActivation
                                                 : (currentFunction != nullptr ? currentFunction->capturedScope : nullptr);
  // The step limit ends the walk even if the parent links form a ring. Each scope is cast without
  // a check, so only VyxFrameStack objects may be linked here.
  for (int32_t steps = 0; scope != nullptr && steps < 4096; ++steps) {
    VyxFrameStack* frame = static_cast<VyxFrameStack*>(scope);
    if (VyxValue* found = frame->hash.Lookup(name)) return found;
    scope = frame->parent;
  }
  return nullptr;
}

// Replaces a name only in the nearest frame that already has it and never creates one; false tells
// setVariable to store it elsewhere.
bool VyxActionInterpreter::storeInScopes(const ZQStringC& name, VyxValue* value) {
  VyxValue* scope = currentActivation != nullptr ? currentActivation
                                                 : (currentFunction != nullptr ? currentFunction->capturedScope : nullptr);
  for (int32_t steps = 0; scope != nullptr && steps < 4096; ++steps) {
    VyxFrameStack* frame = static_cast<VyxFrameStack*>(scope);
    if (frame->hash.Lookup(name) != nullptr) {
      frame->hash.Set(name, value);
      return true;
    }
    scope = frame->parent;
  }
  return false;
}

// Runs at most two passes: one with the with-object and, if that finds nothing, one without it,
// which then searches the scopes and parses paths whatever the caller asked for. A name that
// starts with '$' is its own value.
VyxValue* VyxActionInterpreter::getVariable(VyxValue* target, VyxValue* withObject, const ZQStringC& name,
                                            int passThrough, int searchScope, int plainName) {
  for (;;) {
    if (name.Size() > 0 && name[0] == '$') return VyxString::Make(name);
    VyxValue* context = target;
    // A name without a path and without a with-object is its own final name.
    ZQStringC parsedName;
    const bool parse = !plainName && (withObject != nullptr || NameNeedsParsing(name));
    const int32_t kind = parse ? getContext(target, withObject, name, context, parsedName) : 0;
    const ZQStringC& finalName = parse ? parsedName : name;
    // A path that ends in a separator, such as "a.", names the object itself.
    if (finalName.IsEmpty()) return context != nullptr ? context : gpUndefinedValue;
    if (kind == 1 && context != nullptr) {
      if (VyxValue* hit = context->findChild(finalName, withObject)) return hit;
    }
    // Scopes come before the context's members, so a local variable hides a member of the same
    // name.
    if (searchScope && currentFunction != nullptr) {
      if (VyxValue* hit = lookupInScopes(finalName)) return hit;
    }
    if (context == nullptr || !context->IsDefined()) {
      if (withObject == nullptr) return gpUndefinedValue;
      withObject = nullptr;
      searchScope = 1;
      plainName = 0;
      continue;
    }
    if (VyxValue* hit = context->objectMemberLookup(context, finalName)) return hit;
    if (VyxValue* hit = context->findChild(finalName, withObject)) return hit;
    if (withObject != nullptr) {
      withObject = nullptr;
      searchScope = 1;
      plainName = 0;
      continue;
    }
    (void)passThrough;
    return lookupInRoot(context, finalName);
  }
}

VyxValue* VyxActionInterpreter::getPlainVariable(VyxValue* target, const ZQStringC& name) {
  if (currentFunction != nullptr) {
    if (VyxValue* hit = lookupInScopes(name)) return hit;
  }
  if (target == nullptr || !target->IsDefined()) return gpUndefinedValue;
  if (VyxValue* hit = target->objectMemberLookup(target, name)) return hit;
  if (VyxValue* hit = target->findChild(name, nullptr)) return hit;
  return lookupInRoot(target, name);
}

// The last stop of a read: the function's root is tried only for a context that is no instance,
// and a miss is reported to the host's hook. The context must not be null.
VyxValue* VyxActionInterpreter::lookupInRoot(VyxValue* context, const ZQStringC& name) {
  if (!context->IsInstance() && currentFunction != nullptr && currentFunction->root != nullptr) {
    if (VyxNativeHash* hash = currentFunction->root->GetNativeHashVirtual()) {
      if (VyxValue* hit = hash->Lookup(name)) return hit;
    }
  }
  if (gVyxFuncs.undefinedVariable != nullptr) gVyxFuncs.undefinedVariable(name.c_str());
  return gpUndefinedValue;
}

// With assignment set, an existing scope variable is updated before the context's table is used;
// without it, the name is declared in the running function's own activation and hides outer ones.
// A result of 0 means that the context cannot take variables.
int VyxActionInterpreter::setVariable(VyxValue* target, VyxValue* withObject, const ZQStringC& name, VyxValue* value,
                                      int assignment, int searchScope, int plainName) {
  VyxValue* context = target;
  ZQStringC finalName;
  if (plainName) {
    finalName = name;
  } else {
    getContext(target, withObject, name, context, finalName);
  }
  if (context == nullptr || context->Kind() == kVyxKindShapeInst) return 0;
  // The object's own members go first: an array takes "3" as an element here, before the name can
  // land in a scope or a table.
  if (context->IsDefined() && context->objectMemberSet(context, finalName, value)) return 1;
  if (assignment) {
    if (searchScope && currentFunction != nullptr && storeInScopes(finalName, value)) return 1;
    if (VyxNativeHash* hash = context->GetNativeHashVirtual()) {
      hash->Set(finalName, value);
      if (context == gpObjectPrototype && value != nullptr && value->Kind() == kVyxKindScriptFunction) {
        // The object prototype must not reach itself through one of its functions.
        if (VyxValue* prototype = value->GetNativeHashVirtual()->Prototype()) {
          if (VyxNativeHash* h = prototype->GetNativeHashVirtual()) h->SetProto(nullptr);
        }
      }
    } else if (context->Kind() == kVyxKindButtonInst) {
      VyxCIH* parent = static_cast<VyxCIH*>(context)->parent;
      if (parent != nullptr && parent->GetNativeHashVirtual() != nullptr) parent->GetNativeHashVirtual()->Set(finalName, value);
    }
    return 1;
  }
  if (currentFunction != nullptr) {
    if (VyxFrameStack* frame = EnsureActivation(currentFunction)) frame->hash.Set(finalName, value);
    return 1;
  }
  if (VyxNativeHash* hash = context->GetNativeHashVirtual()) hash->Set(finalName, value);
  return 1;
}

VyxValue* VyxActionInterpreter::getObject(VyxValue* target, VyxValue* withObject, const ZQStringC& path) {
  if (path.IsEmpty()) return target;
  VyxValue* context = nullptr;
  ZQStringC finalName;
  getContext(target, withObject, path, context, finalName);
  if (context == nullptr) return nullptr;
  if (finalName.IsEmpty()) return context;
  VyxValue* hit = context->findChild(finalName, withObject);
  // A child without a member table cannot serve as an object, so it counts as not found.
  return hit != nullptr && hit->ContainsNativeHashVirtual() ? hit : nullptr;
}

// Leaves object untouched for null and for values that are neither objects nor strings, so callers
// set it to null beforehand.
void VyxActionInterpreter::valueToObject(VyxValue* target, VyxValue*, VyxValue* value, VyxValue*& object) {
  if (value == nullptr) return;
  if (value->IsInstance() || value->ContainsNativeHashVirtual()) {
    object = value;
  } else if (value->IsString()) {
    ZQStringC path;
    value->toString(path);
    object = getObject(target, nullptr, path);
  }
}

// Recurses to the root first, so the text grows from the level down: "_level0.a.b", or "/a/b" with
// slashes. It appends, which is why the callers clear out first.
void VyxActionInterpreter::_getNameString(VyxValue* value, ZQStringC& out, bool slash) {
  if (value == nullptr || !VyxIsInstanceKind(value->Kind())) return;
  VyxCIH* instance = static_cast<VyxCIH*>(value);
  if (instance->parent == nullptr) {
    if (slash && instance->depth == 0) return;
    ZQStringC level;
    level.Format("_level%d", instance->depth);
    out += level;
    return;
  }
  _getNameString(instance->parent, out, slash);
  if (instance->name.IsEmpty()) {
    // Asking for a path can change the instance: an unnamed one at depth 5 becomes "instance5" for
    // good and is entered in its parent's table, so that the path can be resolved later.
    instance->name.Format("instance%ld", static_cast<long>(instance->depth));
    if (VyxNativeHash* hash = instance->parent->GetNativeHashVirtual()) hash->Set(instance->name, instance);
  }
  out += slash ? "/" : ".";
  out += instance->name;
}

void VyxActionInterpreter::getName(VyxValue* instance, ZQStringC& out) {
  out = ZQStringC();
  _getNameString(instance, out, false);
}

void VyxActionInterpreter::getName2(VyxValue* instance, ZQStringC& out) {
  out = ZQStringC();
  _getNameString(instance, out, true);
  if (out.IsEmpty()) out = "/";
}
