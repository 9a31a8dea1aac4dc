// Conversions of script values to integers, numbers, booleans and text, the two
// member encoders, and the resolution of one path element (findChild).

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vui/StringPool.h"
#include "vui/Vyx.h"
#include "vui/VyxActionInterpreter.h"
#include "vui/VyxCIH.h"
#include "vui/VyxObject.h"
#include "vui/VyxPlayer.h"
#include "vui/VyxValueStartup.h"

namespace {

// Callers must pass a string or a string object, since any other kind would be cast to the wrong
// class. A string object that wraps no string yields the static empty text, which keeps the
// returned reference valid after the call.
const ZQStringC& TextOf(const VyxValue* v) {
  static const ZQStringC kEmpty;
  if (v->Kind() == kVyxKindString) return static_cast<const VyxString*>(v)->text;
  const VyxValue* wrapped = static_cast<const VyxStringObject*>(v)->wrapped;
  return wrapped != nullptr && wrapped->Kind() == kVyxKindString ? static_cast<const VyxString*>(wrapped)->text : kEmpty;
}

// At least one character must follow the prefix, so "0x" alone is read as decimal text. The
// upper-case "0X" is not accepted either.
bool IsHexText(const char* text) { return std::strlen(text) > 2 && text[0] == '0' && text[1] == 'x'; }

// Casting a NaN or an out-of-range double to int32_t is undefined in C++, so these cases are
// settled before the cast. 3e9 gives 2147483647, NaN gives INT32_MIN, and -2.7 is cut toward zero
// to -2.
int32_t SaturatingInt(double value) {
  if (std::isnan(value)) return INT32_MIN;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}

}  // namespace

int32_t VyxValue::toInteger() const {
  if (!defined_) return 0;
  switch (kind_) {
    case kVyxKindFloat: return SaturatingInt(static_cast<const VyxFloat*>(this)->value);
    case kVyxKindString:
    case kVyxKindStringObject: {
      const char* text = TextOf(this).c_str();
      // Hex text is taken as a 32-bit pattern and not clamped: "0xFFFFFFFF" becomes -1.
      if (IsHexText(text)) return static_cast<int32_t>(std::strtoul(text, nullptr, 16));
      // strtol stops at the first character that is not a digit, so "12px" gives 12 and "abc"
      // gives 0. The clamp matters where long is 64 bits wide.
      return SaturatingInt(static_cast<double>(std::strtol(text, nullptr, 10)));
    }
    case kVyxKindBoolean: return static_cast<const VyxBoolean*>(this)->value ? 1 : 0;
    case kVyxKindInteger: return static_cast<const VyxInteger*>(this)->value;
    case kVyxKindUndefined: return 0;
    // Objects, functions, instances and other kinds without a number count as 1, matching 1.0 in
    // toFloat and true in toBool.
    default: return 1;
  }
}

float VyxValue::toFloat() const {
  if (!defined_) return 0.0f;
  switch (kind_) {
    case kVyxKindString:
    // atof reads the leading number and ignores the rest: "2.5px" gives 2.5, and text that starts
    // with no number gives 0.
    case kVyxKindStringObject: return static_cast<float>(std::atof(TextOf(this).c_str()));
    case kVyxKindBoolean: return static_cast<const VyxBoolean*>(this)->value ? 1.0f : 0.0f;
    case kVyxKindInteger: return static_cast<float>(static_cast<const VyxInteger*>(this)->value);
    case kVyxKindFloat: return static_cast<const VyxFloat*>(this)->value;
    case kVyxKindUndefined: return 0.0f;
    default: return 1.0f;
  }
}

bool VyxValue::toBool() const {
  switch (kind_) {
    case kVyxKindString:
    case kVyxKindStringObject: {
      const ZQStringC& text = TextOf(this);
      // The same text can differ by movie version. In version 7 only the shared empty string is
      // false, so "0" is true; in other versions the text must read as a non-zero number, so "0"
      // and "abc" are both false.
      if (VyxGetSwfVersion() == 7) return !text.IsSharedEmpty();
      if (IsHexText(text.c_str())) return std::strtoul(text.c_str(), nullptr, 16) != 0;
      const double value = std::atof(text.c_str());
      return value != 0.0;
    }
    case kVyxKindBoolean: return static_cast<const VyxBoolean*>(this)->value;
    case kVyxKindInteger: return static_cast<const VyxInteger*>(this)->value != 0;
    case kVyxKindFloat: return static_cast<const VyxFloat*>(this)->value != 0.0f;
    case kVyxKindUndefined: return false;
    default: return true;
  }
}

