#pragma once
// Solids of a level source: boxes and ramps that stand in the level's collision and are
// drawn by the compartment of the room that holds their centre.
//   solid TEXTURE X0,Y0,Z0 X1,Y1,Z1 [ramp=n|e|s|w]
//       a box between the two corners; with ramp= a wedge whose top rises from the low
//       corner's height at the far side to the high corner's height at the named side
//       (n +y, e +x, s -y, w -x)

#include <string>
#include <vector>

#include "tools/writers/BoxGeometry.h"

namespace kestrel::tools {

struct Solid {
  int line = 0;
  std::string texture;
  Vec3 low{}, high{};
  char rampSide = 0;  // 0: a box
};

// The solid of a line's words after "solid"; false with `error` naming what it cannot use.
bool ParseSolid(const std::vector<std::string>& words, Solid& solid, std::string& error);
// Its faces, facing out (a ramp has no bottom).
std::vector<Quad> SolidQuads(const Solid& solid);

}  // namespace kestrel::tools
