#pragma once
// Filter nodes: every sample stage of the CPU mixer. A node begins with the common
// header and is linked into a pull chain (one per mixer voice and one per output
// channel) or into an effects graph. Samples are 32-bit floats at 16-bit full scale.
//
// The pull contract: process(node, count, buffer 1, buffer 2, port). A node with an
// input first pulls it with (count, buffer 2, buffer 1, its own port byte), so the
// input writes into this node's buffer 1 using buffer 2 as scratch; a result of 0 or
// less is passed up unchanged. The node then writes count samples from buffer 1 into
// buffer 2 and returns count. Results: positive = samples written, 0 = nothing now,
// negative = the source is exhausted.
//
// Nodes run only on the engine thread inside a slice, or are created and set under
// the engine lock.

#include <cstdint>

struct SFILTERNODE;

using SFilterProcessFn = int32_t (*)(SFILTERNODE* node, int32_t count, float* buffer1, float* buffer2, int32_t port);
using SFilterRestoreFn = void (*)(SFILTERNODE* node);

struct SFILTERNODE {
  SFilterProcessFn process;
  SFilterRestoreFn restore;  // releases the node's private memory; may be null
  SFILTERNODE* input1;
  SFILTERNODE* input2;       // the two-input mixer only
  SFILTERNODE* output1;
  SFILTERNODE* output2;      // the splitter only
  uint16_t key;              // order in a sorted chain
  uint8_t port;              // the output port of input 1 this node reads; 0 in chains
};

// Chain order keys of the mixer's own nodes.
enum : uint16_t {
  SFILTER_KEY_OUTPUT = 0,
  SFILTER_KEY_LOWPASS = 40,
  SFILTER_KEY_HIGHPASS = 80,
  SFILTER_KEY_PITCH = 160,
  SFILTER_KEY_TIMESTRETCH = 200,
  SFILTER_KEY_UNPACK = 240,
};

// A filter the game adds to voices (SNDCTRL_filteradd): the mixer allocates `stateSize`
// bytes for the node (header first), calls create, then sets process, restore and the
// key.
struct SNDFILTERDEF {
  int32_t userValue;  // handed to create
  int32_t stateSize;  // bytes, at least sizeof(SFILTERNODE)
  uint16_t key;
  int (*create)(SFILTERNODE* state, int32_t userValue, int member);
  SFilterProcessFn process;
  SFilterRestoreFn restore;
};

// Inserts a node into the chain at *head before the first node of an equal or higher
// key. Neither add nor remove frees anything.
void SFILTER_add(SFILTERNODE** head, SFILTERNODE* node);
void SFILTER_remove(SFILTERNODE** head, SFILTERNODE* node);
// Connects output port pa of a to input port pb of b (ports 1 or 2): 0, or -1 when a
// port is out of range or b's input is taken.
int SFILTER_connect(SFILTERNODE* a, SFILTERNODE* b, int pa, int pb);
// Pulls a node's input 1 as the contract says.
int32_t SFILTER_pullinput(SFILTERNODE* node, int32_t count, float* buffer1, float* buffer2);
