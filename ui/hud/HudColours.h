#pragma once
// The named colours the HUD's widgets share, fixed before the game starts (the tutorial
// box's two live with the tutorial texts, ui/hud/TutorialTextManager.h).

#include "render/CColor.h"

namespace hud {

// Compass beads.
inline constexpr CColor PrimaryBeadColor{192, 192, 192, 255};
inline constexpr CColor PrimaryFlashBeadColor{128, 128, 128, 255};
inline constexpr CColor PrimarySmallBeadColor{192, 192, 192, 255};
inline constexpr CColor SecondaryBeadColor{192, 192, 192, 255};
inline constexpr CColor SecondaryFlashBeadColor{128, 128, 128, 255};
inline constexpr CColor EscapeBeadColor{192, 192, 192, 255};
inline constexpr CColor TeammateBeadColor{192, 192, 192, 255};
inline constexpr CColor SpecialPlayerBeadColor{255, 255, 0, 255};
inline constexpr CColor NeutralBeadColor{192, 192, 0, 255};
inline constexpr CColor PlayerSquadMemberBeadColorHigh{32, 128, 32, 255};
inline constexpr CColor PlayerSquadMemberBeadColorMedium{253, 204, 132, 255};
inline constexpr CColor PlayerSquadMemberBeadColorLow{128, 32, 32, 255};
inline constexpr CColor DeadPlayerSquadMemberBeadColor{32, 32, 32, 255};
inline constexpr CColor NemesisBeadColor{192, 192, 192, 255};
inline constexpr CColor NemesisBeadFlashColor{128, 128, 128, 255};
inline constexpr CColor PlayerSquadFlashColor{0, 255, 0, 255};
inline constexpr CColor AxisSoldierBeadColor{255, 0, 0, 255};
inline constexpr CColor AlliedSoldierBeadColor{0, 255, 0, 255};
// Pause menu items.
inline constexpr CColor UnselectedColor{192, 192, 192, 63};
inline constexpr CColor SelectedColor{192, 192, 192, 255};

}  // namespace hud

// The health meter's colours: the squad beads' for high, medium and low health.
namespace HealthMeterColors {
inline constexpr CColor WhiteHealthColor{192, 192, 192, 255};
inline constexpr CColor GreenHealthColor = hud::PlayerSquadMemberBeadColorHigh;
inline constexpr CColor YellowHealthColor = hud::PlayerSquadMemberBeadColorMedium;
inline constexpr CColor RedHealthColor = hud::PlayerSquadMemberBeadColorLow;
inline constexpr CColor DeadHealthColor{0, 0, 0, 255};
}  // namespace HealthMeterColors

namespace DemoChargeMeterColors {
inline constexpr CColor MeterColor{128, 0, 0, 255};
}

namespace StopWatchColors {
inline constexpr CColor MeterColor{128, 32, 32, 255};
}

// The objectives overlay's colours.
inline constexpr CColor NoObjectivesColor{64, 64, 64, 255};
inline constexpr CColor OverlayBgColor{0, 0, 0, 0};
inline constexpr CColor ActiveColor{160, 160, 160, 255};
