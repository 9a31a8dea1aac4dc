/*
 * Keeps the named gesture callbacks in one table, created on first use and searched from the
 * front. Registration fills the table; a completed gesture's name is later looked up in it and the
 * function found is called with the channel's newest record.
 */
#include "input/KaltoCallbackManager.h"

#include <cstring>

#include "input/KaltoHistory.h"

namespace ZQ::Kalto {
namespace {

constexpr uint32_t kReservedEntries = 50;
CallbackManager* s_manager = nullptr;

}  // namespace

CallbackManager* CallbackManager::GetInstance() {
  if (s_manager == nullptr) {
    s_manager = New<CallbackManager>();
    if (s_manager != nullptr) s_manager->Init();
  }
  return s_manager;
}

void CallbackManager::Init() { m_entries.Reserve(kReservedEntries); }

bool CallbackManager::RegisterCallback(const char* name, Callback callback, void* userData) {
  if (name == nullptr) return m_entries.Healthy();
  // The first registration of a name stays: a second one keeps the old function and user data, and
  // still returns the table's health.
  if (FindCallback(name) >= 0) return m_entries.Healthy();
  // The entry starts zeroed and the copy stops one byte short, so the name always ends in a zero.
  CallbackEntry entry{};
  std::strncpy(entry.name, name, sizeof entry.name - 1);
  entry.callback = callback;
  entry.userData = userData;
  m_entries.PushBack(entry);
  return m_entries.Healthy();
}

int32_t CallbackManager::FindCallback(const char* name) const {
  if (name == nullptr) return -1;
  for (uint32_t i = 0; i < m_entries.Size(); ++i) {
    if (std::strncmp(m_entries[i].name, name, sizeof m_entries[i].name) == 0) return static_cast<int32_t>(i);
  }
  return -1;
}

void CallbackManager::CallCallback(int32_t channel, const char* name) {
  const int32_t index = FindCallback(name);
  if (index < 0) return;
  const CallbackEntry& entry = m_entries[static_cast<uint32_t>(index)];
  // A name may be registered with a null function; calling it does nothing.
  if (entry.callback == nullptr) return;
  KaltoHistory* history = KaltoHistory::GetInstance();
  entry.callback(history != nullptr ? history->Newest(channel) : nullptr, entry.userData);
}

}  // namespace ZQ::Kalto
