#pragma once
// The table that binds gesture callback names to the game's functions, and calls them
// with the channel's newest output record. One instance, in platform memory.

#include <cstdint>

#include "input/KaltoTypes.h"

namespace ZQ::Kalto {

class CallbackManager {
 public:
  struct CallbackEntry {
    char name[64];  // at most 63 characters used
    Callback callback;
    void* userData;
  };

  // The manager; created (and given its 50 reserved entries) on first use, null when
  // the platform has no memory for it.
  static CallbackManager* GetInstance();
  void Init();
  // Appends the entry (the name cut to 63 characters) unless the name is registered;
  // returns the table's health.
  bool RegisterCallback(const char* name, Callback callback, void* userData);
  // The first entry with the name, or -1.
  int32_t FindCallback(const char* name) const;
  // Calls the named callback with the channel's newest record (null when the channel's
  // history is empty); nothing for a name not registered.
  void CallCallback(int32_t channel, const char* name);
  const CallbackEntry& Entry(int32_t index) const { return m_entries[static_cast<uint32_t>(index)]; }
  uint32_t Count() const { return m_entries.Size(); }

 private:
  KaltoVector<CallbackEntry> m_entries;
};

}  // namespace ZQ::Kalto