void VyxValue::toString(ZQStringC& out) const {
  if (!defined_) {
    out = ZQStringC();
    return;
  }
  switch (kind_) {
    case kVyxKindString:
    case kVyxKindStringObject: out = TextOf(this); return;
    case kVyxKindBoolean:
      out = StringPool::Constant(static_cast<const VyxBoolean*>(this)->value ? kStrtrue : kStrfalse);
      return;
    case kVyxKindInteger: out.Format("%d", static_cast<const VyxInteger*>(this)->value); return;
    case kVyxKindFloat: {
      const float value = static_cast<const VyxFloat*>(this)->value;
      // A float with no fractional part prints like an integer: 3.0 gives "3", while 2.5 gives
      // "2.500000".
      if (std::fmod(static_cast<double>(value), 1.0) == 0.0) {
        out.Format("%d", SaturatingInt(value));
      } else {
        out.Format("%f", static_cast<double>(value));
      }
      return;
    }
    case kVyxKindArray: {
      // Arrays nested past a few levels (an array holding itself) give an empty text.
      static int32_t s_depth = 0;
      // The depth counter is static so that the nested calls made through the elements share it.
      // Each path between the increment and the decrement must therefore stay free of early
      // returns, or later conversions would start too deep.
      if (s_depth >= 8) {
        out = ZQStringC();
        return;
      }
      ++s_depth;
      const VyxArray* array = static_cast<const VyxArray*>(this);
      ZQStringC joined;
      ZQStringC element;
      for (int32_t i = 0; i < array->length; ++i) {
        if (i > 0) joined += ",";
        VyxValue* item = array->get(i);
        item->toString(element);
        joined += element;
      }
      --s_depth;
      // The joined text is built apart and handed over only at the end. An array of 1 and 2.5
      // gives "1,2.500000".
      out = joined;
      return;
    }
    case kVyxKindError: out = static_cast<const VyxError*>(this)->message; return;
    case kVyxKindSpriteInst:
    case kVyxKindButtonInst:
    case kVyxKindEditTextInst:
    case kVyxKindMovieInst:
    case kVyxKindEmptyLevel:
      gVyxActionInterpreter.getName(const_cast<VyxValue*>(this), out);
      return;
    case kVyxKindNativeFunction:
      out.Format("[native function 0x%08x]", static_cast<const VyxNativeFunction*>(this)->serial);
      return;
    case kVyxKindScriptFunction: out = "[function]"; return;
    case kVyxKindRegister: out = "[Register]"; return;
    case kVyxKindLookup: out = "[Lookup]"; return;
    case kVyxKindExtern: out = "[Extern]"; return;
    case kVyxKindFrameStack: out = "[FrameStack]"; return;
    case kVyxKindSound: out = "[sound]"; return;
    case kVyxKindMath: case kVyxKindKey: case kVyxKindGlobal: case kVyxKindColor: case kVyxKindObject:
    case kVyxKindMouse: case kVyxKindLoadVars: case kVyxKindTextFormat: case kVyxKindStage:
      out = "[object Object]";
      return;
    case kVyxKindPrototype: out = "[object (prototype)]"; return;
    case kVyxKindMovieClipObject: out = "[MovieClip]"; return;
    case kVyxKindXmlNode: case kVyxKindXml: case kVyxKindXmlAttributes: out = "[object]"; return;
    case kVyxKindExtension: out = "[Extension]"; return;
    case kVyxKindGlobalExtension: out = "[GlobalExtension]"; return;
    // A kind without a case above shows its number in hex, so a new kind needs its own case to get
    // a readable text.
    default: out.Format("[Type=0x%X]", static_cast<unsigned>(kind_)); return;
  }
}

void VyxValue::toString(char* buffer, size_t size) const {
  if (buffer == nullptr || size == 0) return;
  ZQStringC text;
  toString(text);
  // snprintf cuts long text and still terminates it: a buffer of 4 receives "abc" from "abcdef".
  std::snprintf(buffer, size, "%s", text.c_str());
}

