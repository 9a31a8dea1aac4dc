#pragma once
// The model file (".o" member of a movie package) the host draws a movie's shapes
// from: one model per shape, named by the shape's decimal character id, whose
// primitives draw its colour-shaded triangles with the vector-UI method GouraudVyx.
// Positions are 16-bit in eighths of a unit; each primitive has one colour, so a run
// of triangles of one colour is one primitive and a triangle of blended vertex
// colours (a gradient) draws in the average of its three. All primitives share one
// state made at load (triangle list, depth test less-or-equal, alpha blended); a
// model's variables may only name data inside the file, so the models carry no
// "GeoPrimState::State" variable and mask shapes write depth with that state.
// Triangles of bitmap fills are left out.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/writers/VyxWriter.h"

namespace kestrel::tools {

// The model source (ModelWriter.h) of the shapes; empty when none has a triangle to
// draw.
std::string VyxShapeModelSource(const std::vector<VyxShapeMesh>& shapes);
// The model file; empty when there is nothing to draw. False with `error` set when
// the source cannot be written.
bool WriteVyxShapeModels(const std::vector<VyxShapeMesh>& shapes, std::vector<uint8_t>& file, std::string& error);

}  // namespace kestrel::tools
