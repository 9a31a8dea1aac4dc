#pragma once
// Builds a music map (`mus_ctrl.mpf`, sound/MusicMap.h) and its music stream file from
// one readable source. Names stand for node indices; nodes are numbered in the order
// they are declared. One directive a line, '#' starts a comment:
//
//   map PROJECT IDENTITY [subversion=1|2]
//   tracks N                      track-info records for tracks 0..N-1 (default 1)
//   segment NAME BEAT_MS WAVE NOTE...
//                                 an audio segment of the stream file: one note a beat
//                                 (Hz, 0 a rest), WAVE sine|square|pulse; 16-bit mono
//                                 at 32 kHz, each note struck and decaying
//   section NAME ID [track=T] [sync=0..3] [random] [master] [neversync]
//                                 a section node (random: a random control value on
//                                 entry; neversync: its own section index is -1)
//   node NAME SEGMENT SECTION BEATS_PER_BAR BARS [unit=4] [track=T] [route=R]
//        [beatbybeat] [master]    a segment node of a section
//   repeat NAME COUNT [track=T]   a repeat setter; random NAME; trigger NAME EVENT_ID
//   branch FROM LOW HIGH TO       a branch of node FROM (control values LOW..HIGH)
//   route R FROM_DEST REPLACEMENT an entry of route table R (tables numbered from 1)
//   variable VALUE                the next variable (numbered from 0)
//   event ID [priority=P] [timeout=MS] [filtered]
//   action KIND MASK ...          an action of the last event; MASK is the selection
//                                 mask (hex or decimal); KINDs:
//     branch MASK NODE [section=S] [stop]     wait MASK MS      waitbeat MASK COUNT DIV OFFSET
//     fade MASK TARGET MS CURVE   set MASK attr|var NUMBER VALUE  queue MASK EVENT_ID
//     filter MASK EVENT_ID on|off host MASK FIRST SECOND
//     if|while|elseif MASK attr|var|value LEFT eq|ne|gt|lt|ge|le|always attr|var|value RIGHT
//     else MASK   end MASK        raw MASK WORD1 WORD2 (the action's own words)
//
// The writer checks names, numbers and ranges only: tests write maps the engine must
// refuse (unbalanced blocks, bad counts) on purpose.

#include <cstdint>
#include <string>
#include <vector>

namespace kestrel::tools {

struct MusicBuild {
  std::vector<uint8_t> map;     // the .mpf image
  std::vector<uint8_t> stream;  // the music stream file (segments at 128-byte steps)
};

// Parses a source; false with "line N: what" in `error`.
bool BuildMusic(const std::string& text, MusicBuild& out, std::string& error);

}  // namespace kestrel::tools
