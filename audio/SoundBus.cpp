/*
 * Turns rows of a bus table into running fades and lays their offsets onto scheduled sounds and
 * the music. SoundBusMan checks a table once and keeps each row's key; an activation compares
 * those keys and builds a SoundBus from each match, holding at most one per target. Update moves
 * the active fades on, and ApplyActiveBuses then hands the current offsets to one entry, so
 * entries see a step only after Update has made it. A finished fade stays in the list and its end
 * values keep applying until another row takes its target or the table is dropped.
 */
#include "audio/SoundBus.h"

#include <algorithm>
#include <string>

#include "audio/SoundEntry.h"
#include "audio/UberColumns.h"
#include "core/Print.h"

namespace Vantor {

namespace {

constexpr size_t kMostBusRowsPerActivation = 64;
constexpr size_t kMostBuses = 64;

// Change per tick of a linear fade: from 0 to -0.5 in 50 ticks gives -0.01. A time of 0 can't be
// divided by, so the whole difference is returned, and Update sets the exact target in its first
// step anyway.
float SoundBusRate(float target, float start, float time) {
  const float difference = (1.0f + target) - (1.0f + start);
  return time > 0.0f ? difference / time : difference;
}

}  // namespace

int SoundBus::SetSoundBus(const uint8_t* row, const ColumnMap* columns, int count) {
  for (int i = 0; i < count; ++i) {
    bool read = false;
    const int32_t v = ReadBusCell(row + static_cast<uint32_t>(columns[i].offset), columns[i].type, read);
    if (!read) continue;
    switch (static_cast<uint32_t>(columns[i].crc)) {
      case kBusColumnName: m_nameCrc = static_cast<uint32_t>(v); break;
      case kBusColumnTarget: m_target = static_cast<uint32_t>(v); break;
      // Percent to offset: a cell of -50 gives -0.5, which makes the factor 1 + offset equal 0.5.
      case kBusColumnVolume: m_volumeTarget = static_cast<float>(v) / 100.0f; break;
      case kBusColumnVolumeTime: m_volumeTime = static_cast<float>(v); break;
      case kBusColumnPitch: m_pitchTarget = static_cast<float>(v) / 100.0f; break;
      case kBusColumnPitchTime: m_pitchTime = static_cast<float>(v); break;
      case kBusColumnFx: m_fxTarget = static_cast<float>(v) / 100.0f; break;
      case kBusColumnFxTime: m_fxTime = static_cast<float>(v); break;
      case kBusColumnFxBus: m_fxBus = static_cast<int8_t>(v); break;
      default: break;
    }
  }
  m_totalTime = std::max({m_volumeTime, m_pitchTime, m_fxTime});
  return 1;
}

int SoundBus::ActivateBus(float volumeStart, float pitchStart) {
  if (m_active) return 0;
  m_volumeRate = SoundBusRate(m_volumeTarget, volumeStart, m_volumeTime);
  m_pitchRate = SoundBusRate(m_pitchTarget, pitchStart, m_pitchTime);
  // The send has no start offset: it begins at 0 again even when this bus replaces one for the
  // same target, while volume and pitch carry on.
  m_fxRate = SoundBusRate(m_fxTarget, 0.0f, m_fxTime);
  m_volume = volumeStart;
  m_pitch = pitchStart;
  m_fx = 0.0f;
  m_elapsed = 0.0f;
  m_active = true;
  return 1;
}

void SoundBus::CallMusicSetters(float volume, float pitch) const {
  if (m_target != kMusicBusTarget) return;
  if (m_musicVolume != nullptr) m_musicVolume(1.0f + volume);
  if (m_musicPitch != nullptr) m_musicPitch(1.0f + pitch);
}

void SoundBus::Update(float dt) {
  m_volume += m_volumeRate * dt;
  m_pitch += m_pitchRate * dt;
  m_fx += m_fxRate * dt;
  m_elapsed += dt;
  // The bus stays active until its slowest fade ends. Quicker ones overshoot and are pinned below:
  // with a volume time of 10 and steps of 4, the third step has 12 elapsed and sets the volume
  // target exactly.
  if (m_elapsed >= m_totalTime) {
    m_active = false;
    m_elapsed = m_totalTime;
  }
  if (m_elapsed >= m_volumeTime) m_volume = m_volumeTarget;
  if (m_elapsed >= m_pitchTime) m_pitch = m_pitchTarget;
  if (m_elapsed >= m_fxTime) m_fx = m_fxTarget;
  CallMusicSetters(m_volume, m_pitch);
}

void SoundBus::UpdateImmediate() {
  m_active = false;
  m_elapsed = m_totalTime;
  m_volume = m_volumeTarget;
  m_pitch = m_pitchTarget;
  m_fx = m_fxTarget;
  CallMusicSetters(m_volumeTarget, m_pitchTarget);
}

int SoundBus::RetroFit(SoundEntry* entry) {
  if (entry == nullptr || entry->GetBusID() != m_target) return 0;
  entry->SetBusVolume(1.0f + m_volume);
  entry->SetBusPitch(1.0f + m_pitch);
  // Setting both to their own values raises the entry's change flags; without them
  // UpDateSoundParams would not send volume and pitch again.
  entry->SetVolume(entry->GetVolume());
  entry->SetPitch(entry->GetPitch());
  entry->SetFxLevel(m_fxBus, m_fx);
  return 1;
}

int SoundBus::UpdateBusEntry(SoundEntry* entry, float) { return RetroFit(entry); }

int SoundBusMan::InitBusManFromFile(uint8_t* image, size_t bytes, const char* file) {
  // Done first, so a refused table leaves the manager with none instead of the previous one.
  Shutdown();
  std::string why;
  UberTableView view;
  if (!OpenUberTable(image, bytes, UberReader::kBus, view, why)) {
    PRINT_string(PRINT_CHANNEL_ALERT, "bus table %s: %s\n", file, why.c_str());
    return 0;
  }
  int keyColumn = 0;  // the table has a type-9 column: OpenUberTable checked it
  for (int i = 0; i < view.columnCount; ++i) {
    if (view.columns[i].type == 9u) {
      keyColumn = i;
      break;
    }
  }
  std::vector<uint32_t> keys(static_cast<size_t>(view.rowCount), 0);
  bool anyKey = false;
  for (int r = 0; r < view.rowCount; ++r) {
    bool read = false;
    keys[static_cast<size_t>(r)] = static_cast<uint32_t>(
        ReadBusCell(UberRow(view, r) + static_cast<uint32_t>(view.columns[keyColumn].offset), 9, read));
    anyKey = anyKey || keys[static_cast<size_t>(r)] != 0;
  }
  if (!anyKey) {
    PRINT_string(PRINT_CHANNEL_ALERT, "bus table %s: every row's key is 0\n", file);
    return 0;
  }
  m_table = view;
  m_rowKeys = std::move(keys);
  // Room for the full limit at once, so activations never reallocate the list.
  m_buses.reserve(kMostBuses);
  return 1;
}

void SoundBusMan::Shutdown() {
  m_table = UberTableView{};
  m_rowKeys.clear();
  m_buses.clear();
  m_lastActivated = 0;
  m_paused = false;
}

void SoundBusMan::Update(float dt) {
  if (!HasTable() || m_paused) return;
  for (SoundBus& bus : m_buses) {
    if (bus.IsActive()) bus.Update(dt);
  }
}

int SoundBusMan::ActivateBus(uint32_t crc) {
  if (!HasTable()) return -1;
  m_lastActivated = crc;
  size_t collected = 0;
  for (int r = 0; r < m_table.rowCount && collected < kMostBusRowsPerActivation; ++r) {
    // Several rows may share a key, usually to reach several targets. A crc of 0 activates
    // nothing, since 0 marks an ignored row.
    if (m_rowKeys[static_cast<size_t>(r)] != crc || crc == 0) continue;
    ++collected;
    SoundBus bus;
    bus.SetSoundBus(UberRow(m_table, r), m_table.columns, m_table.columnCount);
    bus.SetMusicSetters(m_musicVolume, m_musicPitch);
    float volumeStart = 0.0f;
    float pitchStart = 0.0f;
    const auto same = std::find_if(m_buses.begin(), m_buses.end(),
                                   [&](const SoundBus& b) { return b.GetTarget() == bus.GetTarget(); });
    if (same != m_buses.end()) {
      // Read before the erase, which invalidates the iterator. A fade cut off at -0.3 goes on from
      // -0.3 instead of jumping back to 0.
      volumeStart = same->GetVolumeOffset();
      pitchStart = same->GetPitchOffset();
      m_buses.erase(same);
    } else if (m_buses.size() >= kMostBuses) {
      PRINT_string(PRINT_CHANNEL_ALERT, "bus %08X: more than 64 targets, its row is not used\n", crc);
      continue;
    }
    bus.ActivateBus(volumeStart, pitchStart);
    m_buses.push_back(bus);
  }
  return 1;
}

int SoundBusMan::ActivateBusImmediate(uint32_t crc) {
  if (!HasTable()) return 0;
  ActivateBus(crc);
  for (SoundBus& bus : m_buses) {
    if (bus.IsActive()) bus.UpdateImmediate();
  }
  return 1;
}

void SoundBusMan::RetroFitNewSound(SoundEntry* entry) {
  if (!HasTable()) return;
  // Finished buses count too, so a sound started after a fade gets the mix in force. This also
  // works while paused, unlike ApplyActiveBuses.
  for (SoundBus& bus : m_buses) bus.RetroFit(entry);
}

void SoundBusMan::ApplyActiveBuses(SoundEntry* entry, float dt) {
  if (!HasTable() || m_paused) return;
  for (SoundBus& bus : m_buses) bus.UpdateBusEntry(entry, dt);
}

}  // namespace Vantor
