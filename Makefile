# Kestrel's two everyday commands, and the others the project uses. Each installs
# what is missing first.
#
#   make demo    build the game, play the demo disc's two levels (headless, each
#                mission from its start to its end, DEMO_FRAMES in all; in a window
#                when a display is there, each level at most DEMO_LEVEL_FRAMES) and keep
#                every DEMO_DUMP_EVERYth presented frame as PNG in build/demo-frames
#   make test    build the tests with AddressSanitizer and UBSan and run them
#   make bench   build the benchmarks optimised (-O2; Release adds only -DNDEBUG) and run them
#   make tsan    run the threaded tests under ThreadSanitizer
#   make fuzz    build the fuzz targets with Clang and run each for FUZZ_SECONDS
#   make gfxview draw the graphics viewer's frames into build/gfxview-frames

JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
# Each of the demo disc's levels plays at most DEMO_LEVEL_FRAMES frames in turn (one
# count alone: the count for every level): 2_1 at most 3,600 (a minute at 59.94 a
# second), 2_2 at most 900. Headless, demo/demo_input.txt plays 2_1's mission from its
# start until its script ends it and 2_2's until its exit ends it: DEMO_INPUT_FRAMES
# in all (the input says where each level begins, and tests/app/LevelFrames.h where
# the second does); the run, DEMO_FRAMES frames unless given, ends as the level after
# them begins. In a window the player plays, and the run is the levels' counts in
# turn. Of the presented frames every DEMO_DUMP_EVERYth is kept as PNG; 1 keeps them
# all.
comma := ,
DEMO_LEVEL_FRAMES ?= 3600,900
DEMO_INPUT_FRAMES = 1450
DEMO_WINDOW_FRAMES = $(shell echo $$(( $(subst $(comma),+,$(DEMO_LEVEL_FRAMES)) $(if $(findstring $(comma),$(DEMO_LEVEL_FRAMES)),,* 2) )))
DEMO_FRAMES ?= $(if $(DISPLAY)$(WAYLAND_DISPLAY),$(DEMO_WINDOW_FRAMES),$(DEMO_INPUT_FRAMES))
DEMO_DUMP_EVERY ?= 10
DEMO_FRAME_DIR = build/demo-frames
DEMO_WINDOW = $(if $(DISPLAY)$(WAYLAND_DISPLAY),--window)
# Headless, the demo plays an input file: the player answers the start-up reminders
# and plays both levels' missions to their ends (demo/demo_input.txt says what he does).
DEMO_INPUT = $(if $(DISPLAY)$(WAYLAND_DISPLAY),,--input demo/demo_input.txt)
# In a window the sound plays on the audio device; headless it goes to DEMO_WAV beside the
# frames (16-bit stereo at 32 kHz), the same file for the same input every time.
DEMO_WAV = $(DEMO_FRAME_DIR)/demo.wav
DEMO_SOUND = $(if $(DISPLAY)$(WAYLAND_DISPLAY),,--wav $(DEMO_WAV))
DEMO_ARGS ?=
CMAKE_COMMON = -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
# The release build `make demo` and `make gfxview` share: the game optimised, with line
# tables for backtraces; the writers that build the demo disc at -Og.
RELEASE_CONFIGURE = cmake -S . -B build/release $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DKESTREL_CHECK_CODE_FLAGS=-Og \
  -DKESTREL_TESTS=OFF -DKESTREL_BENCH=OFF

.PHONY: deps demo test test-configure test-build test-run bench tsan fuzz gfxview clean

deps:
	@bash scripts/deps.sh

demo: deps
	$(RELEASE_CONFIGURE)
	cmake --build build/release -j $(JOBS) --target kestrel
	rm -rf $(DEMO_FRAME_DIR)
	mkdir -p $(DEMO_FRAME_DIR)
	@echo "make demo: $(DEMO_FRAMES) frames of the demo disc; every $(DEMO_DUMP_EVERY)th presented frame goes to $(DEMO_FRAME_DIR)/ as PNG"
	build/release/app/kestrel --frames $(DEMO_FRAMES) --level-frames $(DEMO_LEVEL_FRAMES) \
	  --dump-frames $(DEMO_FRAME_DIR) --dump-every $(DEMO_DUMP_EVERY) $(DEMO_WINDOW) $(DEMO_INPUT) $(DEMO_SOUND) $(DEMO_ARGS)

# `make test` is three steps, which scripts/measure-test-build.sh times one by one.
test: test-run

test-configure: deps
	cmake -S . -B build/test $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_CXX_FLAGS="-O1" -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
	  -DKESTREL_CHECK_CODE_FLAGS=-Og -DKESTREL_SANITIZE=address,undefined -DKESTREL_BENCH=OFF

test-build: test-configure
	cmake --build build/test -j $(JOBS)

test-run: test-build
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir build/test --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B build/bench $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_CXX_FLAGS="-O2" -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG \
	  -DKESTREL_TESTS=OFF
	cmake --build build/bench -j $(JOBS)
	@for program in build/bench/benchmarks/*; do echo "== $$program"; $$program || exit 1; done

tsan: deps
	cmake -S . -B build/tsan $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_CXX_FLAGS="-O1 -g" -DKESTREL_SANITIZE=thread -DKESTREL_BENCH=OFF
	cmake --build build/tsan -j $(JOBS)
	TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build/tsan -L threaded --output-on-failure -j $(JOBS)

fuzz: deps
	CC=clang-14 CXX=clang++-14 cmake -S . -B build/fuzz $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_CXX_FLAGS="-O1 -g -fsanitize=fuzzer-no-link" -DKESTREL_SANITIZE=address,undefined \
	  -DKESTREL_FUZZ=ON -DKESTREL_TESTS=OFF -DKESTREL_BENCH=OFF
	cmake --build build/fuzz -j $(JOBS)
	ctest --test-dir build/fuzz -R '^fuzz_' --output-on-failure
	@bash scripts/run-fuzz.sh build/fuzz $(FUZZ_SECONDS)

gfxview: deps
	$(RELEASE_CONFIGURE)
	cmake --build build/release -j $(JOBS) --target gfxview
	mkdir -p build/gfxview-frames
	build/release/tools/gfxview/gfxview --out build/gfxview-frames $(GFXVIEW_ARGS)

clean:
	rm -rf build
