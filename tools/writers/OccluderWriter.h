#pragma once
// Spherical card occluder records of the level resource stream
// ("SphericalCardOccluderType"), one resource each, from a readable source.
//
// The kestrel-pack "occluders" source: one directive a line, '#' starts a comment.
//   occluder NAME              starts a record (the resource's name)
//   centre X Y Z               the sphere's centre
//   radius R
//   near D                     the near plane lies D beyond the sphere
//   far D                      the far plane lies D beyond the sphere
//   trigger X Y Z INNER OUTER  the ring of camera distances that triggers it
//   eye X Y Z                  a fixed eye position (and the use-fixed-eye flag)
//   farplane                   the far plane is tested too
//   nearonly                   only the near plane is tested
// A record writes the three flags always, the other fields only when its lines give
// them.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "tools/writers/LevelStreamWriter.h"

namespace kestrel::tools {

struct OccluderSource {
  std::string name;
  std::optional<std::array<float, 3>> centre;
  std::optional<float> radius;
  std::optional<float> nearOffset;
  std::optional<float> farOffset;
  std::optional<std::array<float, 3>> triggerCentre;
  std::optional<float> triggerInnerRadius;
  std::optional<float> triggerOuterRadius;
  std::optional<std::array<float, 3>> fixedEye;  // also sets the use-fixed-eye flag
  bool farPlane = false;
  bool nearPlaneOnly = false;
};

// Replaces `occluders`. False with `error` set ("line N: ...") on a line it cannot read.
bool ParseOccluderSource(const std::string& text, std::vector<OccluderSource>& occluders, std::string& error);
// The level-stream resource of one occluder.
LevelStreamResource MakeOccluderResource(const OccluderSource& occluder);

}  // namespace kestrel::tools
