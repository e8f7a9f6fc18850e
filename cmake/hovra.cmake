# One static library per source directory. Sources are picked up by glob, so adding a file
# to a directory needs no edit here. A file named main.cpp is never part of a library.
#
# The folders are layers, and each library links only the layers below its own:
#   base                      the services every layer shares (files, INI lines, key names,
#                             hashes, the snapshot byte stream); needs nothing of the project
#   runtime, hw, coproc       the runtime and the console; they call each other
#   game, game_*              the game's routines
#   launcher, launcher_*      the launcher; base only
#   host, host_features       the program around the game; everything above
# tests/base/include_layers_test.cpp fails when a file includes a header of a layer above its own.

add_library(hovra_base INTERFACE)
target_include_directories(hovra_base INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_definitions(hovra_base INTERFACE
  HOVRA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  HOVRA_TESTDATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
set_property(GLOBAL PROPERTY HOVRA_LIBRARIES "")

# hovra_library(NAME [DIR dir] [LINKS lib...] [PRIVATE_LINKS lib...])
# LINKS are linked publicly (their headers are part of this library's), PRIVATE_LINKS only
# into this library.
function(hovra_library name)
  cmake_parse_arguments(ARG "" "DIR" "LINKS;PRIVATE_LINKS" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp ${ARG_DIR}/*.c)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_link_libraries(${name} PUBLIC hovra_base ${ARG_LINKS})
    if(ARG_PRIVATE_LINKS)
      target_link_libraries(${name} PRIVATE ${ARG_PRIVATE_LINKS})
    endif()
    set_property(GLOBAL APPEND PROPERTY HOVRA_LIBRARIES ${name})
  endif()
endfunction()

# hovra_game: the game's routines, linked whole. Game routines bind themselves into the dispatch
# table by being defined (the table holds weak references), and a weak reference never pulls an
# archive member in. The host links it; nothing else may name a game library, so each is linked
# one way only.
# hovra_all: every library of the tree for a program. The libraries of one layer that call each
# other (the runtime and the console hardware; the launcher's folders) have links both ways,
# which CMake repeats on the link line.
#
# The links above are the build's layers. A program's link line is one archive group besides:
# the runtime and the console call hooks the host defines (sound tracing, mod audio, run-ahead,
# the sound thread's lock, crash breadcrumbs), the runtime looks routines up in the game's
# dispatch table, and an archive member pulled in late may need one of those after the linker
# has passed its archive.
set(CMAKE_CXX_LINK_EXECUTABLE
    "<CMAKE_CXX_COMPILER> <FLAGS> <CMAKE_CXX_LINK_FLAGS> <LINK_FLAGS> <OBJECTS> -o <TARGET> -Wl,--start-group <LINK_LIBRARIES> -Wl,--end-group")
function(hovra_finish_libraries)
  get_property(libs GLOBAL PROPERTY HOVRA_LIBRARIES)
  set(game_libs ${libs})
  list(FILTER game_libs INCLUDE REGEX "^game(_|$)")
  set(other_libs ${libs})
  list(FILTER other_libs EXCLUDE REGEX "^game(_|$)")
  add_library(hovra_game INTERFACE)
  if(game_libs)
    target_link_libraries(hovra_game INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${game_libs}>")
  endif()
  add_library(hovra_all INTERFACE)
  target_link_libraries(hovra_all INTERFACE hovra_base hovra_game ${other_libs})
endfunction()
