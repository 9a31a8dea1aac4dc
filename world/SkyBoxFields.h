#pragma once
// The level data fields of the sky box (CRC-32 of the field names): its two meshes
// (static-mesh images; the first is "Skybox_Mesh") and its position. Header only: the
// level writer in tools/ shares it.

#include <cstdint>

#include "core/NameCrc.h"

namespace SkyBoxField {
constexpr uint32_t kFirstMesh = NameCrc("Skybox_Mesh");
constexpr uint32_t kSecondMesh = 0x4484B2E7;
constexpr uint32_t kPosition = 0x76C6001D;
}  // namespace SkyBoxField