namespace {

// Walks the value's own member table, not its prototype chain, and writes key=value pairs joined
// by "&": members x = 1 and y = 2 give "x=1&y=2" if the table yields them in that order. An
// undefined value, or one with no table, gives an empty text.
ZQStringC Encode(const VyxValue* value, bool customRender) {
  ZQStringC out;
  VyxNativeHash* hash = value->defined_ ? const_cast<VyxValue*>(value)->GetNativeHashVirtual() : nullptr;
  if (hash == nullptr) return out;
  ZQStringC text;
  for (const VyxHashItem* item = hash->GetFirstItem(); item != nullptr; item = hash->GetNextItem(item)) {
    if (item->value == nullptr) continue;
    if (customRender) {
      const char* key = item->key.c_str();
      // The custom form keeps only keys that start with an underscore, leaving out the two
      // internal ones, "__proto__" and "_type".
      if (key[0] != '_' || std::strcmp(key, "__proto__") == 0 || std::strcmp(key, "_type") == 0) continue;
      if (item->value->IsKind(kVyxKindNativeFunction)) continue;
    }
    item->value->toString(text);
    out += item->key.c_str();
    out += "=";
    out += text;
    out += "&";
  }
  // Each pair is written with a trailing "&", so the last one is taken off here.
  out.EndWithRemove("&");
  return out;
}

// Whether candidate is on value's __proto__ chain.
bool OnProtoChain(VyxValue* value, VyxValue* candidate) {
  VyxNativeHash* hash = value != nullptr ? value->GetNativeHashVirtual() : nullptr;
  // The walk starts at the first link, so a value is not on its own chain unless the links loop
  // back to it. Scripts can make such loops, and the step limit ends them.
  for (int32_t steps = 0; hash != nullptr && steps < 4096; ++steps) {
    VyxValue* link = hash->Proto();
    if (link == nullptr) return false;
    if (link == candidate) return true;
    hash = link->GetNativeHashVirtual();
  }
  return false;
}

// The nearest definition wins: the scope's own table, then its prototypes, then the global
// extension object, and last the global object. Null means that none of them holds the name.
VyxValue* LookupChain(VyxValue* scope, const ZQStringC& name) {
  VyxNativeHash* hash = scope->GetNativeHashVirtual();
  // A button instance without a table of its own resolves names in its parent's table, and from
  // there along the parent's prototypes.
  if (hash == nullptr && scope->Kind() == kVyxKindButtonInst) {
    VyxCIH* parent = static_cast<VyxCIH*>(scope)->parent;
    if (parent != nullptr) hash = parent->GetNativeHashVirtual();
  }
  for (int32_t steps = 0; hash != nullptr && steps < 4096; ++steps) {
    if (VyxValue* found = hash->Lookup(name)) return found;
    VyxValue* link = hash->Proto();
    hash = link != nullptr ? link->GetNativeHashVirtual() : nullptr;
  }
  if (gpGlobalExtensionObject != nullptr) {
    if (VyxValue* found = gpGlobalExtensionObject->hash.Lookup(name)) return found;
  }
  return gpGlobalGlobalObject != nullptr ? gpGlobalGlobalObject->hash.Lookup(name) : nullptr;
}

// The cast is unchecked, so callers must test IsInstance first.
VyxValue* TopOfLevel(VyxValue* v) {
  VyxCIH* instance = static_cast<VyxCIH*>(v);
  return instance->getRootAnimation();
}

}  // namespace

ZQStringC VyxValue::urlEncode() const { return Encode(this, false); }

ZQStringC VyxValue::urlEncodeCustomRender() const { return Encode(this, true); }

bool VyxValue::isMCInParentChain() const {
  if (gpGlobalMovieclipPrototype == nullptr) return false;
  if (this == gpGlobalMovieclipPrototype) return true;
  VyxNativeHash* hash = const_cast<VyxValue*>(this)->GetNativeHashVirtual();
  for (int32_t steps = 0; hash != nullptr && steps < 4096; ++steps) {
    VyxValue* link = hash->Proto();
    // Reaching the Object prototype ends the search early, as the MovieClip prototype is looked
    // for only below it.
    if (link == nullptr || link == gpObjectPrototype) return false;
    if (link == gpGlobalMovieclipPrototype) return true;
    hash = link->GetNativeHashVirtual();
  }
  return false;
}

bool VyxValue::CanCreateScriptObject() const {
  switch (kind_) {
    // The list is closed: a kind not named here is refused. For instance, the XML document kind 33
    // is accepted, while the plain XML node kind 32 is not.
    case 1: case 9: case 10: case 21: case 22: case 26: case 27: case 29: case 30: case 33: case 35: case 36:
    case 41: case 42:
      return true;
    default:
      return false;
  }
}

