#pragma once
// Writes animation-graph state files (anim/State.h) from a readable source, one
// directive a line ('#' starts a comment):
//
//   transition FROM TO SUBSTATE   a motion-graph row: core poses FROM and TO (numbers,
//                                 or names standing for their CRC-32), bridged by the
//                                 named substate of this file
//   bank ... endbank              an embedded clip bank: the lines between are clip-
//                                 bank source (ClipBankWriter.h)
//   substate NAME                 a substate (a NAME of - has no name; @ID, a number,
//                                 a name whose CRC-32 is that id), followed by its
//                                 operation tree
//
// Operations (an operation with children ends with "end"):
//   play CLIP [MIN [MAX]] [pose P] [opcode FRAME CODE ARGUMENT...]
//                                    plays the clip (a name, or @0xHEX for an id)
//                                    MIN to MAX times (default 1; 0 loops for ever);
//                                    "pose P" marks frame 0 with the core pose P;
//                                    each opcode (frames ascending) goes to the
//                                    character's opcode handler when the clip passes
//                                    the frame, its 32-bit argument a number or a
//                                    name standing for its CRC-32
//   message                          raises the substate's message
//   sequence ... end                 the operations one after another
//   random ... end                   one operation by weight: "weight W" before each
//   select "EXPR" ... end            the operation the expression numbers (1 first)
//   linear "START" "END" "TIME" ... end   a linear blend: "range LOW HIGH" before each
//   phase "VALUE" ... end            a phase-matched blend: "cycle VALUE LENGTH"
//   matrix "X" "Y" ... end           a matrix blend: "point X Y" before each operation
//                                    and "triangle A B C" lines of operation indices
// Expressions are Lua expressions in double quotes.

#include <cstdint>
#include <string>
#include <vector>

namespace kestrel::tools {

// Parses and writes the state file; false with `error` naming the source line.
bool BuildStateFile(const std::string& text, std::vector<uint8_t>& image, std::string& error);

}  // namespace kestrel::tools
