#pragma once
// Clip data and clip banks as in-place serialised images (core/Serialize.h; every
// field big-endian, pointers as offsets from the image start until restored).
//
// A clip (AnimationData): its duration, key times (KeyList), the joints it animates
// (JointList) and a rotation and a translation channel per animated joint
// (anim/Evaluator.h). Offsets from each object's start:
//   KeyList        0 class, 4 u16 n (at least 1), 6 n x u16 key frames,
//                  ascending (30 a second; a repeated frame is a step)     2n + 6
//   JointList      0 class, 4 u16 n, 6 padding, 8 n x u32 joint ids (CRC-32 of the
//                  names), strictly ascending                              4n + 8
//   AnimationData  0 class, 4 u32 not read, 8 f32 duration (seconds, 0 or more),
//                  12 key list, 16 joint list, 20 u32 n (the joint list's count),
//                  24 n x {rotation channel, translation channel}          8n + 24
// A clip bank (AnimationBank) is the root of its image and carries no class word:
//   0 u32 reference count (0 once restored), 4 u32 the bank's identity (written by
//   the restore), 8 u16 n, 10 padding, 12 n x {u32 clip id, clip data}, ascending by
//   id; its own region is 8n + 12 bytes (Sizing).
// Restoring checks what evaluation relies on: every pointer present and in the image,
// key frames never going back, joint ids and bank ids strictly ascending (an id given
// twice is named in the refusal), every keyed channel holding a key per entry of its
// clip's key list. A bad image is refused whole with a message naming it.
//
// The level's resident bank (g_pBank) is installed by the level load's animation
// fix-up and forgotten at level end, when its image goes. Main thread only.

#include <cstdint>

#include "anim/data/Evaluator.h"
#include "core/BigEndian.h"
#include "core/Serialize.h"
#include "platform/arena/ConsoleAddress.h"

namespace ORVO::Character {

struct KeyList {
  Serialize::Serializable base;
  kestrel::be_u16 n;

  static constexpr char kClassName[] = "ORVO::Character::KeyList";
  static const Serialize::SerializableTable kTable;
  // Seconds a key frame lasts: 1/30 as a single-precision constant.
  static constexpr float kSecondsPerFrame = 0.03333333507180214f;
  static constexpr uint32_t Bytes(uint32_t keys) { return 2 * keys + 6; }

  void Serialize(::Serialize::In& in);
  uint32_t SizeOf() const { return Bytes(n); }
  const kestrel::be_u16* Frames() const { return reinterpret_cast<const kestrel::be_u16*>(this + 1); }
  kestrel::be_u16* Frames() { return reinterpret_cast<kestrel::be_u16*>(this + 1); }
  // Key i's time in seconds.
  float Get(uint32_t i) const { return static_cast<float>(static_cast<uint16_t>(Frames()[i])) * kSecondsPerFrame; }
  // The timestamp of clip time t: the pair of keys around t and the fraction between
  // them, clamped to [0, 1]; one key gives key 0 twice at fraction 0. At a repeated
  // frame the earlier of its keys holds up to it, the later one after it.
  void Get(float t, EvaluatorTimestamp& ts) const;
  bool operator==(const KeyList& other) const;
  Serialize::Serializable* Substitution();

  // The key list the linear compressor measures against (F1Linear::Create); the
  // writer sets it, nothing sets it during play.
  static const KeyList* GetCurrent();
  static void SetCurrent(const KeyList* keys);
};
static_assert(sizeof(KeyList) == 6);

struct JointList {
  Serialize::Serializable base;
  kestrel::be_u16 n;
  kestrel::be_u16 padding;

  static constexpr char kClassName[] = "ORVO::Character::JointList";
  static const Serialize::SerializableTable kTable;
  static constexpr uint32_t Bytes(uint32_t joints) { return 4 * joints + 8; }

  void Serialize(::Serialize::In& in);
  uint32_t SizeOf() const { return Bytes(n); }
  const kestrel::be_u32* Ids() const { return reinterpret_cast<const kestrel::be_u32*>(this + 1); }
  kestrel::be_u32* Ids() { return reinterpret_cast<kestrel::be_u32*>(this + 1); }
  // Binary search: true and the position when the id is listed.
  bool Find(uint32_t id, uint32_t& index) const;
  bool operator==(const JointList& other) const;
  Serialize::Serializable* Substitution();
};
static_assert(sizeof(JointList) == 8);

struct AnimationData {
  using Evaluator = ::ORVO::Character::Evaluator;

  struct Channels {
    kestrel::ConsolePtr<RotationEvaluator> rotation;
    kestrel::ConsolePtr<VectorEvaluator> translation;
  };

  Serialize::Serializable base;
  kestrel::be_u32 unused;
  kestrel::be_f32 duration;
  kestrel::ConsolePtr<KeyList> keys;
  kestrel::ConsolePtr<JointList> joints;
  kestrel::be_u32 n;

  static constexpr char kClassName[] = "ORVO::Character::AnimationData";
  static const Serialize::SerializableTable kTable;
  static constexpr uint32_t Bytes(uint32_t joints) { return 8 * joints + 24; }

  // Restores the key list, the joint list, then each joint's rotation and translation
  // channel, and checks them (see above).
  void Serialize(::Serialize::In& in);
  uint32_t SizeOf() const { return Bytes(n); }
  Channels* Pairs() { return reinterpret_cast<Channels*>(this + 1); }
  const Channels* Pairs() const { return reinterpret_cast<const Channels*>(this + 1); }
};
static_assert(sizeof(AnimationData) == 24 && sizeof(AnimationData::Channels) == 8);

struct AnimationBank {
  struct Entry {
    kestrel::be_u32 id;
    kestrel::ConsolePtr<AnimationData> data;
  };

  kestrel::be_u32 referenceCount;
  kestrel::be_u32 identity;
  kestrel::be_u16 n;
  kestrel::be_u16 padding;

  static constexpr uint32_t Sizing(uint32_t entries) { return 8 * entries + 12; }
  Entry* Entries() { return reinterpret_cast<Entry*>(this + 1); }
  const Entry* Entries() const { return reinterpret_cast<const Entry*>(this + 1); }
  // Binary search by id (unsigned order): the clip data, or null.
  const AnimationData* Find(uint32_t id) const;

  // Restores a bank image in place; null, with a message naming `name`, when it is
  // refused (the image is then half restored and must not be read).
  static AnimationBank* Restore(void* image, uint32_t size, const char* name);
  // The level load's animation fix-up: the restored image becomes the resident bank
  // (none for a refused image or none at all); true when one was installed.
  static bool InstallResident(void* image, uint32_t size, const char* name);
  // Level end: the resident bank's image goes with the level.
  static void ForgetResident();
};
static_assert(sizeof(AnimationBank) == 12 && sizeof(AnimationBank::Entry) == 8);

// The level-resident bank; null outside a level or when the level carries none.
extern AnimationBank* g_pBank;

}  // namespace ORVO::Character
