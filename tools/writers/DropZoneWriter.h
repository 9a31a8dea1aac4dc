#pragma once
// Builds the placed records of a parachute drop (field ids in player/DropZoneFields.h)
// as "PlacedTrigger" records of the level resource stream:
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

#include "tools/writers/LevelStreamWriter.h"
#include "tools/writers/PropertyDataWriter.h"

namespace kestrel::tools {

// The same object as a record of the level's property data too when `property` is given.
// False with `error` naming the word it cannot use.
bool MakeDropZoneResource(const std::string& name, const std::vector<std::string>& words,
                          LevelStreamResource& resource, std::string& error, PropertyRecordSource* property = nullptr);
bool MakeWindVolumeResource(const std::string& name, const std::vector<std::string>& words,
                            LevelStreamResource& resource, std::string& error, PropertyRecordSource* property = nullptr);

}  // namespace kestrel::tools
