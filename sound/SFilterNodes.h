#pragma once
// The built-in filter node kinds: their states (after the common header) and their
// create, set and process functions. Set functions take arrays of 32-bit words:
// frequencies and rates as 24.8 fixed point (value << 8), gains as 8.8 (256 = 1.0)
// unless said otherwise. Nodes that keep private memory take it from the engine heap.

#include <cstdint>

#include "sound/SFilter.h"

// Output conversion: the input truncated toward zero and clamped to -32767..32767,
// written as 32-bit integers into buffer 2.
struct FT24_32STATE {
  SFILTERNODE node;
};
void SFILTER_ft24_32init(FT24_32STATE* state, uint16_t key, uint8_t port);
int32_t SFILTER_ft24_32(SFILTERNODE* node, int32_t count, float* buffer1, float* buffer2, int32_t port);

// Pitch (resampler): linear interpolation at a 16.16 step, reading four samples ahead.
using SFilterKernelFn = void (*)(struct RSFSTATE* state, int32_t count, const float* in, float* out);
struct RSFSTATE {
  SFILTERNODE node;
  uint32_t step;       // 16.16
  uint32_t fraction;   // low 16 bits used
  SFilterKernelFn kernel;
  uint16_t primed;
  float history[4];
};
void SFILTER_rsfinit(RSFSTATE* state, int engineByte, int quality);
void SFILTER_rsfsetpitch(RSFSTATE* state, uint32_t step);
int32_t SFILTER_rsf(SFILTERNODE* node, int32_t count, float* buffer1, float* buffer2, int32_t port);
void rsflc(RSFSTATE* state, int32_t count, const float* in, float* out);

// One-pole low-pass: y := b x + a y.
struct LPFRCSTATE {
  SFILTERNODE node;
  float y;
  float a;
  float b;
};
int SFILTER_createLPFRC(LPFRCSTATE* state);
// {cutoff word, rate word, gain word}
void SFILTER_modifyLPFRC(LPFRCSTATE* state, const int32_t* words);
int32_t SFILTER_lpfRC(SFILTERNODE* node, int32_t count, float* buffer1, float* buffer2, int32_t port);

// The symmetric 9-tap FIR core with its eight past inputs.
struct SNDFIRSTATE {
  float delay[8];  // the past inputs, oldest first
  float h[5];      // h4 the centre tap
  float f1;
  float f2;
};
enum : int { SNDFIR_LOWPASS = 2, SNDFIR_HIGHPASS = 3, SNDFIR_BANDPASS = 4 };
void SNDI_fir8init(SNDFIRSTATE* fir);
void SNDI_fir8(SNDFIRSTATE* fir, int32_t count, const float* in, float* out);
// Designs the taps of a kind from edges f1 and f2 (fractions of half the rate).
void calcFIRCoeffs(SNDFIRSTATE* fir, int kind);

struct LPFFIR8STATE {
  SFILTERNODE node;
  SNDFIRSTATE fir;
};
struct HPFFIR8STATE {
  SFILTERNODE node;
  SNDFIRSTATE fir;
};
struct BPFFIR8STATE {
  SFILTERNODE node;
  SNDFIRSTATE fir;
};
int SFILTER_createLPFFIR8(LPFFIR8STATE* state);
void SFILTER_modifyLPFFIR8(LPFFIR8STATE* state, const int32_t* words);  // {cutoff, rate}
int32_t SFILTER_lpfFIR8(SFILTERNODE* node, int32_t count, float* buffer1, float* buffer2, int32_t port);
int SFILTER_createHPFFIR8(HPFFIR8STATE* state);
void SFILTER_modifyHPFFIR8(HPFFIR8STATE* state, const int32_t* words);  // {cutoff, rate}
int32_t SFILTER_hpfFIR8(SFILTERNODE* node, int32_t count, float* buffer1, float* buffer2, int32_t port);
int SFILTER_createBPFFIR8(BPFFIR8STATE* state);
void SFILTER_modifyBPFFIR8(BPFFIR8STATE* state, const int32_t* words);  // {low, high, rate}
int32_t SFILTER_bpfFIR8(SFILTERNODE* node, int32_t count, float* buffer1, float* buffer2, int32_t port);

// Resonator: a two-pole band-pass at a centre frequency and bandwidth.
struct RESONSTATE {
  SFILTERNODE node;
  int32_t rate;
  int32_t centre;     // Hz
  int32_t bandwidth;  // Hz
  float radius;
  float coupling;
  float inputGain;
  float y1;
  float y2;
};
int SFILTER_createRESON(RESONSTATE* state);
void SFILTER_modifyRESON(RESONSTATE* state, const int32_t* words);  // {centre, rate, bandwidth, gain}
int32_t SFILTER_reson(SFILTERNODE* node, int32_t count, float* buffer1, float* buffer2, int32_t port);
void resonx87(RESONSTATE* state, int32_t count, const float* in, float* out);

// Amplifier.
struct AMPLFSTATE {
  SFILTERNODE node;
  float gain;
};
int SFILTER_createAMPLF(AMPLFSTATE* state);
void SFILTER_modifyAMPLF(AMPLFSTATE* state, const int32_t* words);  // {gain}
int32_t SFILTER_amplf(SFILTERNODE* node, int32_t count, float* buffer1, float* buffer2, int32_t port);

// All-pass delay ("echo"): a Schroeder all-pass of gain g and delay L.
struct ECHOSTATE {
  SFILTERNODE node;
  float* buffer;  // 16-byte aligned inside `block`
  void* block;
  int32_t position;
  int32_t length;
  float g;
  float minusG;
};
int SFILTER_createECHO(ECHOSTATE* state);
void SFILTER_modifyECHO(ECHOSTATE* state, const int32_t* words);  // {feedback, rate, delay ms}
int32_t SFILTER_echo(SFILTERNODE* node, int32_t count, float* buffer1, float* buffer2, int32_t port);
void SFILTER_echorestore(SFILTERNODE* node);

// Two-input mixer: input 1 plus input 2.
struct MIXERSTATE {
  SFILTERNODE node;
  float* buffer;
  uint32_t capacity;  // samples
};
int SFILTER_createMIX(MIXERSTATE* state);
int32_t SFILTER_mixer(SFILTERNODE* node, int32_t count, float* buffer1, float* buffer2, int32_t port);
void SFILTER_mixerrestore(SFILTERNODE* node);

// Splitter: feeds two consumers a slice, fetching once and serving the cache once.
struct SPLITSTATE {
  SFILTERNODE node;
  float* cache;
  uint32_t capacity;
  uint16_t secondRead;
  uint16_t fetch;
};
int SFILTER_createSPLIT(SPLITSTATE* state);
int32_t SFILTER_splitter(SFILTERNODE* node, int32_t count, float* buffer1, float* buffer2, int32_t port);
void SFILTER_splitrestore(SFILTERNODE* node);

// Source: reads samples from an address, advancing it.
struct SRCSTATE {
  SFILTERNODE node;
  const float* read;
};
int SFILTER_createSOURCE(SRCSTATE* state);
void SFILTER_initSOURCE(SRCSTATE* state, const float* address);
int32_t SFILTER_src(SFILTERNODE* node, int32_t count, float* buffer1, float* buffer2, int32_t port);
