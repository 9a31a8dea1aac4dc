// The public interface and the runtime's per-update work: levels, movie files and
// their links onto levels, frames, queued actions, interval timers, collection
// requests and calls from the host.

#include "vui/VyxPlayer.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "vui/StringPool.h"
#include "vui/Vyx.h"
#include "vui/VyxActionInterpreter.h"
#include "vui/VyxDisplayList.h"
#include "vui/VyxFile.h"
#include "vui/VyxInput.h"
#include "vui/VyxRenderingContext.h"
#include "vui/VyxScriptFunction.h"
#include "vui/VyxTimeline.h"
#include "vui/VyxValueStartup.h"

VyxAnimationPoolData* gpPool = nullptr;
// Movie time in milliseconds, not the host's clock: _tick moves it on by one frame duration after
// a frame has run, so it stands still while that frame's scripts execute.
uint32_t gnCurTick = 0;

namespace {

constexpr int32_t kMaxCallArguments = 40;

// A wish to show a file on a level, kept until the file is linked or has failed. The same file may
// wait for several levels at once. The pointer takes no count, because files are freed only at
// shutdown, after the links are cleared.
struct PendingLink {
  VyxFile* file;
  int32_t level;
};

bool s_initialized = false;
bool s_backgroundSet = false;
VyxRenderingContext s_renderingContext;
// Only a request: VyxUpdate collects at its end, when the frames and their scripts are done, so
// several requests within one update cost one collection.
bool s_garbageCollectThisFrame = false;
int32_t s_swfVersion = 0;
// Each filled slot owns one reference to its instance, taken in NewLevelInstance and given back in
// RemoveLevel.
VyxCIH* s_levels[kVyxLevelCount] = {};
// Owns the files. None is taken out before VyxShutdown, even when its reference count falls to 0,
// so a VyxFile pointer stays good for the whole run.
std::vector<VyxFile*> s_files;
std::vector<PendingLink> s_links;
uint32_t s_fileSerial = 0;

VyxCharacterInst* NewInstanceData() {
  void* memory = VyxMemAlloc(sizeof(VyxCharacterInst));
  return memory != nullptr ? new (memory) VyxCharacterInst() : nullptr;
}

// The reference added here belongs to the level's slot, so the caller must store the instance in
// s_levels or release it.
VyxCIH* NewLevelInstance(uint8_t kind, int32_t level) {
  VyxCIH* instance = new VyxCIH(kind, level);
  if (instance == nullptr) return nullptr;
  instance->AddRef();
  return instance;
}

// Takes an instance off its level: it is removed and no longer defined; functions
// that still hold it see a removed owner.
void RemoveLevel(int32_t level) {
  VyxCIH* old = s_levels[level];
  // The slot is emptied first, so anything that looks the level up while the children are being
  // cleared no longer finds the old instance.
  s_levels[level] = nullptr;
  if (old == nullptr) return;
  if (old->data != nullptr && old->data->children != nullptr) old->data->children->Clear(true);
  // The instance can outlive its level when a function, a timer or a queued action still holds it.
  // runActions and tickIntervalTimers test this state before they run anything for it, so it must
  // be set before the release.
  old->state = VyxCIH::kRemoved;
  old->defined_ = false;
  old->Release();
}

int32_t LevelFromText(const char* text) {
  if (text == nullptr) return -1;
  const int32_t index = VyxSpecialNameIndex(text, static_cast<uint32_t>(std::strlen(text)));
  return VyxLevelOfIndex(index);
}

// Names are matched without regard to case, so "Menu" and "MENU" share one file and the host is
// asked for it once.
VyxFile* FindFile(const char* name) {
  for (VyxFile* file : s_files) {
    if (file->name.EqualNoCase(name)) return file;
  }
  return nullptr;
}

VyxFile* NewFile(const char* name) {
  void* memory = VyxMemAlloc(sizeof(VyxFile));
  if (memory == nullptr) return nullptr;
  VyxFile* file = new (memory) VyxFile(name);
  file->serial = ++s_fileSerial;
  s_files.push_back(file);
  return file;
}

// Links every resolved file whose imports have all finished loading.
void LinkSettledFiles() {
  for (VyxFile* file : s_files) {
    if (file->state == VyxFile::State::kResolved && file->ImportsSettled()) file->Link();
  }
}

// Puts movies on their levels once their files are ready. A level keeps its old movie until that
// moment, and keeps it for good if the new file fails. Of two ready links for one level, the one
// asked for later is handled last and wins.
void LinkerUpdate() {
  LinkSettledFiles();
  for (size_t i = 0; i < s_links.size();) {
    // A copy, because the entry is erased below while its file and level are still needed.
    PendingLink link = s_links[i];
    if (link.file->state == VyxFile::State::kRequested || link.file->state == VyxFile::State::kResolved) {
      ++i;
      continue;
    }
    // Erasing moves the next entry to position i, so i is not advanced. The entry goes before the
    // host is called back: a callback that asks for another movie may grow s_links, which the
    // index survives and an iterator would not.
    s_links.erase(s_links.begin() + static_cast<std::ptrdiff_t>(i));
    if (link.file->state != VyxFile::State::kLinked) continue;
    RemoveLevel(link.level);
    VyxCIH* root = NewLevelInstance(kVyxKindMovieInst, link.level);
    if (root == nullptr) continue;
    root->data = NewInstanceData();
    root->movie = link.file;
    if (root->data != nullptr) {
      VyxCharacterInst& data = *root->data;
      data.currentFrame = -1;
      data.timeline = 0;
      data.loadPending = true;
      data.character = link.file->Data()->Character(0);
      void* list = VyxMemAlloc(sizeof(VyxDisplayList));
      data.children = list != nullptr ? new (list) VyxDisplayList() : nullptr;
    }
    // The root goes on its level only when it is filled in, and before the host hears of it, so
    // the callback can already find the movie there.
    s_levels[link.level] = root;
    // There is one version for the whole runtime, so the movie linked last decides it, whatever
    // its level.
    VyxSetSwfVersion(link.file->Actions()->SwfVersion());
    if (gVyxFuncs.loadAnimationCompleted != nullptr) {
      char level[16];
      std::snprintf(level, sizeof level, "_level%d", link.level);
      gVyxFuncs.loadAnimationCompleted(link.file->name.c_str(), level);
    }
  }
}

// Steps every level's movie one frame, depth first through the clips it shows.
void TickDisplayList() {
  for (int32_t level = 0; level < kVyxLevelCount; ++level) {
    VyxCIH* root = s_levels[level];
    if (root == nullptr || root->movie == nullptr || root->data == nullptr) continue;
    VyxTickHandle(root);
  }
}

bool LevelZeroHoldsMovie() { return s_levels[0] != nullptr && s_levels[0]->Kind() == kVyxKindMovieInst; }

// Runs as many whole frames as the time allows and carries the rest over. With a frame of 40 ms, a
// carry of 30 and 60 ms passed, 90 ms are available: two frames run and 10 ms are kept. Returns
// whether a frame ran.
bool _tick(uint32_t milliseconds) {
  VyxCIH* root = s_levels[0];
  if (root == nullptr || root->data == nullptr || root->movie == nullptr) return false;
  const uint32_t frameTime = root->movie->FrameDuration();
  // Added in 64 bits, so a very large time step cannot wrap round when the carry is added.
  uint64_t available = static_cast<uint64_t>(root->data->carryMilliseconds) + milliseconds;
  bool ran = false;
  while (available >= frameTime) {
    // The order within a frame matters: timers come first, then the clips step and queue their
    // frame actions, then those actions run, then input is handled. Linking comes last, so a level
    // is not replaced by a finished load while the frame is being worked through.
    gVyxActionInterpreter.ResetSteps();
    gpPool->tickIntervalTimers(static_cast<float>(frameTime));
    TickDisplayList();
    gpPool->runActions();
    VyxProcessInputs();
    LinkerUpdate();
    available -= frameTime;
    gnCurTick += frameTime;
    ran = true;
    // Once level 0 holds another instance, root may already be freed: it may be compared but not
    // read. The time left over is dropped, as the frame duration and the carry belonged to the old
    // movie.
    if (s_levels[0] != root) return true;
  }
  root->data->carryMilliseconds = static_cast<uint32_t>(available);
  return ran;
}

}  // namespace

