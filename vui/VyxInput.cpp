/*
 * Turns packed input words into button states, button actions and listener calls. VyxAddInput
 * queues words and VyxProcessInputs takes them in order: a word of the pointer's controller first
 * updates the button under the pointer, then listeners are called, then directions move the focus
 * and select presses or releases it. All of this works on s_input, whose raw handles are counted
 * by hand. Pointer hits need the drawn list that VyxAppendButtonToBIL fills, while directions need
 * grid positions read from names. Scripts can run in between, so handles are held across those
 * calls.
 */
#include "vui/VyxInput.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "vui/VyxActionInterpreter.h"
#include "vui/VyxCIH.h"
#include "vui/VyxDisplayList.h"
#include "vui/VyxFile.h"
#include "vui/VyxGC.h"
#include "vui/VyxHost.h"
#include "vui/VyxPlayer.h"
#include "vui/VyxRenderingContext.h"

namespace {

constexpr size_t kInputQueueCapacity = 64;
constexpr size_t kButtonSetCapacity = 512;
// The focus search follows parents and sprites; a script that files an ancestor
// under a grid name cannot make it run on without end.
constexpr int32_t kMaxSearchDepth = 64;

// Single bits, because VyxDoButtonActions tests them against an entry's mask: an entry with 0x05
// runs on both roll over and press.
constexpr uint32_t kRollOver = 0x01;
constexpr uint32_t kRollOut = 0x02;
constexpr uint32_t kPress = 0x04;
constexpr uint32_t kRelease = 0x08;
constexpr uint32_t kDragOut = 0x10;
constexpr uint32_t kDragOver = 0x20;
constexpr uint32_t kReleaseOutside = 0x40;

struct InputState {
  std::vector<uint32_t> queue;
  std::vector<VyxCIH*> buttons;                          // counted
  std::vector<std::pair<VyxCIH*, VyxMatrix>> drawn;      // counted, in drawing order
  VyxCIH* focus = nullptr;                               // counted
  bool held = false;
  int32_t x[kVyxPointerControllers] = {};
  int32_t y[kVyxPointerControllers] = {};
  bool buttonSetFullSaid = false;
};
InputState s_input;

// False for null and for a handle no longer alive, so callers test with it before they read a
// button's data.
bool InputIsButton(const VyxCIH* h) { return h != nullptr && h->IsAlive() && h->Kind() == kVyxKindButtonInst; }

void InputGotoState(VyxCIH* button, uint32_t state) {
  if (InputIsButton(button)) VyxButtonGotoState(button, state);
}

// Sets the state before the actions run, so they find the button already changed. The reference
// held here keeps the handle valid if an action drops the last other one.
void InputTransition(VyxCIH* button, uint32_t state, uint32_t condition) {
  if (!InputIsButton(button)) return;
  button->AddRef();
  VyxButtonGotoState(button, state);
  VyxDoButtonActions(button, condition);
  button->Release();
}

void InputSetFocus(VyxCIH* button) {
  VyxCIH* old = s_input.focus;
  // The new button is stored and counted before the old one is released: setting the same button
  // again cannot drop its count to zero, and whatever the release runs already finds the new
  // focus.
  s_input.focus = button;
  VyxAddRef(button);
  VyxRelease(old);
}

bool InputHasGrid(const VyxCIH* h) {
  int32_t a = 0, b = 0;
  return h != nullptr && VyxGridPosition(h->name.c_str(), a, b);
}

// Finds the nearest grid-named member of the container in the given direction. A chosen sprite is
// entered with no current member, so its first grid-named child is taken; if nothing fits, the
// search climbs to the parent and scores from the container's own grid position. From (1,1) going
// right, (2,1) scores 1, (3,1) scores 2 and (2,2) scores 11, so (2,1) is chosen. The result can
// also be a movie instance, which the caller has to check for.
VyxCIH* InputBestButton(int32_t type, VyxCIH* container, VyxCIH* current, int32_t depth) {
  if (container == nullptr || container->data == nullptr || depth > kMaxSearchDepth) return nullptr;
  int32_t a1 = 0, b1 = 0;
  if (current != nullptr) VyxGridPosition(current->name.c_str(), a1, b1);
  int32_t best = 1000000000;
  VyxCIH* chosen = nullptr;
  const VyxNativeHash& hash = container->data->hash;
  for (const VyxHashItem* item = hash.GetFirstItem(); item != nullptr; item = hash.GetNextItem(item)) {
    VyxValue* value = item->value;
    if (value == nullptr || value == current || !value->IsInstance()) continue;
    const uint32_t kind = value->Kind();
    if (kind != kVyxKindSpriteInst && kind != kVyxKindMovieInst && kind != kVyxKindButtonInst) continue;
    if (!static_cast<VyxCIH*>(value)->IsAlive()) continue;
    int32_t a2 = 0, b2 = 0;
    if (!VyxGridPosition(item->key.c_str(), a2, b2)) continue;
    // With no current member there is no direction to score, so the first match in the hash's
    // order is taken.
    if (current == nullptr) {
      chosen = static_cast<VyxCIH*>(value);
      break;
    }
    const int32_t score = VyxButtonScore(type, a1, b1, a2, b2);
    // A negative score means the member does not lie in that direction. The strict comparison
    // keeps the earlier member on a tie.
    if (score >= 0 && score < best) {
      best = score;
      chosen = static_cast<VyxCIH*>(value);
    }
  }
  if (chosen != nullptr) {
    return chosen->Kind() == kVyxKindSpriteInst ? InputBestButton(type, chosen, nullptr, depth + 1) : chosen;
  }
  return InputBestButton(type, container->parent, container, depth + 1);
}

// The per-button override of a direction: a member of the focus's parent naming a
// button or clip (by value or by path).
VyxCIH* InputOverride(int32_t type) {
  VyxCIH* parent = s_input.focus != nullptr ? s_input.focus->parent : nullptr;
  if (parent == nullptr || parent->data == nullptr) return nullptr;
  // Whatever is not up, down or left reads "_right", so the caller must pass only the four
  // directions.
  const char* name = type == kVyxInputUp ? "_up" : type == kVyxInputDown ? "_down" : type == kVyxInputLeft ? "_left" : "_right";
  VyxValue* v = parent->data->hash.Lookup(ZQStringC(name));
  if (v != nullptr && v->IsString()) {
    char path[256];
    v->toString(path, sizeof path);
    // A string is taken as a path and resolved from the focus's parent, the same clip that holds
    // the override member.
    v = gVyxActionInterpreter.getVariable(parent, nullptr, ZQStringC(path), 1, 1, 0);
  }
  if (v == nullptr || !v->IsInstance()) return nullptr;
  VyxCIH* target = static_cast<VyxCIH*>(v);
  const uint32_t kind = target->Kind();
  return target->IsAlive() && (kind == kVyxKindButtonInst || kind == kVyxKindSpriteInst || kind == kVyxKindMovieInst)
             ? target
             : nullptr;
}

void InputAutoNav(int32_t type, int32_t state) {
  if (type == kVyxInputLeft || type == kVyxInputRight || type == kVyxInputUp || type == kVyxInputDown) {
    // Directions act on the press alone, and not while select is held, so the focus cannot leave a
    // button between its press and its release.
    if (state != kVyxStatePressed || s_input.held) return;
    // May give the focus to a first button; the search below then starts from that one within the
    // same press.
    VyxSetValidFocus();
    VyxCIH* focus = s_input.focus;
    if (focus == nullptr) return;
    VyxCIH* target = InputOverride(type);
    if (target == nullptr) target = InputBestButton(type, focus->parent, focus, 0);
    else if (target->Kind() != kVyxKindButtonInst) target = InputBestButton(type, target, nullptr, 0);
    if (!InputIsButton(target) || target == focus) return;
    // The actions of one button may remove the other, so both are held until the focus has moved.
    // Both states change before either action runs.
    focus->AddRef();
    target->AddRef();
    InputGotoState(focus, kVyxButtonUp);
    InputGotoState(target, kVyxButtonOver);
    VyxDoButtonActions(focus, kRollOut);
    VyxDoButtonActions(target, kRollOver);
    InputSetFocus(target);
    target->Release();
    focus->Release();
    return;
  }
  if (type != kVyxInputSelect) return;
  VyxCIH* focus = s_input.focus;
  if (!InputIsButton(focus)) {
    // Without a focused button only the held flag follows select, which lets InputPointerButtons
    // treat a later move onto a button as a drag.
    s_input.held = state != kVyxStateReleased;
    return;
  }
  focus->AddRef();
  // The held flag lets a repeated press without a release in between run the press actions only
  // once.
  if (state == kVyxStatePressed && !s_input.held) {
    s_input.held = true;
    InputTransition(focus, kVyxButtonDown, kPress);
  } else if (state == kVyxStateReleased && s_input.held) {
    s_input.held = false;
    // Over while select is held means that the pointer was dragged off the button. The release
    // then counts as outside, and the button goes to up and back to over because it keeps the
    // focus.
    if (focus->data->buttonState == kVyxButtonOver) {
      InputTransition(focus, kVyxButtonUp, kReleaseOutside);
      InputTransition(focus, kVyxButtonOver, kRollOver);
    } else {
      InputTransition(focus, kVyxButtonOver, kRelease);
    }
  }
  focus->Release();
}

// The pointer's button machine: the button under the pointer takes the focus; while
// select is held, leaving and re-entering it drags out and over.
void InputPointerButtons(uint32_t word) {
  int32_t x = 0, y = 0;
  VyxPointerAt(static_cast<int32_t>((word >> 2) & 0xF), x, y);
  VyxCIH* b = VyxButtonAt(static_cast<float>(x), static_cast<float>(y));
  VyxAddRef(b);
  VyxCIH* focus = s_input.focus;
  if (s_input.held) {
    // While select is held the focus stays with the pressed button, and its state tells whether
    // the pointer is still on it: down is on, over is dragged off. Checking the state makes each
    // crossing count once, not every move.
    if (InputIsButton(focus)) {
      if (b != focus && focus->data->buttonState == kVyxButtonDown) InputTransition(focus, kVyxButtonOver, kDragOut);
      else if (b == focus && focus->data->buttonState == kVyxButtonOver) InputTransition(focus, kVyxButtonDown, kDragOver);
    } else if (b != nullptr) {
      // Select went down away from a button, so the one now under the pointer gets its drag-over
      // actions but neither the focus nor a new state. This repeats for each pointer word handled
      // over it.
      VyxDoButtonActions(b, kDragOver);
    }
  } else if (b != focus) {
    // The old button is rolled out completely before the new one is rolled over. If nothing lies
    // under the pointer, the focus ends up empty.
    if (focus != nullptr) {
      focus->AddRef();
      InputTransition(focus, kVyxButtonUp, kRollOut);
      InputSetFocus(nullptr);
      focus->Release();
    }
    InputSetFocus(b);
    if (b != nullptr) InputTransition(b, kVyxButtonOver, kRollOver);
  }
  VyxRelease(b);
}

// Runs the listener's member function of that name, if it has one, with the word as
// the input the Key and Mouse methods read.
void InputCallListener(VyxValue* listener, const char* name, uint32_t word) {
  VyxActionInterpreter& vm = gVyxActionInterpreter;
  VyxValue* f = listener->findChild(ZQStringC(name), nullptr);
  if (f == nullptr || !f->IsKind(kVyxKindScriptFunction)) return;
  // The script may remove the listener or replace this very function, so both are held until the
  // call is over.
  f->AddRef();
  listener->AddRef();
  VyxActionSetup setup;
  setup.inputWord = word;
  // Put back after the call, so the listener's word does not stay behind as the interpreter's
  // input.
  const uint32_t keptWord = vm.inputWord;
  const VyxSavedFrame saved = vm.PrepareForExecution(&setup);
  vm.callFunction(listener, f, 0);
  vm.CleanupAfterExecution(saved, &setup);
  vm.ClearStack();
  vm.inputWord = keptWord;
  listener->Release();
  f->Release();
}

// The listener events of one input: the pointer's presses and releases of select
// reach the mouse listeners, every other press and release the key listeners.
void InputListenerEvents(int32_t type, int32_t state, int32_t controller, uint32_t word) {
  if (gpPool == nullptr || (state != kVyxStatePressed && state != kVyxStateReleased)) return;
  const bool mouse = controller == kVyxPointerController && type == kVyxInputSelect;
  const VyxListenerSet& set = mouse ? gpPool->mouseListeners : gpPool->keyListeners;
  const char* name = mouse ? (state == kVyxStatePressed ? "onMouseDown" : "onMouseUp")
                           : (state == kVyxStatePressed ? "onKeyDown" : "onKeyUp");
  // A listener may add or remove listeners: the walk runs over the set as it began.
  VyxValue* listeners[VyxListenerSet::kSlots];
  int32_t count = 0;
  // Slots may be empty in between, so the walk goes by slot and stops once Count() listeners are
  // found. The references keep a listener valid when an earlier one removes it; it is still called
  // in this round.
  for (int32_t slot = 0; slot < VyxListenerSet::kSlots && count < set.Count(); ++slot) {
    if (VyxValue* listener = set.At(slot)) {
      listener->AddRef();
      listeners[count++] = listener;
    }
  }
  for (int32_t i = 0; i < count; ++i) {
    InputCallListener(listeners[i], name, word);
    listeners[i]->Release();
  }
}

void InputProcessWord(uint32_t word) {
  int32_t type = 0, state = 0, controller = 0;
  // Two low zero bits mark a position word: controller in bits 2 to 5, y in bits 6 to 18, x from
  // bit 19 up. Other words carry the controller in bits 2 to 9, the state in bits 10 to 16 and the
  // type from bit 17 up.
  if ((word & 3) == 0) {
    controller = static_cast<int32_t>((word >> 2) & 0xF);
    // The field can hold up to 15, so it is checked before it indexes the position arrays.
    if (controller < kVyxPointerControllers) {
      s_input.x[controller] = static_cast<int32_t>(word >> 19);
      s_input.y[controller] = static_cast<int32_t>((word >> 6) & 0x1FFF);
    }
    type = kVyxInputPointerMove;
    state = kVyxStatePointerMoved;
    controller = kVyxPointerController;
  } else {
    type = static_cast<int32_t>(word >> 17);
    state = static_cast<int32_t>((word >> 10) & 0x7F);
    controller = static_cast<int32_t>((word >> 2) & 0xFF);
  }
  // Pointer records carry their own controller's position; the pointer's buttons use
  // the pointer's.
  if (controller == kVyxPointerController) InputPointerButtons((word & 3) == 0 ? word : (kVyxPointerController << 2));
  InputListenerEvents(type, state, controller, word);
  InputAutoNav(type, state);
}

}  // namespace

