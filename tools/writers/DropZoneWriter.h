#pragma once
// Builds the placed records of a parachute drop (field ids in player/airdrop/DropZoneFields.h)
// as property records of the level (tools/writers/PropertyDataWriter.h):
//   dropzone NAME X Y Z radius=R end=H accel=K
//       the drop zone a parachute drop aims at: the cylinder round the descent line
//       has radius R (metres, above 0), ends H metres above the zone (0 or more) and
//       pushes a stray player back at K g (0 or more).
//   windvolume NAME X Y Z HEADING box=BX,BY,BZ strength=S [landing=yes|no]
//       a box of half extents BX, BY, BZ (above 0) turned HEADING degrees about Z that
//       blows along its front at S g; a landing zone ends a drop that it catches below
//       its centre.
// Every key must be given once (landing is no by default); numbers must be finite.

#include <string>
#include <vector>

#include "tools/writers/PropertyDataWriter.h"

namespace kestrel::tools {

// The line's property record; false with `error` naming the word it cannot use.
bool MakeDropZoneRecord(const std::string& name, const std::vector<std::string>& words,
                        PropertyRecordSource& property, std::string& error);
bool MakeWindVolumeRecord(const std::string& name, const std::vector<std::string>& words,
                          PropertyRecordSource& property, std::string& error);

}  // namespace kestrel::tools