VyxCIH* VyxFindLevel(int32_t level) {
  if (level < 0 || level >= kVyxLevelCount) return nullptr;
  return s_levels[level];
}

VyxCIH* _VyxGetAnimationAtLevel(int32_t level) {
  if (!s_initialized || level < 0 || level >= kVyxLevelCount) return nullptr;
  // The result may therefore be an empty level without data or a movie; callers that need a movie
  // must check its kind.
  if (s_levels[level] == nullptr) s_levels[level] = NewLevelInstance(kVyxKindEmptyLevel, level);
  return s_levels[level];
}

bool VyxAnimationPoolData::Create(const VyxInitParmsT& parms) {
  timerCount = static_cast<int32_t>(parms.intervalTimers);
  actionCapacity_ = static_cast<int32_t>(parms.actionRecords);
  // Room for at least one entry is asked for, so a count of 0 does not turn into an allocation of
  // no bytes that could be taken for a failure. The count itself stays 0.
  void* timerMemory = VyxMemAlloc(sizeof(VyxIntervalTimer) * static_cast<size_t>(timerCount > 0 ? timerCount : 1));
  actions_ = static_cast<QueuedAction*>(
      VyxMemAlloc(sizeof(QueuedAction) * static_cast<size_t>(actionCapacity_ > 0 ? actionCapacity_ : 1)));
  if (timerMemory == nullptr || actions_ == nullptr) {
    VyxMemFree(timerMemory);
    VyxMemFree(actions_);
    actions_ = nullptr;
    return false;
  }
  timers = static_cast<VyxIntervalTimer*>(timerMemory);
  for (int32_t i = 0; i < timerCount; ++i) new (&timers[i]) VyxIntervalTimer();
  return true;
}

