// The Array class's members: length, element reads and writes by numeric names, and
// eleven methods. Holes read as undefined wherever a method reads elements. Sorting
// orders a referenced snapshot with a stable merge sort and a context of its own, so
// a comparator that changes the array, or sorts again, cannot break the sort.

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "vui/VyxBuiltinClass.h"
#include "vui/VyxScriptFunction.h"

namespace {

// Implements script arrays as a block of counted element pointers in which null marks a hole. A
// member name is turned by sArrayIndex into a number, which picks a routine from sArrayMethods;
// the routine checks its receiver here, gives undefined for anything but an array, and reads its
// arguments through VyxArg. Routines that shift elements rely on TakeSlot, Remove and OpenHoles,
// which keep the pointers, the references and the length in step. Sorting works on a copy and
// writes back at the end, while joins share one static guard across nested calls.
VyxArray* ArrayReceiver(VyxValue* receiver) {
  return receiver != nullptr && receiver->IsKind(kVyxKindArray) ? static_cast<VyxArray*>(receiver) : nullptr;
}

void ArrayRefuse(const char* what, int64_t count) {
  VyxPrint("<WARNING> Vyx: an array of %lld elements is past the limit of %d; %s\n", static_cast<long long>(count),
           VyxArray::kMaxLength, what);
}

// Appends the value at the array's end; false (with a message) past the limit.
bool ArrayAppend(VyxArray* array, VyxValue* value) {
  if (array->set(array->length, value)) return true;
  ArrayRefuse("the element is not added", static_cast<int64_t>(array->length) + 1);
  return false;
}

// The array's reference to a taken element handed to the caller as a temporary.
VyxValue* ArrayAsTemporary(VyxValue* value) {
  if (value == nullptr) return gpUndefinedValue;
  // The array's reference is given up without destroying the value: a count of 1 drops to 0 and
  // the value is queued on the release list, so the caller can still use it. The flag keeps it
  // from being queued twice.
  if (value->counted_ && value->refCount_ != 0 && --value->refCount_ == 0 && !value->onReleaseList_) {
    value->onReleaseList_ = gpValuesToRelease != nullptr && gpValuesToRelease->Append(value);
  }
  return value;
}

// Flattens one level only: [1] with the arguments [2, [3]] and 4 gives 1, 2, [3], 4. At the length
// limit the part built so far is returned.
VyxValue* ArrayConcat(VyxValue* receiver, int32_t argc) {
  VyxArray* self = ArrayReceiver(receiver);
  if (self == nullptr) return gpUndefinedValue;
  VyxArray* result = new VyxArray();
  if (result == nullptr) return nullptr;
  for (int32_t i = 0; i < self->length; ++i) {
    if (!ArrayAppend(result, self->get(i))) return result;
  }
  for (int32_t a = 0; a < argc; ++a) {
    VyxValue* argument = VyxArg(a, argc);
    if (VyxArray* inner = ArrayReceiver(argument)) {
      for (int32_t i = 0; i < inner->length; ++i) {
        if (!ArrayAppend(result, inner->get(i))) return result;
      }
    } else if (!ArrayAppend(result, argument)) {
      return result;
    }
  }
  return result;
}

VyxValue* ArrayJoin(VyxValue* receiver, int32_t argc) {
  VyxArray* self = ArrayReceiver(receiver);
  if (self == nullptr) return gpUndefinedValue;
  ZQStringC text;
  if (argc > 0) {
    const ZQStringC separator = VyxTextOf(VyxArg(0, argc));
    self->Join(text, separator.c_str());
  } else {
    self->Join(text, ",");
  }
  return VyxString::Make(text);
}

VyxValue* ArrayPop(VyxValue* receiver, int32_t) {
  VyxArray* self = ArrayReceiver(receiver);
  if (self == nullptr || self->length == 0) return gpUndefinedValue;
  // The slot is emptied before the length shrinks, so no stale pointer stays behind the end.
  VyxValue* last = self->TakeSlot(self->length - 1);
  --self->length;
  return ArrayAsTemporary(last);
}

// Stops at the first refused value; those added before stay, and the result is the length actually
// reached.
VyxValue* ArrayPush(VyxValue* receiver, int32_t argc) {
  VyxArray* self = ArrayReceiver(receiver);
  if (self == nullptr) return gpUndefinedValue;
  for (int32_t i = 0; i < argc; ++i) {
    if (!ArrayAppend(self, VyxArg(i, argc))) break;
  }
  return VyxInteger::Make(self->length);
}

VyxValue* ArrayShift(VyxValue* receiver, int32_t) {
  VyxArray* self = ArrayReceiver(receiver);
  if (self == nullptr || self->length == 0) return gpUndefinedValue;
  // Taking the element first leaves a hole for Remove, which would otherwise give up the very
  // reference that is being returned.
  VyxValue* first = self->TakeSlot(0);
  self->Remove(0, 1);
  return ArrayAsTemporary(first);
}

VyxValue* ArrayUnshift(VyxValue* receiver, int32_t argc) {
  VyxArray* self = ArrayReceiver(receiver);
  if (self == nullptr) return gpUndefinedValue;
  if (argc > 0) {
    // All or nothing: the room for every argument is opened in one step, then filled in argument
    // order, so [3] with 1 and 2 becomes [1, 2, 3].
    if (!self->OpenHoles(0, argc)) {
      ArrayRefuse("nothing is added", static_cast<int64_t>(self->length) + argc);
    } else {
      for (int32_t i = 0; i < argc; ++i) self->set(i, VyxArg(i, argc));
    }
  }
  return VyxInteger::Make(self->length);
}

// Works in place and returns the same array. All references move into held first, since writing
// straight into the slots would overwrite elements not yet moved. Holes are mirrored too: [a,
// hole, b, c] becomes [c, b, hole, a].
VyxValue* ArrayReverse(VyxValue* receiver, int32_t) {
  VyxArray* self = ArrayReceiver(receiver);
  if (self == nullptr) return gpUndefinedValue;
  std::vector<VyxValue*> held;
  held.reserve(static_cast<size_t>(self->length));
  for (int32_t i = 0; i < self->length; ++i) held.push_back(self->TakeSlot(i));
  const int32_t length = self->length;
  for (int32_t i = 0; i < length; ++i) {
    VyxValue* value = held[static_cast<size_t>(length - 1 - i)];
    if (value != nullptr) {
      self->set(i, value);
      // set takes a reference of its own, so the one taken out of the old slot has to go.
      value->Release();
    }
  }
  return receiver;
}

// How one sort orders its elements.
struct ArraySortContext {
  enum class Mode : uint8_t { kText, kScript, kField };
  Mode mode = Mode::kText;
  // Both pointers are set for script order only, and ArraySort holds a reference to each while the
  // sort runs.
  VyxValue* function = nullptr;
  VyxValue* thisObject = nullptr;
  // A member name when the elements are objects, an index in text form when they are arrays.
  ZQStringC field;
  bool stopped = false;  // the comparator threw or the actions ended: the rest compare equal
};

// Compares bytes, numbers included: 10 comes before 9 because '1' is less than '9'.
int ArrayCompareTexts(VyxValue* a, VyxValue* b) {
  const ZQStringC left = VyxTextOf(a);
  const ZQStringC right = VyxTextOf(b);
  return std::strcmp(left.c_str(), right.c_str());
}

// Negative means that a goes before b. Once the context is stopped no more script runs, and the
// answer 0 lets the merge finish quickly with the remaining ties in their present order.
int ArrayCompareByScript(ArraySortContext& context, VyxValue* a, VyxValue* b) {
  VyxActionInterpreter& vm = gVyxActionInterpreter;
  if (context.stopped || vm.Aborted() || vm.pendingException != nullptr) {
    context.stopped = true;
    return 0;
  }
  const int32_t base = vm.StackCount();
  // b goes on first, so that a ends up on top of the stack.
  if (!vm.Push(b) || !vm.Push(a)) {
    context.stopped = true;
    return 0;
  }
  const VyxSavedFrame saved = vm.PushStaticData();
  vm.callFunction(context.thisObject, context.function, 2);
  vm.PopStaticData(saved);
  if (vm.pendingException != nullptr || vm.Aborted() || vm.StackCount() <= base) {
    context.stopped = true;
    return 0;
  }
  const int32_t order = vm.Peek(0)->toInteger();
  // Clears everything above the starting level, not just one result; a sort makes many calls, and
  // leftovers would pile up on the stack.
  vm.PopN(vm.StackCount() - base);
  return order;
}

int ArrayCompareByField(const ArraySortContext& context, VyxValue* a, VyxValue* b) {
  if (a->IsKind(kVyxKindObject) && b->IsKind(kVyxKindObject)) {
    VyxValue* left = static_cast<VyxObject*>(a)->hash.Lookup(context.field);
    VyxValue* right = static_cast<VyxObject*>(b)->hash.Lookup(context.field);
    // A missing field ties with everything, so 2, none, 1 has no consistent order. The merge sort
    // copes with that; an algorithm that demands a strict ordering, such as std::sort, would not.
    if (left == nullptr || right == nullptr) return 0;
    return ArrayCompareTexts(left, right);
  }
  if (a->IsKind(kVyxKindArray) && b->IsKind(kVyxKindArray)) {
    // For rows that are arrays, the field "1" compares their elements at index 1.
    const int32_t index = std::atoi(context.field.c_str());
    return ArrayCompareTexts(static_cast<VyxArray*>(a)->get(index), static_cast<VyxArray*>(b)->get(index));
  }
  return 0;
}

// One element of the snapshot: the value (held) and, for the text order, its text.
struct ArraySortItem {
  VyxValue* value;
  ZQStringC text;
};

// True when b must go strictly before a, as the swapped operands show. The merge passes the left
// element as a and the right one as b, so a tie gives false and keeps the left one first.
bool ArrayItemBefore(ArraySortContext& context, const ArraySortItem& a, const ArraySortItem& b) {
  switch (context.mode) {
    case ArraySortContext::Mode::kText: return std::strcmp(b.text.c_str(), a.text.c_str()) < 0;
    case ArraySortContext::Mode::kScript: return ArrayCompareByScript(context, b.value, a.value) < 0;
    case ArraySortContext::Mode::kField: return ArrayCompareByField(context, b.value, a.value) < 0;
  }
  return false;
}

// A stable bottom-up merge sort: equal elements keep their order, and a comparator
// that contradicts itself still ends with every element in place once.
void ArrayMergeSort(ArraySortContext& context, std::vector<ArraySortItem>& items) {
  const size_t n = items.size();
  std::vector<ArraySortItem> scratch(n);
  // Runs of 1, 2, 4 and so on are merged: 3, 1, 2 becomes 1, 3 | 2 after the first pass and 1, 2,
  // 3 after the second. The indexes are bounded by the runs and not by the answers of the
  // comparator.
  for (size_t width = 1; width < n; width *= 2) {
    for (size_t low = 0; low < n; low += 2 * width) {
      // The last runs may be short or absent: with 3 elements and width 1, the run at 2 has no
      // partner and is just copied.
      const size_t middle = std::min(low + width, n);
      const size_t high = std::min(low + 2 * width, n);
      size_t i = low, j = middle, k = low;
      while (i < middle && j < high) {
        // The right element goes first only when it is strictly before the left one.
        if (ArrayItemBefore(context, items[i], items[j])) {
          scratch[k++] = items[j++];
        } else {
          scratch[k++] = items[i++];
        }
      }
      while (i < middle) scratch[k++] = items[i++];
      while (j < high) scratch[k++] = items[j++];
    }
    items.swap(scratch);
  }
}

void ArraySortWith(VyxArray* self, ArraySortContext& context) {
  std::vector<ArraySortItem> items(static_cast<size_t>(self->length));
  for (int32_t i = 0; i < self->length; ++i) {
    VyxValue* value = self->get(i);
    // The snapshot holds its own references, so a comparator that removes elements from the array
    // cannot free what is still being sorted.
    value->AddRef();
    items[static_cast<size_t>(i)].value = value;
    // In text order each text is made once here instead of again at every comparison.
    if (context.mode == ArraySortContext::Mode::kText) value->toString(items[static_cast<size_t>(i)].text);
  }
  ArrayMergeSort(context, items);
  for (size_t i = 0; i < items.size(); ++i) {
    // Writing back by index restores every snapshot element, even if the comparator shortened the
    // array meanwhile. Former holes come back as undefined values.
    self->set(static_cast<int32_t>(i), items[i].value);
    items[i].value->Release();
  }
}

VyxValue* ArraySort(VyxValue* receiver, int32_t argc) {
  VyxArray* self = ArrayReceiver(receiver);
  if (self == nullptr) return gpUndefinedValue;
  ArraySortContext context;
  if (argc > 0) {
    context.mode = ArraySortContext::Mode::kScript;
    context.function = VyxArg(0, argc);
    // A script function runs with its defining instance as this; anything else with the array.
    context.thisObject = context.function->IsKind(kVyxKindScriptFunction) &&
                                 static_cast<VyxScriptFunction*>(context.function)->owner != nullptr
                             ? static_cast<VyxScriptFunction*>(context.function)->owner
                             : receiver;
    context.function->AddRef();
    context.thisObject->AddRef();
  }
  // The comparator may drop the last outside reference to the array, which is still needed for
  // writing back.
  receiver->AddRef();
  ArraySortWith(self, context);
  receiver->Release();
  VyxRelease(context.thisObject);
  VyxRelease(context.function);
  return gpUndefinedValue;
}

// Reads only the first argument as the field name and compares the fields as text.
VyxValue* ArraySortOn(VyxValue* receiver, int32_t argc) {
  VyxArray* self = ArrayReceiver(receiver);
  if (self == nullptr || argc < 1) return gpUndefinedValue;
  ArraySortContext context;
  context.mode = ArraySortContext::Mode::kField;
  context.field = VyxTextOf(VyxArg(0, argc));
  ArraySortWith(self, context);
  return gpUndefinedValue;
}

// Any mix of negative and huge arguments: the start is brought into 0..length and the
// count into 0..length - start before anything moves.
VyxValue* ArraySplice(VyxValue* receiver, int32_t argc) {
  VyxArray* self = ArrayReceiver(receiver);
  if (self == nullptr || argc < 1) return gpUndefinedValue;
  const int64_t length = self->length;
  int64_t start = VyxArg(0, argc)->toInteger();
  if (start < 0) start += length;
  start = start < 0 ? 0 : (start > length ? length : start);
  int64_t count = argc > 1 ? VyxArg(1, argc)->toInteger() : length - start;
  count = count < 0 ? 0 : (count > length - start ? length - start : count);
  // Removing first frees room that counts towards the limit for the new items; if these are
  // refused, the removal stands.
  self->Remove(static_cast<int32_t>(start), static_cast<int32_t>(count));
  if (argc > 2) {
    const int32_t items = argc - 2;
    if (!self->OpenHoles(static_cast<int32_t>(start), items)) {
      ArrayRefuse("no item is inserted", static_cast<int64_t>(self->length) + items);
    } else {
      for (int32_t i = 0; i < items; ++i) self->set(static_cast<int32_t>(start) + i, VyxArg(i + 2, argc));
    }
  }
  return receiver;
}

VyxValue* ArraySlice(VyxValue* receiver, int32_t argc) {
  VyxArray* self = ArrayReceiver(receiver);
  if (self == nullptr) return gpUndefinedValue;
  const int64_t length = self->length;
  int64_t start = 0;
  int64_t end = length;
  if (argc > 0) {
    start = VyxArg(0, argc)->toInteger();
    if (start < 0) start += length;
  }
  if (argc > 1) {
    end = VyxArg(1, argc)->toInteger();
    if (end < 0) {
      end += length;
    } else if (end > length) {
      end = length;
    }
  }
  // A start still negative after adding the length gives undefined: with 4 elements, -2 means 2,
  // but -9 becomes -5. Equal bounds give an empty array.
  if (start > end || start < 0 || end < 0) return gpUndefinedValue;
  VyxArray* result = new VyxArray();
  if (result == nullptr) return nullptr;
  for (int64_t i = start; i < end; ++i) {
    if (!ArrayAppend(result, self->get(static_cast<int32_t>(i)))) break;
  }
  return result;
}

// Starts at 1 because 0 stands for a name that is not in the index. From kArrayConcat to
// kArraySortOn the order must match kArrayRoutines, since the number minus kArrayConcat is the
// position there: splice is 10 - 2 = 8. kArrayToString has no routine and must stay outside that
// range.
enum ArrayMember : int32_t {
  kArrayLength = 1, kArrayConcat, kArrayJoin, kArrayPop, kArrayPush, kArrayShift, kArrayUnshift, kArrayReverse,
  kArraySort, kArraySplice, kArraySlice, kArraySortOn, kArrayToString,
};

constexpr VyxMemberName kArrayNames[] = {
    {"length", kArrayLength},   {"concat", kArrayConcat}, {"join", kArrayJoin},       {"pop", kArrayPop},
    {"push", kArrayPush},       {"shift", kArrayShift},   {"unshift", kArrayUnshift}, {"reverse", kArrayReverse},
    {"sort", kArraySort},       {"splice", kArraySplice}, {"slice", kArraySlice},     {"sortOn", kArraySortOn},
    {"toString", kArrayToString},
};
const VyxMemberIndex sArrayIndex(kArrayNames);

constexpr VyxNativeRoutine kArrayRoutines[] = {ArrayConcat, ArrayJoin,   ArrayPop,    ArrayPush,
                                               ArrayShift,  ArrayUnshift, ArrayReverse, ArraySort,
                                               ArraySplice, ArraySlice,  ArraySortOn};
VyxMethodTable<11> sArrayMethods(kArrayRoutines);

// A join in progress: the arrays being joined (an array met again inside itself
// gives an empty text) and the elements visited so far, which bound the work of
// arrays that hold one another many times over.
struct ArrayJoinGuard {
  static constexpr int32_t kDepth = 32;
  // Without a bound, 30 arrays that each hold the next one twice would need about 2^30 visits,
  // although none contains itself.
  static constexpr int64_t kVisits = 1 << 20;
  const VyxArray* open[kDepth] = {};
  int32_t depth = 0;
  int64_t visits = 0;
};
ArrayJoinGuard sArrayJoinGuard;

}  // namespace

