// The LoadVars class: its members are variables exchanged with the host as text of
// name=value pairs joined by "&" (host slots 13, 14 and 17), and the host's byte
// counts (slots 37 and 38). The host answers at once; nothing waits.

#include <vector>

#include "vui/VyxBuiltinObjects.h"

namespace {

// The byte-count kind of LoadVars requests.
constexpr int32_t kLoadVarsBytesKind = 3;

// The kind is checked before the cast, so a method borrowed by some other object gets null here
// and must answer without touching LoadVars fields.
VyxLoadVars* LoadVarsReceiver(VyxValue* receiver) {
  return receiver != nullptr && receiver->IsKind(kVyxKindLoadVars) ? static_cast<VyxLoadVars*>(receiver) : nullptr;
}

// Removes every variable of the object (its prototype links stay).
void LoadVarsClear(VyxLoadVars* object) {
  VyxNativeHash& hash = object->hash;
  // The names are copied out first and removed in a second pass, because the walk needs the
  // current item to reach the next one and Unset takes items out of the hash.
  std::vector<ZQStringC> names;
  for (const VyxHashItem* item = hash.GetFirstItem(); item != nullptr; item = hash.GetNextItem(item)) {
    names.push_back(item->key);
  }
  for (const ZQStringC& name : names) hash.Unset(name);
}

// Takes exactly one argument. With any other count the variables stay as they were, but the loaded
// flag has already been reset to 0.
VyxValue* LoadVarsLoad(VyxValue* receiver, int32_t argc) {
  VyxLoadVars* object = LoadVarsReceiver(receiver);
  if (object == nullptr) return VyxBoolean::Make(false);
  object->loaded = 0;
  if (argc != 1) return VyxBoolean::Make(false);
  VyxValue* url = VyxArg(0, argc);
  // Both references are held across the clear and the load: the address may itself be the value of
  // a variable that LoadVarsClear is about to remove.
  url->AddRef();
  object->AddRef();
  // Clearing comes before loading so that old variables the answer doesn't mention can't survive
  // among the new ones.
  LoadVarsClear(object);
  gVyxActionInterpreter.loadVariables(object, nullptr, url);
  object->loaded = 1;
  object->Release();
  url->Release();
  return VyxBoolean::Make(true);
}

// Missing target and method arguments go to the host as empty text. The result tells that the
// argument count was right, not that anything was sent: it is true even when the host has no send
// slot.
VyxValue* LoadVarsSend(VyxValue* receiver, int32_t argc) {
  VyxLoadVars* object = LoadVarsReceiver(receiver);
  if (object == nullptr || argc < 1 || argc > 3) return VyxBoolean::Make(false);
  const ZQStringC url = VyxTextOf(VyxArg(0, argc));
  const ZQStringC target = argc > 1 ? VyxTextOf(VyxArg(1, argc)) : ZQStringC();
  const ZQStringC method = argc > 2 ? VyxTextOf(VyxArg(2, argc)) : ZQStringC();
  const ZQStringC data = object->urlEncode();
  if (gVyxFuncs.sendVariables != nullptr) {
    // The last argument is 0 here, as no answer is read afterwards; LoadVarsSendAndLoad passes 1
    // and then reads one.
    gVyxFuncs.sendVariables(url.c_str(), target.c_str(), method.c_str(), data.c_str(), 0);
  }
  return VyxBoolean::Make(true);
}

VyxValue* LoadVarsSendAndLoad(VyxValue* receiver, int32_t argc) {
  VyxLoadVars* object = LoadVarsReceiver(receiver);
  if (object == nullptr || argc < 1 || argc > 3) return VyxBoolean::Make(false);
  const ZQStringC url = VyxTextOf(VyxArg(0, argc));
  VyxValue* reply = argc > 1 ? VyxArg(1, argc) : nullptr;
  const ZQStringC method = argc > 2 ? VyxTextOf(VyxArg(2, argc)) : ZQStringC();
  // The variables must be encoded before LoadVarsClear below empties the object, or the request
  // would carry no pairs.
  const ZQStringC data = object->urlEncode();
  if (gVyxFuncs.sendVariables != nullptr) gVyxFuncs.sendVariables(url.c_str(), "", method.c_str(), data.c_str(), 1);
  // The reply may be the receiver itself or a value held by one of its variables, so it is kept
  // alive across the clear. It is null when the script gave just an address.
  VyxAddRef(reply);
  object->AddRef();
  LoadVarsClear(object);
  // Without a reply object the pairs have nowhere to go: the reply is read and dropped.
  if (reply != nullptr && reply->IsDefined() && reply->GetNativeHashVirtual() != nullptr) {
    // No address is passed because the request has already gone out through sendVariables; what is
    // left is to read the pairs into the reply.
    gVyxActionInterpreter.loadVariables(reply, nullptr, nullptr);
  } else if (gVyxFuncs.loadVariablesNull != nullptr) {
    // The text the host returns is owned by the caller, so it is freed here although nobody reads
    // it.
    VyxMemFree(gVyxFuncs.loadVariablesNull());
  }
  object->loaded = 1;
  object->Release();
  VyxRelease(reply);
  return VyxBoolean::Make(true);
}

// The receiver is ignored: the host is asked with a null name and the LoadVars kind, so all
// LoadVars objects get the same answer. The count goes back in single precision, which is exact up
// to 16777216; 16777217 bytes would read as 16777216.
template <bool kTotal>
VyxValue* LoadVarsBytes(VyxValue*, int32_t) {
  int32_t (*slot)(const char*, int32_t) = kTotal ? gVyxFuncs.getBytesTotal : gVyxFuncs.getBytesLoaded;
  const int32_t bytes = slot != nullptr ? slot(nullptr, kLoadVarsBytesKind) : 0;
  return VyxFloat::Make(static_cast<float>(bytes));
}

VyxValue* LoadVarsToString(VyxValue* receiver, int32_t) {
  VyxLoadVars* object = LoadVarsReceiver(receiver);
  if (object == nullptr) return gpUndefinedValue;
  return VyxString::Make(object->urlEncode());
}

// Values start at 1 because 0 from the index means an unknown name. The first five follow the
// order of kLoadVarsRoutines, so the value less 1 is the table slot.
enum LoadVarsMember : int32_t {
  kLoadVarsLoad = 1, kLoadVarsSend, kLoadVarsSendAndLoad, kLoadVarsGetBytesTotal, kLoadVarsGetBytesLoaded,
  kLoadVarsLoaded, kLoadVarsToString, kLoadVarsContentType,
};

constexpr VyxMemberName kLoadVarsNames[] = {
    {"load", kLoadVarsLoad},     {"send", kLoadVarsSend},           {"sendAndLoad", kLoadVarsSendAndLoad},
    {"getBytesTotal", kLoadVarsGetBytesTotal}, {"getBytesLoaded", kLoadVarsGetBytesLoaded},
    {"loaded", kLoadVarsLoaded}, {"toString", kLoadVarsToString},   {"contentType", kLoadVarsContentType},
};
const VyxMemberIndex sLoadVarsIndex(kLoadVarsNames);

constexpr VyxNativeRoutine kLoadVarsRoutines[] = {LoadVarsLoad,         LoadVarsSend,          LoadVarsSendAndLoad,
                                                  LoadVarsBytes<true>, LoadVarsBytes<false>, LoadVarsToString};
VyxMethodTable<6> sLoadVarsMethods(kLoadVarsRoutines);

}  // namespace

// Built-in names are answered before the base lookup, so a variable called "load" can't hide the
// method.
VyxValue* VyxLoadVars::objectMemberLookup(VyxValue* thisObject, const ZQStringC& name) {
  if (thisObject == nullptr) return nullptr;
  switch (const int32_t member = sLoadVarsIndex.Find(name)) {
    case 0: return VyxObject::objectMemberLookup(thisObject, name);
    case kLoadVarsLoaded: return VyxBoolean::Make(loaded != 0);
    case kLoadVarsContentType: return VyxString::Make("application/x-www-form-urlencoded");
    // toString has the value 7 but sits in slot 5, since "loaded" before it has no routine. The
    // default rule would give slot 6, past the end of the six entries.
    case kLoadVarsToString: return sLoadVarsMethods.Get(5);
    default: return sLoadVarsMethods.Get(member - kLoadVarsLoad);
  }
}

void VyxLoadVars::CleanNativeFunctions() { sLoadVarsMethods.Clean(); }
