#pragma once
// One "GlareType" record: the image of a kind of lens flare and how its brightness
// fades with distance and with the angle between the view and the light.

#include <cstdint>

namespace ZQGL {
class TAR;
}

struct CGlareResource {
  ZQGL::TAR* texture = nullptr;  // top half the flare, bottom half the occlusion shape
  uint32_t nameId = 0;           // CRC-32 of the record's name
  uint32_t typeId = 0;
  uint32_t imageAsset = 0;       // CRC of the shape file
  float size = 0.0f;             // half-extent of the occlusion billboard, world units
  float fadeStart = 0.0f;        // full brightness up to here
  float fadeEnd = 0.0f;          // invisible from here
  float innerAngle = 0.0f;       // degrees as read; cosine after Init
  float outerAngle = 0.0f;       // degrees as read; cosine after Init

  // Puts the distances and angles as read in order and turns the angles into
  // cosines. The texture is the manager's to attach.
  void Init();
  // Brightness 0-1 of the glare seen from `distance` away, `cosine` being the cosine
  // between the camera's forward vector and the direction towards the glare.
  float Brightness(float distance, float cosine) const;
};

// Half the side, in pixels, of the flare drawn with visible fraction times alpha `b`.
inline float GlareFlareHalfSize(float b) { return 512.0f * (0.1f + 0.4f * b); }
