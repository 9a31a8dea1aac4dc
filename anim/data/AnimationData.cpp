#include "anim/data/AnimationData.h"

#include <cmath>

#include "core/IRegisterSerializable.h"

namespace ORVO::Character {

constinit const Serialize::SerializableTable KeyList::kTable = Serialize::MakeTable<KeyList>();
constinit const Serialize::SerializableTable JointList::kTable = Serialize::MakeTable<JointList>();
constinit const Serialize::SerializableTable AnimationData::kTable = Serialize::MakeTable<AnimationData>();

AnimationBank* g_pBank = nullptr;

namespace {

Serialize::RegisterSerializable s_keyList{Serialize::TableFor<KeyList>()};
Serialize::RegisterSerializable s_jointList{Serialize::TableFor<JointList>()};
Serialize::RegisterSerializable s_animationData{Serialize::TableFor<AnimationData>()};

// What a restored bank's identity word holds: this object's console address.
constexpr char kBankIdentity[] = "ORVO::Character::AnimationBank";

const KeyList* g_currentKeyList = nullptr;

uint32_t OffsetIn(const ::Serialize::In& in, const void* object) {
  return static_cast<uint32_t>(static_cast<const uint8_t*>(object) - in.ImageStart());
}

}  // namespace

// ---- KeyList

void KeyList::Serialize(::Serialize::In& in) {
  if (n == 0) {
    in.Fail("key list at offset %u has no key", OffsetIn(in, this));
    return;
  }
  // A frame may repeat: the pair of equal keys is a step that the timestamp never
  // interpolates across, so only a frame going back is refused.
  for (uint32_t i = 1; i < n; ++i) {
    if (Frames()[i] < Frames()[i - 1]) {
      in.Fail("key list at offset %u: key %u (frame %u) goes back from frame %u", OffsetIn(in, this), i,
              static_cast<uint32_t>(Frames()[i]), static_cast<uint32_t>(Frames()[i - 1]));
      return;
    }
  }
}

void KeyList::Get(float t, EvaluatorTimestamp& ts) const {
  ts.time = t;
  const uint32_t count = n;
  if (count == 1) {
    ts.key0 = ts.key1 = 0;
    ts.fraction = 0.0f;
    return;
  }
  if (t == Get(count - 1)) {
    ts.key0 = count - 2;
    ts.key1 = count - 1;
    ts.fraction = 1.0f;
    return;
  }
  // The last pair whose later key lies below t (the first pair when none does), found
  // by halving: the same pair a walk from the start finds.
  uint32_t low = 1;
  uint32_t high = count - 1;  // keys 1 to count - 2 are searched
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    if (Get(middle) < t) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  const uint32_t i = low - 1;
  ts.key0 = i;
  ts.key1 = i + 1;
  const float k0 = Get(i);
  const float width = Get(i + 1) - k0;
  // A pair of equal keys is reached only at or before a repeated first frame, or past
  // a repeated last one: up to the step the earlier key holds and after it the later,
  // as at a repeated frame anywhere else.
  if (!(width > 0.0f)) {
    ts.fraction = t > k0 ? 1.0f : 0.0f;
    return;
  }
  const float fraction = (t - k0) / width;
  ts.fraction = fraction < 0.0f ? 0.0f : (fraction > 1.0f ? 1.0f : fraction);
}

bool KeyList::operator==(const KeyList& other) const {
  if (n != other.n) return false;
  for (uint32_t i = 0; i < n; ++i) {
    if (Frames()[i] != other.Frames()[i]) return false;
  }
  return true;
}

Serialize::Serializable* KeyList::Substitution() { return SubstituteByEquality(*this); }

const KeyList* KeyList::GetCurrent() { return g_currentKeyList; }
void KeyList::SetCurrent(const KeyList* keys) { g_currentKeyList = keys; }

// ---- JointList

void JointList::Serialize(::Serialize::In& in) {
  // A joint listed twice would have two channels and a search could find either.
  for (uint32_t i = 1; i < n; ++i) {
    const uint32_t id = Ids()[i];
    const uint32_t previous = Ids()[i - 1];
    if (id == previous) {
      in.Fail("joint list at offset %u: joint id %08X is listed twice (entries %u and %u)", OffsetIn(in, this), id,
              i - 1, i);
      return;
    }
    if (id < previous) {
      in.Fail("joint list at offset %u: joint id %u (%08X) does not follow %08X", OffsetIn(in, this), i, id, previous);
      return;
    }
  }
}

bool JointList::Find(uint32_t id, uint32_t& index) const {
  uint32_t low = 0;
  uint32_t high = n;
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    const uint32_t value = Ids()[middle];
    if (value == id) {
      index = middle;
      return true;
    }
    if (value < id) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return false;
}

bool JointList::operator==(const JointList& other) const {
  if (n != other.n) return false;
  for (uint32_t i = 0; i < n; ++i) {
    if (Ids()[i] != other.Ids()[i]) return false;
  }
  return true;
}

Serialize::Serializable* JointList::Substitution() { return SubstituteByEquality(*this); }

// ---- AnimationData

void AnimationData::Serialize(::Serialize::In& in) {
  const uint32_t at = OffsetIn(in, this);
  if (!(in >> keys >> joints)) return;
  if (!keys || !joints) {
    in.Fail("clip data at offset %u has no %s list", at, !keys ? "key" : "joint");
    return;
  }
  if (n != joints->n) {
    in.Fail("clip data at offset %u holds %u channel pairs for the %u joints of its joint list", at,
            static_cast<uint32_t>(n), static_cast<uint32_t>(joints->n));
    return;
  }
  const float length = duration;
  if (!(length >= 0.0f) || !std::isfinite(length)) {
    in.Fail("clip data at offset %u has a duration of %g seconds", at, static_cast<double>(length));
    return;
  }
  const uint32_t keyCount = keys->n;
  for (uint32_t i = 0; i < n; ++i) {
    Channels& pair = Pairs()[i];
    if (!(in >> pair.rotation >> pair.translation)) return;
    if (!pair.rotation || !pair.translation) {
      in.Fail("clip data at offset %u: joint %u has no %s channel", at, i, !pair.rotation ? "rotation" : "translation");
      return;
    }
    if (!pair.rotation->base.HoldsKeys(keyCount) || !pair.translation->base.HoldsKeys(keyCount)) {
      in.Fail("clip data at offset %u: a channel of joint %u holds fewer keys than the clip's %u", at, i, keyCount);
      return;
    }
  }
}

// ---- AnimationBank

const AnimationData* AnimationBank::Find(uint32_t id) const {
  uint32_t low = 0;
  uint32_t high = n;
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    const uint32_t value = Entries()[middle].id;
    if (value == id) return Entries()[middle].data.get();
    if (value < id) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return nullptr;
}

AnimationBank* AnimationBank::Restore(void* image, uint32_t size, const char* name) {
  ::Serialize::In in(image, size, name);
  if (!in) return nullptr;
  if (size < Sizing(0)) {
    in.Fail("a clip bank of %u bytes has no header", size);
    return nullptr;
  }
  auto* bank = static_cast<AnimationBank*>(image);
  const uint32_t entries = bank->n;
  in.start(image, Sizing(entries));
  if (!in) return nullptr;
  bank->referenceCount = 0;
  bank->identity = kestrel::ToConsole(kBankIdentity);
  for (uint32_t i = 0; i < entries; ++i) {
    Entry& entry = bank->Entries()[i];
    // A clip id given twice would make a lookup find either clip.
    if (i > 0 && entry.id == bank->Entries()[i - 1].id) {
      in.Fail("clip id %08X is in the bank twice (entries %u and %u)", static_cast<uint32_t>(entry.id), i - 1, i);
      return nullptr;
    }
    if (i > 0 && entry.id < bank->Entries()[i - 1].id) {
      in.Fail("clip id %08X of entry %u does not follow %08X", static_cast<uint32_t>(entry.id), i,
              static_cast<uint32_t>(bank->Entries()[i - 1].id));
      return nullptr;
    }
    if (!(in >> entry.data)) return nullptr;
    if (!entry.data) {
      in.Fail("entry %u (clip %08X) has no clip data", i, static_cast<uint32_t>(entry.id));
      return nullptr;
    }
  }
  return in ? bank : nullptr;
}

bool AnimationBank::InstallResident(void* image, uint32_t size, const char* name) {
  g_pBank = image != nullptr && size > 0 ? Restore(image, size, name) : nullptr;
  return g_pBank != nullptr;
}

void AnimationBank::ForgetResident() { g_pBank = nullptr; }

}  // namespace ORVO::Character
