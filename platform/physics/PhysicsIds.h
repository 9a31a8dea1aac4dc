#pragma once
// The physics kit's handle types, for headers that keep or pass handles and need
// nothing else of the kit (platform/physics/Physics.h has the rest). 0 is none.

#include <cstdint>

namespace kestrel::physics {

using WorldId = uint32_t;
using ShapeId = uint32_t;
// A body or a phantom: both are world objects with properties and a filter info.
using ObjectId = uint32_t;
using ConstraintId = uint32_t;
// Things the world runs at each step: raycast vehicles, tread controllers, extra
// gravity and reorientation.
using ActionId = uint32_t;

}  // namespace kestrel::physics
