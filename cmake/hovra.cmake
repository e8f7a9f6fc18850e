# One static library per source directory. Sources are picked up by glob, so adding a file
# to a directory needs no edit here. A file named main.cpp is never part of a library.

add_library(hovra_base INTERFACE)
target_include_directories(hovra_base INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_definitions(hovra_base INTERFACE
  HOVRA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  HOVRA_TESTDATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
set_property(GLOBAL PROPERTY HOVRA_LIBRARIES "")

# hovra_library(NAME [DIR dir] [LINKS lib...])
function(hovra_library name)
  cmake_parse_arguments(ARG "" "DIR" "LINKS" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp ${ARG_DIR}/*.c)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_link_libraries(${name} PUBLIC hovra_base ${ARG_LINKS})
    set_property(GLOBAL APPEND PROPERTY HOVRA_LIBRARIES ${name})
  endif()
endfunction()

# Every library of the tree, in one link group: the runtime, the hardware and the game
# code call each other in both directions.
function(hovra_finish_libraries)
  get_property(libs GLOBAL PROPERTY HOVRA_LIBRARIES)
  add_library(hovra_all INTERFACE)
  # Game routines bind themselves into the dispatch table by being defined (the table holds weak
  # references), and a weak reference never pulls an archive member in: link them whole.
  set(game_libs ${libs})
  list(FILTER game_libs INCLUDE REGEX "^game(_|$)")
  set(other_libs ${libs})
  list(FILTER other_libs EXCLUDE REGEX "^game(_|$)")
  if(game_libs)
    target_link_libraries(hovra_all INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${game_libs}>")
  endif()
  target_link_libraries(hovra_all INTERFACE hovra_base "$<LINK_GROUP:RESCAN,${other_libs}>")
  foreach(lib ${libs})
    foreach(other ${libs})
      if(NOT lib STREQUAL other)
        target_include_directories(${lib} PUBLIC $<TARGET_PROPERTY:${other},INTERFACE_INCLUDE_DIRECTORIES>)
      endif()
    endforeach()
  endforeach()
endfunction()
