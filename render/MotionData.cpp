/*
 * Samples position and rotation tracks directly from a block of little-endian motion data.
 * CreateMotionData checks the header, picks the reader for the 16-bit or 32-bit frame format and
 * puts the track on a master list, where a later request for the same block finds it. Public
 * getters first bring a frame or time into range, then call the format's unbounded readers, which
 * do no range check. Tracks point into the block instead of copying it, so it must stay in place
 * while they are used.
 */
#include "render/MotionData.h"

#include <cstring>

#include "core/BigEndian.h"
#include "core/Print.h"

MotionData* MotionData::g_pMasterList = nullptr;

namespace {

// Little-endian reads from the block as it stands.
uint16_t Load16(const unsigned char* p) { return kestrel::LoadLE16(p); }
uint32_t Load32(const unsigned char* p) { return kestrel::LoadLE32(p); }
float LoadFloat(const unsigned char* p) { return kestrel::LoadLEFloat(p); }

class MotionData16 final : public MotionData {
 public:
  // The exponent base for positions comes from the block, so each track can choose its range;
  // rotations use a fixed base.
  explicit MotionData16(const unsigned char* block) : MotionData(block, kFrameSize16), m_exponentBase(block[0x0E]) {}

  CVector3 GetPositionUnbounded(int frame) const override {
    const unsigned char* p = Frame(frame);
    return {DecodeValue16(Load16(p), m_exponentBase), DecodeValue16(Load16(p + 2), m_exponentBase),
            DecodeValue16(Load16(p + 4), m_exponentBase)};
  }
  CQuaternion GetRotationUnbounded(int frame) const override {
    const unsigned char* p = Frame(frame) + 6;
    // W is stored first but passed last. The reduced precision leaves the length slightly off one,
    // hence the Normalize.
    CQuaternion q(DecodeValue16(Load16(p + 2), kRotationExponentBase), DecodeValue16(Load16(p + 4), kRotationExponentBase),
                  DecodeValue16(Load16(p + 6), kRotationExponentBase), DecodeValue16(Load16(p), kRotationExponentBase));
    q.Normalize();
    return q;
  }

 private:
  uint32_t m_exponentBase;
};

class MotionData32 final : public MotionData {
 public:
  explicit MotionData32(const unsigned char* block) : MotionData(block, kFrameSize32) {}

  CVector3 GetPositionUnbounded(int frame) const override {
    const unsigned char* p = Frame(frame);
    return {LoadFloat(p), LoadFloat(p + 4), LoadFloat(p + 8)};
  }
  CQuaternion GetRotationUnbounded(int frame) const override {
    // The rotation starts at byte 16, W first; the four bytes after the position are not read.
    const unsigned char* p = Frame(frame) + 16;
    return CQuaternion(LoadFloat(p + 4), LoadFloat(p + 8), LoadFloat(p + 12), LoadFloat(p));
  }
};

}  // namespace

// Expands a sign bit, 4 exponent bits and 11 mantissa bits to a 32-bit float, the base being added
// to the exponent. With base 112, 0x7800 has exponent 112 + 15 = 127 and gives 1.0, and 0xF800
// gives -1.0.
float MotionData::DecodeValue16(uint16_t value, uint32_t exponentBase) {
  // Exponent and top mantissa bits form one 19-bit field (bits 30..12).
  const uint32_t field = (exponentBase * 2048u + (value & 0x7FFFu)) & 0x7FFFFu;
  // The 11 mantissa bits are repeated below themselves to fill the float's longer mantissa; bit 0
  // stays clear.
  const uint32_t bits = ((value & 0x8000u) << 16) | (field << 12) | ((value & 0x7FFu) << 1);
  float result;
  std::memcpy(&result, &bits, sizeof result);
  return result;
}

MotionData::MotionData(const unsigned char* block, uint32_t frameSize)
    : m_block(block), m_firstKeyFrame(block + kHeaderSize + 2 * frameSize), m_frameSize(frameSize) {
  const auto ticks = static_cast<int32_t>(Load32(block + 0x04));
  m_ticksPerFrame = ticks > 0 ? ticks : 1;
  // Four stored frames are not counted: two before frame 0 and two from m_numFrames on. With 10
  // stored, the count is 6 and valid indices run from -2 to 7.
  m_numFrames = static_cast<int32_t>(Load32(block + 0x08)) - 4;
  m_flags = block[0x0C];
}

