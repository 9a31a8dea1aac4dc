# The order of the program's folders, the order of the rooms inside a folder and the
# faces of its gameplay folders. Every include of production code (tests may include any
# header) is held to these rules:
#
#  order  A folder includes only folders below it. Lowest first: platform/; core/;
#         game/ (without flow/); the library tier: gfxlib/ (with rendermethods/) and
#         beside it sound/, vui/ and savedata/, which read only core/ and platform/
#         and meet the game through an interface they own (none of the four includes
#         another); then the gameplay folders: scene/; scriptobjects/; audio/;
#         render/, world/, anim/ and effects/ as one tier; objects/; vehicles/; ai/;
#         input/; player/; script/; ui/; save/. game/flow/, app/, tools/, bench/ and
#         fuzz/ stand above them all. Inside the tier a folder may include another,
#         but the tier's folders never include one another in a circle. A lower
#         folder reaches a higher one only through an interface it owns that the
#         higher fills in, or a step installed from above (scene/SceneSteps.h). A
#         folder that does not exist is no fault.
#  rooms  A folder with a SubFolders.txt (one sub-folder a line, lowest first; '#'
#         starts a comment) keeps its sub-folders, its rooms, in that order: a room
#         includes only its own files, rooms listed above it and, by the rules above,
#         the faces of lower folders. Files directly in the folder stand above all
#         its rooms. Every sub-folder holding sources is listed.
#  face   An include of a gameplay folder's header from outside the folder names a
#         header of the folder's PublicHeaders.txt (one path a line, relative to the
#         folder, so a header in a room is named as agent/SoldierAI.h; '#' starts a
#         comment).
#  closed A header on a folder's face includes of its own folder only headers on the
#         face: whoever includes it reaches what it includes.
#  kit    A header on world/'s face includes of the physics kit (platform/physics/)
#         only its handles (PhysicsIds.h): the kit is reached through world/'s
#         queries, and the ragdoll's own door.
#
# Every form of include is read: indented, with spaces after the '#', in quotes or angle
# brackets. A quoted name is resolved as the compiler resolves it, against the including
# file's folder first and the tree's root then; a name in angle brackets against the
# root; '../' is followed. Each fault is reported with the file, the include as written
# (and the header it resolves to, where that differs) and the rule. The edges the game's
# design itself sets against the order are listed below with their reasons.
#
#   cmake -DROOT=<source tree> -P CheckFolderFaces.cmake

cmake_policy(VERSION 3.25)

set(layers
  platform core game "gfxlib|sound|vui|savedata"
  scene scriptobjects audio "render|world|anim|effects" objects vehicles ai input player script ui save
  "game/flow|app|tools|bench|fuzz")
set(gameplay_folders scene scriptobjects audio render world anim effects objects vehicles ai input player script ui save)
set(tier render world anim effects)
# The library tier: none of its folders includes another, and the three libraries beside
# gfxlib/ read only the folders below.
set(library_tier gfxlib sound vui savedata)
set(libraries sound vui savedata)
set(library_reads core platform)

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