void VyxAnimationPoolData::Destroy() {
  for (int32_t i = 0; i < timerCount; ++i) {
    VyxIntervalTimer& t = timers[i];
    // The function and the arguments are counted and given back here; the timer's object is not
    // counted, so it must not be released.
    VyxRelease(t.function);
    for (int32_t a = 0; a < t.argumentCount; ++a) VyxRelease(t.arguments[a]);
    t = VyxIntervalTimer();
  }
  for (int32_t i = 0; i < actionCount_; ++i) VyxRelease(actions_[i].instance);
  actionCount_ = 0;
  VyxDragStop();
  keyListeners.Clear();
  mouseListeners.Clear();
  VyxMemFree(timers);
  VyxMemFree(actions_);
  timers = nullptr;
  actions_ = nullptr;
  timerCount = timersInUse = 0;
}

// Marks what the collector must keep on the pool's behalf: live timers, queued instances,
// listeners, the levels, the dragged clip and the input state. A timer's object is visited
// although it is not counted, since the timer still uses it as "this".
void VyxAnimationPoolData::RegisterReferences(VyxMarkStack& marks) const {
  for (int32_t i = 0; i < timerCount; ++i) {
    if (!timers[i].inUse) continue;
    marks.Visit(timers[i].function);
    marks.Visit(timers[i].object);
    for (int32_t a = 0; a < timers[i].argumentCount; ++a) marks.Visit(timers[i].arguments[a]);
  }
  for (int32_t i = 0; i < actionCount_; ++i) marks.Visit(actions_[i].instance);
  keyListeners.RegisterReferences(marks);
  mouseListeners.RegisterReferences(marks);
  for (VyxCIH* level : s_levels) marks.Visit(level);
  marks.Visit(VyxDrag().target);
  VyxInputRegisterReferences(marks);
}