// Bit 0 sets these words apart from position words. Type 3, state 1 and controller 2 give 393216 +
// 1024 + 8 + 1 = 394249. Values too large for their field lose their upper bits.
uint32_t VyxButtonInputWord(int32_t type, int32_t state, int32_t controller) {
  return 1u | ((static_cast<uint32_t>(controller) & 0xFF) << 2) | ((static_cast<uint32_t>(state) & 0x7F) << 10) |
         ((static_cast<uint32_t>(type) & 0x7FFF) << 17);
}

uint32_t VyxPointerInputWord(int32_t x, int32_t y, int32_t controller) {
  // Each coordinate has 13 bits, so it is clamped to 0 to 8191; a larger y would otherwise spill
  // into x. The point (100, 50) of controller 0 packs to 52428800 + 3200.
  const uint32_t cx = static_cast<uint32_t>(std::clamp(x, 0, 8191));
  const uint32_t cy = static_cast<uint32_t>(std::clamp(y, 0, 8191));
  return ((static_cast<uint32_t>(controller) & 0xF) << 2) | (cy << 6) | (cx << 19);
}

void VyxAddInput(uint32_t word) {
  // A full queue drops the new word and keeps the older ones. A word equal to the last one queued
  // is dropped too, so a resting pointer does not fill the queue.
  if (s_input.queue.size() >= kInputQueueCapacity) return;
  if (!s_input.queue.empty() && s_input.queue.back() == word) return;
  s_input.queue.push_back(word);
}

