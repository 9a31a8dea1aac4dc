/*
 * Interns strings in a chained hash table, and also keeps the runtime's constant names and a free
 * list of string values. Initialize sets up the constants and the bucket array, and GetFromPool
 * returns null while there are no buckets. A GetFromPool call adds a pin that a RemoveFromPool
 * call takes back, while the pool itself holds one reference per interned value however many pins
 * it has. Bucket chains and the free list both link through the value's next field, so a value can
 * be on only one of them at a time. Teardown drops the interned values whatever their pins, but
 * leaves the free list to ClearTemporaryPool.
 */
#include "vui/StringPool.h"

#include <cstring>
#include <new>

#include "vui/VyxHost.h"
#include "vui/VyxValue.h"

// The order must match VyxConstantIndex, where "Array" is 33, for example. Inserting a name shifts
// those after it, so the enum values and the count must change with it.
const char* const kVyxStringConstants[kStringConstantCount] = {
    "__proto__", "_alpha", "_currentframe", "_down", "_droptarget", "_focusrect", "_framesloaded", "_global",
    "_height", "_highquality", "_left", "_name", "_quality", "_right", "_rotation", "_soundbuftime", "_target",
    "_totalframes", "_type", "_up", "_url", "_visible", "_width", "_x", "_xmouse", "_xscale", "_y", "_ymouse",
    "_yscale", "aa", "ab", "abs", "acos", "Array", "asin", "atan", "atan2", "ba", "bb", "boolean", "ceil",
    "center", "charAt", "charCodeAt", "Color", "concat", "contentType", "controller", "cos", "Date", "Error",
    "exp", "false", "floor", "fromCharCode", "function", "fXAxisValue", "fYAxisValue", "ga", "gb",
    "getBytesLoaded", "getBytesTotal", "getDate", "getDay", "getFullYear", "getHours", "getMilliseconds",
    "getMinutes", "getMonth", "getRGB", "getSeconds", "getTime", "getTimezoneOffset", "getTransform",
    "getUTCDate", "getUTCDay", "getUTCFullYear", "getUTCHours", "getUTCMilliseconds", "getUTCMinutes",
    "getUTCMonth", "getUTCSeconds", "getYear", "indexOf", "join", "lastIndexOf", "left", "length", "load",
    "loaded", "LoadVars", "log", "max", "min", "movieclip", "NodeName", "NodeValue", "none", "null", "number",
    "object", "onData", "onDragOut", "onDragOver", "onEnterFrame", "onKeyDown", "onKeyUp", "onLoad",
    "onMouseDown", "onMouseMove", "onMouseUp", "onMouseWheel", "onPress", "onRelease", "onReleaseOutside",
    "onRollOut", "onRollOver", "onUnload", "pop", "pow", "prototype", "push", "ra", "random", "rb", "reverse",
    "right", "round", "send", "sendAndLoad", "setDate", "setFullYear", "setHours", "setMilliseconds",
    "setMinutes", "setMonth", "setRGB", "setSeconds", "setTime", "setTransform", "setUTCDate", "setUTCFullYear",
    "setUTCHours", "setUTCMilliseconds", "setUTCMinutes", "setUTCMonth", "setUTCSeconds", "setYear", "shift",
    "sin", "slice", "sort", "sortOn", "Sound", "splice", "split", "sqrt", "string", "substr", "substring",
    "super", "tan", "target", "TextFormat", "this", "toLowerCase", "toString", "toUpperCase", "true",
    "undefined", "undefKey", "unshift", "UTC", "xMax", "xMin", "XML", "yMax", "yMin"};

ZQStringC* StringPool::saConstant = nullptr;
VyxString** StringPool::spPool = nullptr;
uint32_t StringPool::spPoolSize = 0;
VyxString* StringPool::spFirstFree = nullptr;

