#pragma once
// Field ids of the property records of the bloom, flash, blur and ambience triggers
// ("BloomTrigger", "FlashTrigger", "BlurTrigger", "AmbienceTrigger"); their one-shot
// flag is LogicTriggerField::kOneShot. Header only.

#include <cstdint>

#include "core/ResourceFields.h"
#include "script/sequences/GagActionFields.h"

namespace EffectTriggerField {
constexpr uint32_t kEffectStartOnEnter = 0xC500FB4D;  // bool, flash and blur: the entry fires
constexpr uint32_t kBloomIntensity = GagActionField::kBloomStrength;  // int, 0 to 255
// The bloom and flash colours share the scripted gags' colour fields (ints used as bytes).
constexpr uint32_t kEffectRed = GagActionField::kRed;
constexpr uint32_t kEffectGreen = GagActionField::kGreen;
constexpr uint32_t kEffectBlue = GagActionField::kBlue;
constexpr uint32_t kBloomAlpha = GagActionField::kAlpha;
constexpr uint32_t kBloomLevel = GagActionField::kBloomLevel;  // int, 0 to 3
constexpr uint32_t kBloomFadeTicks = GagActionField::kBloomTransition;  // int, frames
constexpr uint32_t kBloomClampOn = 0xC9ECCA44;  // bool
constexpr uint32_t kBloomClampRed = 0x4828FA0B;  // int used as a byte
constexpr uint32_t kBloomClampGreen = 0x29C95640;
constexpr uint32_t kBloomClampBlue = 0x7451C428;
constexpr uint32_t kBloomClampScale = 0x15159DE5;  // int
constexpr uint32_t kBloomScaleModifier = 0x7D1F20D8;  // float
constexpr uint32_t kFlashRiseTicks = GagActionField::kRampIn;  // int, frames
constexpr uint32_t kFlashFallTicks = GagActionField::kRampOut;  // int, frames
constexpr uint32_t kBlurTimed = 0xBDB7136D;  // bool, ramp in, hold and ramp out
constexpr uint32_t kBlurAmount = 0x641A477A;  // float, 0 to 1
constexpr uint32_t kBlurRampTicks = 0xCD8A472D;  // float, frames, in both forms
constexpr uint32_t kBlurHoldTicks = ResourceField::kBlurHold;  // float, frames
constexpr uint32_t kAmbienceStartEnabled = 0xB48929F3;  // bool
constexpr uint32_t kAmbienceSelect = 0xAF4C61D5;  // bool
constexpr uint32_t kAmbienceTrack = 0x6CB0F372;  // text, the track's alias name
constexpr uint32_t kAmbienceFadeInTicks = 0xE99EE44A;  // int
constexpr uint32_t kAmbienceFadeOutTicks = 0xB0169F62;  // int
constexpr uint32_t kAmbienceSetVolume = 0x70EF42C1;  // bool
constexpr uint32_t kAmbienceVolumePercent = 0x8053B719;  // int
constexpr uint32_t kAmbienceSetLocation = 0x2E9C2D21;  // bool
constexpr uint32_t kAmbiencePositioned = 0x1843ED20;  // int, non-zero: at the trigger
}  // namespace EffectTriggerField
