#pragma once
// The runtime's own state behind the public interface: the movie levels, the movie
// files being loaded and played, the queued actions, the interval timers and the
// current tick. Main thread only.

#include <cstdint>

#include "vui/VyxBuiltinClass.h"
#include "vui/VyxCIH.h"
#include "vui/VyxHost.h"
#include "vui/VyxMovieActions.h"

class VyxFile;

// The movie file of a serial while it is known; null once it is gone.
VyxFile* VyxFindFileBySerial(uint32_t serial);

// The instance on a level, made as an empty level when the level holds none; null
// before VyxInitialize or for a level outside 0 to 24.
VyxCIH* _VyxGetAnimationAtLevel(int32_t level);
// The level instance when there is one, without making it.
VyxCIH* VyxFindLevel(int32_t level);

// One interval timer (setInterval).
struct VyxIntervalTimer {
  static constexpr int32_t kMaxArguments = 6;
  bool inUse = false;
  VyxValue* function = nullptr;  // counted
  float interval = 0.0f;
  float remaining = 0.0f;
  VyxValue* object = nullptr;  // not counted
  int32_t argumentCount = 0;
  VyxValue* arguments[kMaxArguments] = {};
};

class VyxAnimationPoolData {
 public:
  bool Create(const VyxInitParmsT& parms);
  void Destroy();
  void RegisterReferences(VyxMarkStack& marks) const;
  void tickIntervalTimers(float milliseconds);
  // Queues a frame's actions of an instance, run by runActions in order; at the
  // front, ahead of those queued before.
  bool QueueActions(VyxCIH* instance, VyxMovieActions* movie, uint32_t stream, bool front = false);
  void runActions();

  VyxIntervalTimer* timers = nullptr;
  int32_t timerCount = 0;
  int32_t timersInUse = 0;
  // The objects that hear key events and pointer button and wheel events.
  VyxListenerSet keyListeners;
  VyxListenerSet mouseListeners;
  // The two analog-stick records (x, y) that Key.getAnalogStickInfo reads for the
  // inputs 501 and 502; 0 until the host reports a stick.
  float analogSticks[2][2] = {};

 private:
  struct QueuedAction {
    VyxCIH* instance;  // counted
    VyxMovieActions* movie;
    uint32_t stream;
  };
  QueuedAction* actions_ = nullptr;
  int32_t runIndex_ = -1;  // the entry running now: front entries go right after it
  bool running_ = false;
  int32_t actionCount_ = 0;
  int32_t actionCapacity_ = 0;
};

extern VyxAnimationPoolData* gpPool;

// Passes a background colour to the host: only the first met since the host last
// loaded a movie.
void VyxSetBackgroundOnce(uint32_t colour);
extern uint32_t gnCurTick;
