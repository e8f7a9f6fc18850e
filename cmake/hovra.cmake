# One static library per source directory. Sources are picked up by glob, so adding a file
# to a directory needs no edit here. A file named main.cpp is never part of a library.
#
# The folders are layers, and each library links only the layers below its own:
#   base                      the services every layer shares (files, INI lines, key names,
#                             hashes, the snapshot byte stream); needs nothing of the project
#   runtime, hw, coproc       the runtime and the console; they call each other
#   game, game_*              the game's routines
#   launcher, launcher_*      the launcher; base only
#   host, host_features       the program around the game; every layer below it
# tests/base/include_layers_test.cpp fails when a file includes a header of a layer above its own
# or declares a function of one, and test_console, which holds every object of the layers under
# the host (hovra_link_console_whole), does not link when one of them calls a function above.

add_library(hovra_base INTERFACE)
target_include_directories(hovra_base INTERFACE ${PROJECT_SOURCE_DIR})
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

# The layer sets a program or a test links (each also brings every layer below its own):
#   hovra_console   base, the runtime, the console hardware and the coprocessors
#   hovra_game      the game's routines, linked whole, on hovra_console
#   hovra_launcher  the launcher's libraries, on base
#   hovra_all       the host with everything below it: the program's set
# A link line lists the libraries in layer order, each before the layers it needs; the libraries
# of one layer that call each other (the runtime, the console and the coprocessors; the
# launcher's folders; the host and its features) form a cycle that CMake repeats on the line.
# What the runtime and the console need from the host they ask through the host services table
# (runtime/rtl_links.h), so nothing below the host names a host function.
#
# The game's routines bind themselves into the dispatch table by being defined (the table holds
# weak references, runtime/routine.h), and a weak reference never pulls an archive member in:
# the game's libraries are linked whole. Each variant's definition is a strong symbol, so a
# variant defined in two files fails every link of the game. The runtime's lookups read that table
# (g_dispatch_table, runtime/dispatch.h), so a program that runs routines links hovra_game.
function(hovra_finish_libraries)
  get_property(libs GLOBAL PROPERTY HOVRA_LIBRARIES)
  set(game_libs ${libs})
  list(FILTER game_libs INCLUDE REGEX "^game(_|$)")
  set(launcher_libs ${libs})
  list(FILTER launcher_libs INCLUDE REGEX "^launcher(_|$)")
  set(host_libs ${libs})
  list(FILTER host_libs INCLUDE REGEX "^host(_|$)")
  # The runtime, the console and the coprocessors call each other; three passes over the
  # cycle resolve what a member pulled in on the last pass needs.
  foreach(lib runtime hw coproc)
    if(TARGET ${lib})
      set_property(TARGET ${lib} PROPERTY LINK_INTERFACE_MULTIPLICITY 3)
    endif()
  endforeach()
  add_library(hovra_console INTERFACE)
  target_link_libraries(hovra_console INTERFACE hovra_base base runtime hw coproc)
  add_library(hovra_game INTERFACE)
  if(game_libs)
    target_link_libraries(hovra_game INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${game_libs}>")
  endif()
  target_link_libraries(hovra_game INTERFACE hovra_console)
  add_library(hovra_launcher INTERFACE)
  target_link_libraries(hovra_launcher INTERFACE hovra_base base ${launcher_libs})
  add_library(hovra_all INTERFACE)
  target_link_libraries(hovra_all INTERFACE ${host_libs} hovra_game hovra_launcher)
endfunction()

# hovra_link_console_whole(target): links every object of base, the runtime, the console and
# the coprocessors into `target` (the game's libraries are whole already, hovra_game), so that
# a reference from any of them to a function that no layer under the host defines (a host
# function named below it) fails that link, and not only in the objects a test pulls in.
function(hovra_link_console_whole target)
  set(archives "")
  foreach(lib base runtime hw coproc)
    list(APPEND archives $<TARGET_FILE:${lib}>)
  endforeach()
  # Named once, ahead of the link line (which repeats the runtime's cycle): the plain libraries
  # after them then have nothing left to add.
  if(APPLE)
    list(TRANSFORM archives PREPEND "LINKER:-force_load,")
    target_link_options(${target} PRIVATE ${archives})
  else()
    target_link_options(${target} PRIVATE "LINKER:--whole-archive" ${archives} "LINKER:--no-whole-archive")
  endif()
endfunction()
