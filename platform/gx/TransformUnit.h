#pragma once
// The transform unit: matrix memory (position, texture, normal and post-transform
// matrices, in the GPU's column-vector form, three or two rows of four), the
// projection, the two lighting channels with up to eight lights, and texture
// coordinate generation. It takes host vertices from the vertex loader and gives
// clip-space vertices with lit colours and texture coordinates to the clipper and
// rasteriser. GX.md in this folder records every behaviour decided here.
//
// Floating point is plain float arithmetic in a fixed order (the build forbids
// contraction and fast maths), so results are the same on every host.
//
// Threads: the unit belongs to the command processor's thread; its calls are not
// locked.

#include <cstdint>

#include "platform/gx/Clipper.h"
#include "platform/gx/Color8.h"
#include "platform/gx/Packets.h"
#include "platform/gx/VertexLoader.h"

namespace kestrel::gx {

// Transform-unit memory, in 32-bit words, laid out and addressed as the FIFO's
// transform-unit loads address it (Packets.h: matrix, normal, post-transform and
// light memory). A matrix identifier is the number of its first row: position and
// texture matrices share the matrix memory (rows of four words), normal matrices
// have rows of three, post-transform matrices are numbered from 64.
inline constexpr uint32_t kMatrixMemoryWords = 256;      // 64 rows of 4
inline constexpr uint32_t kNormalMemoryWords = 96;       // 32 rows of 3
inline constexpr uint32_t kPostMatrixMemoryWords = 256;  // 64 rows of 4
inline constexpr uint32_t kMaxLights = 8;

inline constexpr uint32_t kIdentityMatrix = 60;        // rows 60-62 hold the identity
inline constexpr uint32_t kFirstPostMatrix = 64;       // post matrix id = 64 + row
inline constexpr uint32_t kPostIdentityMatrix = 125;   // post rows 61-63 hold the identity

enum class ProjectionType : uint8_t { Perspective = 0, Orthographic = 1 };

// The six projection parameters from a 4x4 projection matrix in column-vector form
// (m[row][column]): perspective m00, m02, m11, m12, m22, m23; orthographic m00, m03,
// m11, m13, m22, m23.
void ProjectionParametersFromMatrix(const float m[4][4], ProjectionType type, float parameters[6]);

// Lighting channels, numbered as the GPU numbers them.
enum class LightingChannel : uint8_t { Color0 = 0, Color1 = 1, Alpha0 = 2, Alpha1 = 3 };
enum class ColorSource : uint8_t { Register = 0, Vertex = 1 };
enum class DiffuseFunction : uint8_t { None = 0, Sign = 1, Clamp = 2 };
enum class AttenuationFunction : uint8_t { Specular = 0, Spot = 1, None = 2 };

struct ChannelControl {
  bool lighting = false;
  ColorSource ambientSource = ColorSource::Register;
  ColorSource materialSource = ColorSource::Register;
  uint8_t lightMask = 0;  // bit n: light n
  DiffuseFunction diffuse = DiffuseFunction::None;
  AttenuationFunction attenuation = AttenuationFunction::None;
};

// A light as the light memory holds it (Packets.h's LightWord: the colour as R, G,
// B, A bytes from the top, then a0 a1 a2, k0 k1 k2, position, direction as floats).
// Position and direction are in view space. `direction` is where a spot light
// points, or the half-angle vector of a specular light; both are used as stored.
struct Light {
  Color8 color;
  float angleAttenuation[3] = {1.0f, 0.0f, 0.0f};     // a0 + a1 cos + a2 cos^2
  float distanceAttenuation[3] = {1.0f, 0.0f, 0.0f};  // k0 + k1 d + k2 d^2
  float position[3] = {0.0f, 0.0f, 0.0f};
  float direction[3] = {0.0f, 0.0f, 0.0f};
};

// Texture coordinate generation, numbered as the GPU numbers it. Emboss (bump) types
// are refused.
enum class TexGenType : uint8_t { Matrix3x4 = 0, Matrix2x4 = 1, ColorST = 10 };
enum class TexGenSource : uint8_t {
  Position = 0,
  Normal = 1,
  Binormal = 2,
  Tangent = 3,
  Tex0 = 4,  // to Tex7 = 11
  Color0 = 19,
  Color1 = 20,
};

struct TexGen {
  TexGenType type = TexGenType::Matrix2x4;
  TexGenSource source = TexGenSource::Tex0;
  uint8_t matrix = kIdentityMatrix;  // matrix memory row, 0 to 63
  bool normalize = false;
  uint8_t postMatrix = kPostIdentityMatrix;  // 64 to 127
};

// Decoders of the register state's transform-unit registers (Packets.h's XF layout;
// its attenuation field counts 0 none, 1 specular, 2 spot).
ChannelControl ChannelControlFromRegister(uint32_t value);
TexGen TexGenFromRegister(uint32_t value);

// A matrix's rows as the four-vertex transform reads them (TransformUnitFours.cpp):
// word (row, column) of each of four lanes' matrices, lane by lane, from each lane's
// first row on. The unit keeps them from run to run.
struct MatrixLanes {
  uint32_t first[4] = {};                 // each lane's first row
  alignas(16) float words[3][4][4] = {};  // [row][column][lane]
};

class TransformUnit {
 public:
  // Power-on, as the register state's: every three-row slot of the matrix, normal
  // and post-transform memories the identity, and rows 60-62 of matrix memory and
  // 61-63 of post-transform memory (ids 60 and 125) too; lights zero; current
  // position matrix 0; orthographic identity projection (1, 0, 1, 0, 1, 0); channel
  // controls unlit with register sources; ambient (0, 0, 0, 255), material white;
  // no colour channel and no texture generator; generators 2x4 from their own
  // texture coordinates with the identity matrices.
  TransformUnit();