bool VyxAnimationPoolData::QueueActions(VyxCIH* instance, VyxMovieActions* movie, uint32_t stream, bool front) {
  if (actionCount_ >= actionCapacity_) {
    VyxPrint("<WARNING> Vyx: the action queue is full; actions of \"%s\" dropped\n", movie->Name());
    return false;
  }
  // Keeps the instance in memory until the pass ends, even if an earlier action removes it from
  // the display.
  VyxAddRef(instance);
  // With entry 2 of five running, a front entry goes to place 3, and entries 3 and 4 move to 4 and
  // 5. When nothing runs, runIndex_ is -1 and the place is 0. Two front entries queued one after
  // the other thus run in reverse order.
  const int32_t at = front ? runIndex_ + 1 : actionCount_;
  for (int32_t i = actionCount_; i > at; --i) actions_[i] = actions_[i - 1];
  actions_[at] = QueuedAction{instance, movie, stream};
  ++actionCount_;
  return true;
}

void VyxAnimationPoolData::runActions() {
  VyxActionInterpreter& vm = gVyxActionInterpreter;
  // Actions queued while these run (a button's transition runs the queue at once)
  // are run in the same pass.
  if (running_) return;
  running_ = true;
  for (int32_t i = 0; i < actionCount_; ++i) {
    runIndex_ = i;
    // Copied, because a script may queue at the front while it runs and shift the array's entries.
    QueuedAction action = actions_[i];
    // Actions are passed over when their instance has been removed since, or now shows a movie
    // other than the one they were queued for.
    if (action.instance->state != VyxCIH::kRemoved && action.instance->movie != nullptr &&
        action.instance->movie->Actions() == action.movie) {
      VyxActionSetup setup;
      const VyxSavedFrame saved = vm.PrepareForExecution(&setup);
      vm.runStream(*action.movie, action.stream, action.instance, -1);
      vm.CleanupAfterExecution(saved, &setup);
    }
  }
  // Entries that have run keep their place and reference until here, so the queue's capacity
  // limits a whole pass, not just the actions still waiting.
  for (int32_t i = 0; i < actionCount_; ++i) VyxRelease(actions_[i].instance);
  actionCount_ = 0;
  runIndex_ = -1;
  running_ = false;
}

void VyxAnimationPoolData::tickIntervalTimers(float milliseconds) {
  VyxActionInterpreter& vm = gVyxActionInterpreter;
  for (int32_t i = 0; i < timerCount; ++i) {
    VyxIntervalTimer& t = timers[i];
    if (!t.inUse) continue;
    t.remaining -= milliseconds;
    // A timer is due only below zero. With an interval of 100 and frames of 25 ms, a remaining
    // time of 25 becomes 0 and waits; the next frame makes it -25, the function runs, and 75 is
    // left.
    if (t.remaining >= 0.0f) continue;
    VyxValue* owner = nullptr;
    // A script function has an owner, and its timer ends when that owner is undefined, removed or
    // an empty level. For other kinds of function, owner stays null and only the function itself
    // is checked.
    if (t.function != nullptr && t.function->IsKind(kVyxKindScriptFunction)) {
      owner = static_cast<VyxScriptFunction*>(t.function)->owner;
    }
    const bool ownerGone = owner != nullptr && (!owner->IsDefined() || owner->Kind() == kVyxKindEmptyLevel ||
                                                (VyxIsInstanceKind(owner->Kind()) &&
                                                 static_cast<VyxCIH*>(owner)->state == VyxCIH::kRemoved));
    if (t.function == nullptr || !t.function->IsDefined() || ownerGone) {
      VyxRelease(t.function);
      for (int32_t a = 0; a < t.argumentCount; ++a) VyxRelease(t.arguments[a]);
      t = VyxIntervalTimer();
      --timersInUse;
      continue;
    }
    // "this" is the timer's object while that is defined, else the function's owner, else whatever
    // level 0 holds.
    VyxValue* self = t.object != nullptr && t.object->IsDefined() ? t.object : (owner != nullptr ? owner : s_levels[0]);
    // Pushed from last to first, so the first argument ends on top, where the called function
    // expects it.
    for (int32_t a = t.argumentCount - 1; a >= 0; --a) vm.Push(t.arguments[a]);
    const VyxSavedFrame saved = vm.PrepareForExecution(nullptr);
    vm.callFunction(self, t.function, t.argumentCount);
    vm.CleanupAfterExecution(saved, nullptr);
    // A step of at most one interval keeps a timer shorter than the frame from
    // running more than once a frame.
    t.remaining += t.interval;
    // Time missed is not made up: with an interval of 10 and a frame of 40 ms, 0 falls to -40, the
    // step gives -30, and it is set back to 0, so the timer runs again once next frame.
    if (t.remaining < 0.0f) t.remaining = 0.0f;
    // Nobody takes a timer function's result, so it is dropped here and the next timer starts with
    // an empty stack.
    vm.ClearStack();
  }
}