void VyxArray::Join(ZQStringC& out, const char* separator) const {
  ArrayJoinGuard& guard = sArrayJoinGuard;
  ZQStringC joined;
  // An array that is already open, or one nested deeper than the guard can record, skips the loop
  // and yields an empty text.
  bool entered = guard.depth < ArrayJoinGuard::kDepth;
  for (int32_t i = 0; entered && i < guard.depth; ++i) entered = guard.open[i] != this;
  if (entered) {
    // Only the outermost join resets the count, so nested joins all draw on the same allowance.
    if (guard.depth == 0) guard.visits = 0;
    guard.open[guard.depth++] = this;
    ZQStringC element;
    for (int32_t i = 0; i < length && guard.visits < ArrayJoinGuard::kVisits; ++i, ++guard.visits) {
      // A hole adds no text but keeps its separator: [1, hole, 3] gives "1,,3".
      if (elements_[i] != nullptr) {
        elements_[i]->toString(element);
        joined += element;
      }
      if (i < length - 1) joined += separator;
      if (joined.Size() >= ZQStringC::kMaxLength) break;
    }
    --guard.depth;
  }
  out = joined;
}

// Hands the slot's reference to the caller, who must release it or store it again. The index is
// not checked, the length stays as it is, and a hole gives null.
VyxValue* VyxArray::TakeSlot(int32_t i) {
  VyxValue* value = elements_[i];
  elements_[i] = nullptr;
  return value;
}