MotionData* MotionData::CreateMotionData(unsigned char* block, uint32_t size, const char* name) {
  if (block == nullptr) return nullptr;
  for (MotionData* track = g_pMasterList; track != nullptr; track = track->m_next) {
    // A block is recognised by its address alone, and a match skips the checks below, so its
    // contents must not be replaced while its track is listed.
    if (track->m_block == block) return track;
  }
  if (size < kHeaderSize) {
    PRINT_string(PRINT_CHANNEL_ALERT, "%s: motion block of %u bytes is shorter than its header\n", name, size);
    return nullptr;
  }
  const uint8_t format = block[0x0D];
  if (format != kFormat16 && format != kFormat32) {
    PRINT_string(PRINT_CHANNEL_ALERT, "%s: motion block has unknown frame format %u\n", name, format);
    return nullptr;
  }
  const auto stored = static_cast<int32_t>(Load32(block + 0x08));
  const uint32_t frameSize = format == kFormat16 ? kFrameSize16 : kFrameSize32;
  // The header test above keeps the subtraction from wrapping, and `stored < 4` rules out negative
  // counts before the cast to unsigned.
  if (stored < 4 || static_cast<uint64_t>(stored) * frameSize > size - kHeaderSize) {
    PRINT_string(PRINT_CHANNEL_ALERT, "%s: motion block of %u bytes cannot hold %d frames (at least 4)\n", name, size,
                 stored);
    return nullptr;
  }
  MotionData* track = format == kFormat16 ? static_cast<MotionData*>(new MotionData16(block))
                                          : static_cast<MotionData*>(new MotionData32(block));
  if (track == nullptr) return nullptr;
  track->m_next = g_pMasterList;
  g_pMasterList = track;
  return track;
}

void MotionData::Shutdown() {
  while (g_pMasterList != nullptr) {
    MotionData* track = g_pMasterList;
    // The list head moves on before the delete, because the link lives in the track. Pointers
    // returned by CreateMotionData are invalid after this.
    g_pMasterList = track->m_next;
    delete track;
  }
}

int MotionData::GetNumCachedTracks() {
  int count = 0;
  for (const MotionData* track = g_pMasterList; track != nullptr; track = track->m_next) ++count;
  return count;
}

int MotionData::ClampIndex(unsigned int frame) const {
  // Reading the index as signed lets callers reach the lead-in frames: 0xFFFFFFFF means -1.
  const auto index = static_cast<int32_t>(frame);
  if (index >= m_numFrames) return m_numFrames;
  return index < -2 ? -2 : index;
}

CVector3 MotionData::GetPosition(unsigned int frame) const { return GetPositionUnbounded(ClampIndex(frame)); }
CQuaternion MotionData::GetRotation(unsigned int frame) const { return GetRotationUnbounded(ClampIndex(frame)); }

bool MotionData::Locate(float time, int& frame, float& fraction) const {
  // Written as a negation so that a NaN time also becomes 0.
  if (!(time > 0.0f)) time = 0.0f;
  if (time >= static_cast<float>(m_numFrames)) return false;
  frame = static_cast<int>(time);
  // A large frame count can round as a float, so the limit is tested again on the integer.
  if (frame >= m_numFrames) return false;
  fraction = time - static_cast<float>(frame);
  return true;
}

CVector3 MotionData::GetPositionLinear(float time) const {
  int i = 0;
  float u = 0.0f;
  // From m_numFrames onwards the track holds that frame's pose, which is stored although it is not
  // counted.
  if (!Locate(time, i, u)) return GetPositionUnbounded(m_numFrames);
  const CVector3 a = GetPositionUnbounded(i);
  const CVector3 b = GetPositionUnbounded(i + 1);
  return {a.x + u * (b.x - a.x), a.y + u * (b.y - a.y), a.z + u * (b.z - a.z)};
}

namespace {

// Passes through p1 at u = 0 and p2 at u = 1; p0 and p3 only shape the slope. Values 0, 1, 2, 3 at
// u = 0.5 give 1.5.
float CatmullRom(float p0, float p1, float p2, float p3, float u) {
  return 0.5f * (2.0f * p1 + (p2 - p0) * u + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * u * u +
                 (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * u * u * u);
}

}  // namespace

CVector3 MotionData::GetPositionCatmullRom(float time) const {
  int i = 0;
  float u = 0.0f;
  if (!Locate(time, i, u)) return GetPositionUnbounded(m_numFrames);
  // With i between 0 and m_numFrames - 1, these reads span -1 to m_numFrames + 1, which the
  // uncounted frames cover, so the ends need no special case.
  const CVector3 p0 = GetPositionUnbounded(i - 1);
  const CVector3 p1 = GetPositionUnbounded(i);
  const CVector3 p2 = GetPositionUnbounded(i + 1);
  const CVector3 p3 = GetPositionUnbounded(i + 2);
  return {CatmullRom(p0.x, p1.x, p2.x, p3.x, u), CatmullRom(p0.y, p1.y, p2.y, p3.y, u),
          CatmullRom(p0.z, p1.z, p2.z, p3.z, u)};
}

CQuaternion MotionData::GetRotationSlerp(float time) const {
  int i = 0;
  float u = 0.0f;
  if (!Locate(time, i, u)) return GetRotationUnbounded(m_numFrames);
  // CQuaternion::Slerp gives its second operand at 0 and its first at 1.
  CQuaternion result;
  result.Slerp(GetRotationUnbounded(i + 1), GetRotationUnbounded(i), u);
  return result;
}
