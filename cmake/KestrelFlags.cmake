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

if(KESTREL_SANITIZE)
  add_compile_options(-fsanitize=${KESTREL_SANITIZE} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${KESTREL_SANITIZE})
  if(KESTREL_SANITIZE MATCHES "address|undefined")
    add_compile_options(-fno-sanitize-recover=all)
  endif()
  add_compile_definitions(KESTREL_SANITIZED=1)
endif()

find_package(Threads REQUIRED)
