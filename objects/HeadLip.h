#pragma once
// Jaw movement of speaking heads. Every speaker carries a HeadLip: at the same time the
// filter definition the sound engine attaches to its voice streams and its look-at
// source during a dialogue. As a voice stream plays, the filter passes the samples
// through unchanged and keeps the loudest sample since the last game frame as a jaw
// opening; once per frame PropagateJawValues hands the openings to the speakers and
// clears them. A stream finds its speaker through a handle: an index into a table of
// weak references.
//
// Threads: the three filter callbacks run wherever the sound engine processes its
// streams; everything else on the main thread. The two threads share only the slots'
// handle and jaw words, which are relaxed atomics and take no lock: a jaw written
// between the read and the reset of PropagateJawValues is lost for that frame.

#include <atomic>
#include <cstdint>

#include "audio/StreamFilter.h"
#include "core/CVector3.h"
#include "scene/ISubject.h"

// What takes a speaker's jaw opening (0 closed, 1 full-scale sound).
class IJawReceiver {
 public:
  virtual void SetJawValue(float jaw) = 0;

 protected:
  ~IJawReceiver() = default;
};

// One voice stream that runs the filter: the handle of its speaker (-1: slot free)
// and the loudest opening since the last propagation.
struct SoldierJawInfo {
  std::atomic<int32_t> handle{-1};
  std::atomic<float> jaw{0.0f};
};

class HeadLip {
 public:
  static constexpr int kNumHandles = 80;
  static constexpr int kNumSlots = 32;
  static constexpr int32_t kFilterValue0 = 32;
  static constexpr int32_t kFilterValue1 = 181;
  // A full-scale sample of +-32768 opens the jaw fully.
  static constexpr float kJawScale = 1.0f / 32768.0f;

  enum LookAtKind : int32_t { LOOK_AT_NONE = 0, LOOK_AT_ICS_POINT = 1, LOOK_AT_DIALOG_TRIGGER = 2 };

  // Where a look-at source is looking (a dialogue trigger or an in-context-scene point).
  class ILookAtSource {
   public:
    virtual CVector3 GetTrackingTargetPosition() const = 0;

   protected:
    ~ILookAtSource() = default;
  };

  // Start-up: every handle entry empty, every slot free.
  static void InitClass();
  // The speaker handles all empty, and every jaw slot free (-1, jaw 0).
  static void InitHandles();
  static void InitSlots();
  // Once per game frame, main thread.
  static void PropagateJawValues();

  // Takes the first empty handle entry for the speaker (its subject and its jaw
  // receiver) and fills the filter definition. With every entry in use the speaker
  // goes without lip sync: the handle stays -1 and no callback is set.
  void InitFilterData(ISubject* speaker, IJawReceiver* receiver);
  const StreamFilterDef& GetFilterDef() const { return m_filter; }

  // Refreshes the look-at target from its source while the look-at is active.
  void Update();

  // The filter callbacks; the instance is a StreamFilterInstance.
  static void LipSyncFilterCreate(void* instance, int handle, int value);
  static int LipSyncFilterUpdate(void* instance, int count, void* input, void* output, int value);
  static void LipSyncFilterRestore(void* instance);

  // The look-at fields, written by the dialogue and in-context-scene code.
  CVector3 m_lookAtTarget{0.0f, 0.0f, 0.0f};
  ILookAtSource* m_lookAtSource = nullptr;
  int32_t m_lookAtKind = LOOK_AT_NONE;
  uint8_t m_lookAtActive = 0;

  // Tables shared by every head (fixed arrays, constructed before main).
  struct Handle {
    WeakPtr<ISubject, 12> speaker;
    IJawReceiver* receiver = nullptr;
  };
  static Handle g_SoldierLipsyncHandles[kNumHandles];
  static SoldierJawInfo g_setOfLipSyncSoldiers[kNumSlots];

 private:
  StreamFilterDef m_filter;
};