void VyxProcessInputs() {
  // The queue is taken out first, so words that scripts add during processing wait for the next
  // call and do not disturb this loop.
  const std::vector<uint32_t> words = std::move(s_input.queue);
  s_input.queue.clear();
  for (uint32_t word : words) InputProcessWord(word);
}

// Adds a button once and takes one reference for it, which VyxLeaveInputSets or VyxInputReset
// gives back. The warning about a full set is printed once until the next reset.
void VyxJoinInputSets(VyxCIH* handle) {
  if (handle->Kind() != kVyxKindButtonInst) return;
  if (std::find(s_input.buttons.begin(), s_input.buttons.end(), handle) != s_input.buttons.end()) return;
  if (s_input.buttons.size() >= kButtonSetCapacity) {
    if (!s_input.buttonSetFullSaid) VyxPrint("<WARNING> Vyx: more than %zu buttons; the others take no input\n", kButtonSetCapacity);
    s_input.buttonSetFullSaid = true;
    return;
  }
  handle->AddRef();
  s_input.buttons.push_back(handle);
}

void VyxLeaveInputSets(VyxCIH* handle) {
  auto at = std::find(s_input.buttons.begin(), s_input.buttons.end(), handle);
  if (at != s_input.buttons.end()) {
    s_input.buttons.erase(at);
    handle->Release();
  }
  // A button may have been drawn several times, and each entry owns a reference. Going backwards
  // keeps the indices still to be visited valid after an erase.
  for (size_t i = s_input.drawn.size(); i-- > 0;) {
    if (s_input.drawn[i].first == handle) {
      s_input.drawn.erase(s_input.drawn.begin() + static_cast<std::ptrdiff_t>(i));
      handle->Release();
    }
  }
  // Clears the focus without roll-out actions or a state change.
  if (s_input.focus == handle) InputSetFocus(nullptr);
}

