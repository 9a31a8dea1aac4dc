# Kestrel's two everyday commands, and the others the project uses. Each installs
# what is missing first.
#
#   make demo    build the game, play the demo disc's two levels (the first for a
#                minute, the second for 300 frames: DEMO_LEVEL_FRAMES, DEMO_FRAMES in
#                all; in a window when a display is there, else headless) and keep
#                every DEMO_DUMP_EVERYth presented frame as PNG in build/demo-frames
#   make test    build the tests with AddressSanitizer and UBSan and run them
#   make bench   build the benchmarks optimised (-O2; Release adds only -DNDEBUG) and run them
#   make tsan    run the threaded tests under ThreadSanitizer
#   make fuzz    build the fuzz targets with Clang and run each for FUZZ_SECONDS
#   make gfxview draw the graphics viewer's frames into build/gfxview-frames

JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
# The demo disc's levels play DEMO_LEVEL_FRAMES frames in turn: the first level, 2_1,
# its mission's first minute (3,600 frames at 59.94 a second), the second, 2_2, 300.
# The run is their sum (one count alone: the count for each of the two levels) unless
# DEMO_FRAMES is given. demo/demo_input.txt and its tests (tests/app/LevelFrames.h)
# follow the first count. Of the presented frames every DEMO_DUMP_EVERYth is kept as
# PNG; 1 keeps them all.
comma := ,
DEMO_LEVEL_FRAMES ?= 3600,300
DEMO_FRAMES ?= $(shell echo $$(( $(subst $(comma),+,$(DEMO_LEVEL_FRAMES)) $(if $(findstring $(comma),$(DEMO_LEVEL_FRAMES)),,* 2) )))
DEMO_DUMP_EVERY ?= 10
DEMO_FRAME_DIR = build/demo-frames
DEMO_WINDOW = $(if $(DISPLAY)$(WAYLAND_DISPLAY),--window)
# Headless, the demo plays an input file: the player answers the start-up reminders,
# plays the first minute of the first level's mission and walks and looks round the
# second (demo/demo_input.txt says what he does).
DEMO_INPUT = $(if $(DISPLAY)$(WAYLAND_DISPLAY),,--input demo/demo_input.txt)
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
	@echo "make demo: $(DEMO_FRAMES) frames of the demo disc; every $(DEMO_DUMP_EVERY)th presented frame goes to $(DEMO_FRAME_DIR)/ as PNG"
	build/release/app/kestrel --frames $(DEMO_FRAMES) --level-frames $(DEMO_LEVEL_FRAMES) \
	  --dump-frames $(DEMO_FRAME_DIR) --dump-every $(DEMO_DUMP_EVERY) $(DEMO_WINDOW) $(DEMO_INPUT) $(DEMO_ARGS)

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
