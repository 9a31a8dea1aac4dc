/*
 * Keeps the list of scheduled sounds and moves each from request to removal. AddSounds copies pool
 * entries into fixed storage blocks under a common handle. Update then refreshes positions and
 * buses, starts or updates the entries whose delay is over, and lastly removes the marked ones.
 * Most endings only set the removal mark, and the clean-up does the voice counting, end notice and
 * stop; RemoveHandle does this work at once. The list holds pointers into the blocks, so these
 * must not move while entries live.
 */
#include "audio/SoundSchedule.h"

#include <algorithm>
#include <new>

#include "audio/SoundEntryPool.h"
#include "audio/SoundMan.h"

namespace Vantor {

namespace {

bool ScheduleDisabled() { return SoundMan::Instance()->IsSoundDisabled(); }

}  // namespace

void SoundSchedule::Init() {
  // The size test lets a second call leave the blocks alone, since resizing could move them under
  // live entries.
  if (m_bankBlocks.size() < kMostScheduledBankEntries) {
    m_bankBlocks.resize(kMostScheduledBankEntries);
    m_bankUsed.assign(kMostScheduledBankEntries, false);
  }
  if (m_streamBlocks.size() < kMostScheduledStreamEntries) {
    m_streamBlocks.resize(kMostScheduledStreamEntries);
    m_streamUsed.assign(kMostScheduledStreamEntries, false);
  }
  m_scheduled.reserve(kMostScheduledEntries);
  m_startList.reserve(kMostScheduledEntries);
}

void SoundSchedule::Shutdown() {
  // Stopping comes first because RemoveAt only destroys. The entries must be gone before their
  // blocks are freed.
  StopAllSounds();
  while (!m_scheduled.empty()) RemoveAt(m_scheduled.size() - 1);
  m_bankBlocks = {};
  m_bankUsed = {};
  m_streamBlocks = {};
  m_streamUsed = {};
  m_scheduled = {};
  m_startList = {};
}

// Entries stay in the list and keep their blocks; removal is a separate step.
void SoundSchedule::StopAllSounds() {
  for (SoundEntry* entry : m_scheduled) entry->Stop();
}

uint32_t SoundSchedule::AddSounds(const SoundEntryPool& pool) {
  if (ScheduleDisabled() || pool.IsEmpty()) return 0;
  ++m_handleCounter;
  // 0 is the failure result, so a counter that wraps past 0xFFFFFFFF must not hand it out.
  if (m_handleCounter == 0) m_handleCounter = 99;
  const uint32_t handle = m_handleCounter;
  for (int i = 0; i < pool.GetCount(); ++i) {
    SoundEntry* entry = pool.GetEntry(i);
    m_busMan.RetroFitNewSound(entry);
    entry->SetSoundHandle(handle);
    if (entry->IsUpdate()) {
      entry->Calculate3D();
      // An inaudible one-shot ends at once without playing.
      if (entry->CalculateVolDistance() * entry->GetBusVolume() <= 0.0f && !entry->IsLooping() &&
          !entry->IsOnPlayer()) {
        // The entry is still scheduled. With its delay at 0, the next commit gives its start
        // notice but leaves it off the start list because of the mark, and the clean-up after it
        // handles the end notice, so the owner need not wait out the delay.
        entry->SetMarkedForRemoval(true);
        entry->SetDelay(0.0f);
      }
    }
    if (Add(entry) < 0) return 0;
    // The scheduled copy now carries the voice the entry counted.
    entry->SetVoiceLimitRow(-1);
  }
  return handle;
}

int SoundSchedule::Add(SoundEntry* entry) {
  if (entry->AtVoiceLimit()) {
    // The list is in order of adding, so the first match is the oldest sound of that alias and
    // group. Its voice passes to the newcomer: with a limit of 3 the count stayed at 3, and
    // clearing the old entry's row keeps its removal from lowering it to 2.
    for (SoundEntry* other : m_scheduled) {
      if (other->GetAliasCRC() == entry->GetAliasCRC() && other->GetAliasGroup() == entry->GetAliasGroup() &&
          !other->IsMarkedForRemoval()) {
        other->SetMarkedForRemoval(true);
        other->SetVoiceLimitRow(-1);
        break;
      }
    }
  }
  // A sound marked just above still holds its block until the clean-up, so the newcomer needs a
  // free one of its own.
  if (m_scheduled.size() >= kMostScheduledEntries) return -4;
  SoundEntry* copy = nullptr;
  if (entry->GetTypeID() == 0) {
    const auto free = std::find(m_bankUsed.begin(), m_bankUsed.end(), false);
    if (free == m_bankUsed.end()) return -4;
    const size_t slot = static_cast<size_t>(free - m_bankUsed.begin());
    copy = new (m_bankBlocks[slot].bytes) SoundEntryBank(static_cast<const SoundEntryBank&>(*entry));
    m_bankUsed[slot] = true;
    ++m_bankCount;
  } else {
    const auto free = std::find(m_streamUsed.begin(), m_streamUsed.end(), false);
    if (free == m_streamUsed.end()) return -4;
    const size_t slot = static_cast<size_t>(free - m_streamUsed.begin());
    copy = new (m_streamBlocks[slot].bytes) SoundEntryStream(static_cast<const SoundEntryStream&>(*entry));
    m_streamUsed[slot] = true;
    ++m_streamCount;
  }
  m_scheduled.push_back(copy);
  return 0;
}

void SoundSchedule::Update(float dt) {
  if (ScheduleDisabled()) return;
  const bool occlusionChanging = SoundMan::Instance()->IsOcclusionChanging();
  m_busMan.Update(dt);
  // By index: an update callback may schedule new sounds (a vehicle changing loops).
  for (size_t i = 0; i < m_scheduled.size(); ++i) {
    SoundEntry* entry = m_scheduled[i];
    if (entry->IsUpdate()) entry->Calculate3D();
    if (occlusionChanging && entry->IsOccluded()) entry->SetVolume(entry->GetVolume());
    if (entry->GetDelay() <= 0.0f) m_busMan.ApplyActiveBuses(entry, dt);
    if (entry->IsNotifyCallbackSet(kSoundCBUpdate)) {
      entry->SetCallbackNumTicks(dt);
      entry->DoNotifyCallback(kSoundCBUpdate);
    }
  }
  // The commit marks faded, finished and failed entries, so cleaning after it removes them in the
  // same frame.
  CommitSNDSounds(dt);
  CleanListandCallBackObj();
}

// True when another entry of the handle that asks for the start notice has started,
// or starts this frame: a pool's entries starting together notify once.
bool SoundSchedule::HandleHasStartedStarter(const SoundEntry* entry) const {
  for (const SoundEntry* other : m_scheduled) {
    if (other == entry || other->GetSoundHandle() != entry->GetSoundHandle() ||
        !other->IsNotifyCallbackSet(kSoundCBStart)) {
      continue;
    }
    if (other->GetPlayHandle() >= 0) return true;
    // The start list is being filled by the pass that asks. Of two entries starting in one frame,
    // the second finds the first here, as it has no play handle until the pass is over.
    if (std::find(m_startList.begin(), m_startList.end(), other) != m_startList.end()) return true;
  }
  return false;
}

void SoundSchedule::CommitSNDSounds(float dt) {
  if (ScheduleDisabled()) return;
  const bool paused = SoundMan::Instance()->IsPaused();
  m_startList.clear();
  for (SoundEntry* entry : m_scheduled) {
    if (entry->GetDelay() > 0.0f) {
      // The entry waits for the next frame even when this brings it to 0: a delay of 2.0 at one
      // tick per frame becomes 1.0, then 0, and the sound starts in the third frame.
      if (!paused) entry->SetDelay(entry->GetDelay() - dt);
      continue;
    }
    if (entry->GetPlayHandle() < 0) {
      if (entry->IsNotifyCallbackSet(kSoundCBStart) && !HandleHasStartedStarter(entry)) {
        entry->DoNotifyCallback(kSoundCBStart);
      }
      // An entry already marked gets its start notice but is not played.
      if (!entry->IsMarkedForRemoval()) m_startList.push_back(entry);
      continue;
    }
    if (entry->GetParamFlags() != 0) entry->UpDateSoundParams();
    if (entry->CheckFade() != 0) entry->SetMarkedForRemoval(true);
    if (!entry->IsLooping() && entry->IsFinished()) entry->SetMarkedForRemoval(true);
  }
  for (SoundEntry* entry : m_startList) {
    if (entry->Play() < 0) {
      entry->SetMarkedForRemoval(true);
    } else if (entry->GetParamFlags() != 0) {
      entry->UpDateSoundParams();
    }
  }
  m_startList.clear();
}

// If A, B and C share a handle and A ends first, unmarked B keeps A silent. When B and C are later
// marked together, B clears C's callback and notifies for both.
void SoundSchedule::FireEndOnce(size_t index) {
  SoundEntry* entry = m_scheduled[index];
  // Only the handle's last entry with an end callback notifies: an unmarked one still
  // to go will; marked ones met before it are silenced.
  for (SoundEntry* other : m_scheduled) {
    if (other == entry || other->GetSoundHandle() != entry->GetSoundHandle() ||
        !other->IsNotifyCallbackSet(kSoundCBEnd)) {
      continue;
    }
    if (!other->IsMarkedForRemoval()) return;
    other->ClearNotifyCallback();
  }
  entry->DoNotifyCallback(kSoundCBEnd);
}

void SoundSchedule::CleanListandCallBackObj() {
  if (ScheduleDisabled()) return;
  size_t i = 0;
  while (i < m_scheduled.size()) {
    SoundEntry* entry = m_scheduled[i];
    if (entry->GetSoundHandle() == static_cast<uint32_t>(kNoSoundHandle)) entry->SetMarkedForRemoval(true);
    if (!entry->IsMarkedForRemoval()) {
      ++i;
      continue;
    }
    // The voice is given back before the end notice, so a callback that plays the same alias again
    // meets the lowered count.
    if (entry->GetVoiceLimitRow() >= 0) SoundMan::Instance()->DecrementVoiceLimit(entry->GetVoiceLimitRow());
    if (entry->IsNotifyCallbackSet(kSoundCBEnd)) {
      FireEndOnce(i);
      // The callback may have removed or added sounds (a script resuming on the end):
      // find the entry again, and go on without it when the callback removed it.
      const auto at = std::find(m_scheduled.begin(), m_scheduled.end(), entry);
      if (at == m_scheduled.end()) continue;
      i = static_cast<size_t>(at - m_scheduled.begin());
    }
    entry->Stop();
    // The index stays put, because the erase moves the next entry into this place.
    RemoveAt(i);
  }
}

// Gives no notice, stops nothing and leaves voice counts alone; callers do that first. Each entry
// was built at the start of its block, so its distance from the first block is the slot to free.
void SoundSchedule::RemoveAt(size_t index) {
  SoundEntry* entry = m_scheduled[index];
  m_scheduled.erase(m_scheduled.begin() + static_cast<std::ptrdiff_t>(index));
  const auto* address = reinterpret_cast<const unsigned char*>(entry);
  if (entry->GetTypeID() == 0) {
    const size_t slot = static_cast<size_t>(reinterpret_cast<const BankBlock*>(address) - m_bankBlocks.data());
    entry->~SoundEntry();
    m_bankUsed[slot] = false;
    --m_bankCount;
  } else {
    const size_t slot = static_cast<size_t>(reinterpret_cast<const StreamBlock*>(address) - m_streamBlocks.data());
    entry->~SoundEntry();
    m_streamUsed[slot] = false;
    --m_streamCount;
  }
}

// Removes entries straight away instead of marking them. Only the first entry found for the handle
// can give the end notice; if it has no end callback set, none is given.
void SoundSchedule::RemoveHandle(uint32_t handle, bool withCallback) {
  if (ScheduleDisabled()) return;
  bool first = true;
  size_t i = 0;
  while (i < m_scheduled.size()) {
    SoundEntry* entry = m_scheduled[i];
    if (entry->GetSoundHandle() != handle) {
      ++i;
      continue;
    }
    if (withCallback && first && entry->IsNotifyCallbackSet(kSoundCBEnd)) {
      entry->DoNotifyCallback(kSoundCBEnd);
      entry->ClearNotifyCallback();
    }
    first = false;
    if (entry->GetVoiceLimitRow() >= 0) SoundMan::Instance()->DecrementVoiceLimit(entry->GetVoiceLimitRow());
    entry->Stop();
    RemoveAt(i);
  }
}

void SoundSchedule::RemoveSound(uint32_t handle) { RemoveHandle(handle, false); }

void SoundSchedule::RemoveSoundWithCallback(uint32_t handle) { RemoveHandle(handle, true); }

// The pointers refer to the schedule's own entries and are valid only until those are removed.
void SoundSchedule::GetSoundEntries(uint32_t handle, std::vector<SoundEntry*>& list) const {
  list.clear();
  if (ScheduleDisabled()) return;
  for (SoundEntry* entry : m_scheduled) {
    if (entry->GetSoundHandle() == handle) list.push_back(entry);
  }
}

// Appends to the list without clearing it, unlike GetSoundEntries, and returns only the number
// added.
int SoundSchedule::GetAllStreams(std::vector<SoundEntryStream*>& list) const {
  if (ScheduleDisabled()) return 0;
  int count = 0;
  for (SoundEntry* entry : m_scheduled) {
    if (entry->GetTypeID() != 1) continue;
    list.push_back(static_cast<SoundEntryStream*>(entry));
    ++count;
  }
  return count;
}

int SoundSchedule::GetAllBankSounds(std::vector<SoundEntryBank*>& list) const {
  if (ScheduleDisabled()) return 0;
  int count = 0;
  for (SoundEntry* entry : m_scheduled) {
    if (entry->GetTypeID() != 0) continue;
    list.push_back(static_cast<SoundEntryBank*>(entry));
    ++count;
  }
  return count;
}

// 0 means that no scheduled stream uses the channel.
uint32_t SoundSchedule::GetSoundHandleFromStreamHandle(int channel) const {
  for (SoundEntry* entry : m_scheduled) {
    if (entry->GetTypeID() == 1 && entry->GetStreamHandle() == channel) return entry->GetSoundHandle();
  }
  return 0;
}

}  // namespace Vantor
