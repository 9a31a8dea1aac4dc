/*
 * Runs gesture sequences against the sample stream, with one machine per channel. A sample enters
 * through MachineManager, becomes a history record, and is then tested by the channel's motiles,
 * each of which walks through one sequence. A motile that finishes fires the callbacks its
 * definition names for that sequence; one that fails, repeats an older one or rests too long goes
 * back to the machine's pool. The record must exist before the motiles tick, because they take
 * their time from the newest one.
 */
#include "input/KaltoMachines.h"

#include <cstring>

#include "input/KaltoCallbackManager.h"
#include "input/KaltoHistory.h"

namespace ZQ::Kalto {
namespace {

MachineManager* s_machines = nullptr;
// The name a machine looks up when no definition exists at the time MachineManager::Init runs.
constexpr const char* kDefaultMachine = "DEFAULT_MACHINE";

}  // namespace

// --- TransitionMotile

void TransitionMotile::Reset(int32_t channel, SequenceDefinition* sequence) {
  // The current transition has to be left first, while the old channel and runtime data are still
  // in place. An index that yields no transition, as before the first tick, exits nothing.
  if (m_sequence != nullptr) {
    if (TransitionDefinition* current = m_sequence->GetTransition(m_index)) current->Exit(m_channel, m_data);
  }
  m_channel = channel;
  m_sequence = sequence;
  m_index = -1;
  m_data = TransitionRuntimeData{};
}

// The enter time is stored before Enter runs, so Enter can already read it. It is 0 when the
// channel has no records.
void TransitionMotile::EnterTransition(TransitionDefinition* transition) {
  const KaltoOutput* newest = KaltoHistory::GetInstance()->Newest(m_channel);
  m_data.transitionEnterTime = newest != nullptr ? newest->timestamp : 0;
  transition->Enter(m_channel, m_data);
}

// Runs one transition test. kPassed means the motile has already entered the next transition, and
// the caller may tick it again within the same sample.
int32_t TransitionMotile::Tick() {
  if (m_sequence == nullptr || m_sequence->GetTransitionCount() == 0) return kFailed;
  const KaltoOutput* newest = KaltoHistory::GetInstance()->Newest(m_channel);
  const int32_t now = newest != nullptr ? newest->timestamp : 0;
  // The first transition is entered on the first tick, not when the motile is made, so the
  // sequence's start time is that of the first sample it tests.
  if (m_index == -1) {
    m_index = 0;
    m_data.sequenceStartTime = now;
    EnterTransition(m_sequence->GetTransition(0));
  }
  TransitionDefinition* transition = m_sequence->GetTransition(m_index);
  if (transition == nullptr) return kFailed;
  m_data.currentTime = now;
  const int32_t result = transition->Run(m_channel, m_data);
  if (result == kPassed || result == kFailed) transition->Exit(m_channel, m_data);
  if (result != kPassed) return result;
  // A transition with children has tested them itself, so they are skipped: index 2 with 3
  // descendants leads to 6.
  m_index += 1 + transition->GetNumberOfTotalDescendants();
  if (m_index >= m_sequence->GetTransitionCount()) return kComplete;
  TransitionDefinition* next = m_sequence->GetTransition(m_index);
  EnterTransition(next);
  // Describes the latest step forward. The first transition is entered above without setting these
  // fields.
  m_data.enteredType = next->GetRunTimeType();
  m_data.enteredDevice = next->GetDevice();
  m_data.enteredTime = now;
  return kPassed;
}

// --- Machine

Machine::Machine(int32_t channel) : m_channel(channel) {
  // Both lists are reserved in full and kept from shrinking, so motiles can move between them
  // during a sample without new memory while no more than kPooledMotiles are in use.
  m_free.Reserve(kPooledMotiles);
  m_free.SetNoShrink(true);
  for (uint32_t i = 0; i < kPooledMotiles; ++i) {
    if (TransitionMotile* motile = New<TransitionMotile>()) m_free.PushBack(motile);
  }
  m_active.Reserve(kPooledMotiles);
  m_active.SetNoShrink(true);
}

Machine::~Machine() {
  // Moves the active motiles into the pool first, so that the loop below deletes them too.
  ResetMotiles();
  for (uint32_t i = 0; i < m_free.Size(); ++i) Delete(m_free[i]);
}

// The name is kept even when no definition has it, so a later ResolveToDefinition can still find
// one.
void Machine::SetMachineDefinition(const char* name) {
  CopyName(m_definitionName, name);
  ResolveToDefinition();
}

void Machine::SetMachineDefinition(MachineDefinition* definition) {
  m_definition = definition;
  CopyName(m_definitionName, definition != nullptr ? definition->GetName() : "");
}

void Machine::ResolveToDefinition() {
  MachineDefinitionManager* definitions = MachineDefinitionManager::GetInstance();
  m_definition = m_definitionName[0] != '\0' && definitions != nullptr ? definitions->FindByName(m_definitionName)
                                                                        : nullptr;
}

// Clears the filters but not the channel's records, so the history's timestamps continue.
void Machine::Reset() {
  m_timestamp = 0;
  if (KaltoHistory* history = KaltoHistory::GetInstance()) history->ResetFilters(m_channel);
  ResetMotiles();
}

void Machine::SetSequenceEventCallback(SequenceEventCallback callback, const char* sequenceName, void* userData) {
  m_eventCallback = callback;
  CopyName(m_eventFilter, sequenceName);
  m_eventUserData = userData;
}

// Returns 1 once the sample is recorded, even when no definition is set, and 0 without a history.
int32_t Machine::Update(const Input& input) {
  KaltoHistory* history = KaltoHistory::GetInstance();
  if (history == nullptr) return 0;
  m_timestamp = input.timestamp;
  KaltoOutput* newest = history->NewEntry(m_channel, input);
  if (m_definition != nullptr) {
    GenerateAtRestForSequenceReset(*newest);
    // New motiles are made before the rest counts are handed out, so they get theirs and take
    // their first tick in this same sample.
    SpawnAllNewMotiles();
    GeneratePerMotileAtRest(newest);
    // A negative result means that a tick or a deletion went wrong, and every candidate is
    // dropped.
    if (TickMotiles() < 0) ResetMotiles();
    ResetIfAtRest();
  }
  newest->processed = true;
  if (m_definition != nullptr && m_definition->GetRealtimeCallback() != nullptr) {
    m_definition->GetRealtimeCallback()(newest, m_definition->GetRealtimeUserData());
  }
  return 1;
}

void Machine::GenerateAtRestForSequenceReset(const KaltoOutput& newest) {
  m_remoteRestFrames = newest.remoteGestureAtRest ? m_remoteRestFrames + 1 : 0;
  m_nunchukRestFrames = newest.nunchukGestureAtRest ? m_nunchukRestFrames + 1 : 0;
}

void Machine::SpawnAllNewMotiles() {
  SequenceDefinitionManager* sequences = SequenceDefinitionManager::GetInstance();
  if (sequences == nullptr) return;
  // An installed step observer watches one sequence, one candidate at a time.
  if (m_eventCallback != nullptr && m_active.Size() > 0) return;
  for (int32_t e = 0; e < m_definition->GetEntryCount(); ++e) {
    SequenceDefinition* sequence = sequences->FindByName(m_definition->GetEntry(e).sequenceName);
    if (sequence == nullptr || sequence->GetTransitionCount() == 0) continue;
    if (m_eventCallback != nullptr && !SameName(sequence->GetName(), m_eventFilter)) continue;
    // An index of 0 or below means a motile hasn't passed its first transition. One such candidate
    // per sequence is enough; once it advances, another may start beside it. A sequence listed
    // twice in the definition therefore still gets a single waiting motile.
    bool waiting = false;
    for (uint32_t i = 0; i < m_active.Size() && !waiting; ++i) {
      waiting = m_active[i]->GetSequence() == sequence && m_active[i]->GetTransitionIndex() <= 0;
    }
    if (!waiting) NewMotile(sequence);
  }
}

void Machine::GeneratePerMotileAtRest(const KaltoOutput* newest) {
  for (uint32_t i = 0; i < m_active.Size(); ++i) {
    TransitionRuntimeData& data = m_active[i]->GetRuntimeData();
    for (int32_t d = kDeviceRemote; d <= kDeviceNunchuk; ++d) {
      // A motile with its own criteria counts the samples in a row whose linear acceleration is
      // below its threshold. Otherwise it takes the machine's count and a requirement of 0, so one
      // resting sample is already enough.
      if (data.customRestCriteria[d]) {
        const Math::Coordinate3* linear = nullptr;
        if (newest != nullptr) {
          linear = d == kDeviceRemote ? &newest->remoteGestureLinearAccel : &newest->nunchukGestureLinearAccel;
        }
        data.restCount[d] = linear != nullptr && linear->Magnitude() < data.restThreshold[d] ? data.restCount[d] + 1 : 0;
      } else {
        data.restCount[d] = d == kDeviceRemote ? m_remoteRestFrames : m_nunchukRestFrames;
        data.restRequired[d] = 0;
      }
    }
  }
}

int32_t Machine::TickMotiles() {
  int32_t completed = 0;
  bool error = false;
  for (uint32_t i = 0; i < m_active.Size();) {
    TransitionMotile* motile = m_active[i];
    int32_t r = kPassed;
    bool deleted = false;
    // Ticks on while transitions pass, so several steps of a sequence can be completed by one
    // sample.
    while (r == kPassed && !deleted) {
      // Read before Tick moves the index. A motile that hasn't started reports 0, the transition
      // it is about to test.
      const int32_t indexBefore = motile->GetTransitionIndex() < 0 ? 0 : motile->GetTransitionIndex();
      r = motile->Tick();
      if (m_eventCallback != nullptr && motile->GetSequence() != nullptr &&
          SameName(motile->GetSequence()->GetName(), m_eventFilter)) {
        m_eventCallback(SequenceEventCallbackData{m_timestamp, indexBefore, r}, m_eventUserData);
      }
      if (r == kComplete) {
        // Points into the motile only while the callbacks run, because the motile returns to the
        // pool right afterwards.
        m_activeRuntimeData = &motile->GetRuntimeData();
        CallCallback(motile->GetSequence()->GetName());
        m_activeRuntimeData = nullptr;
        ++completed;
      } else if (r < kWait || r > kComplete) {
        // A result outside kWait to kComplete is treated as a failure, and the error makes Update
        // drop all the other motiles too.
        r = kFailed;
        error = true;
      }
      if (r == kFailed || r == kComplete) {
        if (!DeleteMotile(i)) error = true;
        deleted = true;
      } else if (IsADuplicateOfAnOlderState(i)) {
        DeleteMotile(i);
        deleted = true;
      }
    }
    // After a deletion the next motile has moved into slot i, so advancing would skip it.
    if (!deleted) ++i;
  }
  return error ? -1 : completed;
}

void Machine::ResetIfAtRest() {
  for (uint32_t i = 0; i < m_active.Size();) {
    TransitionRuntimeData& data = m_active[i]->GetRuntimeData();
    // Both devices must rest at once, and one sample without rest starts the count again. With
    // maxRestFrames at 10, the motile is deleted on its eleventh resting sample in a row.
    const bool resting = data.restCount[kDeviceRemote] > data.restRequired[kDeviceRemote] &&
                         data.restCount[kDeviceNunchuk] > data.restRequired[kDeviceNunchuk];
    data.restFrames = resting ? data.restFrames + 1 : 0;
    if (data.restFrames > data.maxRestFrames) {
      DeleteMotile(i);
    } else {
      ++i;
    }
  }
}

// Takes a pooled motile, or allocates one when the pool is empty. Appending keeps m_active in
// order of age, which the duplicate test needs.
bool Machine::NewMotile(SequenceDefinition* sequence) {
  TransitionMotile* motile = nullptr;
  if (m_free.Size() > 0) {
    motile = m_free[m_free.Size() - 1];
    m_free.Erase(m_free.Size() - 1);
  } else {
    motile = New<TransitionMotile>();
  }
  if (motile == nullptr) return false;
  if (!m_active.PushBack(motile)) {
    m_free.PushBack(motile);
    return false;
  }
  motile->Reset(m_channel, sequence);
  return true;
}

// The entry leaves m_active even when false is returned, so loops that delete until the list is
// empty still end. The reset with a null sequence exits the current transition before the motile
// is pooled or destroyed.
bool Machine::DeleteMotile(uint32_t index) {
  if (index >= m_active.Size()) return false;
  TransitionMotile* motile = m_active[index];
  m_active.Erase(index);
  motile->Reset(m_channel, nullptr);
  if (!m_free.PushBack(motile)) {
    Delete(motile);
    return false;
  }
  return true;
}

void Machine::ResetMotiles() {
  while (m_active.Size() > 0) DeleteMotile(m_active.Size() - 1);
}

// Of two motiles past the first transition of the same sequence, the one with the lower index is
// older and survives. Waiting motiles are never duplicates.
bool Machine::IsADuplicateOfAnOlderState(uint32_t index) const {
  const TransitionMotile* motile = m_active[index];
  if (motile->GetTransitionIndex() <= 0) return false;
  for (uint32_t i = 0; i < index; ++i) {
    if (m_active[i]->GetSequence() == motile->GetSequence() && m_active[i]->GetTransitionIndex() > 0) return true;
  }
  return false;
}

// Fires the callback of every entry naming the sequence, in list order, so one gesture can trigger
// several.
void Machine::CallCallback(const char* sequenceName) {
  CallbackManager* callbacks = CallbackManager::GetInstance();
  if (m_definition == nullptr || callbacks == nullptr) return;
  for (int32_t e = m_definition->FindNextSequenceByName(sequenceName, -1); e >= 0;
       e = m_definition->FindNextSequenceByName(sequenceName, e)) {
    callbacks->CallCallback(m_channel, m_definition->GetEntry(e).callbackName);
  }
}

// --- MachineManager

MachineManager* MachineManager::GetInstance() {
  if (s_machines == nullptr) {
    s_machines = New<MachineManager>();
    if (s_machines != nullptr) s_machines->Init();
  }
  return s_machines;
}

// Machines are stored at their channel's index. When memory runs out the loop stops, and MachineOf
// returns null for the channels left without one. The first definition is read here, so
// definitions made later don't become the default by themselves.
void MachineManager::Init() {
  MachineDefinitionManager* definitions = MachineDefinitionManager::GetInstance();
  MachineDefinition* first = definitions != nullptr ? definitions->GetDefinition(0) : nullptr;
  m_machines.Reserve(kNumChannels);
  for (int32_t channel = static_cast<int32_t>(m_machines.Size()); channel < kNumChannels; ++channel) {
    Machine* machine = New<Machine>(channel);
    if (machine == nullptr || !m_machines.PushBack(machine)) return;
    if (first != nullptr) {
      machine->SetMachineDefinition(first);
    } else {
      machine->SetMachineDefinition(kDefaultMachine);
    }
  }
}

MachineBase* MachineManager::MachineOf(int32_t channel) const {
  if (channel < 0 || channel >= static_cast<int32_t>(m_machines.Size())) return nullptr;
  return m_machines[static_cast<uint32_t>(channel)];
}

int32_t MachineManager::UpdateMachineOnChannel(int32_t channel, const Input& input) {
  MachineBase* machine = MachineOf(channel);
  return machine != nullptr ? machine->Update(input) : 0;
}

// True means that the channel has a machine, not that the name was found. An unknown name leaves
// the machine without a definition: samples are still recorded, but no sequence runs.
bool MachineManager::SetActiveConfigOnChannel(int32_t channel, const char* name) {
  MachineBase* machine = MachineOf(channel);
  if (machine == nullptr) return false;
  MachineDefinitionManager* definitions = MachineDefinitionManager::GetInstance();
  machine->SetMachineDefinition(definitions != nullptr ? definitions->FindByName(name) : nullptr);
  return true;
}

int32_t MachineManager::GetNewTimestamp(int32_t channel) const {
  KaltoHistory* history = KaltoHistory::GetInstance();
  return MachineOf(channel) != nullptr && history != nullptr ? history->GetNewTimestamp(channel) : 0;
}

void MachineManager::ResetMachines() {
  for (uint32_t i = 0; i < m_machines.Size(); ++i) m_machines[i]->Reset();
}

}  // namespace ZQ::Kalto
