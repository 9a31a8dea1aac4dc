# Compiler flags shared by every target of the tree.

add_compile_options(-Wall -Wextra -fno-pie)
# Reproducible floating point: no contraction into fused multiply-adds, no fast-math,
# baseline x86-64 only.
add_compile_options(-ffp-contract=off)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # Zero-filled allocations are part of the allocator's contract; keep GCC from
  # treating stores before a constructor as dead.
  add_compile_options(-fno-lifetime-dse)
endif()
add_link_options(-no-pie)

# Link with lld where it is installed: it links the large sanitized test programs in a
# fraction of the default linker's time.
find_program(KESTREL_LLD ld.lld)
if(KESTREL_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# Code that checks the game rather than being it (test programs, the writers and
# viewers in tools/, benchmark drivers) may be compiled with flags of its own: the test
# configuration compiles it with -Og, which halves its compile time against -O1 under
# the sanitizers. The game's own folders keep the configuration's flags.
set(KESTREL_CHECK_CODE_FLAGS "" CACHE STRING "Flags added to test, tool and benchmark code, e.g. -Og")
separate_arguments(KESTREL_CHECK_CODE_FLAG_LIST UNIX_COMMAND "${KESTREL_CHECK_CODE_FLAGS}")

if(KESTREL_SANITIZE)
  add_compile_options(-fsanitize=${KESTREL_SANITIZE} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${KESTREL_SANITIZE})
  if(KESTREL_SANITIZE MATCHES "address|undefined")
    add_compile_options(-fno-sanitize-recover=all)
  endif()
  add_compile_definitions(KESTREL_SANITIZED=1)
endif()

find_package(Threads REQUIRED)

# Test programs compile their files in batches; a developer working on one test file
# can turn it off (-DKESTREL_UNITY_TESTS=OFF) to recompile only that file.
option(KESTREL_UNITY_TESTS "Compile each test program's files in batches" ON)
set(KESTREL_UNITY_TEST_BATCH 8 CACHE STRING "Test files in one batch")
