# One static library per source directory. Sources are picked up by glob, so adding a file
# to a directory needs no edit here. A file named main.cpp is never part of a library.
#
# The source folders are layers, and a layer uses only the layers it rests on (and what those
# rest on), never one above. The table below is the one list of them; the libraries, the test
# programs and the include check (tests/base/include_layers_test.cpp) all read it.
#   base      the services every layer shares (files, INI lines, key names, hashes, the snapshot
#             byte stream); needs nothing of the project
#   console   the runtime, the console hardware and the coprocessors; they call each other
#   game      the game's routines (game/ and its subsystem folders)
#   launcher  the launcher; base only
#   host      the program around the game; every layer below it
# A library belongs to the layer of its top folder; a library in a folder of no layer stops the
# configuration. The top folders outside the layers (HOVRA_OUTSIDE_LAYERS) build nothing the
# layers link and may use every layer.
#
# The linker holds the rule: with HOVRA_LAYER_PROBES (on in test builds) the build links every
# object of each layer that another rests on into a program of its own, against only the layers
# under it (hovra_layer_probes), so a reference from any of its files to a layer above fails the
# build, whether or not a test pulls that file in.

add_library(hovra_base INTERFACE)
target_include_directories(hovra_base INTERFACE ${PROJECT_SOURCE_DIR})
set_property(GLOBAL PROPERTY HOVRA_LIBRARIES "")
set_property(GLOBAL PROPERTY HOVRA_LAYERS "")

# hovra_layer(NAME FOLDERS folder... [ON layer...] [WHOLE] [CYCLE]): a layer, after the layers it
# rests on. WHOLE: its libraries are linked whole wherever they are linked. CYCLE: its libraries
# call each other, so a link line repeats them.
function(hovra_layer name)
  cmake_parse_arguments(ARG "WHOLE;CYCLE" "" "FOLDERS;ON" ${ARGN})
  set(below "")
  foreach(lower ${ARG_ON})
    get_property(known GLOBAL PROPERTY HOVRA_LAYER_${lower}_FOLDERS SET)
    if(NOT known)
      message(FATAL_ERROR "layer ${name} rests on ${lower}, which is not listed before it")
    endif()
    get_property(lower_below GLOBAL PROPERTY HOVRA_LAYER_${lower}_BELOW)
    list(APPEND below ${lower} ${lower_below})
  endforeach()
  list(REMOVE_DUPLICATES below)
  set_property(GLOBAL APPEND PROPERTY HOVRA_LAYERS ${name})
  set_property(GLOBAL PROPERTY HOVRA_LAYER_${name}_FOLDERS ${ARG_FOLDERS})
  set_property(GLOBAL PROPERTY HOVRA_LAYER_${name}_ON ${ARG_ON})
  set_property(GLOBAL PROPERTY HOVRA_LAYER_${name}_BELOW ${below})
  set_property(GLOBAL PROPERTY HOVRA_LAYER_${name}_WHOLE ${ARG_WHOLE})
  set_property(GLOBAL PROPERTY HOVRA_LAYER_${name}_CYCLE ${ARG_CYCLE})
  set_property(GLOBAL PROPERTY HOVRA_LAYER_${name}_LIBS "")
  foreach(folder ${ARG_FOLDERS})
    set_property(GLOBAL PROPERTY HOVRA_FOLDER_${folder}_LAYER ${name})
  endforeach()
endfunction()

hovra_layer(base     FOLDERS base)
hovra_layer(console  FOLDERS runtime hw coproc  ON base  CYCLE)
hovra_layer(game     FOLDERS game               ON console  WHOLE)
hovra_layer(launcher FOLDERS launcher           ON base)
hovra_layer(host     FOLDERS host               ON game launcher)
set(HOVRA_OUTSIDE_LAYERS tests bench tools cmake)

