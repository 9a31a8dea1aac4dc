#pragma once
// Motion tracks: recorded rigid motion, a position and a rotation per frame, exported
// as a compact little-endian block in level data and played back on scene nodes. A
// track object is made on demand, one per block, and cached for the level; the block
// belongs to the level data and is read as it stands (never written).
//
// Block layout (little-endian):
//   0x00 4 bytes  not read
//   0x04 i32      ticks per frame (a value <= 0 counts as 1)
//   0x08 i32      stored frame count S (at least 4)
//   0x0C u8       flags: bit 0 motion is relative, bit 1 the block has a pivot
//   0x0D u8       frame format: 2 = 16-bit frames (14 bytes), 0 = 32-bit frames (32)
//   0x0E u8       position exponent base of 16-bit frames
//   0x0F u8       not read
//   0x10          S frames in index order -2, -1, 0 .. N, N + 1, where N = S - 4
// Frame -2 holds the pivot; 0 to N are the key frames; -1 and N + 1 are the outer
// control points of the Catmull-Rom spline.
//
// A 16-bit frame is seven signed 16-bit values: position x, y, z, then the rotation's
// w, x, y, z. A 32-bit frame is eight floats: position x, y, z, one not read, then
// rotation w, x, y, z. Main thread only.

#include <cstdint>

#include "core/CQuaternion.h"
#include "core/CVector3.h"
#include "core/ClassAllocation.h"

class MotionData {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  static constexpr uint32_t kHeaderSize = 0x10;
  static constexpr uint8_t kFormat16 = 2;
  static constexpr uint8_t kFormat32 = 0;
  static constexpr uint32_t kFrameSize16 = 14;
  static constexpr uint32_t kFrameSize32 = 32;
  static constexpr uint8_t kFlagRelative = 0x01;
  static constexpr uint8_t kFlagPivot = 0x02;
  // The exponent base of 16-bit rotation components.
  static constexpr uint32_t kRotationExponentBase = 111;

  // The cached track of the block, or a new one. Null, with a message naming `name`,
  // when the block is shorter than its header and frames, stores fewer than 4 frames
  // or has a frame format other than 0 or 2: callers then play nothing.
  static MotionData* CreateMotionData(unsigned char* block, uint32_t size, const char* name = "motion block");

  static void InitClass() {}
  static void Startup() {}
  static void Reset() {}
  // Destroys every cached track (the blocks stay with the level data).
  static void Shutdown();
  static int GetNumCachedTracks();

  // One 16-bit value as a float: sign bit 15, exponent base + bits 14..11, the low 11
  // bits as the top mantissa bits and again below them.
  static float DecodeValue16(uint16_t value, uint32_t exponentBase);

  virtual ~MotionData() = default;
  MotionData(const MotionData&) = delete;
  MotionData& operator=(const MotionData&) = delete;

  // Frame i, -2 <= i <= N + 1, with no further range check.
  virtual CVector3 GetPositionUnbounded(int frame) const = 0;
  virtual CQuaternion GetRotationUnbounded(int frame) const = 0;

  // Clamped access: an index at or above N (compared as signed) reads frame N; an
  // index below -2 reads frame -2.
  CVector3 GetPosition(unsigned int frame) const;
  CQuaternion GetRotation(unsigned int frame) const;
  // Interpolation at a time in frames: below 0 counts as 0, from N on frame N.
  CVector3 GetPositionLinear(float time) const;
  CVector3 GetPositionCatmullRom(float time) const;
  CQuaternion GetRotationSlerp(float time) const;

  int32_t GetTicksPerFrame() const { return m_ticksPerFrame; }
  int32_t GetNumFrames() const { return m_numFrames; }
  bool GetMotionRelative() const { return (m_flags & kFlagRelative) != 0; }
  bool HasPivot() const { return (m_flags & kFlagPivot) != 0; }
  CVector3 GetPivotPosition() const { return GetPosition(static_cast<unsigned int>(-2)); }
  CQuaternion GetPivotRotation() const { return GetRotation(static_cast<unsigned int>(-2)); }
  const unsigned char* GetBlock() const { return m_block; }

 protected:
  MotionData(const unsigned char* block, uint32_t frameSize);
  // The bytes of frame i.
  const unsigned char* Frame(int frame) const { return m_firstKeyFrame + static_cast<intptr_t>(frame) * m_frameSize; }

 private:
  int ClampIndex(unsigned int frame) const;
  // The key frame at or before the time and the fraction past it; false when the
  // time is at or past the last key frame.
  bool Locate(float time, int& frame, float& fraction) const;

  MotionData* m_next = nullptr;  // the cache list
  const unsigned char* m_block;
  const unsigned char* m_firstKeyFrame;
  int32_t m_numFrames = 0;
  int32_t m_ticksPerFrame = 1;
  uint32_t m_frameSize;
  uint8_t m_flags = 0;

  static MotionData* g_pMasterList;
};
