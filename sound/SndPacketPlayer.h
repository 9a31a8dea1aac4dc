#pragma once
// The packet player: plays a sequence of submitted packets (blocks of frames per
// channel) on one group of voices held at priority 101. The mixer's unpack nodes pull
// packets per channel and report the frames they consumed; the player queues those
// reports and the engine thread delivers them as callbacks after each slice.
//
// Threads: create, start, submit and stop run on the main thread under the engine
// lock; get and free-frames run on the engine thread inside the mixer slice; the
// callbacks run on the engine thread after the slice, under the engine lock.

#include <cstdint>

struct SNDSAMPLEFORMAT;
struct SNDSAMPLEATTR;
struct SNDPLAYOPTS;

// A packet as submitted: frames << 1 | continuation flag (clear on the first packet of
// a sound), and one data address per channel (console memory).
struct SNDPACKET {
  uint32_t reserved0;
  uint32_t frameWord;
  uint32_t reserved1;
  const void* data[6];
};

// Called with the channel-0 data address of a packet every channel has finished.
using SndPacketReleaseFn = void (*)(const void* address);
// Called with the player and the frames its counted voice consumed.
using SndPacketFramesFn = void (*)(int player, int frames);

inline constexpr int kSndPacketPlayers = 32;

// Bytes a player needs for `maxChannels` channels: 160 + 32 x channels.
int SNDPKTPLAY_overhead(int maxChannels);
// A player over `memory` of `size` bytes (its packet ring): the player, -9 when no
// slot is free, -6 when the platform refuses or the memory holds no ring.
int SNDPKTPLAY_create(SndPacketReleaseFn release, SndPacketFramesFn frames, void* userData, void* memory,
                      uint32_t size);
// Takes voices for the format and starts them: the voice handle or -9.
int SNDPKTPLAY_start(int player, const SNDSAMPLEFORMAT* format, const SNDSAMPLEATTR* attributes,
                     SNDPLAYOPTS* options);
// The submit number, or -13 when the ring is full.
int SNDPKTPLAY_submit(int player, const SNDPACKET* packet);
int SNDPKTPLAY_submitspace(int player);
int SNDPKTPLAY_framesoutstanding(int player);
void SNDPKTPLAY_stop(int player);
int SNDPKTPLAY_destroy(int player);

// Decoder side (engine thread). The channel's next packet's data (null when none),
// with its frames and -1 in *first when it continues a sound, else 0.
const void* SNDPKTPLAYI_get(int player, int channel, int* frames, int* first);
void SNDPKTPLAYI_freeframes(int player, int member, int frames);
// Delivers the queued callbacks in order.
void SNDPKTPLAYI_flushcallbackdata();
// The player whose voice group starts at `voice`, or -1.
int SNDPKTPLAYI_voicetopackethandle(int voice);
// The member number of the group's voice with the highest voice index.
int SNDPKTPLAYI_gethighchannel(int voice, int channels);
// Clears the player table (engine start).
void SNDPKTPLAYI_reset();
