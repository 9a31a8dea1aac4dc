# The order of the program's folders and the faces of its gameplay folders. Every
# include of production code (tests may include any header) is held to three rules:
#
#  order  A folder includes only folders below it. Lowest first: platform/; core/;
#         vui/ (the movie player, which reads only core/ and platform/); game/
#         (without flow/); gfxlib/ (with rendermethods/); then the gameplay
#         folders: scene/; scriptobjects/; audio/; render/, world/, anim/ and
#         effects/ as one tier; objects/; vehicles/; ai/; input/; player/; script/;
#         ui/; save/. game/flow/, app/, tools/, bench/ and fuzz/ stand above them all.
#         Inside the tier a folder may include another, but the tier's folders never
#         include one another in a circle. A lower folder reaches a higher one only
#         through an interface it owns that the higher fills in, or a step installed
#         from above (scene/SceneSteps.h).
#  face   An include of a gameplay folder's header from outside the folder names a
#         header of the folder's PublicHeaders.txt (one path a line, relative to the
#         folder; '#' starts a comment).
#  closed A header on a folder's face includes of its own folder only headers on the
#         face: whoever includes it reaches what it includes.
#  kit    A header on world/'s face includes of the physics kit (platform/physics/)
#         only its handles (PhysicsIds.h): the kit is reached through world/'s
#         queries, and the ragdoll's own door.
#
# Each fault is reported with the file, the include and the rule. The edges the game's
# design itself sets against the order are listed below with their reasons.
#
#   cmake -DROOT=<source tree> -P CheckFolderFaces.cmake

cmake_policy(VERSION 3.25)

set(layers
  platform core vui game gfxlib
  scene scriptobjects audio "render|world|anim|effects" objects vehicles ai input player script ui save
  "game/flow|app|tools|bench|fuzz")
set(gameplay_folders scene scriptobjects audio render world anim effects objects vehicles ai input player script ui save)
set(tier render world anim effects)

# Headers off their folder's face that one file of another folder may include: the
# including file, the header and the reason.
set(doors
  anim/Ragdoll.cpp world/HavokKit.h
    "the ragdoll is the one door to the physics kit outside world/ and converts the game's vectors as world/ does"
  anim/Ragdoll.cpp world/CollisionGroupFilter.h
    "the ragdoll's bodies take a collision system group of the world's filter so they never collide with one another"
)

# Includes against the order that the game's design sets: the including file, the
# included header and the reason.
set(edges_against_order
)

set(rank 0)
set(known_folders "")
foreach(layer IN LISTS layers)
  string(REPLACE "|" ";" layer_folders "${layer}")
  foreach(folder IN LISTS layer_folders)
    string(REPLACE "/" "_" key "${folder}")
    set(rank_${key} ${rank})
    list(APPEND known_folders ${folder})
  endforeach()
  math(EXPR rank "${rank} + 1")
endforeach()
math(EXPR top_rank "${rank} - 1")

# The folder a path of the tree belongs to: game/flow/ apart from game/, the first
# component otherwise; empty for a path outside the known folders.
function(folder_of path out)
  if(path MATCHES "^game/flow/")
    set(${out} "game/flow" PARENT_SCOPE)
    return()
  endif()
  string(REGEX MATCH "^[^/]+" first "${path}")
  list(FIND known_folders "${first}" found)
  if(found EQUAL -1 OR NOT path MATCHES "/")
    set(${out} "" PARENT_SCOPE)
  else()
    set(${out} "${first}" PARENT_SCOPE)
  endif()
endfunction()

