#pragma once
// Chunk streams: a sequence of chunk-structured files (or memory blocks) read into a
// ring buffer in the caller's memory and handed out in place to several consumers,
// the taps. Filters route each chunk by its id to one tap or discard it.
//
// Streamed data is a run of little-endian chunks: 32-bit id, 32-bit size (the chunk's
// bytes including these 8; at least 8 and below 16 MiB), then the data. A request (a
// file from an offset, or a memory block) ends with the first chunk whose id is the
// request's end id. The stream pads an end chunk so that the next one starts on a
// 32-byte boundary of the ring, and writes its own markers into the ring: a wrap
// marker (the next chunk is at the start of the ring) and a consumed or discarded
// chunk; a chunk waiting for its tap holds the tap's number in the top byte of its
// size field.
//
// Reading runs ahead of consumption as far as the ring allows, at the normal file
// priority while the buffered bytes stay at or above the greedy level and at the
// urgent one below it (the read in flight is raised too).
//
// A size with its top byte set ends the request: that chunk becomes an 8-byte end chunk.
// Data is outside input: a chunk whose size is below 8 or could never fit the ring or
// whose id is one of the ring's marker ids, a file that cannot be opened and a read
// that fails end the request the same way (an
// end chunk takes the place of what could not be read, so every tap sees the request
// end), and the error is reported on the alert channel with the file's name and kept
// for STREAM_geterror.
//
// Threads: reads complete on the disc-reading thread; memory requests complete on
// the thread that queued or released. Consumers call STREAM_get and STREAM_release
// from their own threads. The stream's mutex guards the request list, the filters'
// routing, the tap counters, the buffered total, the chunk headers and the ring
// positions; it is never held while calling into the file system.

#include <cstdint>

struct TAPSTRUCTtag;
using STREAMHANDLE = TAPSTRUCTtag*;  // a tap: every STREAM_ function takes one

// Ring markers (chunk ids).
inline constexpr uint32_t kStreamWrapId = 0xFFFFFFFFu;
inline constexpr uint32_t kStreamConsumedId = 0xFFFFFFFEu;
inline constexpr uint32_t kStreamChunkHeaderBytes = 8;
// The smallest data area STREAM_create accepts.
inline constexpr int32_t kStreamMinimumData = 6144;

// Stream states.
enum : int32_t { STREAM_IDLE = 0, STREAM_READING = 1, STREAM_WAITING = 2 };
// Filter taps that discard the chunk.
enum : int32_t { STREAM_DISCARD = -1, STREAM_DISCARD2 = -2 };
// Errors kept for STREAM_geterror: why the last request that failed ended early.
enum : int32_t {
  STREAM_ERROR_NONE = 0,
  STREAM_ERROR_OPEN = 1,       // the file could not be opened
  STREAM_ERROR_READ = 2,       // a read failed
  STREAM_ERROR_CHUNKSIZE = 3,  // a chunk size below 8
  STREAM_ERROR_CHUNKRING = 4,  // a chunk larger than the ring can ever hold
  STREAM_ERROR_CHUNKID = 5,    // a chunk id that is one of the ring's marker ids
};

// Bytes of bookkeeping in the caller's memory besides the data area.
int32_t STREAM_overhead(int32_t requests, int32_t filters, int32_t taps);
// Builds a stream in the memory and returns tap 1, or null unless memory size less the
// bookkeeping is at least kStreamMinimumData, requests are 2 to 256, filters 1 to 16 and
// taps 1 to the filter count, or the memory is not 8-byte aligned. Every filter starts
// as {0, 0, 1}.
STREAMHANDLE STREAM_create(int32_t requests, int32_t filters, int32_t taps, void* memory, int32_t size);
STREAMHANDLE STREAM_taphandle(STREAMHANDLE handle, int32_t tap);
// Filter n (1-based): chunks with (id & mask) == value go to `tap` (1 to the tap count,
// or a negative discard). Refused (0) unless the stream is idle and the last filter
// keeps mask and value 0. The first filter in table order that matches routes.
int32_t STREAM_setfilter(STREAMHANDLE handle, int32_t n, uint32_t mask, uint32_t value, int32_t tap);
void STREAM_setpriority(STREAMHANDLE handle, int32_t normal, int32_t urgent);
void STREAM_setgreedylevel(STREAMHANDLE handle, int32_t level);
void STREAM_setgreedystate(STREAMHANDLE handle, int32_t on);
// Queue a request; its id, or 0 when no request record is free (or the handle or the
// name is bad, or the end id is a marker id: it could never end the request). A memory
// request of length 0 measures itself up to its end chunk.
uint32_t STREAM_queuefile(STREAMHANDLE handle, const char* name, int32_t offset, uint32_t endId);
uint32_t STREAM_queuemem(STREAMHANDLE handle, const void* memory, int32_t length, uint32_t endId);
// The tap's next chunk (header with the size's top byte cleared, then its data), or
// null; never waits.
void* STREAM_get(STREAMHANDLE handle);
// Gives a chunk's space back; a chunk outside the ring or released already is ignored.
void STREAM_release(STREAMHANDLE handle, void* chunk);
void STREAM_cancelrequest(STREAMHANDLE handle, uint32_t id);
void STREAM_kill(STREAMHANDLE handle);
void STREAM_destroy(STREAMHANDLE handle);
int32_t STREAM_gettable(STREAMHANDLE handle);
int32_t STREAM_state(STREAMHANDLE handle);
int32_t STREAM_isendofstream(STREAMHANDLE handle);
int32_t STREAM_buffersize(STREAMHANDLE handle);
// The read size chosen for the data area.
int32_t STREAM_readsize(STREAMHANDLE handle);
// The error that ended the last failed request (STREAM_ERROR_NONE when none has).
int32_t STREAM_geterror(STREAMHANDLE handle);
