/*
 * Keeps the table of loaded sound banks and plays patches from them. A slot is either filled in
 * one step by SNDbankadd, or reserved first and later filled or given back; its `busy` flag makes
 * the other calls refuse it until it is complete. An entry has two pointers into the bank: `image`
 * for headers and tags, which SNDbankheadercopy can move elsewhere, and `dataImage` for the
 * samples, which stays put. The table stores pointers to the caller's memory and does not own it,
 * so that memory must outlast the bank. Removal stops the bank's voices before the slot is
 * cleared.
 */
#include "sound/SndBank.h"

#include <cstdio>
#include <cstring>

#include "platform/arena/ByteSwap.h"
#include "platform/arena/ConsoleArena.h"
#include "sound/SndDriver.h"
#include "sound/SndMemory.h"
#include "sound/SndTags.h"
#include "sound/SndVoicePrivate.h"

namespace {

// SNDbankadd's success result, separate from the handle, which goes out through the pointer.
constexpr int kAddResult = 8;

// Reads as 0 while there is no table, so the range checks reject all handles and the loops do not
// run. Entry itself checks nothing and relies on this.
int MaxBanks() { return sndgs.banks == nullptr ? 0 : sndgs.opts.set.maxBanks; }

SndBankEntry& Entry(int handle) { return sndgs.banks[handle]; }

uint32_t ResidentSize(const uint8_t* image) {
  const auto* header = reinterpret_cast<const SNDBANKHEADER*>(image);
  return header->headerSize0 + header->headerSize1;
}

// Stops every voice group of a bank and lets go of what is left of them.
void StopBankVoices(int handle) {
  for (int i = 0; i < sndgs.totalVoices; ++i) {
    const CHANPUB& voice = sndgs.voices[i];
    if (voice.state != SNDVOICE_FREE && voice.handle >= 0 && voice.bankHandle == handle) SNDstop(voice.handle);
  }
  // A layered group's held lead voice has nothing left to wait for.
  for (int i = 0; i < sndgs.totalVoices; ++i) {
    // States are read afresh here, since the stops above may have changed them.
    if (sndgs.voices[i].state == SNDVOICE_HELD && sndgs.voices[i].bankHandle == handle) {
      sndgs.voices[i].patchKey = 0;
      SNDVOICEI_free(i);
    }
  }
}

}  // namespace

// Only finds a slot. It stays free until the caller sets its image or busy flag.
int SNDBANKI_alloc() {
  for (int i = 0; i < MaxBanks(); ++i) {
    if (Entry(i).image == nullptr && Entry(i).busy == 0) return i;
  }
  return SNDERR_NORESOURCE;
}

int SNDBANKI_valid(int handle) {
  if (handle < 0 || handle >= MaxBanks()) return SNDERR_HANDLE;
  // Must come before the image test: a reserved slot has a placeholder image that is not null, and
  // only `busy` keeps it from being read.
  if (Entry(handle).busy != 0) return SNDERR_BUSY;
  if (Entry(handle).image == nullptr) return SNDERR_HANDLE;
  return 0;
}

const uint8_t* SNDBANKI_getppatch(const void* image, int patch) {
  const auto* bytes = static_cast<const uint8_t*>(image);
  const auto* header = static_cast<const SNDBANKHEADER*>(image);
  if (patch < 0 || patch >= header->patchCount) return nullptr;
  const uint8_t* entry = bytes + kSndBankPatchTable + patch * kSndBankTableEntry;
  const auto offset = static_cast<int32_t>(kestrel::LoadBE32(entry));
  // The offset counts from the patch's own table entry, not from the start of the image; 0 marks a
  // patch number with nothing behind it.
  return offset == 0 ? nullptr : entry + offset;
}

// On failure `*handle` receives the error code as well, so it never keeps an old handle.
int SNDbankadd(int* handle, const void* image, uint32_t size, char* why, size_t whyCapacity) {
  sndgs.bankRemovalHook = SNDbankremove;
  // The DSP reads the samples by their console addresses.
  if (image != nullptr && kestrel::ConsoleRegionProblem(reinterpret_cast<uintptr_t>(image), size) != nullptr) {
    if (why != nullptr && whyCapacity > 0) std::snprintf(why, whyCapacity, "the image is not in console memory");
    *handle = SNDERR_HANDLE;
    return SNDERR_HANDLE;
  }
  if (SNDBANK_check(image, size, why, whyCapacity) != 0) {
    *handle = SNDERR_HANDLE;
    return SNDERR_HANDLE;
  }
  const int index = SNDBANKI_alloc();
  *handle = index;
  if (index < 0) return index;
  SndBankEntry& entry = Entry(index);
  // While the fields are being filled, SNDBANKI_valid answers busy instead of accepting a
  // half-written entry.
  entry.busy = 1;
  entry.image = static_cast<const uint8_t*>(image);
  entry.dataImage = entry.image;
  entry.size = size;
  entry.residentSize = ResidentSize(entry.image);
  entry.busy = 0;
  return kAddResult;
}

// Claims a slot before its image is there. The caller must end the claim with
// SNDBANKI_fillreserved or SNDBANKI_freereserved.
int SNDBANKI_reserve() {
  const int index = SNDBANKI_alloc();
  if (index < 0) return index;
  // A non-null marker, not an address to read.
  Entry(index).image = reinterpret_cast<const uint8_t*>(uintptr_t{1});
  Entry(index).busy = 1;
  return index;
}

