#pragma once
// Inside the engine: the voice table, allocation and stealing, starting timbres, the
// per-voice tick and the volume and pitch computations. Callers hold the engine lock.

#include <cstdint>

#include "sound/SndTags.h"
#include "sound/SndVoice.h"

// Builds the voice table (total voices) with one effects-send gain per bus each;
// false when the heap refuses it.
bool SNDVOICEI_inittable();
void SNDVOICEI_freetable();

// Allocates `count` voices (1..6) in [first, end) at a priority; the first index, or
// -9 with nothing changed.
int SNDVOICEI_alloc(int count, int priority, int* handle, int first, int end);
void SNDVOICEI_free(int voice);
// The first voice's index of a live handle, or -8.
int SNDVOICEI_get(int handle);
// Voices in use per device: DSP voices and mixer voices.
void SNDVOICEI_census(int* dspVoices, int* mixerVoices);

// The ticks of an envelope's segment: a negative count holds for ever, 0 ends on the
// next tick.
int32_t SNDVOICEI_segmentticks(const uint8_t* envelope, int segment);

// The group iterator: cursor starts at -1; 1 while voices remain (*cursor the next).
int iSNDpatchkey(int voice, int* cursor);

// Where a timbre's samples lie: the image its offsets are relative to.
struct SndSampleImage {
  const uint8_t* base;
  uint32_t size;
};

int SNDBANKI_playpatch(const uint8_t* patch, const SndBytes& tags, const SndSampleImage& samples, int bank,
                       int patchIndex, SNDPLAYOPTS* options);
int SNDBANKI_playtimbre(int bank, int patchIndex, const SndSampleImage& samples, const SNDPLAYOPTS* options,
                        SNDIPATCHHEADER* timbre, int key, int velocity, int randomPitch);

// A render mode the timbre's flags fit, from *cursor on: true with the accepted flags.
bool SNDI_validrendermode(uint16_t timbreFlags, int* cursor, uint16_t* accepted);

// The 100 Hz tick of every playing voice.
void SNDVOICEI_tick();
float iSNDcalcvol(const CHANPUB* voice);
void iSNDcalcpitch(CHANPUB* voice);
// Cents as a 4.12 ratio.
uint32_t iSNDdetunetolinear(int cents);
extern const uint8_t sndcents[256];

CHANPUB* SNDVOICEI_voice(int index);