void VyxAppendButtonToBIL(VyxCIH* button, const VyxMatrix& matrix) {
  button->AddRef();
  s_input.drawn.push_back({button, matrix});
}

void VyxClearBIL() {
  // The list is emptied before the first release, so code run by a release cannot meet
  // half-released entries.
  const auto drawn = std::move(s_input.drawn);
  s_input.drawn.clear();
  for (const auto& entry : drawn) entry.first->Release();
}

// Queues the button's matching action streams with its parent as their scope, starts the sound for
// the condition and runs the pool's actions before returning. Scripts may therefore have changed
// the focus or the button sets by the time it comes back.
void VyxDoButtonActions(VyxCIH* button, uint32_t condition) {
  if (button->data == nullptr || gpPool == nullptr) return;
  const VyxCharacterData* c = button->data->character.Get();
  if (c == nullptr || c->kind != VyxCharacterKind::kButton) return;
  VyxCIH* scope = button->parent;
  if (scope != nullptr && button->movie != nullptr && button->movie->Actions() != nullptr) {
    for (const VyxButtonCondition& entry : c->conditions) {
      if (entry.conditions & condition) gpPool->QueueActions(scope, button->movie->Actions(), entry.stream);
    }
  }
  // Only these four conditions have a sound slot; drags and releases outside stay silent.
  const int slot = condition == kRollOut ? 0 : condition == kRollOver ? 1 : condition == kPress ? 2 : condition == kRelease ? 3 : -1;
  if (slot >= 0 && c->sounds[slot] != 0) {
    const VyxCharacterData* sound = button->data->character.movie->Character(c->sounds[slot]).Get();
    if (sound != nullptr && sound->kind == VyxCharacterKind::kSound && sound->host != nullptr && gVyxFuncs.startSound != nullptr) {
      gVyxFuncs.startSound(sound->host, nullptr);
    }
  }
  gpPool->runActions();
}

