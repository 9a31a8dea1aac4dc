#include "platform/gx/VertexLoader.h"

#include <bit>
#include <cstddef>
#include <cmath>
#include <mutex>

#include "platform/arena/ByteSwap.h"
#include "platform/arena/ConsoleArena.h"
#include "platform/os/OSReport.h"

namespace kestrel::gx {
namespace {

constexpr uint32_t kPosition = kAttrPosition;
constexpr uint32_t kNormal = kAttrNormal;
constexpr uint32_t kColor0 = kAttrColor0;
constexpr uint32_t kColor1 = kAttrColor1;
constexpr uint32_t kTex0 = kAttrTex0;
constexpr uint32_t kLoaderMatrixRows = 64;  // matrix memory rows a matrix index can name

// Problems are reported once per subject (an array's address, a vertex format) and
// reason; a draw repeated every frame would otherwise fill the log. Guarded by
// g_reportLock.
constexpr size_t kRememberedReports = 64;
std::mutex g_reportLock;
uint64_t g_reported[kRememberedReports];
size_t g_reportedCount = 0;
bool g_reportedOverflow = false;

// Whether the problem (reason, subject) is new; remembers it.
bool FirstReport(uint32_t reason, uint32_t subject) {
  const uint64_t key = (uint64_t{reason} << 32) | subject;
  std::lock_guard<std::mutex> lock(g_reportLock);
  for (size_t i = 0; i < g_reportedCount; ++i)
    if (g_reported[i] == key) return false;
  if (g_reportedCount == kRememberedReports) {
    if (!g_reportedOverflow) OSReport("GX: further vertex loader problems are not reported\n");
    g_reportedOverflow = true;
    return false;
  }
  g_reported[g_reportedCount++] = key;
  return true;
}

enum ReportReason : uint32_t {
  kShortData = 1,
  kBadFormatNumber,
  kElementOutside = 0x100,  // + attribute number
};

// Whether [address, address + bytes) can be read; on failure `why` says what is wrong.
bool IsReadableElement(uint64_t address, uint32_t bytes, const char*& why) {
  why = ConsoleRegionProblem(address, bytes);
  return why == nullptr;
}

uint32_t ComponentBytes(uint8_t type) {
  switch (static_cast<ComponentType>(type)) {
    case ComponentType::U8:
    case ComponentType::S8:
      return 1;
    case ComponentType::U16:
    case ComponentType::S16:
      return 2;
    case ComponentType::F32:
      return 4;
  }
  return 0;
}

uint32_t ColorBytes(uint8_t type) {
  switch (static_cast<ColorType>(type)) {
    case ColorType::RGB565:
    case ColorType::RGBA4:
      return 2;
    case ColorType::RGB8:
    case ColorType::RGBA6:
      return 3;
    case ColorType::RGBX8:
    case ColorType::RGBA8:
      return 4;
  }
  return 0;
}

// Components of an attribute's element (positions, normals, texture coordinates).
uint32_t ComponentCount(uint32_t attribute, uint8_t count) {
  if (attribute == kPosition) return count == kPositionXY ? 2 : count == kPositionXYZ ? 3 : 0;
  if (attribute == kNormal) return count == kNormalXYZ ? 3 : count == kNormalNBT ? 9 : 0;
  return count == kTexCoordS ? 1 : count == kTexCoordST ? 2 : 0;
}

float ReadComponent(const uint8_t* p, uint8_t type, uint8_t fractionBits) {
  int32_t value = 0;
  switch (static_cast<ComponentType>(type)) {
    case ComponentType::U8:
      value = p[0];
      break;
    case ComponentType::S8:
      value = static_cast<int8_t>(p[0]);
      break;
    case ComponentType::U16:
      value = LoadBE16(p);
      break;
    case ComponentType::S16:
      value = static_cast<int16_t>(LoadBE16(p));
      break;
    case ComponentType::F32:
      return std::bit_cast<float>(LoadBE32(p));
  }
  // Exact: every 16-bit integer is a float, and the scale is a power of two.
  return std::ldexp(static_cast<float>(value), -static_cast<int>(fractionBits));
}

uint8_t Widen4(uint32_t v) { return static_cast<uint8_t>(v * 0x11); }
uint8_t Widen5(uint32_t v) { return static_cast<uint8_t>(v << 3 | v >> 2); }
uint8_t Widen6(uint32_t v) { return static_cast<uint8_t>(v << 2 | v >> 4); }

Color8 ReadColor(const uint8_t* p, uint8_t type) {
  switch (static_cast<ColorType>(type)) {
    case ColorType::RGB565: {
      const uint32_t v = LoadBE16(p);
      return {Widen5(v >> 11), Widen6((v >> 5) & 63), Widen5(v & 31), 255};
    }
    case ColorType::RGB8:
    case ColorType::RGBX8:
      return {p[0], p[1], p[2], 255};
    case ColorType::RGBA4: {
      const uint32_t v = LoadBE16(p);
      return {Widen4(v >> 12), Widen4((v >> 8) & 15), Widen4((v >> 4) & 15), Widen4(v & 15)};
    }
    case ColorType::RGBA6: {
      const uint32_t v = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
      return {Widen6(v >> 18), Widen6((v >> 12) & 63), Widen6((v >> 6) & 63), Widen6(v & 63)};
    }
    case ColorType::RGBA8:
      return {p[0], p[1], p[2], p[3]};
  }
  return {255, 255, 255, 255};
}

bool IsMatrixIndex(uint32_t attribute) { return attribute < kPosition; }
bool IsColor(uint32_t attribute) { return attribute == kColor0 || attribute == kColor1; }

}  // namespace

uint32_t AttributeElementBytes(uint32_t a, const AttributeFormat& format) {
  if (a >= kAttrCount) return 0;
  if (IsMatrixIndex(a)) return 1;
  if (format.fractionBits > 31) return 0;
  if (IsColor(a)) return format.count <= kColorRGBA ? ColorBytes(format.type) : 0;
  return ComponentCount(a, format.count) * ComponentBytes(format.type);
}

VertexLoader::VertexLoader() {
  for (auto& format : m_formats) {
    for (uint32_t a = 0; a < kAttrCount; ++a) {
      if (IsMatrixIndex(a)) continue;
      AttributeFormat& f = format[a];
      if (a == kPosition) f = {kPositionXYZ, static_cast<uint8_t>(ComponentType::F32), 0};
      else if (a == kNormal) f = {kNormalXYZ, static_cast<uint8_t>(ComponentType::F32), 0};
      else if (IsColor(a)) f = {kColorRGBA, static_cast<uint8_t>(ColorType::RGBA8), 0};
      else f = {kTexCoordST, static_cast<uint8_t>(ComponentType::F32), 0};
    }
  }
}

bool VertexLoader::SetDescriptor(uint32_t a, AttributeMode mode) {
  if (a >= kAttrCount || mode > kAttrIndex16) return false;
  if (IsMatrixIndex(a) && mode != kAttrNone && mode != kAttrDirect) return false;
  m_descriptor[a] = mode;
  return true;
}

void VertexLoader::ClearDescriptor() {
  for (auto& mode : m_descriptor) mode = kAttrNone;
}

bool VertexLoader::SetAttributeFormat(uint32_t format, uint32_t a, const AttributeFormat& value) {
  if (format >= kVertexFormatCount || a >= kAttrCount || IsMatrixIndex(a)) return false;
  if (AttributeElementBytes(a, value) == 0) return false;
  m_formats[format][a] = value;
  return true;
}

const AttributeFormat& VertexLoader::Format(uint32_t format, uint32_t attribute) const {
  return m_formats[format % kVertexFormatCount][attribute % kAttrCount];
}

bool VertexLoader::SetArray(uint32_t a, uint32_t address, uint32_t stride) {
  if (a < kAttrPosition || a >= kAttrCount) return false;
  m_arrays[a - kAttrPosition] = {address, stride};
  return true;
}

void VertexLoader::LoadFromRegisters(const RegisterState& state) {
  for (uint32_t a = 0; a < kAttrCount; ++a)
    if (!SetDescriptor(a, state.Mode(a))) m_descriptor[a] = kAttrNone;
  for (uint32_t format = 0; format < kVertexFormatCount; ++format) {
    for (uint32_t a = kAttrPosition; a < kAttrCount; ++a) {
      const uint32_t vat = state.cp[CPVatRegister(format, a)];
      const AttributeFormat value{static_cast<uint8_t>(vat & 0xF), static_cast<uint8_t>((vat >> 4) & 0xF),
                                  static_cast<uint8_t>((vat >> 8) & 0x1F)};
      SetAttributeFormat(format, a, value);
    }
  }
  for (uint32_t n = 0; n < kArrayCount; ++n)
    m_arrays[n] = {state.cp[kCPArrayBase + n], state.cp[kCPArrayStride + n]};
}

uint32_t VertexLoader::VertexBytes(uint32_t format) const {
  if (format >= kVertexFormatCount) return 0;
  uint32_t bytes = 0;
  for (uint32_t a = 0; a < kAttrCount; ++a) {
    switch (m_descriptor[a]) {
      case kAttrNone:
        break;
      case kAttrDirect:
        bytes += AttributeElementBytes(a, m_formats[format][a]);
        break;
      case kAttrIndex8:
        bytes += 1;
        break;
      case kAttrIndex16:
        bytes += 2;
        break;
    }
  }
  return bytes;
}

void VertexLoader::DecodeAttribute(uint32_t a, const AttributeFormat& format, const uint8_t* element,
                                   HostVertex& vertex) const {
  if (IsColor(a)) {
    Color8 color = ReadColor(element, format.type);
    if (format.count == kColorRGB) color.a = 255;
    vertex.colors[a - kColor0] = color;
    return;
  }
  const uint32_t components = ComponentCount(a, format.count);
  if (static_cast<ComponentType>(format.type) == ComponentType::F32 && components <= 3) {
    // Floats are taken as they stand (no scale): the loop below's values, written
    // straight to their place.
    const auto read = [element](uint32_t i) { return std::bit_cast<float>(LoadBE32(element + 4 * i)); };
    float* place = a == kPosition ? vertex.position : a == kNormal ? vertex.normal : vertex.texCoords[a - kTex0];
    const uint32_t slots = a == kPosition || a == kNormal ? 3 : 2;
    for (uint32_t i = 0; i < slots; ++i) place[i] = i < components ? read(i) : 0.0f;
    if (a == kNormal) {
      for (int i = 0; i < 3; ++i) vertex.binormal[i] = vertex.tangent[i] = 0.0f;
    }
    return;
  }
  const uint32_t step = ComponentBytes(format.type);
  float values[9] = {};
  for (uint32_t i = 0; i < components; ++i)
    values[i] = ReadComponent(element + i * step, format.type, format.fractionBits);
  if (a == kPosition) {
    for (int i = 0; i < 3; ++i) vertex.position[i] = values[i];  // XY leaves z at 0
  } else if (a == kNormal) {
    for (int i = 0; i < 3; ++i) {
      vertex.normal[i] = values[i];
      vertex.binormal[i] = values[3 + i];
      vertex.tangent[i] = values[6 + i];
    }
  } else {
    vertex.texCoords[a - kTex0][0] = values[0];
    vertex.texCoords[a - kTex0][1] = values[1];  // S leaves t at 0
  }
}

namespace {

// The integer components of one attribute of every vertex of a draw, scaled: `stride`
// bytes from vertex to vertex, the first element at `element`, its values to `place`
// (an offset in HostVertex).
template <typename Component>
void PlaceIntegers(const uint8_t* element, size_t stride, uint32_t count, uint32_t components, float scale,
                   size_t place, HostVertex* out) {
  for (uint32_t v = 0; v < count; ++v, element += stride) {
    auto* to = reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(&out[v]) + place);
    for (uint32_t i = 0; i < components; ++i) {
      Component value;
      if constexpr (sizeof(Component) == 1) {
        value = static_cast<Component>(element[i]);
      } else {
        value = static_cast<Component>(LoadBE16(element + 2 * i));
      }
      to[i] = static_cast<float>(value) * scale;
    }
  }
}

}  // namespace