  // Writes `count` words at a transform-unit address. The words must lie wholly
  // inside the matrix, normal, post-transform or light memory; any other load is
  // refused whole (false, nothing written).
  bool LoadWords(uint32_t address, const uint32_t* words, uint32_t count);
  uint32_t Word(uint32_t address) const;  // 0 outside those memories

  // The console library's immediate loads, row by row. `id` is the first row; the
  // rows must lie inside their memory (false otherwise, nothing written).
  bool LoadPositionMatrix(uint32_t id, const float m[3][4]);
  bool LoadNormalMatrix(uint32_t id, const float m[3][3]);
  bool LoadTextureMatrix(uint32_t id, const float* rowsOfFour, uint32_t rows);  // 2 or 3 rows
  bool LoadPostMatrix(uint32_t id, const float m[3][4]);                          // id from 64
  bool LoadLight(uint32_t index, const Light& light);                              // 0 to 7
  Light LightAt(uint32_t index) const;

  // The position matrix used by vertices without their own index (matrix memory row,
  // 0 to 63). Its normal matrix is the normal memory row of the same number, modulo 32.
  bool SetCurrentMatrix(uint32_t row);
  void SetProjection(ProjectionType type, const float parameters[6]);

  bool SetChannelCount(uint32_t count);  // 0 to 2
  bool SetChannelControl(LightingChannel channel, const ChannelControl& control);
  void SetAmbientColor(uint32_t channel, Color8 color);  // channel 0 or 1 (COLORnAn)
  void SetMaterialColor(uint32_t channel, Color8 color);

  bool SetTexGenCount(uint32_t count);  // 0 to 8
  // Refuses (false, kept) an unknown type or source, a colour source with a matrix
  // type or another source with ColorST, a row or post id out of range.
  bool SetTexGen(uint32_t index, const TexGen& texGen);

  // The clipper's vertex: clip-space position, the lit channels (channels at or past
  // the channel count are (0, 0, 0, 0)) and s, t, q of each generated coordinate
  // (q is 1 for 2x4 generation; coordinates at or past the generator count are
  // (0, 0, 1)).
  void TransformVertex(const HostVertex& in, ClipVertex& out) const;

  // TransformVertex for `count` vertices into out[0, count), four at a time with the
  // same bits (TransformUnitFours.cpp). Keeps the matrices it reads in lanes for the
  // next call (see m_lanes): not for two threads at once on one unit.
  void TransformVertices(const HostVertex* in, uint32_t count, ClipVertex* out) const;

  // Takes matrix, normal, post-transform and light memory, the current position
  // matrix (the command processor's MATINDEX_A, bits 0-5), the projection, the
  // channel and texture generation registers from the register state. A register
  // value the unit refuses leaves that setting as it was.
  void LoadFromRegisters(const RegisterState& state);

 private:
  float MatrixWord(uint32_t row, uint32_t column) const;
  float NormalWord(uint32_t row, uint32_t column) const;
  float PostWord(uint32_t row, uint32_t column) const;
  Color8 LightChannel(uint32_t channel, const HostVertex& in, const float view[3],
                      const float normal[3]) const;
  void GenerateTexCoord(uint32_t index, const HostVertex& in, const Color8 colors[2],
                        float out[3]) const;

  uint32_t m_matrixMemory[kMatrixMemoryWords] = {};
  uint32_t m_normalMemory[kNormalMemoryWords] = {};
  uint32_t m_postMatrixMemory[kPostMatrixMemoryWords] = {};
  uint32_t m_lightMemory[kMaxLights * kLightWords] = {};
  uint32_t m_currentMatrix = 0;
  ProjectionType m_projectionType = ProjectionType::Orthographic;
  float m_projection[6] = {1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f};
  uint32_t m_channelCount = 0;
  ChannelControl m_controls[4];
  Color8 m_ambient[2] = {{0, 0, 0, 255}, {0, 0, 0, 255}};
  Color8 m_material[2] = {{255, 255, 255, 255}, {255, 255, 255, 255}};
  uint32_t m_texGenCount = 0;
  TexGen m_texGens[kMaxTexCoords];

  // The matrices the four-vertex transform last read, kept for the next run with the
  // rows they hold: the position and normal matrices, then each generator's texture
  // and post-transform matrices. Bit k of m_lanesKept says m_lanes[k] is up to date;
  // a write that changes matrix, normal or post-transform memory clears them all.
  // TransformVertices fills them, so a unit is transformed with by one thread at a time.
  static constexpr uint32_t kPositionLanes = 0, kNormalLanes = 1, kTextureLanes = 2,
                            kPostLanes = kTextureLanes + kMaxTexCoords, kKeptLanes = kPostLanes + kMaxTexCoords;
  mutable MatrixLanes m_lanes[kKeptLanes];
  mutable uint32_t m_lanesKept = 0;
};

}  // namespace kestrel::gx