void StringPool::Initialize(uint32_t bucketCount) {
  if (saConstant == nullptr) {
    void* memory = VyxMemAlloc(sizeof(ZQStringC) * kStringConstantCount);
    if (memory != nullptr) {
      saConstant = static_cast<ZQStringC*>(memory);
      // The memory is raw, so each string is constructed in place. Teardown must therefore run the
      // destructors itself before freeing the block.
      for (int32_t i = 0; i < kStringConstantCount; ++i) new (&saConstant[i]) ZQStringC(kVyxStringConstants[i]);
    }
  }
  // At least one bucket is needed, because lookups take the hash modulo the bucket count.
  if (bucketCount == 0) bucketCount = 1;
  spPool = static_cast<VyxString**>(VyxMemAlloc(bucketCount * sizeof(VyxString*)));
  // A failed allocation leaves the size at 0, the value the other methods test before using the
  // buckets.
  spPoolSize = spPool != nullptr ? bucketCount : 0;
}

void StringPool::Teardown() {
  bool dropped = false;
  for (uint32_t b = 0; b < spPoolSize; ++b) {
    VyxString* value = spPool[b];
    spPool[b] = nullptr;
    while (value != nullptr) {
      // Read before the release, after which the value may no longer be valid.
      VyxString* next = value->next;
      value->next = nullptr;
      // With the count at 0, a later RemoveFromPool for this value returns at once and does not
      // release the pool's reference a second time.
      value->pinCount_ = 0;
      value->Release();
      dropped = true;
      value = next;
    }
  }
  if (dropped) VyxReleasePendingValues();
  VyxMemFree(spPool);
  spPool = nullptr;
  spPoolSize = 0;
  if (saConstant != nullptr) {
    for (int32_t i = 0; i < kStringConstantCount; ++i) saConstant[i].~ZQStringC();
    VyxMemFree(saConstant);
    saConstant = nullptr;
  }
}

// Finds or creates the value for the text. The cheap hash and length tests come before the byte
// comparison. No reference is added for the caller, whose hold on the value is the pin.
VyxString* StringPool::GetFromPool(const char* text) {
  if (spPoolSize == 0) return nullptr;
  const uint16_t hash = ZQHash(text);
  VyxString** bucket = &spPool[hash % spPoolSize];
  const size_t length = std::strlen(text);
  for (VyxString* v = *bucket; v != nullptr; v = v->next) {
    if (v->text.Data()->hash == hash && v->text.Size() == length && std::memcmp(v->text.c_str(), text, length) == 0) {
      // The count stops at 255. From then on RemoveFromPool ignores the value, which stays
      // interned until Teardown.
      if (v->pinCount_ < 255) ++v->pinCount_;
      return v;
    }
  }
  VyxString* value = VyxString::Make(text);
  if (value == nullptr) return nullptr;
  // The hash must be stored now: later lookups compare it, and RemoveFromPool uses it to find the
  // bucket.
  value->text.CalculateHashValue();
  value->next = *bucket;
  *bucket = value;
  // This is the pool's own reference, released when the last pin goes.
  value->AddRef();
  value->pinCount_ = 1;
  return value;
}

// Null, permanent and already removed values are ignored. With two pins, the first call only
// lowers the count to 1, and the second unlinks the value and releases it.
void StringPool::RemoveFromPool(VyxString* value) {
  if (value == nullptr || value->pinCount_ == 255 || value->pinCount_ == 0) return;
  if (--value->pinCount_ != 0) return;
  // After Teardown there are no buckets to search, and the modulo would divide by zero.
  if (spPoolSize != 0) {
    VyxString** link = &spPool[value->text.Hash() % spPoolSize];
    while (*link != nullptr && *link != value) link = &(*link)->next;
    if (*link == value) *link = value->next;
  }
  // Cleared before the release, so the value does not carry a stale link into its old bucket
  // chain.
  value->next = nullptr;
  value->Release();
}

void StringPool::ClearTemporaryPool() {
  while (spFirstFree != nullptr) {
    VyxString* value = spFirstFree;
    // The list head moves on before the delete, since the link is stored inside the value being
    // deleted.
    spFirstFree = value->next;
    value->next = nullptr;
    delete value;
  }
}

int32_t StringPool::TemporaryPoolSize() {
  int32_t n = 0;
  for (VyxString* v = spFirstFree; v != nullptr; v = v->next) ++n;
  return n;
}

const ZQStringC& StringPool::Constant(int32_t index) {
  // Allocated once and not deleted, so references to it stay valid even while static objects are
  // destroyed at exit.
  static const ZQStringC* const kEmpty = new ZQStringC();
  if (saConstant == nullptr || index < 0 || index >= kStringConstantCount) return *kEmpty;
  return saConstant[index];
}
