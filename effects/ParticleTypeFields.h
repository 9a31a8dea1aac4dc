#pragma once
// The field ids of the "ProcParticleType" and "MeshParticleType" records of the level
// resource stream. Header only: the record handlers read them and the level writer in
// tools/ writes them. The two record types share the id, priority, emission delay (or
// interval) and emission rate (or count) ids; in mesh records the last two carry reals.

#include <cstdint>

#include "core/ResourceFields.h"

namespace ProcParticleTypeField {
constexpr uint32_t kId = 0xE9915EB8;
constexpr uint32_t kPriority = 0x9BD0BE71;
constexpr uint32_t kRandomSeed = 0xF21AECCC;
constexpr uint32_t kTexture = ResourceField::kTextureAsset;
constexpr uint32_t kSoundAlias = 0x78A04DC5;
constexpr uint32_t kRenderType = 0x24842ADA;
constexpr uint32_t kBinOrder = 0xD0803664;
constexpr uint32_t kAlphaClip = 0x286FD1BA;
constexpr uint32_t kStartAlphaMin = 0x679EB423;
constexpr uint32_t kStartAlphaMax = 0x082E4948;
constexpr uint32_t kEndAlpha = 0x2A0936E3;
// Red, green and blue of each colour range.
constexpr uint32_t kStartColorMin[3] = {0x503B0C7E, 0x3DE6E895, 0x4D8C1C1A};
constexpr uint32_t kStartColorMax[3] = {0x9F7C1FC8, 0xF2A1FB23, 0x82CB0FAC};
constexpr uint32_t kEndColorMin[3] = {0x540C6194, 0x39D1857F, 0x49BB71F0};
constexpr uint32_t kEndColorMax[3] = {0x53E7FA5F, 0x3E3A1EB4, 0x4E50EA3B};
constexpr uint32_t kDisableFog = 0xDBA768BC;
constexpr uint32_t kFogMultiplier = 0x3978BACB;
constexpr uint32_t kDepthBias = 0xEB145173;
constexpr uint32_t kEmitDelay = 0x0206F9EF;
constexpr uint32_t kEmitRate = 0x930D6943;
constexpr uint32_t kPartLifetime = 0x28B49F50;
constexpr uint32_t kPartLifetimeMinFraction = 0x65EC8006;
constexpr uint32_t kSysLifetime = 0xE81AD63C;
constexpr uint32_t kPartSize = 0x21CBD573;
// x, y and z of each vector.
constexpr uint32_t kLocMin[3] = {0x89419FC1, 0xFE46AF57, 0x674FFEED};
constexpr uint32_t kLocMax[3] = {0x9BCA7BAE, 0xECCD4B38, 0x75C41A82};
constexpr uint32_t kVelMin[3] = {0x6924E8F6, 0x1E23D860, 0x872A89DA};
constexpr uint32_t kVelMax[3] = {0x7BAF0C99, 0x0CA83C0F, 0x95A16DB5};
constexpr uint32_t kAccel[3] = {0x36356113, 0x41325185, 0xD83B003F};
constexpr uint32_t kAccelEndRatio[3] = {0xE4A7BB50, 0x93A08BC6, 0x0AA9DA7C};
constexpr uint32_t kVelEndRatio[3] = {0xADCCE5FB, 0xDACBD56D, 0x43C284D7};
constexpr uint32_t kSizeMinWidth = 0xF9871A82;
constexpr uint32_t kSizeMinHeight = 0x5D5FA705;
constexpr uint32_t kSizeMaxWidth = 0x1FE7B563;
constexpr uint32_t kSizeMaxHeight = 0x8AB41544;
constexpr uint32_t kEndScaleX = 0x2E027C74;
constexpr uint32_t kEndScaleY = 0x97F3B184;
constexpr uint32_t kPivotOffsetX = 0x5F4918A9;
constexpr uint32_t kPivotOffsetY = 0x284E283F;
constexpr uint32_t kRotOffsetMin = 0x369C6B6E;
constexpr uint32_t kRotOffsetMax = 0x0A915437;
constexpr uint32_t kSpinMin = 0x8EDB31BA;
constexpr uint32_t kSpinMax = 0xCBD97238;
constexpr uint32_t kSpinEndRatio = 0xA553BFF7;
constexpr uint32_t kFadeInStop = 0x806CB369;
constexpr uint32_t kFadeOutStart = 0xBDED10EA;
constexpr uint32_t kOrientEmitter = 0xDA4B9471;
constexpr uint32_t kIndexUVType = 0xA917C65A;
constexpr uint32_t kHorizCount = 0x35E54C50;
constexpr uint32_t kVertCount = 0x16349023;
constexpr uint32_t kUVAnimRate = 0x93824A38;
constexpr uint32_t kAxisType = 0xC3B360D0;
constexpr uint32_t kAxis[3] = {0x2B9E0DCB, 0x5C993D5D, 0xC5906CE7};
// Near zero, near full, far zero, far full.
constexpr uint32_t kClipFade[4] = {ResourceField::kNearClip, 0x0B229E26, ResourceField::kFarClip, 0x312E6DEF};
// Low zero, low full, high zero, high full.
constexpr uint32_t kHeightClipFade[4] = {0x8F7BF37C, 0x680E0ABB, 0x8C881333, 0x6BFDEAF4};
constexpr uint32_t kTrailLength = 0x2EE5782E;
constexpr uint32_t kTrailSpace = 0xDEE8DA06;
constexpr uint32_t kNoiseAmplitude = 0x3344C3E6;
constexpr uint32_t kNoisePeriod = 0xED5A95DF;
constexpr uint32_t kNoiseGrowth = 0xAA2FAED4;
constexpr uint32_t kWorldAccel = 0x5081A8FE;
constexpr uint32_t kStateBased = 0xE5F27AF5;
constexpr uint32_t kPreRoll = 0x064220D2;
constexpr uint32_t kIrradianceLighting = 0xC170BC86;
// Accepted and ignored.
constexpr uint32_t kIgnored = 0x2952E938;

// The ranges the reader takes for the times and counts a system steps by, so that no
// step of them overflows and no loop over them runs without end; a value outside is
// refused and the field keeps its default. The system holds to them as well.
constexpr int32_t kEmitDelayMax = 36000;      // ticks between emissions: ten minutes
constexpr int32_t kEmitRateMax = 32766;       // the rate; an emission is half of it
constexpr int32_t kTrailLengthMax = 64;       // copies a trail draws
constexpr float kLifetimeMaxSeconds = 3600;   // a particle's and the system's
}  // namespace ProcParticleTypeField

