#pragma once
// Builds an animated-light definition (field ids in render/AnimLightDefFields.h) as a
// property record of class "AnimLightDef" (tools/writers/PropertyDataWriter.h), keyed in the game by the CRC-32 of
// NAME:
//   animlight NAME TYPE radius=R fade=START,END colours=R,G,B[/R,G,B...]
//             [colours2=R,G,B[/...]] [period=MIN,MAX] [function=linear|step|jittered]
//             [jitter=P]
//       TYPE is constant, once, loop, pingpong or random. The light reaches R units
//       (above 0) and fades out between START and END units from the camera (0 <=
//       START <= END). Each colour is a key of the first colour, 0 to 255 a component,
//       1 to 5 keys (a constant light uses the first); colours2 gives the second
//       colour's keys, as many, and is the first's when absent. period gives the
//       seconds a key's segment lasts (0 < MIN <= MAX; 1,1 when absent); jitter, the
//       jittered function's share of the period in percent (0 to 100).
// Every key at most once; numbers must be finite.

#include <string>
#include <vector>

#include "tools/writers/PropertyDataWriter.h"

namespace kestrel::tools {

// The property record of an `animlight` line's words after NAME. False with `error`
// naming the word it cannot use.
bool MakeAnimLightRecord(const std::string& name, const std::vector<std::string>& words,
                         PropertyRecordSource& property, std::string& error);

}  // namespace kestrel::tools