void VyxArray::Remove(int32_t start, int32_t count) {
  if (start < 0 || count <= 0 || start >= length) return;
  if (count > length - start) count = length - start;
  // References in the range are given up before the move overwrites their pointers. Removing 2 at
  // 1 from a, b, c, d, e drops b and c, moves d and e to slots 1 and 2, and clears slots 3 and 4.
  for (int32_t i = start; i < start + count; ++i) VyxDrop(elements_[i]);
  std::memmove(elements_ + start, elements_ + start + count,
               static_cast<size_t>(length - start - count) * sizeof(VyxValue*));
  // These slots still hold copies of moved pointers; left there, two slots would stand for one
  // reference.
  for (int32_t i = length - count; i < length; ++i) elements_[i] = nullptr;
  length -= count;
}

// Makes count empty slots at start, which may equal the length, and changes nothing when it fails.
// The sum is taken in 64 bits so that the limit test cannot overflow.
bool VyxArray::OpenHoles(int32_t start, int32_t count) {
  if (start < 0 || start > length || count <= 0) return count == 0;
  if (static_cast<int64_t>(length) + count > kMaxLength || !Reserve(length + count)) return false;
  std::memmove(elements_ + start + count, elements_ + start, static_cast<size_t>(length - start) * sizeof(VyxValue*));
  // The move leaves old pointers in the opened slots, and these now belong to the slots further
  // up.
  for (int32_t i = start; i < start + count; ++i) elements_[i] = nullptr;
  length += count;
  return true;
}