bool VyxInitialize(const VyxInitParmsT* given) {
  // A second call changes nothing: the new parameters are ignored until VyxShutdown has run.
  if (s_initialized) return true;
  const VyxInitParmsT parms = given != nullptr ? *given : VyxDefaultInitParms();
  // The host must fill in its functions before this call, as the steps below allocate through
  // them.
  if (gVyxFuncs.memAlloc == nullptr) return false;
  gnCurTick = 0;
  VyxDisplayLimitsSaidRecord() = VyxDisplayLimitsSaid{};
  VyxGC::Initialize();
  StringPool::Initialize(parms.stringPoolBuckets);
  void* vector = VyxMemAlloc(sizeof(VyxValueVector));
  if (vector == nullptr) return false;
  gpValuesToRelease = new (vector) VyxValueVector(static_cast<int32_t>(parms.valuesToRelease));
  VyxValueInitialize();
  if (!gVyxActionInterpreter.initialize(parms)) return false;
  void* pool = VyxMemAlloc(sizeof(VyxAnimationPoolData));
  if (pool == nullptr) return false;
  gpPool = new (pool) VyxAnimationPoolData();
  if (!gpPool->Create(parms)) return false;
  // Set last, so the public calls that test it do nothing until the whole runtime stands.
  s_initialized = true;
  return true;
}

bool VyxIsInitialized() { return s_initialized; }

// Takes the runtime down in stages: first what scripts can reach, then the built-in and collected
// values, then the files, then the pools. Moving a step up can free something that a later one
// still uses.
void VyxShutdown(int flag) {
  if (!s_initialized) return;
  gVyxActionInterpreter.shuttingDown = true;
  gVyxActionInterpreter.ClearStack();
  // Pending links hold bare file pointers and must be gone before the files are freed.
  s_links.clear();
  VyxInputReset();
  for (int32_t level = 0; level < kVyxLevelCount; ++level) RemoveLevel(level);
  VyxInputReset();
  gpPool->Destroy();
  // Whatever holds a value lets go of it before the built-in values are freed: the
  // interpreter's stacks and registers, then every collected value.
  gVyxActionInterpreter.shutdown();
  VyxGC::DropAllReferences();
  VyxValueShutdown(flag);
  VyxCleanBuiltinMethods();
  VyxGC::CleanAll();
  // Imports point at other files: every file lets go of its own before any is freed.
  for (VyxFile* file : s_files) file->Unresolve();
  for (VyxFile* file : s_files) {
    // The host gets its own handle back before the file object that remembers it is destroyed.
    if (file->host != nullptr && gVyxFuncs.freeAnimation != nullptr) gVyxFuncs.freeAnimation(file->host);
    file->~VyxFile();
    VyxMemFree(file);
  }
  s_files.clear();
  VyxValueShutdownRemaining();
  VyxReleasePendingValues();
  gpPool->~VyxAnimationPoolData();
  VyxMemFree(gpPool);
  gpPool = nullptr;
  StringPool::Teardown();
  VyxReleasePendingValues();
  VyxBoolean::ClearPool();
  VyxInteger::ClearPool();
  VyxFloat::ClearPool();
  StringPool::ClearTemporaryPool();
  gpValuesToRelease->~VyxValueVector();
  VyxMemFree(gpValuesToRelease);
  gpValuesToRelease = nullptr;
  s_garbageCollectThisFrame = false;
  s_initialized = false;
}