# hovra_layer_of(FOLDER OUT): the layer of a top folder, or of a test area named after one of
# the folders or after the layer itself ("" when it is none).
function(hovra_layer_of folder out)
  get_property(layer GLOBAL PROPERTY HOVRA_FOLDER_${folder}_LAYER)
  get_property(layers GLOBAL PROPERTY HOVRA_LAYERS)
  if(NOT layer AND folder IN_LIST layers)
    set(layer ${folder})
  endif()
  set(${out} "${layer}" PARENT_SCOPE)
endfunction()

# The table as the include check reads it: "folder=folder,folder,..." for each layer folder,
# naming the folders it may include, joined by '|'.
function(hovra_layer_folder_table out)
  get_property(layers GLOBAL PROPERTY HOVRA_LAYERS)
  set(entries "")
  foreach(layer ${layers})
    get_property(below GLOBAL PROPERTY HOVRA_LAYER_${layer}_BELOW)
    set(allowed "")
    foreach(l ${layer} ${below})
      get_property(folders GLOBAL PROPERTY HOVRA_LAYER_${l}_FOLDERS)
      list(APPEND allowed ${folders})
    endforeach()
    list(JOIN allowed "," allowed)
    get_property(folders GLOBAL PROPERTY HOVRA_LAYER_${layer}_FOLDERS)
    foreach(folder ${folders})
      list(APPEND entries "${folder}=${allowed}")
    endforeach()
  endforeach()
  list(JOIN entries "|" table)
  set(${out} "${table}" PARENT_SCOPE)
endfunction()

# hovra_library(NAME [DIR dir] [LINKS lib...] [PRIVATE_LINKS lib...])
# LINKS are linked publicly (their headers are part of this library's), PRIVATE_LINKS only
# into this library.
function(hovra_library name)
  cmake_parse_arguments(ARG "" "DIR" "LINKS;PRIVATE_LINKS" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${ARG_DIR})
  string(REGEX REPLACE "/.*" "" folder "${rel}")
  hovra_layer_of("${folder}" layer)
  if(NOT layer)
    message(FATAL_ERROR "${ARG_DIR} builds the library ${name}, but its folder ${folder}/ is in no "
                        "layer: add it to the layers in cmake/hovra.cmake")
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
    set_property(GLOBAL APPEND PROPERTY HOVRA_LAYER_${layer}_LIBS ${name})
    # Where the archive lands (the library's own binary folder), for the layer probes' links.
    set_property(TARGET ${name} PROPERTY HOVRA_ARCHIVE
      ${CMAKE_CURRENT_BINARY_DIR}/${CMAKE_STATIC_LIBRARY_PREFIX}${name}${CMAKE_STATIC_LIBRARY_SUFFIX})
  endif()
endfunction()