foreach(folder IN LISTS gameplay_folders)
  set(list_file "${ROOT}/${folder}/PublicHeaders.txt")
  if(NOT EXISTS "${list_file}")
    message(FATAL_ERROR "${folder}/PublicHeaders.txt is missing")
  endif()
  file(STRINGS "${list_file}" lines)
  set(face_${folder} "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "#.*$" "" line "${line}")
    string(STRIP "${line}" line)
    if(line STREQUAL "")
      continue()
    endif()
    if(NOT EXISTS "${ROOT}/${folder}/${line}")
      message(FATAL_ERROR "${folder}/PublicHeaders.txt names ${line}, which does not exist")
    endif()
    list(APPEND face_${folder} "${line}")
  endforeach()
endforeach()

# The file>header keys of a list of (file, header, reason) entries.
function(pairs_of list_name out)
  set(keys "")
  list(LENGTH ${list_name} entries)
  if(entries GREATER 0)
    math(EXPR last "${entries} - 1")
    foreach(index RANGE 0 ${last} 3)
      math(EXPR header_index "${index} + 1")
      list(GET ${list_name} ${index} source)
      list(GET ${list_name} ${header_index} header)
      if(NOT EXISTS "${ROOT}/${source}" OR NOT EXISTS "${ROOT}/${header}")
        message(FATAL_ERROR "${list_name} names ${source} and ${header}; both must exist")
      endif()
      list(APPEND keys "${source}>${header}")
    endforeach()
  endif()
  set(${out} "${keys}" PARENT_SCOPE)
endfunction()
pairs_of(edges_against_order allowed)
pairs_of(doors door_keys)

file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/*.h" "${ROOT}/*.cpp")
set(faults "")
set(tier_edges "")
foreach(source IN LISTS sources)
  if(source MATCHES "^(build|tests|third_party)/" OR source MATCHES "/build/")
    continue()
  endif()
  folder_of("${source}" own)
  if(own STREQUAL "")
    continue()
  endif()
  string(REPLACE "/" "_" own_key "${own}")
  set(own_rank ${rank_${own_key}})
  # A face header of a gameplay folder: its own folder's includes must be on the face.
  set(on_face FALSE)
  if(own IN_LIST gameplay_folders)
    string(LENGTH "${own}/" prefix_length)
    string(SUBSTRING "${source}" ${prefix_length} -1 own_header)
    if(own_header IN_LIST face_${own})
      set(on_face TRUE)
    endif()
  endif()
  file(STRINGS "${ROOT}/${source}" includes REGEX "^#include \"[^\"]+/[^\"]+\"")
  foreach(include IN LISTS includes)
    string(REGEX REPLACE "^#include \"([^\"]+)\".*$" "\\1" path "${include}")
    if(on_face AND own STREQUAL "world" AND path MATCHES "^platform/physics/" AND NOT path STREQUAL "platform/physics/PhysicsIds.h")
      list(APPEND faults "${source} includes ${path}: kit: world's face hands out the kit's handles only, and the rest of the game asks world's queries")
    endif()
    folder_of("${path}" folder)
    if(folder STREQUAL "")
      continue()
    endif()
    string(LENGTH "${folder}/" prefix_length)
    string(SUBSTRING "${path}" ${prefix_length} -1 header)
    if(folder STREQUAL own)
      if(on_face AND NOT header IN_LIST face_${own})
        list(APPEND faults "${source} includes ${path}: closed: ${own}/${own_header} is on ${own}/PublicHeaders.txt and ${header} is not, so every file that includes the one reaches the other")
      endif()
      continue()
    endif()
    if(folder IN_LIST gameplay_folders AND NOT header IN_LIST face_${folder} AND NOT "${source}>${path}" IN_LIST door_keys)
      list(APPEND faults "${source} includes ${path}: face: ${header} is not in ${folder}/PublicHeaders.txt")
    endif()
    string(REPLACE "/" "_" key "${folder}")
    set(folder_rank ${rank_${key}})
    if(folder_rank LESS own_rank OR own_rank EQUAL top_rank)
      continue()
    endif()
    if("${source}>${path}" IN_LIST allowed)
      continue()
    endif()
    if(folder_rank EQUAL own_rank)
      list(APPEND tier_edges "${own}>${folder}")
      list(APPEND tier_includes_${own}_${folder} "${source} includes ${path}")
      continue()
    endif()
    list(APPEND faults "${source} includes ${path}: order: ${own}/ is below ${folder}/ and reaches it only through an interface ${own}/ owns or a step installed from above")
  endforeach()
endforeach()

# The tier's folders in a circle: an edge whose target reaches back to its source.
list(REMOVE_DUPLICATES tier_edges)
foreach(folder IN LISTS tier)
  set(reach_${folder} "")
endforeach()
foreach(edge IN LISTS tier_edges)
  string(REPLACE ">" ";" ends "${edge}")
  list(GET ends 0 from)
  list(GET ends 1 to)
  list(APPEND reach_${from} ${to})
endforeach()
foreach(round IN LISTS tier)
  foreach(folder IN LISTS tier)
    foreach(next IN LISTS reach_${folder})
      list(APPEND reach_${folder} ${reach_${next}})
    endforeach()
    list(REMOVE_DUPLICATES reach_${folder})
  endforeach()
endforeach()
foreach(edge IN LISTS tier_edges)
  string(REPLACE ">" ";" ends "${edge}")
  list(GET ends 0 from)
  list(GET ends 1 to)
  if(from IN_LIST reach_${to})
    foreach(tier_include IN LISTS tier_includes_${from}_${to})
      list(APPEND faults "${tier_include}: order: ${from}/ and ${to}/ include each other in a circle (render/, world/, anim/ and effects/ include one another one way only)")
    endforeach()
  endif()
endforeach()

if(faults)
  foreach(fault IN LISTS faults)
    message(NOTICE "${fault}")
  endforeach()
  list(LENGTH faults count)
  message(FATAL_ERROR "${count} includes above break the folders' order or faces")
endif()