// Asks for a movie on a level; it appears there in a later LinkerUpdate, not at once. An empty
// name is the exception and clears the level immediately.
void VyxLoadAnimation(const char* name, const char* levelText) {
  if (!s_initialized || name == nullptr) return;
  const int32_t level = LevelFromText(levelText);
  if (level < 0) {
    VyxPrint("<WARNING> Vyx: movie \"%s\" asked for the unknown level \"%s\"\n", name, levelText ? levelText : "");
    return;
  }
  s_backgroundSet = false;
  if (name[0] == 0) {
    RemoveLevel(level);
    return;
  }
  VyxFile* file = FindFile(name);
  if (file == nullptr) {
    file = NewFile(name);
    if (file == nullptr) return;
    // Recorded before the host is asked, so a host that completes the load inside its callback
    // finds the file and its link in place.
    s_links.push_back(PendingLink{file, level});
    if (gVyxFuncs.loadAnimation != nullptr) gVyxFuncs.loadAnimation(name, file);
    return;
  }
  // A file already known is not requested again; it is linked onto the level as soon as its state
  // allows.
  s_links.push_back(PendingLink{file, level});
}

// Gets a file by name without putting it on a level. Each successful call adds one reference,
// which VyxFileRelease gives back.
VyxFile* VyxLoaderLoad(const char* name) {
  VyxFile* file = FindFile(name);
  if (file == nullptr) {
    file = NewFile(name);
    if (file == nullptr) return nullptr;
    ++file->references;
    if (gVyxFuncs.loadAnimation != nullptr) gVyxFuncs.loadAnimation(name, file);
    return file;
  }
  ++file->references;
  return file;
}

void VyxFileRelease(VyxFile* file) {
  // Only the count goes down. The file stays in s_files, so a later request for the same name uses
  // it again.
  if (file != nullptr && file->references > 0) --file->references;
}

VyxFile* VyxFindFileBySerial(uint32_t serial) {
  for (VyxFile* file : s_files) {
    if (file->serial == serial) return file;
  }
  return nullptr;
}

const char* VyxFileName(const VyxFile* file) { return file != nullptr ? file->name.c_str() : ""; }

void VyxCompleteAnimationAsyncLoad(VyxFile* file, void* data, uint32_t dataSize, void* constants,
                                   uint32_t constantsSize, void* host) {
  if (!s_initialized || file == nullptr || file->state != VyxFile::State::kRequested) return;
  // The file must be one this runtime asked for.
  bool known = false;
  for (VyxFile* f : s_files) known = known || f == file;
  if (!known) return;
  // The constants are handed back to the host straight after this, whether or not the file
  // resolved, so nothing may keep a pointer into them.
  file->Resolve(static_cast<uint8_t*>(data), dataSize, static_cast<const uint8_t*>(constants), constantsSize, host);
  if (constants != nullptr && gVyxFuncs.freeConstantTable != nullptr) gVyxFuncs.freeConstantTable(constants);
  if (file->state == VyxFile::State::kFailed && host != nullptr && gVyxFuncs.freeAnimation != nullptr) {
    gVyxFuncs.freeAnimation(host);
    // Cleared so that VyxShutdown does not hand the same handle back a second time.
    file->host = nullptr;
  }
}

void VyxUpdate(uint32_t milliseconds) {
  if (!s_initialized) return;
  if (LevelZeroHoldsMovie()) {
    _tick(milliseconds);
  } else {
    // Without a movie on level 0 no frames run: movies on other levels stand still, and the time
    // passed in is not saved up.
    LinkerUpdate();
  }
  VyxReleasePendingValues();
  if (s_garbageCollectThisFrame) {
    VyxGC::CleanUnreachable();
    s_garbageCollectThisFrame = false;
  }
}

void VyxSetBackgroundOnce(uint32_t colour) {
  if (s_backgroundSet) return;
  s_backgroundSet = true;
  if (gVyxFuncs.setBackgroundColour != nullptr) gVyxFuncs.setBackgroundColour(colour);
}

void VyxRender() {
  if (!s_initialized) return;
  VyxClearBIL();
  gpRenderingContext = &s_renderingContext;
  s_renderingContext.reset();
  for (VyxCIH* level : s_levels) {
    if (level != nullptr && level->IsAlive() && level->Kind() == kVyxKindMovieInst) {
      VyxDrawHandle(level, s_renderingContext, 0);
    }
  }
  VyxReleasePendingValues();
}