VyxValue* VyxArray::objectMemberLookup(VyxValue* thisObject, const ZQStringC& name) {
  if (thisObject == nullptr) return nullptr;
  // Built-in names win over entries of the same name in the member table.
  const int32_t member = sArrayIndex.Find(name);
  if (member == kArrayLength) return VyxInteger::Make(length);
  // toString shares join's routine, which uses a comma when it gets no argument.
  if (member == kArrayToString) return sArrayMethods.Get(kArrayJoin - kArrayConcat);
  if (member != 0) return sArrayMethods.Get(member - kArrayConcat);
  // A name that is a whole integer (leading blanks and a sign allowed) reads an element.
  if (!name.IsEmpty()) {
    char* end = nullptr;
    const long index = std::strtol(name.c_str(), &end, 10);
    // The whole name must be used up: "3" reads an element, while "3x" and "1.5" go on to the
    // member table.
    if (end != nullptr && *end == 0 && end != name.c_str()) {
      return index < 0 || index > INT32_MAX ? gpUndefinedValue : get(static_cast<int32_t>(index));
    }
  }
  return hash.Lookup(name);
}

// A name atoi reads as a number other than 0, or one that starts with the digit 0,
// writes an element; every other name goes to the member table.
int VyxArray::objectMemberSet(VyxValue*, const ZQStringC& name, VyxValue* value) {
  const long parsed = std::strtol(name.c_str(), nullptr, 10);
  if (parsed == 0 && name[0] != '0') return 0;
  // Clamping keeps huge numbers in range, so "9999999999" ends as INT32_MAX and is refused by the
  // limit test below.
  const int64_t index = parsed < INT32_MIN ? INT32_MIN : (parsed > INT32_MAX ? INT32_MAX : parsed);
  if (index >= kMaxLength) {
    ArrayRefuse("the element is not stored", static_cast<int64_t>(index) + 1);
  } else if (index >= 0 && !set(static_cast<int32_t>(index), value != nullptr ? value : gpUndefinedValue)) {
    VyxPrint("<WARNING> Vyx: no memory for an array of %lld elements; the element is not stored\n",
             static_cast<long long>(index) + 1);
  }
  // A refused or negative index still counts as handled. Otherwise setVariable would store it
  // under its name in a table that objectMemberLookup does not consult for whole numbers.
  return 1;
}

// The method values sit in a static table, so VyxCleanBuiltinMethods has them released at
// shutdown.
void VyxArray::CleanNativeFunctions() { sArrayMethods.Clean(); }