namespace MeshParticleTypeField {
constexpr uint32_t kId = ProcParticleTypeField::kId;
constexpr uint32_t kPriority = ProcParticleTypeField::kPriority;
constexpr uint32_t kParticleLimit = 0x09705392;
constexpr uint32_t kMesh = ResourceField::kMesh;
constexpr uint32_t kSoundAlias = 0x654F240D;
constexpr uint32_t kSystemLife = 0x76712131;
constexpr uint32_t kSystemLifeVariance = 0x2DF8AAB0;
constexpr uint32_t kParticleLife = 0x4AA286CF;
constexpr uint32_t kParticleLifeVariance = 0xB56E7A2E;
constexpr uint32_t kEmissionInterval = ProcParticleTypeField::kEmitDelay;
constexpr uint32_t kEmissionCount = ProcParticleTypeField::kEmitRate;
constexpr uint32_t kStartPos[3] = {0x12756D70, 0x65725DE6, 0xFC7B0C5C};
// Half extents in x, in z and in y, in the order of the record's fields.
constexpr uint32_t kStartBoxXZY[3] = {0x281FC234, 0x7F8C2964, 0x5EA69B72};
// x, y, z and the spread.
constexpr uint32_t kStartDir[4] = {0xC97CA694, 0xBE7B9602, 0x2772C7B8, 0x2691E48A};
constexpr uint32_t kStartSpeed = 0xE326CFFB;
constexpr uint32_t kStartSpeedVariance = 0x9D6CBC2A;
// x, y, z and the damping.
constexpr uint32_t kAccel[4] = {0x6023D9BC, 0x1724E92A, 0x8E2DB890, 0xCD770255};
// Start, variance, rate, rate variance.
constexpr uint32_t kYaw[4] = {0xD3A12CA9, 0x1AB368FD, 0x306FC232, 0x7F50DFDB};
constexpr uint32_t kPitch[4] = {0xCB9F8FD4, 0x35459FD1, 0x1E98F0B4, 0xA39E5F39};
constexpr uint32_t kRoll[4] = {0x4D76190F, 0xEDC7B9E5, 0x2A489D2D, 0x3FAFDFAF};
// Start, start variance, end, end variance.
constexpr uint32_t kScale[4] = {0x00461489, 0xBD5DCF2D, 0xA7169489, 0xFBC26EAE};
// r, g, b, a.
constexpr uint32_t kStartColor[4] = {0x103257E7, 0x73656DEF, 0xDDB570D6, 0x731FBAA4};
constexpr uint32_t kEndColor[4] = {0x40DA9EFF, 0x13C6DF4A, 0xCE890049, 0x13BC0801};

// The ranges the reader takes for the times and counts a system steps by; a value
// outside is refused and the field keeps its default.
constexpr float kSecondsMax = 3600;        // lives, their variances and the interval
constexpr float kEmissionCountMax = 1024;  // particles an emission
}  // namespace MeshParticleTypeField
