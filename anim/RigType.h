#pragma once
// The rig types more than one folder tells apart whose names the game does not keep:
// CRC-32 values of a rig definition's type name. The animation scripts ask whether a
// soldier's rig is one of the air drop's (GetAirDropRigType), and the soldiers' agents
// and actions treat them apart. Header only.

#include <cstdint>

namespace RigType {
// An aircraft's seats, where paratroopers wait, and its doors, where they jump.
inline constexpr uint32_t kAircraftSeat = 0xA1C898CEu;
inline constexpr uint32_t kAircraftDoor = 0x7F596CE6u;
// The second air-drop rig the animation scripts tell apart.
inline constexpr uint32_t kSecondAirDrop = 0xA2A77435u;
}  // namespace RigType