// Resolves one path element in two stages: special names and levels first, then ordinary members
// through LookupChain. A special name answered in the switch therefore hides a member of the same
// name. A missing name gives null, but "super" without a base gives the undefined value.
VyxValue* VyxValue::findChild(const ZQStringC& name, VyxValue* scope) {
  VyxActionInterpreter& vm = gVyxActionInterpreter;
  if (scope == nullptr) scope = this;
  const int32_t special = VyxSpecialNameIndex(name.c_str(), name.Size());
  if (special != 0) {
    // Level names share the index space of the special names, so they are sorted out before the
    // switch. A negative result means the index is not a level.
    const int32_t level = VyxLevelOfIndex(special);
    if (level >= 0) return VyxFindLevel(level);
    switch (special) {
      case kObjTarget: return nullptr;
      case kObjThis: {
        VyxValue* t = vm.TopTarget();
        if (t == nullptr || t == this) return this;
        // While a constructor runs, the target may be a prototype of the object being built. If
        // the innermost object under construction has the target on its chain, that object is
        // "this", so members land on the new object and not on the shared prototype.
        if (vm.constructionCount > 0) {
          VyxValue* w = vm.constructionStack[vm.constructionCount - 1];
          if (w != nullptr && w->IsDefined()) {
            if (w == t) return t;
            if (OnProtoChain(w, t)) return w;
          }
        }
        // Likewise, when the target is only a prototype of this value, the value itself is the
        // more specific answer.
        if (OnProtoChain(this, t)) return this;
        return t;
      }
      case kObjRoot:
        // From an instance, the root is the top of its own parent chain, which need not be level
        // 0. Values outside the display list fall back to level 0.
        if (scope->IsInstance()) return TopOfLevel(scope);
        return VyxFindLevel(0);
      case kObjParent:
        // A level root has no parent, so this gives null there too.
        if (scope->IsInstance()) return static_cast<VyxCIH*>(scope)->parent;
        return nullptr;
      case kObjGlobal: return gpGlobalGlobalObject;
      case kObjKey: return gpGlobalKeyObject;
      case kObjMath: return gpGlobalMathObject;
      case kObjMouse: return gpGlobalMouseObject;
      case kObjStage: return gpGlobalStageObject;
      case kObjString: return gpGlobalStringObject;
      case kObjExtern: return gpExternValue;
      case kObjSuper: {
        VyxValue* t = vm.TopTarget();
        VyxNativeHash* hash = t != nullptr ? t->GetNativeHashVirtual() : nullptr;
        VyxValue* p = hash != nullptr ? hash->Proto() : nullptr;
        if (p == nullptr) return gpUndefinedValue;
        auto protoOf = [](VyxValue* v) -> VyxValue* {
          VyxNativeHash* h = v->GetNativeHashVirtual();
          return h != nullptr ? h->Proto() : nullptr;
        };
        // This branch serves objects that derive from MovieClip but are not placed instances. They
        // get the nearest link p, or the link above it when calledThroughClipChain is set, with p
        // as the fallback.
        if (t != this && t->isMCInParentChain() && !t->IsInstance()) {
          if (t->Kind() == kVyxKindObject && static_cast<VyxObject*>(t)->calledThroughClipChain) {
            VyxValue* pp = protoOf(p);
            return pp != nullptr ? pp : p;
          }
          return p;
        }
        // A target that is itself a prototype already stands one step up the chain, so its direct
        // link is the base.
        if (t->Kind() == kVyxKindPrototype) return p;
        if (p->Kind() == kVyxKindPrototype && static_cast<VyxPrototype*>(p)->classLink != nullptr) return p;
        // An ordinary object needs two steps: for an object linked to prototype B, itself linked
        // to prototype A, p is B and the result is A.
        VyxValue* pp = protoOf(p);
        return pp != nullptr ? pp : gpUndefinedValue;
      }
      default: break;
    }
  }
  // The test comes after the special names so that "_global" and its like still resolve from an
  // undefined scope.
  if (!scope->IsDefined()) return nullptr;
  return LookupChain(scope, name);
}

VyxValue* VyxString::objectMemberLookup(VyxValue* thisObject, const ZQStringC& name) {
  if (thisObject == nullptr || !name.Is("length")) return nullptr;
  if (thisObject->Kind() == kVyxKindString) {
    return VyxInteger::Make(static_cast<VyxString*>(thisObject)->CharacterCount());
  }
  // Values of another kind, such as string objects, are measured by the text they convert to.
  ZQStringC text;
  thisObject->toString(text);
  return VyxInteger::Make(text.UTF8_Size());
}
