#pragma once
// Builds the level-stream records of ragdolls (record types and field ids in
// anim/RagdollFields.h) from a level source line's words. A NAME is hashed; @N
// (decimal or 0x hex) gives the id directly. Vectors are comma-separated numbers.
//   ragdolldefinition NAME A B C
//                        a definition: three integers
//   ragdollbody NAME [KEY=VALUE...]
//                        a capsule body: mass, radius, linear-damping,
//                        angular-damping, friction, restitution (numbers),
//                        a and b (its end points), position (X,Y,Z) and rotation
//                        (X,Y,Z,W)
//   ragdolljoint NAME BODYA BODYB [KEY=VALUE...]
//                        a ragdoll joint between two bodies: pivot-a, pivot-b,
//                        twist-a, twist-b, plane-a, plane-b (X,Y,Z), cone,
//                        plane-min, plane-max, twist-min, twist-max (radians),
//                        friction (the greatest friction torque)
//   ragdollhinge NAME BODYA BODYB [KEY=VALUE...]
//                        a limited hinge: pivot-a, pivot-b, v1 to v5 (X,Y,Z),
//                        min, max (radians), friction
// Values not given are left out of the record: the program keeps the previous
// record's value of the same type for them.

#include <string>
#include <vector>

#include "tools/writers/LevelStreamWriter.h"

namespace kestrel::tools {

// Whether the directive is one of the four above.
bool IsRagdollDirective(const std::string& directive);
// The record of a directive and its words after the directive; false with `error`
// naming the word it cannot use.
bool MakeRagdollResource(const std::string& directive, const std::vector<std::string>& words,
                         LevelStreamResource& resource, std::string& error);

}  // namespace kestrel::tools
