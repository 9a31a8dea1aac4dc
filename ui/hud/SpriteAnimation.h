#pragma once
// Keyframe animations of HUD sprite objects: an AnimatedSpriteObject holds named
// SpriteAnimations; playing one runs its keys, each changing one property of the object
// (layout offset, colour, world rotation, size, visibility) in its own time window, or
// firing a screen motion blur. Times are in frames (the HUD update's time step). The
// layout reader builds objects, animations, transition-to-colour keys and show keys;
// the bomb-timer factory builds a scale-and-translate animation in code. Each key kind
// is known by a static default instance of it (GetRunTimeType). Main thread.

#include <cstdint>
#include <map>

#include "core/CVector3.h"
#include "core/ClassAllocation.h"
#include "render/CColor.h"
#include "ui/hud/SpriteObject.h"

namespace hud {

class AnimatedSpriteObject;

class SpriteAnimKey {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  SpriteAnimKey() = default;
  SpriteAnimKey(float delay, float duration, bool repeat)
      : m_delay(delay), m_delayLeft(delay), m_duration(duration), m_repeat(repeat) {}
  virtual ~SpriteAnimKey() = default;
  SpriteAnimKey(const SpriteAnimKey&) = delete;
  SpriteAnimKey& operator=(const SpriteAnimKey&) = delete;

  virtual void Update(AnimatedSpriteObject* object, float dt) = 0;
  // Counts the delay down; true while the key's window is open (it then runs with the
  // whole step). A finished key that repeats starts over.
  virtual bool DoesNeedUpdate(float dt);
  virtual bool IsDone() const { return m_elapsed >= m_duration; }
  virtual void Reset();
  virtual const SpriteAnimKey* GetRunTimeType() const = 0;

  SpriteAnimKey* m_prev = nullptr;
  SpriteAnimKey* m_next = nullptr;
  float m_delay = 0.0f;
  float m_delayLeft = 0.0f;
  float m_duration = 0.0f;
  float m_elapsed = 0.0f;
  bool m_repeat = false;
};

// The layout offset moves by m_delta over the duration.
class SpriteTranslateAnimKey : public SpriteAnimKey {
 public:
  using SpriteAnimKey::SpriteAnimKey;
  void Update(AnimatedSpriteObject* object, float dt) override;
  const SpriteAnimKey* GetRunTimeType() const override { return &ms_SpriteTranslateAnimKeyrttiobject; }
  static const SpriteTranslateAnimKey ms_SpriteTranslateAnimKeyrttiobject;
  CVector3 m_delta{0.0f, 0.0f, 0.0f};
};

// The colour goes from m_from to m_to over the duration.
class SpriteColorAnimKey : public SpriteAnimKey {
 public:
  using SpriteAnimKey::SpriteAnimKey;
  void Update(AnimatedSpriteObject* object, float dt) override;
  const SpriteAnimKey* GetRunTimeType() const override { return &ms_SpriteColorAnimKeyrttiobject; }
  static const SpriteColorAnimKey ms_SpriteColorAnimKeyrttiobject;
  CColor m_from{0, 0, 0, 255};
  CColor m_to{0, 0, 0, 255};
};

// As the colour key, from the colour the object has at the key's start; an alpha
// below 20 ends as 0. A start colour equal to the target changes nothing, and the key
// counts as done at once.
class SpriteTransitionToColorAnimKey : public SpriteAnimKey {
 public:
  SpriteTransitionToColorAnimKey() = default;
  SpriteTransitionToColorAnimKey(float delay, float duration, CColor target);
  void Update(AnimatedSpriteObject* object, float dt) override;
  bool IsDone() const override { return m_reached || SpriteAnimKey::IsDone(); }
  void Reset() override;
  const SpriteAnimKey* GetRunTimeType() const override { return &ms_SpriteTransitionToColorAnimKeyrttiobject; }
  static const SpriteTransitionToColorAnimKey ms_SpriteTransitionToColorAnimKeyrttiobject;
  CColor m_from{0, 0, 0, 255};
  CColor m_to{0, 0, 0, 255};