// Keeps a live focus that has a grid name; otherwise rolls it out and takes the first such button
// in joining order. The focus stays empty if there is none.
void VyxSetValidFocus() {
  if (InputIsButton(s_input.focus) && InputHasGrid(s_input.focus)) return;
  if (s_input.focus != nullptr) {
    VyxCIH* old = s_input.focus;
    old->AddRef();
    InputSetFocus(nullptr);
    InputTransition(old, kVyxButtonUp, kRollOut);
    old->Release();
  }
  for (VyxCIH* b : s_input.buttons) {
    if (InputIsButton(b) && InputHasGrid(b)) {
      InputSetFocus(b);
      InputTransition(b, kVyxButtonOver, kRollOver);
      // Leaving at once is needed: the actions just run may have changed the button list this loop
      // walks.
      return;
    }
  }
}

VyxCIH* VyxFocusButton() { return s_input.focus; }

// Reads a trailing "number_number" backwards from the end of the name: "btn_3_12" gives a = 3 and
// b = 12. On false the outputs are not to be relied on, since "item7" has already set b to 7.
bool VyxGridPosition(const char* name, int32_t& a, int32_t& b) {
  if (name == nullptr || name[0] == 0) return false;
  int32_t end = static_cast<int32_t>(std::strlen(name));
  int32_t i = end;
  while (i > 0 && name[i - 1] >= '0' && name[i - 1] <= '9') --i;
  if (i == end) return false;
  b = std::atoi(name + i);
  if (i == 0 || name[i - 1] != '_') return false;
  const int32_t underscore = i - 1;
  int32_t j = underscore;
  while (j > 0 && name[j - 1] >= '0' && name[j - 1] <= '9') --j;
  if (j == underscore) return false;
  a = static_cast<int32_t>(std::strtol(name + j, nullptr, 10));
  return true;
}