size_t VertexLoader::LoadVertices(uint32_t format, const uint8_t* data, size_t size, uint32_t count,
                                  HostVertex* out) const {
  if (format >= kVertexFormatCount) {
    if (FirstReport(kBadFormatNumber, format))
      OSReport("GX: draw names vertex format %u; there are 8\n", format);
    return 0;
  }
  const size_t vertexBytes = VertexBytes(format);
  const uint64_t needed = uint64_t{vertexBytes} * count;
  if (needed > size) {
    if (FirstReport(kShortData, format))
      OSReport("GX: draw of %u vertices in format %u needs %llu bytes, has %zu\n", count, format,
               static_cast<unsigned long long>(needed), size);
    return 0;
  }
  // Every value a draw does not set (z of XY, t of S, binormal and tangent, attributes
  // it leaves out or cannot read) keeps the defaults.
  static const HostVertex kDefaults{};
  for (uint32_t v = 0; v < count; ++v) out[v] = kDefaults;
  // Attribute by attribute, in the order the descriptor names them, every vertex at a
  // time: an attribute's place in a vertex's data is the same for every vertex, and
  // what it takes to decode it is decided once. Direct floats (at most three, taken as
  // they stand), direct integer components (at most three, scaled by their fraction
  // bits) and direct RGBA8 colours, the usual data, go straight to their place;
  // DecodeAttribute makes the other choices.
  size_t at = 0;  // the attribute's first byte in a vertex's data
  for (uint32_t a = 0; a < kAttrCount; ++a) {
    const AttributeMode mode = m_descriptor[a];
    if (mode == kAttrNone) continue;
    const AttributeFormat& f = m_formats[format][a];
    const uint32_t elementBytes = AttributeElementBytes(a, f);
    const uint8_t* first = data + at;
    if (IsMatrixIndex(a)) {
      // The index byte names a matrix memory row; only its low 6 bits count.
      for (uint32_t v = 0; v < count; ++v) {
        const uint8_t row = static_cast<uint8_t>(first[v * vertexBytes] % kLoaderMatrixRows);
        out[v].matrixIndexMask |= 1u << a;
        if (a == 0) out[v].positionMatrixIndex = row;
        else out[v].texMatrixIndex[a - 1] = row;
      }
      at += 1;
      continue;
    }
    if (mode == kAttrDirect) {
      at += elementBytes;
      if (IsColor(a) && static_cast<ColorType>(f.type) == ColorType::RGBA8) {
        const size_t place = offsetof(HostVertex, colors) + (a - kColor0) * sizeof(Color8);
        const bool opaque = f.count == kColorRGB;
        for (uint32_t v = 0; v < count; ++v) {
          const uint8_t* p = first + v * vertexBytes;
          *reinterpret_cast<Color8*>(reinterpret_cast<uint8_t*>(&out[v]) + place) =
              Color8{p[0], p[1], p[2], opaque ? uint8_t{255} : p[3]};
        }
        continue;
      }
      const uint32_t components = IsColor(a) ? 0 : ComponentCount(a, f.count);
      if (!IsColor(a) && components <= 3) {
        const size_t place = a == kPosition ? offsetof(HostVertex, position)
                             : a == kNormal ? offsetof(HostVertex, normal)
                                            : offsetof(HostVertex, texCoords) + (a - kTex0) * sizeof(HostVertex::texCoords[0]);
        // ReadComponent's scale: exact, since every 16-bit integer is a float and a
        // power of two at least 2^-31 keeps every product normal.
        const float scale = std::ldexp(1.0f, -static_cast<int>(f.fractionBits));
        switch (static_cast<ComponentType>(f.type)) {
          case ComponentType::F32:
            for (uint32_t v = 0; v < count; ++v) {
              const uint8_t* p = first + v * vertexBytes;
              auto* to = reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(&out[v]) + place);
              for (uint32_t i = 0; i < components; ++i) to[i] = std::bit_cast<float>(LoadBE32(p + 4 * i));
            }
            break;
          case ComponentType::U8: PlaceIntegers<uint8_t>(first, vertexBytes, count, components, scale, place, out); break;
          case ComponentType::S8: PlaceIntegers<int8_t>(first, vertexBytes, count, components, scale, place, out); break;
          case ComponentType::U16: PlaceIntegers<uint16_t>(first, vertexBytes, count, components, scale, place, out); break;
          case ComponentType::S16: PlaceIntegers<int16_t>(first, vertexBytes, count, components, scale, place, out); break;
        }
        continue;
      }
      for (uint32_t v = 0; v < count; ++v) DecodeAttribute(a, f, first + v * vertexBytes, out[v]);
      continue;
    }
    at += mode == kAttrIndex8 ? 1 : 2;
    const Array& array = m_arrays[a - kAttrPosition];
    for (uint32_t v = 0; v < count; ++v) {
      const uint8_t* p = first + v * vertexBytes;
      const uint32_t index = mode == kAttrIndex8 ? p[0] : LoadBE16(p);
      const uint64_t address = array.address + uint64_t{index} * array.stride;
      const char* why = "null address";
      if (array.address == 0 || !IsReadableElement(address, elementBytes, why)) {
        if (FirstReport(kElementOutside + a, array.address))
          OSReport("GX: vertex attribute %u, index %u into the array at 0x%08X (stride %u): %s\n", a, index,
                   array.address, array.stride, why);
        continue;
      }
      DecodeAttribute(a, f, reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(address)), out[v]);
    }
  }
  return static_cast<size_t>(needed);
}

void ForgetReportedVertexLoaderProblems() {
  std::lock_guard<std::mutex> lock(g_reportLock);
  g_reportedCount = 0;
  g_reportedOverflow = false;
}

}  // namespace kestrel::gx