# The layer sets a program or a test links (each also brings every layer below its own):
#   hovra_console   base, the runtime, the console hardware and the coprocessors
#   hovra_game      the game's routines, linked whole, on hovra_console
#   hovra_launcher  the launcher's libraries, on base
#   hovra_host      the host with everything below it: the program's set (also hovra_all)
# Each is hovra_<layer>; base's libraries are linked by name. A link line lists the libraries in
# layer order, each before the layers it needs; the libraries of one layer that call each other
# form a cycle that CMake repeats on the line.
# What the runtime and the console need from the host they ask through the host services table
# (runtime/rtl_links.h), so nothing below the host names a host function.
#
# The game's routines bind themselves into the dispatch table by being defined (the table holds
# weak references, runtime/routine.h), and a weak reference never pulls an archive member in:
# the game's libraries are linked whole. Each variant's definition is a strong symbol, so a
# variant defined in two files fails every link of the game. The runtime's lookups read that table
# (g_dispatch_table, runtime/dispatch.h), so a program that runs routines links hovra_game.
function(hovra_finish_libraries)
  get_property(layers GLOBAL PROPERTY HOVRA_LAYERS)
  foreach(layer ${layers})
    get_property(libs GLOBAL PROPERTY HOVRA_LAYER_${layer}_LIBS)
    get_property(on GLOBAL PROPERTY HOVRA_LAYER_${layer}_ON)
    get_property(whole GLOBAL PROPERTY HOVRA_LAYER_${layer}_WHOLE)
    get_property(cycle GLOBAL PROPERTY HOVRA_LAYER_${layer}_CYCLE)
    if(cycle)
      # Three passes over the cycle resolve what a member pulled in on the last pass needs.
      foreach(lib ${libs})
        set_property(TARGET ${lib} PROPERTY LINK_INTERFACE_MULTIPLICITY 3)
      endforeach()
    endif()
    if(layer STREQUAL "base")
      continue()
    endif()
    add_library(hovra_${layer} INTERFACE)
    if(whole AND libs)
      target_link_libraries(hovra_${layer} INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${libs}>")
    else()
      target_link_libraries(hovra_${layer} INTERFACE ${libs})
    endif()
    foreach(lower ${on})
      if(lower STREQUAL "base")
        get_property(base_libs GLOBAL PROPERTY HOVRA_LAYER_base_LIBS)
        target_link_libraries(hovra_${layer} INTERFACE hovra_base ${base_libs})
      else()
        target_link_libraries(hovra_${layer} INTERFACE hovra_${lower})
      endif()
    endforeach()
  endforeach()
  add_library(hovra_all ALIAS hovra_host)
  if(HOVRA_LAYER_PROBES)
    hovra_layer_probes()
  endif()
endfunction()

option(HOVRA_LAYER_PROBES "Link each layer whole against the layers under it as part of the build"
       ${HOVRA_TESTS})

# A program per layer that another layer rests on: every object of the layer's libraries, linked
# against only the libraries of the layers under it and the third-party ones. Its link fails on
# a reference to a function (or data) that only a layer above defines. cmake/layer_probe_<layer>.cpp,
# where there is one, defines what the layer's programs must provide; cmake/layer_probe.cpp is
# the program's main.
function(hovra_layer_probes)
  get_property(layers GLOBAL PROPERTY HOVRA_LAYERS)
  set(rested_on "")
  foreach(layer ${layers})
    get_property(on GLOBAL PROPERTY HOVRA_LAYER_${layer}_ON)
    list(APPEND rested_on ${on})
  endforeach()
  foreach(layer ${layers})
    get_property(libs GLOBAL PROPERTY HOVRA_LAYER_${layer}_LIBS)
    if(NOT layer IN_LIST rested_on OR NOT libs)
      continue()
    endif()
    set(probe hovra_layer_probe_${layer})
    set(srcs ${PROJECT_SOURCE_DIR}/cmake/layer_probe.cpp)
    if(EXISTS ${PROJECT_SOURCE_DIR}/cmake/layer_probe_${layer}.cpp)
      list(APPEND srcs ${PROJECT_SOURCE_DIR}/cmake/layer_probe_${layer}.cpp)
    endif()
    add_executable(${probe} ${srcs})
    target_link_libraries(${probe} PRIVATE hovra_base)
    set(archives "")
    foreach(lib ${libs})
      get_property(archive TARGET ${lib} PROPERTY HOVRA_ARCHIVE)
      list(APPEND archives ${archive})
    endforeach()
    # The layer's own archives are named on the link as files, never as targets: a target would
    # bring what its library links, wherever that lies.
    add_dependencies(${probe} ${libs})
    set_property(TARGET ${probe} APPEND PROPERTY LINK_DEPENDS ${archives})
    if(APPLE)
      list(TRANSFORM archives PREPEND "LINKER:-force_load,")
      target_link_options(${probe} PRIVATE ${archives})
    else()
      target_link_options(${probe} PRIVATE "LINKER:--whole-archive" ${archives} "LINKER:--no-whole-archive")
    endif()
    get_property(below GLOBAL PROPERTY HOVRA_LAYER_${layer}_BELOW)
    foreach(lower ${below})
      get_property(lower_libs GLOBAL PROPERTY HOVRA_LAYER_${lower}_LIBS)
      target_link_libraries(${probe} PRIVATE ${lower_libs})
    endforeach()
    target_link_libraries(${probe} PRIVATE ${HOVRA_SDL3_LINKS} ${HOVRA_IMGUI_LINKS})
  endforeach()
endfunction()
