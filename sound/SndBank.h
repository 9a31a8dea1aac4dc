#pragma once
// Sound bank images (.abk) and the bank registry. A bank image holds a table of
// patches; each patch is a tag stream of timbres (SndTags.h) whose sample data lies in
// the same image. Banks are registered by the game (or the asynchronous loader) and
// played by bank handle (the registry index) and patch number.
//
// Image header (big-endian): 6 bytes not interpreted; patch count (16-bit) at 6;
// header sizes at 8 and 12 (their sum is the resident header: the patch table, the
// patches and whatever must stay with them); 4 bytes not interpreted; from 20, one
// 32-bit offset per patch, relative to its own table entry (0: no patch).
//
// The engine never trusts an image: registration checks every header field, offset,
// tag stream and sample range against the image's size and refuses a bad image with
// the reason. SNDbankadd and SNDBANK_play expect the caller to hold the engine lock;
// removal and patch information take it themselves.

#include <cstddef>
#include <cstdint>

#include "core/BigEndian.h"

struct SNDPLAYOPTS;
struct SNDSAMPLEFORMAT;
struct SNDSAMPLEATTR;
struct SNDSAMPLEDESC;

struct SNDBANKHEADER {
  uint8_t notInterpreted0[6];
  kestrel::be_u16 patchCount;
  kestrel::be_u32 headerSize0;
  kestrel::be_u32 headerSize1;
  uint8_t notInterpreted1[4];
  // then patchCount big-endian 32-bit patch offsets
};
static_assert(sizeof(SNDBANKHEADER) == 20);
inline constexpr uint32_t kSndBankPatchTable = sizeof(SNDBANKHEADER);
inline constexpr uint32_t kSndBankTableEntry = 4;

// One registry entry.
struct SndBankEntry {
  const uint8_t* image;      // the registered image (the header copy after SNDbankheadercopy); null free
  const uint8_t* dataImage;  // the image the sample offsets are relative to (the first one)
  uint32_t size;             // bytes of dataImage
  uint32_t residentSize;     // bytes of `image` the patches may be read from
  uint8_t busy;
};

// The room a reason for refusing an image needs.
inline constexpr size_t kSndBankWhyBytes = 160;

// Checks a whole image of `size` bytes: 0, or -8 with the reason in `why` (may be
// null). Every patch must be whole, end its tag stream, name 1 to 6 channels, a codec
// its render flags can play, sample data inside the image and a loop inside the
// sample.
int SNDBANK_check(const void* image, uint32_t size, char* why, size_t whyCapacity);

// Registers an image of `size` bytes in the first free entry and writes its index to
// the handle: 8; -9 (handle -9) when no entry is free; -8 (handle -8) when the image
// fails SNDBANK_check, with the reason in `why` when given.
int SNDbankadd(int* handle, const void* image, uint32_t size, char* why = nullptr, size_t whyCapacity = 0);
int SNDBANK_asyncloadmem(int* handle, const void* image, uint32_t size);
int SNDBANK_asyncloadmemdone();
// Unregisters a bank and stops its voices; -1 removes every bank: 0 or -8.
int SNDbankremove(int handle);
// The resident header's size (words 8 + 12), or -8.
int SNDbankheadersize(int handle);
// Moves the resident header to `destination` and plays later patches from there; the
// sample data stays where it was.
int SNDbankheadercopy(void* destination, int handle);
// Plays a patch: a voice handle or an error.
int SNDBANK_play(int handle, int patch, SNDPLAYOPTS* options);
int SNDBANK_patchinfo(int handle, int patch, SNDSAMPLEFORMAT* format, SNDSAMPLEATTR* attributes,
                      SNDSAMPLEDESC* description);
int SNDBANKI_alloc();
// Reserves the first free entry for a load (it answers -18 until filled): its index or
// -9. The caller holds the engine lock for these three.
int SNDBANKI_reserve();
// Registers a loaded image in a reserved entry after SNDBANK_check: 0, or -8 with the
// reason (the entry stays reserved).
int SNDBANKI_fillreserved(int handle, const void* image, uint32_t size, char* why, size_t whyCapacity);
// Frees a reserved entry that was never filled.
void SNDBANKI_freereserved(int handle);
// 0, -8 (out of range or free) or -18 (busy).
int SNDBANKI_valid(int handle);
// The patch address, or null when the number is not below the count or the offset is 0.
const uint8_t* SNDBANKI_getppatch(const void* image, int patch);