 private:
  bool m_reached = false;  // the start colour was the target
};

// The world rotation turns by m_angleDelta over the duration.
class SpriteRotateWorldAnimKey : public SpriteAnimKey {
 public:
  using SpriteAnimKey::SpriteAnimKey;
  void Update(AnimatedSpriteObject* object, float dt) override;
  const SpriteAnimKey* GetRunTimeType() const override { return &ms_SpriteRotateWorldAnimKeyrttiobject; }
  static const SpriteRotateWorldAnimKey ms_SpriteRotateWorldAnimKeyrttiobject;
  float m_angleDelta = 0.0f;
};

// The world rotation turns from where it is at the key's start to m_targetAngle.
class SpriteRotateWorldToAngleAnimKey : public SpriteAnimKey {
 public:
  using SpriteAnimKey::SpriteAnimKey;
  void Update(AnimatedSpriteObject* object, float dt) override;
  const SpriteAnimKey* GetRunTimeType() const override { return &ms_SpriteRotateWorldToAngleAnimKeyrttiobject; }
  static const SpriteRotateWorldToAngleAnimKey ms_SpriteRotateWorldToAngleAnimKeyrttiobject;
  float m_targetAngle = 0.0f;
  float m_startAngle = 0.0f;
};

// The size goes from (m_fromWidth, m_fromHeight) to (m_toWidth, m_toHeight).
class SpriteScaleAnimKey : public SpriteAnimKey {
 public:
  using SpriteAnimKey::SpriteAnimKey;
  void Update(AnimatedSpriteObject* object, float dt) override;
  const SpriteAnimKey* GetRunTimeType() const override { return &ms_SpriteScaleAnimKeyrttiobject; }
  static const SpriteScaleAnimKey ms_SpriteScaleAnimKeyrttiobject;
  int32_t m_fromWidth = 0;
  int32_t m_fromHeight = 0;
  int32_t m_toWidth = 0;
  int32_t m_toHeight = 0;
};

// Fires a timed screen motion blur once per run of the animation.
class SpriteMotionBlurScreen : public SpriteAnimKey {
 public:
  using SpriteAnimKey::SpriteAnimKey;
  void Update(AnimatedSpriteObject* object, float dt) override;
  bool DoesNeedUpdate(float dt) override;
  void Reset() override;
  const SpriteAnimKey* GetRunTimeType() const override { return &ms_SpriteMotionBlurScreenrttiobject; }
  static const SpriteMotionBlurScreen ms_SpriteMotionBlurScreenrttiobject;
  bool m_fired = false;
  float m_amount = 0.0f;
  float m_rampIn = 0.0f;
  float m_rampOut = 0.0f;
};

// Shows or hides the object and its children on every update of its window; it never
// advances, so a show key with a positive duration never finishes.
class SpriteShowAnimKey : public SpriteAnimKey {
 public:
  SpriteShowAnimKey() = default;
  SpriteShowAnimKey(float delay, float duration, bool show, bool repeat);
  void Update(AnimatedSpriteObject* object, float dt) override;
  const SpriteAnimKey* GetRunTimeType() const override { return &ms_SpriteShowAnimKeyrttiobject; }
  static const SpriteShowAnimKey ms_SpriteShowAnimKeyrttiobject;
  bool m_show = false;
};

// An ordered list of keys; owns them.
class SpriteAnimation {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  SpriteAnimation(int id, bool loop) : m_loop(loop), m_id(id) {}
  ~SpriteAnimation();
  SpriteAnimation(const SpriteAnimation&) = delete;
  SpriteAnimation& operator=(const SpriteAnimation&) = delete;

  // Appends the key (null is ignored); the animation owns it.
  void AddKey(SpriteAnimKey* key);
  // The first key for null, else the key's next.
  SpriteAnimKey* GetNextKey(SpriteAnimKey* key) const { return key == nullptr ? m_firstKey : key->m_next; }
  SpriteAnimKey* GetLastGoodKey() const;
  // False once the animation has ended (every key done, not looping).
  bool Update(AnimatedSpriteObject* object, float dt);
  void Reset();
  int GetId() const { return m_id; }

  SpriteAnimKey* m_firstKey = nullptr;
  bool m_loop = false;
  int32_t m_id = 0;
};

class AnimatedSpriteObject : public SpriteObject {
 public:
  // The event that plays the animation whose id is its first argument word.
  static constexpr int kPlayAnimationEvent = static_cast<int>(0x590AA501u);

  explicit AnimatedSpriteObject(int crc) : SpriteObject(crc) {}
  // Deletes the animations it holds.
  ~AnimatedSpriteObject() override;

  // The current animation's step (OnEndAnimation once it ends), then the base update.
  void Update(float dt, IAvatarContext* avatar) override;
  void SendEvent(int event, void** arguments) override;
  // Called once when a non-looping animation ends.
  virtual void OnEndAnimation() {}

  // Under the id; an id already held keeps its first animation (the new one is
  // deleted). The object owns the animations it holds.
  void AddAnimation(unsigned int id, SpriteAnimation* animation);
  // Resets the current animation, then makes the one of the id current from its
  // start; an unknown id changes nothing.
  void PlayAnimation(unsigned int id);
  SpriteAnimation* GetCurrentAnimation() const { return m_currentAnimation; }

  std::map<unsigned int, SpriteAnimation*> m_animations;
  SpriteAnimation* m_currentAnimation = nullptr;
};

}  // namespace hud