# The entries of a list file: one a line, '#' to the end of the line a comment.
function(entries_of list_file out)
  file(STRINGS "${list_file}" lines)
  set(entries "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "#.*$" "" line "${line}")
    string(STRIP "${line}" line)
    if(NOT line STREQUAL "")
      list(APPEND entries "${line}")
    endif()
  endforeach()
  set(${out} "${entries}" PARENT_SCOPE)
endfunction()

foreach(folder IN LISTS gameplay_folders)
  set(list_file "${ROOT}/${folder}/PublicHeaders.txt")
  if(NOT EXISTS "${list_file}")
    message(FATAL_ERROR "${folder}/PublicHeaders.txt is missing")
  endif()
  entries_of("${list_file}" face_${folder})
  foreach(header IN LISTS face_${folder})
    if(NOT EXISTS "${ROOT}/${folder}/${header}")
      message(FATAL_ERROR "${folder}/PublicHeaders.txt names ${header}, which does not exist")
    endif()
  endforeach()
endforeach()

# The folders with rooms and each one's rooms, lowest first.
file(GLOB_RECURSE room_lists RELATIVE "${ROOT}" "${ROOT}/*/SubFolders.txt")
set(room_folders "")
foreach(room_list IN LISTS room_lists)
  if(room_list MATCHES "^(build|tests|third_party)/" OR room_list MATCHES "/build/")
    continue()
  endif()
  get_filename_component(folder "${room_list}" DIRECTORY)
  entries_of("${ROOT}/${room_list}" rooms)
  foreach(room IN LISTS rooms)
    if(NOT IS_DIRECTORY "${ROOT}/${folder}/${room}" OR room MATCHES "/")
      message(FATAL_ERROR "${room_list} names ${room}, which is not a sub-folder of ${folder}/")
    endif()
  endforeach()
  list(APPEND room_folders "${folder}")
  set(rooms_of_${folder} "${rooms}")
endforeach()

# The room of a path inside a folder with rooms: the sub-folder it lies in, or empty for
# a file directly in the folder.
function(room_of folder path out)
  string(LENGTH "${folder}/" prefix_length)
  string(SUBSTRING "${path}" ${prefix_length} -1 rest)
  set(room "")
  if(rest MATCHES "^([^/]+)/")
    set(room "${CMAKE_MATCH_1}")
  endif()
  set(${out} "${room}" PARENT_SCOPE)
endfunction()

# The path in the tree an include names, as the compiler finds it: a quoted name in the
# including file's folder first, then from the root; a name in angle brackets from the
# root. '../' and './' are followed.
function(resolve_include source delimiter written out)
  if(delimiter STREQUAL "\"")
    get_filename_component(folder "${source}" DIRECTORY)
    set(beside "${folder}/${written}")
    cmake_path(NORMAL_PATH beside)
    if(EXISTS "${ROOT}/${beside}" AND NOT IS_DIRECTORY "${ROOT}/${beside}")
      set(${out} "${beside}" PARENT_SCOPE)
      return()
    endif()
  endif()
  set(path "${written}")
  cmake_path(NORMAL_PATH path)
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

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
set(unlisted_rooms "")
foreach(source IN LISTS sources)
  if(source MATCHES "^(build|tests|third_party)/" OR source MATCHES "/build/")
    continue()
  endif()
  # A file in a sub-folder of a folder with rooms that its list leaves out.
  foreach(room_folder IN LISTS room_folders)
    if(source MATCHES "^${room_folder}/")
      room_of("${room_folder}" "${source}" room)
      if(NOT room STREQUAL "" AND NOT room IN_LIST rooms_of_${room_folder}
         AND NOT "${room_folder}/${room}" IN_LIST unlisted_rooms)
        list(APPEND unlisted_rooms "${room_folder}/${room}")
        list(APPEND faults "${room_folder}/${room}/ holds ${source}: rooms: ${room}/ is not in ${room_folder}/SubFolders.txt, which places every room of ${room_folder}/")
      endif()
    endif()
  endforeach()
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
  file(STRINGS "${ROOT}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(include IN LISTS includes)
    if(NOT include MATCHES "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
      continue()
    endif()
    set(written "${CMAKE_MATCH_2}")
    resolve_include("${source}" "${CMAKE_MATCH_1}" "${written}" path)
    set(named "${written}")
    if(NOT path STREQUAL written)
      set(named "${written} (${path})")
    endif()
    if(on_face AND own STREQUAL "world" AND path MATCHES "^platform/physics/" AND NOT path STREQUAL "platform/physics/PhysicsIds.h")
      list(APPEND faults "${source} includes ${named}: kit: world's face hands out the kit's handles only, and the rest of the game asks world's queries")
    endif()
    foreach(room_folder IN LISTS room_folders)
      if(NOT source MATCHES "^${room_folder}/" OR NOT path MATCHES "^${room_folder}/")
        continue()
      endif()
      room_of("${room_folder}" "${source}" from_room)
      room_of("${room_folder}" "${path}" to_room)
      if(from_room STREQUAL to_room OR from_room STREQUAL "")
        continue()
      endif()
      if(to_room STREQUAL "")
        list(APPEND faults "${source} includes ${named}: rooms: the files directly in ${room_folder}/ stand above all its rooms, and ${from_room}/ reaches them only through an interface it owns")
        continue()
      endif()
      list(FIND rooms_of_${room_folder} "${from_room}" from_index)
      list(FIND rooms_of_${room_folder} "${to_room}" to_index)
      if(from_index GREATER -1 AND to_index GREATER from_index)
        list(APPEND faults "${source} includes ${named}: rooms: ${from_room}/ stands below ${to_room}/ in ${room_folder}/SubFolders.txt and reaches it only through an interface it owns")
      endif()
    endforeach()
    folder_of("${path}" folder)
    if(folder STREQUAL "")
      continue()
    endif()
    string(LENGTH "${folder}/" prefix_length)
    string(SUBSTRING "${path}" ${prefix_length} -1 header)
    if(folder STREQUAL own)
      if(on_face AND NOT header IN_LIST face_${own})
        list(APPEND faults "${source} includes ${named}: closed: ${own}/${own_header} is on ${own}/PublicHeaders.txt and ${header} is not, so every file that includes the one reaches the other")
      endif()
      continue()
    endif()
    if(folder IN_LIST gameplay_folders AND NOT header IN_LIST face_${folder} AND NOT "${source}>${path}" IN_LIST door_keys)
      list(APPEND faults "${source} includes ${named}: face: ${header} is not in ${folder}/PublicHeaders.txt")
    endif()
    if("${source}>${path}" IN_LIST allowed)
      continue()
    endif()
    if(own IN_LIST libraries AND NOT folder IN_LIST library_reads)
      list(APPEND faults "${source} includes ${named}: order: ${own}/ reads only core/ and platform/ and meets the game through an interface it owns")
      continue()
    endif()
    string(REPLACE "/" "_" key "${folder}")
    set(folder_rank ${rank_${key}})
    if(folder_rank LESS own_rank OR own_rank EQUAL top_rank)
      continue()
    endif()
    if(folder_rank EQUAL own_rank AND own IN_LIST library_tier)
      list(APPEND faults "${source} includes ${named}: order: ${own}/ and ${folder}/ stand beside each other in the library tier, and neither includes the other")
      continue()
    endif()
    if(folder_rank EQUAL own_rank)
      list(APPEND tier_edges "${own}>${folder}")
      list(APPEND tier_includes_${own}_${folder} "${source} includes ${named}")
      continue()
    endif()
    list(APPEND faults "${source} includes ${named}: order: ${own}/ is below ${folder}/ and reaches it only through an interface ${own}/ owns or a step installed from above")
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