// On a failed check the slot stays reserved, so the caller can try another image or give the slot
// back. Success returns 0, unlike SNDbankadd.
int SNDBANKI_fillreserved(int handle, const void* image, uint32_t size, char* why, size_t whyCapacity) {
  if (handle < 0 || handle >= MaxBanks() || Entry(handle).busy == 0) return SNDERR_HANDLE;
  if (image == nullptr || kestrel::ConsoleRegionProblem(reinterpret_cast<uintptr_t>(image), size) != nullptr) {
    if (why != nullptr && whyCapacity > 0) std::snprintf(why, whyCapacity, "the image is not in console memory");
    return SNDERR_HANDLE;
  }
  if (SNDBANK_check(image, size, why, whyCapacity) != 0) return SNDERR_HANDLE;
  sndgs.bankRemovalHook = SNDbankremove;
  SndBankEntry& entry = Entry(handle);
  entry.image = static_cast<const uint8_t*>(image);
  entry.dataImage = entry.image;
  entry.size = size;
  entry.residentSize = ResidentSize(entry.image);
  // Cleared last, as this is what opens the bank to the other calls.
  entry.busy = 0;
  return 0;
}

void SNDBANKI_freereserved(int handle) {
  // A loaded bank has `busy` at 0 and is left alone here; it has to go through SNDbankremove,
  // which stops its voices.
  if (handle < 0 || handle >= MaxBanks() || Entry(handle).busy == 0) return;
  Entry(handle) = SndBankEntry{};
}

int SNDBANK_asyncloadmem(int* handle, const void* image, uint32_t size) { return SNDbankadd(handle, image, size); }

// The load above finishes within its own call, so there is never one to wait for.
int SNDBANK_asyncloadmemdone() { return 1; }

int SNDbankremove(int handle) {
  if (handle == -1) {
    // Empty and reserved slots refuse the call and their results are ignored, so reservations
    // survive a removal of all banks.
    for (int i = 0; i < MaxBanks(); ++i) SNDbankremove(i);
    return 0;
  }
  if (SNDBANKI_valid(handle) != 0) return SNDERR_HANDLE;
  // Stopping the voices and clearing the entry form one critical section.
  SNDSYS_entercritical();
  StopBankVoices(handle);
  Entry(handle) = SndBankEntry{};
  SNDSYS_leavecritical();
  return 0;
}

int SNDbankheadersize(int handle) {
  if (SNDBANKI_valid(handle) != 0) return SNDERR_HANDLE;
  return static_cast<int>(ResidentSize(Entry(handle).image));
}

// `destination` needs room for SNDbankheadersize bytes and must live as long as the bank, because
// headers and tags are read from it afterwards. The original image must stay too: `dataImage`
// still points there for the samples.
int SNDbankheadercopy(void* destination, int handle) {
  if (SNDBANKI_valid(handle) != 0 || destination == nullptr) return SNDERR_HANDLE;
  SndBankEntry& entry = Entry(handle);
  std::memmove(destination, entry.image, entry.residentSize);
  entry.image = static_cast<const uint8_t*>(destination);
  return 0;
}

int SNDBANK_play(int handle, int patch, SNDPLAYOPTS* options) {
  SNDI_checkplayopts(options);
  if (SNDBANKI_valid(handle) != 0) return SNDERR_HANDLE;
  const SndBankEntry& entry = Entry(handle);
  const auto* header = reinterpret_cast<const SNDBANKHEADER*>(entry.image);
  if (patch < 0 || patch >= header->patchCount) return SNDERR_HANDLE;
  // Tag reading is bounded by the resident part, while the samples are given the whole image size.
  const SndBytes tags{entry.image, entry.image + entry.residentSize};
  const uint8_t* ppatch = SNDBANKI_getppatch(entry.image, patch);
  // Generic patches describe streamed samples; they have no timbres to play.
  if (ppatch == nullptr || SNDI_isgenericpatch(ppatch, tags)) return SNDERR_HANDLE;
  return SNDBANKI_playpatch(ppatch, tags, SndSampleImage{entry.dataImage, entry.size}, handle, patch, options);
}

// Unlike SNDBANK_play this does not turn generic patches away. `format` and `attributes` must not
// be null, as the loop below reads them.
int SNDBANK_patchinfo(int handle, int patch, SNDSAMPLEFORMAT* format, SNDSAMPLEATTR* attributes,
                      SNDSAMPLEDESC* description) {
  SNDSYS_entercritical();
  // Failures are carried in `result` rather than returned at once, so every path reaches the
  // leavecritical call.
  int result = SNDBANKI_valid(handle) != 0 ? SNDERR_HANDLE : 0;
  const uint8_t* ppatch = nullptr;
  if (result == 0) {
    const SndBankEntry& entry = Entry(handle);
    const auto* header = reinterpret_cast<const SNDBANKHEADER*>(entry.image);
    ppatch = patch >= 0 && patch < header->patchCount ? SNDBANKI_getppatch(entry.image, patch) : nullptr;
    if (ppatch == nullptr) result = SNDERR_HANDLE;
  }
  if (result == 0) {
    const SndBankEntry& entry = Entry(handle);
    SNDI_patchtohdr(entry.dataImage, ppatch, SndBytes{entry.image, entry.image + entry.residentSize}, format,
                    attributes, description, nullptr);
    for (int c = 0; c < format->channels && c < kSndMaxChannels; ++c) {
      // The caller gets the description without the setup blocks: they are freed here, and pointer
      // and length are cleared so that no dangling block is handed out.
      if (attributes->setupBlock[c] != nullptr) SNDMEMI_free(attributes->setupBlock[c]);
      attributes->setupBlock[c] = nullptr;
      attributes->setupLength[c] = 0;
    }
  }
  SNDSYS_leavecritical();
  return result;
}
