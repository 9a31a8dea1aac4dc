#pragma once
// Stream channels: each plays a queue of streamed sounds (music, speech, ambiences,
// movie audio) read from disc in chunks by a chunk stream (core/ChunkStream.h), or,
// for a tap channel, handed in through another consumer's chunk stream. Each queued
// sound is a request: a header chunk with its format, then data chunks whose frames
// the channel submits to its packet player, which plays them on one voice group
// (sound/SndStreamFormat.h has the chunks).
//
// Threads: the service (SNDSTRM_service, a main-thread service client of the engine)
// parses chunks and feeds the player under the engine lock; the player's frames and
// release callbacks run on the engine thread under the lock it holds. Create, destroy
// and the queue calls take the lock themselves; the setters expect the caller to hold
// it.
//
// Data is outside input: a header the engine cannot play, a data chunk whose counts or
// offsets pass its bytes, and a request whose data ends before the frames its header
// states (a file cut short, a read that failed) are reported on the alert channel with
// the request's file and bounded: the chunk is dropped, the request ends with what it
// had, and the queue goes on.

#include <cstdint>

#include "core/ChunkStream.h"

struct SNDPLAYOPTS;
struct SNDFILTERDEF;

inline constexpr int kSndStreamMostRequests = 64;
// The packet player's ring: enough for a service pass's chunks and one more.
inline constexpr int kSndStreamRingEntries = 10;

enum : int { SNDSTRM_IDLE = 0, SNDSTRM_PLAYING = 1, SNDSTRM_FORMATCHANGE = 2 };
// SNDSTRM_requeststatus states.
enum : int {
  SNDSTRM_REQ_WAITING = 0,  // its first packet still to be submitted
  SNDSTRM_REQ_QUEUED = 1,   // submitted behind the head
  SNDSTRM_REQ_PLAYING = 2,  // the queue's head
  SNDSTRM_REQ_UNKNOWN = 3,  // not queued (finished or never was)
};

struct SNDSTREAMSTATUS {
  int32_t queuedRequests;
  int32_t headRequest;    // when any is queued
  int32_t bufferedMs;
};
struct SNDSTREAMREQUESTSTATUS {
  int32_t state;
  int32_t playedMs;
  int32_t remainingMs;
  int32_t totalMs;
  int32_t submittedMs;
};

// Bytes of bookkeeping a channel takes of its memory block; the rest (at least
// kStreamMinimumData) is the chunk stream's buffer.
int SNDSTRM_overhead(int requests, int maxChannels);
int SNDSTRM_overheadtap(int requests, int maxChannels);
// A channel in `memory` (console memory, 8-byte aligned): its index, -9 when no slot
// is free or the memory holds no chunk stream, or the packet player's error.
int SNDSTRM_create(const SNDPLAYOPTS* options, int requests, int maxChannels, void* memory, uint32_t size);
// A channel that plays what another consumer's chunk stream hands to `tap`.
int SNDSTRM_createtap(STREAMHANDLE tap, const SNDPLAYOPTS* options, int requests, int maxChannels, void* memory,
                      uint32_t size);
int SNDSTRM_destroy(int channel);
// Queues a sound: its request id; -8 bad channel, -13 no free request, -1 refused by
// the chunk stream. Hold: negative holds until changed, positive waits for that many
// milliseconds of buffered data, 0 plays at once.
int SNDSTRM_queuefile(int channel, int hold, const char* file, int32_t offset);
int SNDSTRM_queuemem(int channel, int hold, const void* base, int32_t offset);
int SNDSTRM_queuerequestid(int channel, int hold, uint32_t chunkRequest);
int SNDSTRM_purge(int channel);
int SNDSTRM_modifyhold(int request, int hold);
int SNDSTRM_status(int channel, SNDSTREAMSTATUS* status);
int SNDSTRM_requeststatus(int request, SNDSTREAMREQUESTSTATUS* status);
int SNDSTRM_setvol(int channel, int sourceChannel, float volume);
int SNDSTRM_setazimuth(int channel, int sourceChannel, int azimuth);
int SNDSTRM_pitchmult(int channel, int multiplier);
int SNDSTRM_timemult(int channel, int multiplier);
int SNDSTRM_drylevel(int channel, int level);
int SNDSTRM_fxlevel(int channel, int bus, int level);
int SNDSTRM_filteradd(int channel, const SNDFILTERDEF* definition);
int SNDSTRM_filterremove(int channel, int key);
int SNDSTRM_getprogvol(int channel);
int SNDSTRM_setgreedylevel(int channel, int level);

// The main-thread service (installed with the first channel).
void SNDSTRM_service();
// Bytes per second of a format (SNDSTRMI_calcdatarate).
uint32_t SNDSTRMI_calcdatarate(int codec, int rate, int channels);
