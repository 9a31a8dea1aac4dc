// Seeds of VyxActions_fuzz: movies assembled by kestrel-pack vyx's writer from
// readable scripts (the demo disc's movies among them) in the whole-movie
// form, and the same scripts' first action streams alone in the stream form.

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/seeds/SeedMaker.h"
#include "platform/arena/ByteSwap.h"
#include "tools/writers/VyxWriter.h"
#include "vui/VyxMovieFormat.h"

namespace {

const char* const kScripts[] = {
    // Variables, paths, calls and the global functions.
    R"(frame
actions
  constants "x", "escape"
  push "y", "a b/c", 1, c1
  callfunction
  setvariable
  push "/missing:ammo", 4
  setvariable
  push "extern:score", 12
  setvariable
  push "q"
  delete2
  pop
  push "y", "1e5", 1, "isNaN"
  callfunction
  setvariable
  geturl "FSCommand:ping" "now"
end
)",
    // Functions of both forms, registers, objects, arrays, members and enumeration.
    R"(frame
actions
  function f (a, b)
    push "a"
    getvariable
    push "b"
    getvariable
    add2
    return
  endfunction
  function2 g 0x1 (r2:n)
    push r2, r2
    multiply
    return
  endfunction
  push "o", "k", 1, "v", 2, 2
  initobject
  setvariable
  push "o"
  getvariable
  push "k"
  getmember
  push 3, 4, 2
  initarray
  push 5
  storeregister 1
  pop
  push "o"
  enumerate
  push 1, "o"
  getvariable
  push "g"
  callmethod
  pop
end
frame
actions
  push "n", "n"
  getvariable
  increment
  setvariable
end
)",
    // Loops, intervals and a with block.
    R"(frametime 10
frame
actions
  function tick ()
    push "k", "k"
    getvariable
    increment
    setvariable
  endfunction
  push 5, "tick"
  getvariable
  push 2, "setInterval"
  callfunction
  pop
  push "i", 0
  setvariable
top:
  push "i", "i"
  getvariable
  increment
  setvariable
  push "i"
  getvariable
  push 10
  lessthan2
  branchiftrue top
  push "o"
  getvariable
  with done
  push "z", 1
  setvariable
done:
end
)",
    // Operators, strings, compact literals and combined calls, classes, try with
    // catch and finally, the timeline, targets and dragging.
    R"(frame
actions
  constants "f", "o"
  push "y", "5", 3
  add2
  push -7, 3
  modulo
  push 1, 33
  bitlshift
  push "1e3"
  tonumber
  equals2
  strictequals
  lessthan
  pushbyte 0xFF
  pushword 0x8000
  pushfloat 0x3FC00000
  pushdword 0x7FFFFFFF
  greater
  and
  or
  stringequals
  setvariable
  push "s", "hello", 2, 3
  substring
  push 321
  asciitochar
  stringadd
  tostring
  setvariable
  function A ()
  endfunction
  function B ()
    push0
    pushstring "super"
    getvariable
    pushundefined
    callmethod
    pop
  endfunction
  push "B"
  getvariable
  push "A"
  getvariable
  extends
  push "inst", 0, "B"
  newobject
  setvariable
  push "inst"
  getvariable
  push "A"
  getvariable
  instanceof
  pop
  try catch e finally
    push 0
    dictcallfuncpop 0
    push "boom"
    throw
  catch
    push "e"
    getvariable
    trace
  finally
    pushtrue
    branchiffalse skip
  endtry
skip:
  settarget "_level0"
  play
  settarget ""
  push "_root"
  getvariable
  with out
    gotoframe 0
    stop
out:
  push 0, 1, 2, 3, 0, true, "_root"
  startdragmovie
  stopdragmovie
  push 10
  random
  gettimer
  typeof
  pop
  pop
end
)",
    // The built-in classes: a sort with a comparator, splice past both ends, a Date
    // out of range, a self-containing join and a listener.
    R"(frame
actions
  function2 cmp 0x0 (r1:p, r2:q)
    push r2, r1
    subtract
    return
  endfunction
  push "a", 3, 1, 2, 3
  initarray
  setvariable
  push "cmp"
  getvariable
  push 1, "a"
  getvariable
  push "sort"
  callmethod
  pop
  push "z", 2147483647, -100, 3, "a"
  getvariable
  push "splice"
  callmethod
  pop
  push "a"
  getvariable
  push 1, "a"
  getvariable
  push "push"
  callmethod
  pop
  push "y", ",", 1, "a"
  getvariable
  push "join"
  callmethod
  setvariable
  push 2147483647, 2147483647, 2, "Date"
  newobject
  storeregister 3
  pop
  push -2147483648, 1, r3, "setHours"
  callmethod
  pop
  push 0, r3, "toString"
  callmethod
  pop
  push "Key"
  getvariable
  push 1, "Key"
  getvariable
  push "addListener"
  callmethod
  pop
  push "x", 2, 1, "hello", "substring"
  callmethod
  setvariable
end
)",
};

std::string ReadDemoMovie(const std::string& name) {
  std::ifstream in(KESTREL_SOURCE_DIR "/demo/data/shared/ui/fe/" + name + ".vyxs");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteMovieSeeds(const std::string& folder, const std::string& name, const std::string& source) {
  std::vector<uint8_t> data, constants;
  std::string error;
  if (!kestrel::tools::AssembleVyx(source, data, constants, error)) return;
  // Whole movie: an even first byte, the data block's length, both blocks.
  std::vector<uint8_t> movie(5);
  kestrel::StoreBE32(movie.data() + 1, static_cast<uint32_t>(data.size()));
  movie.insert(movie.end(), data.begin(), data.end());
  movie.insert(movie.end(), constants.begin(), constants.end());
  kestrel::fuzz::WriteSeed(folder, name + "_movie", movie.data(), movie.size());
  // Stream alone: an odd first byte, then the first frame's stream to the block's end
  // with its item arrays and texts. The writer lays out a movie of one frame and one
  // block as the fuzz target's shell does, so their offsets hold there (the item
  // indexes then name the shell's items).
  const uint32_t rootOffset = VyxRecordAt<VyxConstFileHeader>(constants.data(), 0).root;
  const VyxMovieRoot& root = VyxRecordAt<VyxMovieRoot>(data.data(), rootOffset);
  const uint32_t controls = VyxRecordAt<VyxFrameEntry>(data.data(), root.frameTable).controls;
  const uint32_t control = kestrel::LoadBE32(data.data() + controls);
  const uint32_t stream = VyxRecordAt<VyxControlAction>(data.data(), control).stream;
  std::vector<uint8_t> alone{1};
  alone.insert(alone.end(), data.begin() + stream, data.end());
  kestrel::fuzz::WriteSeed(folder, name + "_stream", alone.data(), alone.size());
}

void MakeVyxActionsSeeds(const std::string& folder) {
  int n = 0;
  for (const char* script : kScripts) WriteMovieSeeds(folder, "script" + std::to_string(n++), script);
  WriteMovieSeeds(folder, "startup", ReadDemoMovie("startup"));
  WriteMovieSeeds(folder, "opcodes", ReadDemoMovie("opcodes"));
}

}  // namespace

KESTREL_FUZZ_SEEDS(g_vyxActionsSeeds, "VyxActions", MakeVyxActionsSeeds);