// Distance along the direction plus ten times the sideways offset, or -1 if the target does not
// lie that way; a grows to the right and b downwards. Going down from (2,2), (2,6) scores 4 and
// beats (3,5) with 3 + 10 = 13.
int32_t VyxButtonScore(int32_t type, int32_t a1, int32_t b1, int32_t a2, int32_t b2) {
  const int32_t dA = a2 - a1, dB = b2 - b1;
  switch (type) {
    case kVyxInputUp: return dB < 0 ? std::abs(dB) + 10 * std::abs(dA) : -1;
    case kVyxInputDown: return dB > 0 ? std::abs(dB) + 10 * std::abs(dA) : -1;
    case kVyxInputLeft: return dA < 0 ? std::abs(dA) + 10 * std::abs(dB) : -1;
    case kVyxInputRight: return dA > 0 ? std::abs(dA) + 10 * std::abs(dB) : -1;
    default: return -1;
  }
}

bool VyxPointInTri(const float v[6], float x, float y) {
  bool inside = false;
  for (int i = 0, j = 2; i < 3; j = i++) {
    const float xi = v[2 * i], yi = v[2 * i + 1], xj = v[2 * j], yj = v[2 * j + 1];
    // Counts the edges crossed by a ray to the right; an odd count is inside. The half-open ranges
    // count a shared corner once and skip level edges, which would divide by zero. For (0,0),
    // (10,0), (0,10) and the point (2,3), only the slanted edge is crossed, at x = 7.
    if (((yi <= y && y < yj) || (yj <= y && y < yi)) && x < xi + (xj - xi) * (y - yi) / (yj - yi)) inside = !inside;
  }
  return inside;
}

