#pragma once
// The vector-UI movie writer: assembles a movie's data block (.vyx) and constant
// block (.const), big-endian, from a readable source: frames holding action blocks
// written as assembly, one opcode a line with its operands, labels for branches.
//
//   version 6              the script version the header carries (default 6)
//   frametime 33           milliseconds a frame (default 33)
//   sound "NAME"           a sound character, exported under NAME
//   export "NAME" 3        one more export: NAME for character 3 (0 is the root)
//   frame                  starts the next frame of the root timeline
//   actions ... end        an action block of the current frame
//
// Inside an action block, one statement a line (# starts a comment):
//   NAME:                                 a label
//   push ITEM, ITEM ...                   ITEM: "text", 12, -3, 1.5, true, false,
//                                         undefined, r2 (register), c0 (pool entry)
//   constants "a", "b" ...                the constant pool (DefineDictionary)
//   function NAME (a, b) ... endfunction          DefineFunction ("-" for no name)
//   function2 NAME FLAGS (r1:a, b) ... endfunction  DefineFunction2; FLAGS a number
//   raw 0x96 0x00 ...                     bytes as they stand; "op 0xNN" one byte
//   any other opcode by its name in lower case, with its operands: none (add2,
//   getvariable ...), a number (storeregister 1, gotoframe 2, pushbyte -1,
//   pushfloat 1.5), a label (branchiftrue L; with L, the block ending at L),
//   quoted texts (settarget "a", geturl "URL" "TARGET")
//   try [catch NAME | catch rN] [finally]   Try: the try block, then "catch" and
//   ... catch ... finally ... endtry        its catch block and "finally" and its
//                                         finally block, each present when named
// Constant items are numbered in the order the player meets them, so a movie the
// player prepares and unprepares comes back byte for byte.

#include <cstdint>
#include <string>
#include <vector>

namespace kestrel::tools {

bool AssembleVyx(const std::string& source, std::vector<uint8_t>& data, std::vector<uint8_t>& constants,
                 std::string& error);

}  // namespace kestrel::tools
