#pragma once
// The effects definition file (audiofx0.fx of a level's sound folder): one graph of
// filter nodes per output channel configuration, for 1 to 6 channels. Big-endian.
//
// Header (56 bytes): 8 bytes not read; the module count of each graph (channels 1 to
// 6); the connection count of each graph. Body: the six graphs in order of channel
// count, each its module records then its connection records.
//
// Module record: kind byte, output mapping byte, then signed 16-bit parameters; the
// size depends on the kind (kSndFxModuleBytes). The mapping byte names the graph
// channel (1-based) whose output the module is; 0 none; a splitter names two channels,
// one per nibble. Connection record (12 bytes): feeding module index, fed module index,
// the feeding module's output port and the fed module's input port (1 or 2).
//
// The file is outside input: SNDFX_check refuses a definition whose records would
// make the engine read outside the image, pull a node that is not fed, pull one node
// twice in a slice (the source would read past its 96 samples) or loop forever.

#include <cstddef>
#include <cstdint>

#include "core/BigEndian.h"

inline constexpr int kSndFxGraphs = 6;

struct SNDFXHEADER {
  uint8_t notRead[8];
  kestrel::be_i32 moduleCount[kSndFxGraphs];      // graph for 1..6 channels
  kestrel::be_i32 connectionCount[kSndFxGraphs];  // graph for 1..6 channels
};
static_assert(sizeof(SNDFXHEADER) == 56);

// Module kinds and the nodes they make.
enum : uint8_t {
  SNDFX_SOURCE = 0,    // reads the wet buffer
  SNDFX_LOWPASS1 = 1,  // one-pole low-pass: [2] cutoff Hz, [3] gain (256 = 1.0)
  SNDFX_LOWPASS = 2,   // FIR low-pass: [1] cutoff Hz
  SNDFX_HIGHPASS = 3,  // FIR high-pass: [1] cutoff Hz
  SNDFX_BANDPASS = 4,  // FIR band-pass: [2] lower edge Hz, [3] upper edge Hz
  SNDFX_RESONATOR = 5, // [1] centre Hz, [2] bandwidth Hz, [3] gain (256 = 1.0)
  SNDFX_AMPLIFIER = 6, // [1] gain (256 = 1.0)
  SNDFX_ALLPASS = 7,   // [1] feedback v (g = (v >> 1) / 127), [2] delay ms
  SNDFX_MIXER = 8,     // two inputs
  SNDFX_SPLITTER = 9,  // two outputs
  SNDFX_KINDS = 10,
};

// A module record as read: parameter i is the signed 16-bit word at byte 2 i (word 0
// holds the kind and mapping bytes).
struct SNDFXMODULE {
  uint8_t kind;
  uint8_t mapping;
  kestrel::be_i16 parameter[3];
};
static_assert(sizeof(SNDFXMODULE) == 8);
inline constexpr uint8_t kSndFxModuleBytes[SNDFX_KINDS] = {4, 8, 4, 4, 8, 8, 4, 8, 4, 4};

struct SNDFXCONNECTION {
  kestrel::be_i32 from;
  kestrel::be_i32 to;
  uint8_t fromPort;
  uint8_t toPort;
  uint8_t notRead[2];
};
static_assert(sizeof(SNDFXCONNECTION) == 12);

// The records of one graph inside an image.
struct SndFxGraph {
  int channels;  // 1..6; 0 when no graph was found
  int32_t modules;
  int32_t connections;
  const uint8_t* moduleRecords;
  const uint8_t* connectionRecords;
};

// The graph used for `outputs` channels: the one for that count when it has modules,
// else the largest smaller count that has. The image must have passed SNDFX_check.
SndFxGraph SNDFX_findgraph(const uint8_t* image, int outputs);

// 0 when the image of `size` bytes holds a definition the engine can build for every
// output channel count from 1 to 6 (each graph with modules has exactly one source,
// the one-channel graph at least has modules), else -8 with the reason in `why`.
int SNDFX_check(const void* image, uint32_t size, char* why, size_t whyCapacity);
