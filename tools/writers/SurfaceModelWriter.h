#pragma once
// Models of textured quads, as the level writer builds them: a room's compartment
// model and a static mesh's model, one primitive per texture.
//
// A room's model is drawn by a compartment method. Each of its surfaces is a part of
// the model (geometry i is surface i) with its bounds, so the compartment's culling
// shows and hides it, and carries the two variables the compartment binds to the
// surface's leaf records: "ILights" followed by the surface's number (its four light
// indices) and "CComputationIndex::" followed by it (its render selector). The shared
// inputs are the published variables: the light cache ("Compartment::Lights"), the
// distance fade ("Compartment::FadeTexture", "Compartment::FadeParams"), the fog
// ("CFog::fogTexture", "CFog::fogParams") and the projector pass's texture, matrix and
// intensity.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/writers/BoxGeometry.h"
#include "tools/writers/ShapeWriter.h"

namespace kestrel::tools {

// The quads of one texture: one primitive of a model.
struct Surface {
  std::string texture;
  std::vector<Quad> quads;
};

// The box holding every corner of `surfaces`.
Bounds SurfaceBounds(const std::vector<Surface>& surfaces);

// How a room is drawn.
struct RoomLook {
  enum class Method { kTexture, kFalloff };
  Method method = Method::kTexture;
  // The vertex colours' grey, 0 to 255: the baked light of the room, and the ambient
  // term its compartment lights add to.
  uint8_t shade = 255;
  // The level's fog reaches the room.
  bool fog = false;
  // The falloff method's colours (red, green, blue, alpha, 0 to 1) facing the eye and
  // edge-on.
  float falloffStart[4] = {1, 1, 1, 1};
  float falloffEnd[4] = {1, 1, 1, 1};
  // The floor's texture drifts: its texture matrix is the one material animation
  // kRoomFloorMaterialAnim of the room's compartment drives (the floor is geometry 0,
  // named kRoomFloorGeometry).
  bool floorDrifts = false;
};

constexpr int kRoomFloorMaterialAnim = 1;
constexpr char kRoomFloorGeometry[] = "floor";

// The model file of a room; its textures are found by name among the level's shapes
// when it links. False with `error` set when a vertex lies beyond what the method's
// fixed point holds.
bool BuildRoomModel(const std::string& name, const std::vector<Surface>& surfaces, const RoomLook& look,
                    std::vector<uint8_t>& file, std::string& error);
// The model file of a static mesh, drawn by the mesh method; the images of `shapes`
// its textures use go into the file as its own "SHAPE" symbols. With `driftMatrix`,
// its surfaces are drawn by the method that loads their texture matrix on every draw,
// one matrix named as the mesh's material animation kMeshDriftMaterialAnim of geometry
// kMeshDriftGeometry looks it up.
bool BuildMeshModel(const std::string& name, const std::vector<Surface>& surfaces, const std::vector<ShapeEntry>& shapes,
                    std::vector<uint8_t>& file, std::string& error, bool driftMatrix = false);
constexpr const char* kMeshDriftGeometry = "Mesh";
constexpr int kMeshDriftMaterialAnim = 1;

// The names of the two variables of surface `index` of a room's model.
std::string RoomLightVariable(int index);
std::string RoomSelectorVariable(int index);

}  // namespace kestrel::tools
