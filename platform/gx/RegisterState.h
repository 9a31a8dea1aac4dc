#pragma once
// The GPU's register state: the command processor's vertex-format registers (CP),
// the transform unit's memory and registers (XF) and Kestrel's pixel-side registers
// (BP), as the packets of Packets.h load them. Later units (vertex loader, transform,
// rasteriser, texture unit, TEV, pixel engine, copies) read their settings here.
//
// Threads: owned by the command processor's thread. Other threads read it only
// while the command processor is idle (after GXDrawDone, or in tests).

#include <cstdint>

#include "platform/gx/Packets.h"

namespace kestrel::gx {

// Vertex attributes, in the order their data follows one another in a vertex.
enum VertexAttribute : uint32_t {
  kAttrPosNrmMtxIdx = 0, kAttrTex0MtxIdx = 1,  // 1-8: TEX0MTXIDX ... TEX7MTXIDX
  kAttrPosition = 9, kAttrNormal = 10, kAttrColor0 = 11, kAttrColor1 = 12,
  kAttrTex0 = 13,  // 13-20: TEX0 ... TEX7
  kAttrCount = 21,
};

enum AttributeMode : uint32_t { kAttrNone = 0, kAttrDirect = 1, kAttrIndex8 = 2, kAttrIndex16 = 3 };

struct RegisterState {
  uint32_t cp[kCPRegisterCount];
  uint32_t xf[kXFSize];
  uint32_t bp[kBPRegisterCount];
  // Moves on with every load of CP or XF registers and every Reset (never back): the
  // vertex loader's and transform unit's settings, which come only from cp and xf,
  // are unchanged while it stands still, so they are decoded again only when it moves.
  // Whoever writes cp or xf calls VertexSideLoaded.
  uint64_t vertexSideLoads = 0;
  // Likewise for bp: moves on with every BP load and every Reset, so the pixel side's
  // settings (TEV, textures, pixel engine) need no second look while it stands still.
  // Whoever writes bp calls PixelSideLoaded.
  uint64_t pixelSideLoads = 0;

  void VertexSideLoaded() { ++vertexSideLoads; }
  void PixelSideLoaded() { ++pixelSideLoads; }

  // Power-on state (see GX.md): everything 0 but one TEV stage, the swap tables,
  // identity matrices in every matrix slot, the pixel engine's defaults.
  void Reset();

  AttributeMode Mode(uint32_t attribute) const;
  // Bytes one vertex of the format takes in a primitive packet, from the vertex
  // descriptor and the format's attribute formats. 0 when nothing is described.
  uint32_t VertexSize(uint32_t format) const;
  // Bytes one attribute takes directly in the given format (0 for none/unknown).
  uint32_t DirectAttributeSize(uint32_t format, uint32_t attribute) const;

  float XFFloat(uint32_t address) const;
};

}  // namespace kestrel::gx
