#pragma once
// Irradiance light volumes: sets of sample nodes on the ground plane (X and Y), each
// with nine spherical-harmonic irradiance coefficients (red, green, blue each), a
// shadow direction and a shadow colour, linked into a 2-D k-d tree and into
// triangles. A lit object's lighting at a position is the blend of the triangle that
// holds (or is nearest to) it.
//
// Light-volume file (all fields little-endian; offsets from the file's start):
//   0   4        signature "LVOL"
//   4   4        volume count
//   8   16 × n   volumes: node-array offset (4), node count (2), k-d root index (2),
//                priority (4), transition time in seconds (float)
// A volume's node array holds 160-byte nodes: position X, Y (floats); 27 coefficients
// (floats); shadow direction (3 floats); shadow colour (red, green, blue, alpha bytes);
// triangle-list offset (4); triangle count (4); a word not read (4); low and high k-d
// child offsets (4 each, 0 for none); 8 free bytes. A triangle is three byte indices
// into the volume's node array.
//
// A file is outside input: LightVolumeSet::Load checks it whole (sizes, offsets,
// triangle indices, roots, children that are nodes of the same volume, and a k-d tree
// in which no node is reached twice) and builds the volumes in memory of its own.

#include <cstddef>
#include <cstdint>

struct BPDIrradianceNode {
  float x = 0.0f;
  float y = 0.0f;
  float coefficients[27] = {};
  float shadowDir[3] = {};
  uint8_t shadowColor[4] = {};
  const uint8_t* triangles = nullptr;  // triangleCount triples of node indices
  uint32_t triangleCount = 0;
  uint32_t word = 0;
  const BPDIrradianceNode* low = nullptr;   // k-d child on the low side, or null
  const BPDIrradianceNode* high = nullptr;  // k-d child on the high side, or null
};

struct BPDIrradianceVolume {
  const BPDIrradianceNode* nodes = nullptr;
  uint16_t nodeCount = 0;
  uint16_t root = 0;
  uint32_t priority = 0;
  float transitionTime = 0.0f;
};

// Record sizes in the file.
inline constexpr uint32_t kLightVolumeHeaderBytes = 8;
inline constexpr uint32_t kLightVolumeRecordBytes = 16;
inline constexpr uint32_t kLightVolumeNodeBytes = 160;
inline constexpr uint32_t kLightVolumeSignature = 0x4C4F564C;  // "LVOL" read little-endian

// The built-in volume lit objects use outside every volume: one node of neutral
// daylight harmonics, transition time 0.5 s.
extern const BPDIrradianceNode g_DefaultIrradianceNode;
extern const BPDIrradianceVolume g_DefaultLightVolume;

// The volumes of one file, by volume number. Main thread.
class LightVolumeSet {
 public:
  LightVolumeSet() = default;
  LightVolumeSet(const LightVolumeSet&) = delete;
  LightVolumeSet& operator=(const LightVolumeSet&) = delete;
  ~LightVolumeSet() { Free(); }

  // Checks the file and builds its volumes, replacing any held before. False, with a
  // message naming the file and the fault on the alert channel, when the file is bad
  // (nothing is held then) or memory runs out.
  bool Load(const void* data, size_t size, const char* fileName);
  // The same for `count` volume records that start `records` bytes into the data and
  // lay out their volumes as the file does, offsets counted from the data's start (the
  // level's property data carries its volumes this way). No records holds no volume.
  bool LoadRecords(const void* data, size_t size, uint32_t records, uint32_t count, const char* fileName);
  void Free();

  uint32_t GetCount() const { return m_count; }
  // The volume with that number, or null outside the set.
  const BPDIrradianceVolume* GetVolume(uint32_t number) const {
    return number < m_count ? &m_volumes[number] : nullptr;
  }

 private:
  BPDIrradianceVolume* m_volumes = nullptr;
  uint32_t m_count = 0;
  void* m_block = nullptr;
};

// The level's volumes; the managers of lit objects look volume numbers up in it.
extern LightVolumeSet& g_LightVolumes;