void VyxAddToInputQueue(int32_t inputType, int32_t inputState, int32_t controller) {
  if (!s_initialized) return;
  VyxAddInput(VyxButtonInputWord(inputType, inputState, controller));
}

void VyxSetValidFocusButton() {
  if (s_initialized) VyxSetValidFocus();
}

void VyxPartialGarbageCollection() { s_garbageCollectThisFrame = true; }

void VyxSetSwfVersion(int32_t version) { s_swfVersion = version; }

int32_t VyxGetSwfVersion() { return s_swfVersion; }

void VyxSetStepBudget(uint32_t steps) { gVyxActionInterpreter.SetStepBudget(steps); }

int32_t VyxDebugIsPlaying(int32_t level) {
  // Asking about a vacant level makes an empty level there. The answer is 1 for playing, 0 for
  // stopped and -1 when the level holds no movie.
  VyxCIH* instance = _VyxGetAnimationAtLevel(level);
  if (instance == nullptr || instance->Kind() != kVyxKindMovieInst || instance->data == nullptr) return -1;
  return instance->data->playing ? 1 : 0;
}

// Calls a script function by name from the host with text arguments and hands its result back as
// text. True means only that the call was tried: after a script exception or an abort the result
// is the empty string.
bool VyxCallFunction(const char* name, char* result, uint32_t resultSize, const char* targetPath, int32_t argc,
                     const char* const* argv) {
  if (!s_initialized || name == nullptr) return false;
  VyxActionInterpreter& vm = gVyxActionInterpreter;
  if (argc < 0) argc = 0;
  if (argc > kMaxCallArguments) argc = kMaxCallArguments;
  VyxValue* target = _VyxGetAnimationAtLevel(0);
  if (targetPath != nullptr) target = vm.getVariable(target, nullptr, ZQStringC(targetPath), 1, 1, 1);
  // The script may remove its own target, so a reference is held until the call is over.
  target->AddRef();
  for (int32_t i = argc - 1; i >= 0; --i) vm.Push(VyxString::Make(argv[i] != nullptr ? argv[i] : ""));
  VyxValue* function = vm.getVariable(target, nullptr, ZQStringC(name), 1, 1, 0);
  vm.ResetSteps();
  const VyxSavedFrame saved = vm.PushStaticData();
  vm.callFunction(target, function, argc);
  vm.PopStaticData(saved);
  const bool failed = vm.pendingException != nullptr || vm.Aborted();
  // The result is read in place on the stack and popped afterwards, so its text must be copied out
  // before the pop.
  if (result != nullptr && resultSize != 0) {
    if (!failed && vm.StackCount() > 0) vm.Peek(0)->toString(result, resultSize);
    else result[0] = 0;
  }
  if (!failed && vm.StackCount() > 0) vm.PopN(1);
  if (failed) {
    VyxSavedFrame none = vm.PushStaticData();
    vm.CleanupAfterExecution(none, nullptr);
  }
  target->Release();
  VyxReleasePendingValues();
  return true;
}

bool VyxGetVariableText(int32_t level, const char* name, char* out, uint32_t outSize) {
  if (!s_initialized || out == nullptr || outSize == 0) return false;
  VyxCIH* instance = VyxFindLevel(level);
  // Emptied before the level is checked, so the caller has a valid string even when false comes
  // back for a vacant level.
  out[0] = 0;
  if (instance == nullptr) return false;
  VyxValue* value = gVyxActionInterpreter.getVariable(instance, nullptr, ZQStringC(name), 1, 1, 0);
  value->toString(out, outSize);
  VyxReleasePendingValues();
  return true;
}

// The collector's starting points. The null checks let it run while the pool or the registration
// table does not exist.
void VyxRegisterGlobalReferences(VyxMarkStack& marks) {
  if (gpPool != nullptr) gpPool->RegisterReferences(marks);
  if (gpObjRegistrationHash != nullptr) gpObjRegistrationHash->RegisterReferences(marks);
  gVyxActionInterpreter.RegisterReferences(marks);
  marks.Drain();
}
