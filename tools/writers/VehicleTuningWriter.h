#pragma once
// Builds the vehicle tuning document (elements in vehicles/VehicleTuningFields.h) from
// its readable source: one statement a line, "#" starts a comment, blocks close with
// "end":
//   wheeled NAME | treaded NAME      a record of the kind, named NAME
//     FIELD VALUE                    a value of the record, named as the record
//                                    names it (maxSpeed 20, autoReverse 1,
//                                    extraGravity 0 0 -9.8, leftTreadAdjustVector
//                                    TreadL); a list field (gear, intactPart,
//                                    wreckPart, suspensionJoint) once per entry
//     wheel                          (wheeled) a wheel: its fields (radius 0.4 ...)
//     item                           (treaded) a tread item: joint, radius, side
//       link                         a link of the item: linkJoint, linkValue
// Numbers must read whole; names and texts are single words. The writer keeps no
// capacities: a source may give more wheels, gears or items than the program keeps.

#include <string>

namespace kestrel::tools {

// The document's text; false with `error` naming the line it cannot use.
bool WriteVehicleTuningDocument(const std::string& source, std::string& document, std::string& error);

}  // namespace kestrel::tools
