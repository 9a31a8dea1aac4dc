/*
 * Builds gesture definitions by name and forwards machine calls to one wrapped machine. Authoring
 * calls look their target up in the definition managers each time, so a sequence must exist before
 * transitions are added to it, and a transition before its parameters are set. Making a machine
 * definition, sequence or transition first resets the machines, so that no candidate is left
 * standing on an index that an insertion shifts. Failures come back as false or null.
 */
#include "input/KaltoSequenceEditor.h"

#include "input/KaltoDefinitions.h"
#include "input/KaltoHistory.h"

namespace ZQ::Kalto {
namespace {

// Stays null until a machine for the channel is found and platform memory is had; nothing here
// destroys it.
SequenceEditor* s_editor = nullptr;
const Math::Coordinate3 kDefaultDirection{10.0f, 20.0f, 40.0f};
const Math::Coordinate3 kNoAxis{};

void ResetEveryMachine() {
  if (MachineManager* machines = MachineManager::GetInstance()) machines->ResetMachines();
}

// Null both for an unknown name and when there is no manager, so callers need a single test.
SequenceDefinition* FindSequence(const char* name) {
  SequenceDefinitionManager* sequences = SequenceDefinitionManager::GetInstance();
  return sequences != nullptr ? sequences->FindByName(name) : nullptr;
}

// A new transition of the type with the editor's defaults.
TransitionDefinition* MakeWithEditorDefaults(int32_t type, SequenceDefinition& sequence, int32_t index) {
  TransitionDefinition* transition = Factory::MakeTransition(type);
  if (transition == nullptr) return nullptr;
  // The casts rely on the factory having made the class that belongs to the type; a type added
  // here must match it there.
  switch (type) {
    case kTypeMagnitudePeak:
      static_cast<MagnitudePeak*>(transition)->Set(0, kDefaultDirection, 0.0f, 1200.0f, 45.0f, false, false, false,
                                                   kNoAxis);
      break;
    case kTypeMagnitudeThreshold:
      static_cast<MagnitudeThreshold*>(transition)->Set(0, kDefaultDirection, false, false, 100.0f, 45.0f, 45.0f,
                                                        false, false, false, kNoAxis);
      break;
    case kTypeAccelerometerAtRest:
      static_cast<AccelerometerAtRest*>(transition)->Set(0, false, false, false);
      break;
    case kTypeAccelerometerOrientation:
      static_cast<AccelerometerOrientation*>(transition)->Set(0, kDefaultDirection, false, false, false, 100.0f,
                                                              45.0f);
      break;
    case kTypeAtRestResetDelay:
      static_cast<AtRestResetDelay*>(transition)->Set(true, 0);
      break;
    case kTypeDualDeviceTransition: {
      // The two transitions now at the index become its children and follow it.
      const bool twoFollow = sequence.GetTransitionCount() >= index + 2;
      // With three transitions and index 1, those at 1 and 2 become the children, and move to 2
      // and 3 once this one is inserted. With only two transitions, 1 + 2 exceeds the count and
      // both children are null.
      static_cast<DualDeviceTransition*>(transition)
          ->Set(twoFollow ? sequence.GetTransition(index) : nullptr,
                twoFollow ? sequence.GetTransition(index + 1) : nullptr, false, false);
      break;
    }
    case kTypeAtRestSetCriteria:
      static_cast<AtRestSetCriteria*>(transition)->Set(0, true, 10.0f, 0);
      break;
    case kTypeAccelerometerAtRestInPast:
      static_cast<AccelerometerAtRestInPast*>(transition)
          ->Set(0, 100.0f, true, true, true, 0, 3, 0, 1, false, false, false, kNoAxis);
      break;
    // A type without a case above keeps the values the factory gave it.
    default:
      break;
  }
  return transition;
}

}  // namespace

SequenceEditor* SequenceEditor::GetInstance() {
  if (s_editor == nullptr) {
    MachineManager* machines = MachineManager::GetInstance();
    MachineBase* machine = machines != nullptr ? machines->MachineOf(kChannel) : nullptr;
    // A failed attempt leaves the pointer null, so the next call tries again.
    if (machine != nullptr) s_editor = New<SequenceEditor>(machine);
  }
  return s_editor;
}

// The reset happens even when the name is then refused.
bool SequenceEditor::MachineNew(const char* name) {
  ResetEveryMachine();
  MachineDefinitionManager* definitions = MachineDefinitionManager::GetInstance();
  return definitions != nullptr && definitions->New(name) != nullptr;
}

// Unlike the calls that make something new, this resets no machine. The definition must exist
// already; the checks on the sequence and callback are left to AddSequence.
bool SequenceEditor::MachineAddSequence(const char* machineName, const char* sequenceName, const char* callbackName,
                                        bool checkCallback) {
  MachineDefinitionManager* definitions = MachineDefinitionManager::GetInstance();
  MachineDefinition* definition = definitions != nullptr ? definitions->FindByName(machineName) : nullptr;
  return definition != nullptr && definition->AddSequence(sequenceName, callbackName, checkCallback);
}

bool SequenceEditor::SequenceNew(const char* name) {
  ResetEveryMachine();
  SequenceDefinitionManager* sequences = SequenceDefinitionManager::GetInstance();
  return sequences != nullptr && sequences->New(name) != nullptr;
}

bool SequenceEditor::TransitionNew(const char* sequenceName, int32_t type) {
  ResetEveryMachine();
  SequenceDefinition* sequence = FindSequence(sequenceName);
  // The count as index means append: with three transitions the new one goes to 3. A dual-device
  // transition added this way gets null children, since none follow it.
  return sequence != nullptr && TransitionNew(sequenceName, type, sequence->GetTransitionCount());
}

bool SequenceEditor::TransitionNew(const char* sequenceName, int32_t type, int32_t index) {
  ResetEveryMachine();
  SequenceDefinition* sequence = FindSequence(sequenceName);
  // Checked before anything is made, so a refused type or index leaves nothing to free. The upper
  // type bound is exclusive, while an index equal to the count is allowed and appends.
  if (sequence == nullptr || type < kTypeMagnitudePeak || type >= kNumFactoryTypes) return false;
  if (index < 0 || index > sequence->GetTransitionCount()) return false;
  // Made before the insertion, while the children of a dual-device transition are still found at
  // the index and the one after it.
  TransitionDefinition* transition = MakeWithEditorDefaults(type, *sequence, index);
  if (transition == nullptr) return false;
  if (!sequence->AddTransition(transition, index)) {
    // A refused transition still belongs to this call and would leak if not deleted; an accepted
    // one is left to the sequence.
    DeleteTransition(transition);
    return false;
  }
  return true;
}

MagnitudeThreshold* SequenceEditor::TransitionGetAsMagnitudeThreshold(const char* sequenceName, int32_t index) {
  SequenceDefinition* sequence = FindSequence(sequenceName);
  TransitionDefinition* transition = sequence != nullptr ? sequence->GetTransition(index) : nullptr;
  // The type is tested first because the static_cast checks nothing. The result is the sequence's
  // own transition, so changes through it take effect in place.
  if (transition == nullptr || transition->GetRunTimeType() != kTypeMagnitudeThreshold) return nullptr;
  return static_cast<MagnitudeThreshold*>(transition);
}

// Replaces the whole parameter set at once: a caller changing one value must pass the others
// again. No machine is reset here.
bool SequenceEditor::TransitionSetMagnitudeThreshold(const char* sequenceName, int32_t index, int32_t device,
                                                     const Math::Coordinate3& direction, bool passOnRelease,
                                                     bool passWhileMatched, float threshold, float matchAngle,
                                                     float failAngle, bool useGestureVector, bool project,
                                                     bool remove, const Math::Coordinate3& axis) {
  MagnitudeThreshold* transition = TransitionGetAsMagnitudeThreshold(sequenceName, index);
  if (transition == nullptr) return false;
  transition->Set(device, direction, passOnRelease, passWhileMatched, threshold, matchAngle, failAngle,
                  useGestureVector, project, remove, axis);
  return true;
}

void SequenceEditor::SetMachineDefinition(const char* name) { m_machine->SetMachineDefinition(name); }
void SequenceEditor::SetMachineDefinition(MachineDefinition* definition) {
  m_machine->SetMachineDefinition(definition);
}
const char* SequenceEditor::GetMachineDefinitionName() const { return m_machine->GetMachineDefinitionName(); }
bool SequenceEditor::IsMachineDefinitionAttached() const { return m_machine->IsMachineDefinitionAttached(); }
int32_t SequenceEditor::Update(const Input& input) { return m_machine->Update(input); }
void SequenceEditor::Reset() {
  m_machine->Reset();
  // The filters live in the history, kept by channel, so the wrapped machine's id selects them;
  // without a history this step is skipped.
  if (KaltoHistory* history = KaltoHistory::GetInstance()) history->ResetFilters(m_machine->GetControllerId());
}
void SequenceEditor::ResetSequences() { m_machine->ResetSequences(); }
void SequenceEditor::ResolveToDefinition() { m_machine->ResolveToDefinition(); }
int32_t SequenceEditor::GetControllerId() const { return m_machine->GetControllerId(); }
// The data belongs to the wrapped machine, whose pointer is passed on as it is and may be null.
TransitionRuntimeData* SequenceEditor::GetActiveTransitionRuntimeData() const {
  return m_machine->GetActiveTransitionRuntimeData();
}

}  // namespace ZQ::Kalto