VyxCIH* VyxButtonAt(float x, float y) {
  // Goes from the last drawn to the first, so the topmost of overlapping buttons wins.
  for (size_t e = s_input.drawn.size(); e-- > 0;) {
    VyxCIH* button = s_input.drawn[e].first;
    if (!InputIsButton(button)) continue;
    const VyxCharacterData* c = button->data->character.Get();
    if (c == nullptr || c->kind != VyxCharacterKind::kButton) continue;
    const VyxMatrix& global = s_input.drawn[e].second;
    for (const VyxButtonPart& part : c->parts) {
      if ((part.states & kVyxButtonHit) == 0) continue;
      VyxMatrix m;
      VyxRenderingContext::multMatrix(&global, &part.matrix, &m);
      const VyxCharacterData* shown = button->data->character.movie->Character(part.character).Get();
      if (shown == nullptr) continue;
      if (shown->kind == VyxCharacterKind::kShape) {
        // The triangles belong to the button, so each shape part tests the whole list under its
        // own matrix. Indices come in threes and point at x, y pairs; an incomplete last triple is
        // ignored.
        for (size_t t = 0; t + 2 < c->hitTriangles.size(); t += 3) {
          float tri[6];
          for (int k = 0; k < 3; ++k) {
            const size_t v = static_cast<size_t>(c->hitTriangles[t + static_cast<size_t>(k)]);
            const float vx = c->hitVertices[2 * v], vy = c->hitVertices[2 * v + 1];
            tri[2 * k] = m.tx + m.a * vx + m.c * vy;
            tri[2 * k + 1] = m.ty + m.b * vx + m.d * vy;
          }
          if (VyxPointInTri(tri, x, y)) return button;
        }
      } else if (shown->kind == VyxCharacterKind::kEditText) {
        const VyxRect& r = shown->bounds;
        const float x0 = m.a * r.left + m.c * r.top + m.tx, y0 = m.b * r.left + m.d * r.top + m.ty;
        const float x1 = m.a * r.right + m.c * r.bottom + m.tx, y1 = m.b * r.right + m.d * r.bottom + m.ty;
        if (x0 < x && x < x1 && y0 < y && y < y1) return button;
      }
    }
  }
  return nullptr;
}

void VyxPointerAt(int32_t controller, int32_t& x, int32_t& y) {
  // A controller out of range reads the pointer's own position.
  if (controller < 0 || controller >= kVyxPointerControllers) controller = kVyxPointerController;
  x = s_input.x[controller];
  y = s_input.y[controller];
}

// Reports the handles that s_input holds to the collector's marking; a further handle field needs
// a visit here and a release in VyxInputReset.
void VyxInputRegisterReferences(VyxMarkStack& marks) {
  for (VyxCIH* b : s_input.buttons) marks.Visit(b);
  for (const auto& entry : s_input.drawn) marks.Visit(entry.first);
  marks.Visit(s_input.focus);
}

void VyxInputReset() {
  VyxClearBIL();
  const std::vector<VyxCIH*> buttons = std::move(s_input.buttons);
  s_input.buttons.clear();
  for (VyxCIH* b : buttons) b->Release();
  InputSetFocus(nullptr);
  // The plain assignment releases nothing, so the counted handles have to be given back before it.
  // It also clears queued words, the held flag and the pointer positions.
  s_input = InputState{};
}
