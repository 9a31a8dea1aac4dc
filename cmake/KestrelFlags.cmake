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

# Libraries and test programs compile their files in batches (one translation unit per
# batch of KESTREL_UNITY_BATCH files): the headers they share are then parsed and their
# inline code generated once a batch instead of once a file, which takes more than half
# off the build. Names a file keeps to itself (its anonymous namespace, its statics) must
# therefore not clash with another file of its library or program. A developer working
# on one file can turn batches off (-DKESTREL_UNITY=OFF) to recompile only that file.
option(KESTREL_UNITY "Compile each library's and test program's files in batches" ON)
set(KESTREL_UNITY_BATCH 8 CACHE STRING "Files in one batch")
if(KESTREL_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # In a batch GCC reads each file as if it were a header and warns that a class or
  # lambda uses a type of the file's anonymous namespace (a test's fixture, a helper);
  # in the file itself that is what the namespace is for.
  add_compile_options(-Wno-subobject-linkage)
endif()
