/*
 * Plays timed animations on sprite objects. An AnimatedSpriteObject owns animations by id and runs
 * one at a time, passing each time step to it before its own sprite update. The animation walks
 * its linked list of keys, which run side by side: each key waits out its own delay, then changes
 * the object and adds to its elapsed time. Once all keys are done the animation rewinds itself and
 * tells the object whether to keep it for another round.
 */
#include "ui/hud/SpriteAnimation.h"

#include <cmath>

#include "effects/MotionBlur.h"

namespace hud {

namespace {

// A colour channel on the way from `from` to `to` at t, kept in a byte.
uint8_t ChannelAt(uint8_t from, uint8_t to, float t) {
  // The difference is taken as a signed int so that a channel can fall as well as rise: from 200
  // to 100 at 0.5 the step is -50, giving 150.
  const int step = static_cast<int>(static_cast<float>(static_cast<int>(to) - static_cast<int>(from)) * t);
  return static_cast<uint8_t>(static_cast<int>(from) + step);
}

CColor ColourAt(const CColor& from, const CColor& to, float t) {
  return CColor{ChannelAt(from.r, to.r, t), ChannelAt(from.g, to.g, t), ChannelAt(from.b, to.b, t),
                ChannelAt(from.a, to.a, t)};
}

bool SameColour(const CColor& a, const CColor& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// A key without length is done at its start: dividing by it would give no number.
float Fraction(float elapsed, float duration) { return duration > 0.0f ? elapsed / duration : 1.0f; }

}  // namespace

// With constinit the build fails if one of these type objects needs initialising at run time, so
// they are ready before any dynamic initialiser runs.
constinit const SpriteTranslateAnimKey SpriteTranslateAnimKey::ms_SpriteTranslateAnimKeyrttiobject;
constinit const SpriteColorAnimKey SpriteColorAnimKey::ms_SpriteColorAnimKeyrttiobject;
constinit const SpriteRotateWorldAnimKey SpriteRotateWorldAnimKey::ms_SpriteRotateWorldAnimKeyrttiobject;
constinit const SpriteRotateWorldToAngleAnimKey
    SpriteRotateWorldToAngleAnimKey::ms_SpriteRotateWorldToAngleAnimKeyrttiobject;
constinit const SpriteTransitionToColorAnimKey
    SpriteTransitionToColorAnimKey::ms_SpriteTransitionToColorAnimKeyrttiobject;
constinit const SpriteScaleAnimKey SpriteScaleAnimKey::ms_SpriteScaleAnimKeyrttiobject;
constinit const SpriteMotionBlurScreen SpriteMotionBlurScreen::ms_SpriteMotionBlurScreenrttiobject;
constinit const SpriteShowAnimKey SpriteShowAnimKey::ms_SpriteShowAnimKeyrttiobject;

// ---- Keys ---------------------------------------------------------------------------

bool SpriteAnimKey::DoesNeedUpdate(float dt) {
  // The delay counts down only until the key has started, and stops once it is below zero. A delay
  // of 2 with steps of 1 lets the key run on the second call; a delay of 0 lets it run on the
  // first.
  if (m_elapsed == 0.0f && m_delayLeft >= 0.0f) m_delayLeft -= dt;
  // The delay stands on both sides, so what decides here is whether the elapsed time is still
  // below the duration.
  if (m_delayLeft <= 0.0f && m_delayLeft + m_elapsed < m_delayLeft + m_duration) return true;
  // A repeating key rewinds when its time is up and leaves the object alone for this call; its
  // delay is then waited out again.
  if (m_repeat && m_delayLeft <= 0.0f) Reset();
  return false;
}

// Rewinds the key's clock only: what the key has already done to the object stays.
void SpriteAnimKey::Reset() {
  m_delayLeft = m_delay;
  m_elapsed = 0.0f;
}

// Adds a share of the movement to wherever the object is now, so several such keys add up. A
// movement of 30 over 10 adds 3 for each step of 1.
void SpriteTranslateAnimKey::Update(AnimatedSpriteObject* object, float dt) {
  const float share = m_duration > 0.0f ? dt / m_duration : 1.0f;
  object->m_offset += m_delta * share;
  object->m_bChanged = true;
  m_elapsed += dt;
}

// Works from the key's own two colours, not the object's, and uses the time at the end of the
// step: with a duration of 4 and steps of 1 it shows 1/4, 2/4, 3/4 and then the full target.
void SpriteColorAnimKey::Update(AnimatedSpriteObject* object, float dt) {
  object->m_color = ColourAt(m_from, m_to, Fraction(m_elapsed + dt, m_duration));
  object->m_bChanged = true;
  m_elapsed += dt;
}

SpriteTransitionToColorAnimKey::SpriteTransitionToColorAnimKey(float delay, float duration, CColor target)
    : SpriteAnimKey(delay, duration, false), m_to(target) {}

void SpriteTransitionToColorAnimKey::Reset() {
  SpriteAnimKey::Reset();
  m_reached = false;
}

void SpriteTransitionToColorAnimKey::Update(AnimatedSpriteObject* object, float dt) {
  // The start colour is read from the object while the key is young, so the key can follow
  // whatever colour was there before. With steps of 0.25 it is read twice, at 0 and 0.25.
  if (m_elapsed < 0.5f) {
    m_from = object->m_color;
    if (SameColour(m_from, m_to)) {
      // The elapsed time stands still on this path, so the flag records the end instead.
      m_reached = true;
      return;
    }
  }
  CColor colour = ColourAt(m_from, m_to, Fraction(m_elapsed + dt, m_duration));
  // Very faint colours are made fully transparent: fading from 255 to 0, the alpha at 0.9 is 26
  // and stays, while at 0.95 it is 13 and becomes 0.
  if (colour.a < 20) colour.a = 0;
  object->m_color = colour;
  object->m_bChanged = true;
  m_elapsed += dt;
}

void SpriteRotateWorldAnimKey::Update(AnimatedSpriteObject* object, float dt) {
  const float share = m_duration > 0.0f ? dt / m_duration : 1.0f;
  object->m_worldRotation += m_angleDelta * share;
  object->m_bChanged = true;
  m_elapsed += dt;
}

void SpriteRotateWorldToAngleAnimKey::Update(AnimatedSpriteObject* object, float dt) {
  if (m_elapsed < 0.5f) m_startAngle = object->m_worldRotation;
  // The last step sets the target itself, so the end is exact. Earlier steps use the time before
  // the step: from 0 to 90 over 4 in steps of 1 the angles are 0, 22.5, 45 and 90. The difference
  // is used as it is, with no search for a shorter way round.
  if (m_elapsed + dt >= m_duration) {
    object->m_worldRotation = m_targetAngle;
  } else {
    object->m_worldRotation = m_startAngle + (m_targetAngle - m_startAngle) * Fraction(m_elapsed, m_duration);
  }
  object->m_bChanged = true;
  m_elapsed += dt;
}

// Sizes are worked out from the key's fixed ends and cut to whole numbers towards the start size:
// from 100 to 50, a quarter of the way gives 88.
void SpriteScaleAnimKey::Update(AnimatedSpriteObject* object, float dt) {
  m_elapsed += dt;
  const float t = Fraction(m_elapsed, m_duration);
  const int width = m_fromWidth + static_cast<int>(static_cast<float>(m_toWidth - m_fromWidth) * t);
  const int height = m_fromHeight + static_cast<int>(static_cast<float>(m_toHeight - m_fromHeight) * t);
  object->SetSize(width, height);
}

bool SpriteMotionBlurScreen::DoesNeedUpdate(float dt) {
  // Asked before the base class, so a key that has fired stays quiet, repeating or not, until
  // Reset arms it again.
  if (m_fired) return false;
  if (!SpriteAnimKey::DoesNeedUpdate(dt)) return false;
  m_fired = true;
  return true;
}

void SpriteMotionBlurScreen::Reset() {
  SpriteAnimKey::Reset();
  m_fired = false;
}

void SpriteMotionBlurScreen::Update(AnimatedSpriteObject*, float dt) {
  m_elapsed += dt;
  MotionBlur::SetFrameBlur(m_amount, m_rampIn, m_rampOut, m_duration);
}

SpriteShowAnimKey::SpriteShowAnimKey(float delay, float duration, bool show, bool repeat)
    : SpriteAnimKey(delay, duration, repeat), m_show(show) {}

void SpriteShowAnimKey::Update(AnimatedSpriteObject* object, float) {
  object->SetVisibility(m_show, HudObject::kWithChildren);
}

// ---- Animations ---------------------------------------------------------------------

SpriteAnimation::~SpriteAnimation() {
  // The next pointer is read before the delete, as it lives in the key being freed.
  for (SpriteAnimKey* key = m_firstKey; key != nullptr;) {
    SpriteAnimKey* next = key->m_next;
    delete key;
    key = next;
  }
}

// Appends the key and takes ownership, so a key must belong to one animation only. Keys run in the
// order added: when two set the same property in one step, the later one wins.
void SpriteAnimation::AddKey(SpriteAnimKey* key) {
  if (key == nullptr) return;
  SpriteAnimKey* last = GetLastGoodKey();
  key->m_prev = last;
  key->m_next = nullptr;
  if (last == nullptr) {
    m_firstKey = key;
  } else {
    last->m_next = key;
  }
}

SpriteAnimKey* SpriteAnimation::GetLastGoodKey() const {
  SpriteAnimKey* key = m_firstKey;
  while (key != nullptr && key->m_next != nullptr) key = key->m_next;
  return key;
}

bool SpriteAnimation::Update(AnimatedSpriteObject* object, float dt) {
  bool allDone = true;
  for (SpriteAnimKey* key = m_firstKey; key != nullptr; key = key->m_next) {
    if (key->DoesNeedUpdate(dt)) key->Update(object, dt);
    // Asked after the key's update, so a key that finishes in this step already counts as done.
    if (!key->IsDone()) allDone = false;
  }
  if (!allDone) return true;
  // Rewound even when it does not loop, so it can be played again. An animation without keys gets
  // here on its first update.
  Reset();
  return m_loop;
}

void SpriteAnimation::Reset() {
  for (SpriteAnimKey* key = m_firstKey; key != nullptr; key = key->m_next) key->Reset();
}

// ---- Animated sprite objects ----------------------------------------------------------

AnimatedSpriteObject::~AnimatedSpriteObject() {
  for (auto& [id, animation] : m_animations) delete animation;
}

void AnimatedSpriteObject::Update(float dt, IAvatarContext* avatar) {
  if (m_currentAnimation != nullptr && !m_currentAnimation->Update(this, dt)) {
    // The hook runs while m_currentAnimation still points at the animation that ended.
    OnEndAnimation();
    m_currentAnimation = nullptr;
  }
  SpriteObject::Update(dt, avatar);
}

void AnimatedSpriteObject::SendEvent(int event, void** arguments) {
  if (event == kPlayAnimationEvent && arguments != nullptr) {
    // The id travels in the pointer value itself; arguments[0] is not an address to read from.
    PlayAnimation(static_cast<unsigned int>(reinterpret_cast<uintptr_t>(arguments[0])));
  }
  HudObject::SendEvent(event, arguments);
}

void AnimatedSpriteObject::AddAnimation(unsigned int id, SpriteAnimation* animation) {
  if (animation == nullptr) return;
  const auto [entry, added] = m_animations.emplace(id, animation);
  // The first animation under an id stays and a second one is deleted here, so the caller must not
  // use its pointer afterwards. Adding the same pointer again under its id changes nothing.
  if (!added && entry->second != animation) delete animation;
}

// An unknown id leaves the running animation alone, while the id already playing starts over. The
// object keeps the place, colour and size the interrupted animation had given it.
void AnimatedSpriteObject::PlayAnimation(unsigned int id) {
  const auto found = m_animations.find(id);
  if (found == m_animations.end()) return;
  if (m_currentAnimation != nullptr) m_currentAnimation->Reset();
  m_currentAnimation = found->second;
  m_currentAnimation->Reset();
}

}  // namespace hud
