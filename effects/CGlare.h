#pragma once
// Glare around bright lights. Class lifecycle steps run by start-up, the level load,
// restart and shutdown; they forward to the glare manager, which holds the level's
// glare kinds and the pool of glares.

class CGlare {
 public:
  static void InitClass();
  static void Init();
  static void Reset();
  static void Shutdown();
  // The frame id glare queries are tagged with; the draw pass advances it each frame.
  static void AdvanceFrameId() { ++s_frameId; }
  static unsigned GetFrameId() { return s_frameId; }

 private:
  static inline unsigned s_frameId = 0;
};
