# SDL3 and Dear ImGui, as tools/bootstrap.sh leaves them in HOVRA_DEPS_DIR:
#   ${HOVRA_DEPS_DIR}/sdl3    SDL3's install prefix (shared library, CMake package)
#   ${HOVRA_DEPS_DIR}/imgui   Dear ImGui's source tree with its backends/
#
# Targets when found:
#   hovra_sdl3   SDL3::SDL3 plus the definition HOVRA_HAVE_SDL3=1
#   hovra_imgui  Dear ImGui (core, SDL3 platform backend, OpenGL3 and SDL renderer backends) as a
#                static library; include "imgui.h", "imgui_impl_sdl3.h", ...; defines
#                HOVRA_HAVE_IMGUI=1
# HOVRA_SDL3_LINKS and HOVRA_IMGUI_LINKS name them (or are empty when missing); the host and
# launcher libraries pass them to hovra_library(... LINKS ...).
#
# Without the bootstrap the configuration still succeeds: it warns and leaves the targets out.
# HOVRA_REQUIRE_DEPS=ON (what ./dev passes) makes a missing dependency an error instead.

option(HOVRA_REQUIRE_DEPS "Fail the configuration when SDL3 or Dear ImGui is missing" OFF)
option(HOVRA_IMGUI_SYSTEM_GL
  "Build Dear ImGui's OpenGL3 backend against the system's OpenGL headers instead of its bundled loader" OFF)

set(HOVRA_SDL3_LINKS "")
set(HOVRA_IMGUI_LINKS "")
set(HOVRA_HAVE_SDL3 OFF)
set(HOVRA_HAVE_IMGUI OFF)

function(hovra_missing_dep what)
  if(HOVRA_REQUIRE_DEPS)
    message(FATAL_ERROR "${what} is missing from ${HOVRA_DEPS_DIR}: run tools/bootstrap.sh "
                        "(./dev does) or set -DHOVRA_DEPS_DIR to a folder it filled.")
  endif()
  message(WARNING "${what} not found in ${HOVRA_DEPS_DIR}: building without it "
                  "(run tools/bootstrap.sh, or configure with -DHOVRA_DEPS_DIR=<folder it filled>).")
endfunction()

# --- SDL3 -----------------------------------------------------------------------------------------

# A cached SDL3_DIR from another deps folder must not win over the one asked for now.
if(SDL3_DIR)
  string(FIND "${SDL3_DIR}" "${HOVRA_DEPS_DIR}/" at)
  if(NOT at EQUAL 0)
    unset(SDL3_DIR CACHE)
  endif()
endif()
find_package(SDL3 3.2 CONFIG QUIET COMPONENTS SDL3-shared
             PATHS ${HOVRA_DEPS_DIR}/sdl3 NO_DEFAULT_PATH)
if(SDL3_FOUND)
  add_library(hovra_sdl3 INTERFACE)
  target_link_libraries(hovra_sdl3 INTERFACE SDL3::SDL3)
  target_compile_definitions(hovra_sdl3 INTERFACE HOVRA_HAVE_SDL3=1)
  set(HOVRA_SDL3_LINKS hovra_sdl3)
  set(HOVRA_HAVE_SDL3 ON)
  message(STATUS "SDL3 ${SDL3_VERSION}: ${SDL3_DIR}")
else()
  hovra_missing_dep("SDL3")
endif()

# --- Dear ImGui -----------------------------------------------------------------------------------

set(HOVRA_IMGUI_DIR ${HOVRA_DEPS_DIR}/imgui)
# The demo windows (imgui_demo.cpp) are not built: nothing here shows them.
set(imgui_sources
  imgui.cpp imgui_draw.cpp imgui_tables.cpp imgui_widgets.cpp
  backends/imgui_impl_sdl3.cpp backends/imgui_impl_opengl3.cpp backends/imgui_impl_sdlrenderer3.cpp)
set(imgui_complete ON)
foreach(src imgui.h ${imgui_sources})
  if(NOT EXISTS ${HOVRA_IMGUI_DIR}/${src})
    set(imgui_complete OFF)
  endif()
endforeach()

if(imgui_complete AND SDL3_FOUND)
  list(TRANSFORM imgui_sources PREPEND ${HOVRA_IMGUI_DIR}/)
  add_library(hovra_imgui STATIC ${imgui_sources})
  target_include_directories(hovra_imgui SYSTEM PUBLIC ${HOVRA_IMGUI_DIR} ${HOVRA_IMGUI_DIR}/backends)
  # 32-bit glyph codes: the launcher merges emoji fonts whose glyphs lie above U+FFFF.
  target_compile_definitions(hovra_imgui PUBLIC HOVRA_HAVE_IMGUI=1 IMGUI_USE_WCHAR32)
  target_compile_options(hovra_imgui PRIVATE -w)
  target_link_libraries(hovra_imgui PUBLIC SDL3::SDL3)
  # The OpenGL3 backend loads its GL entry points itself with the loader it bundles. A source
  # tree without that loader (or HOVRA_IMGUI_SYSTEM_GL) builds it against the system's
  # OpenGL 3 core headers and libGL instead.
  if(HOVRA_IMGUI_SYSTEM_GL OR NOT EXISTS ${HOVRA_IMGUI_DIR}/backends/imgui_impl_opengl3_loader.h)
    find_package(OpenGL REQUIRED COMPONENTS OpenGL)
    set_source_files_properties(${HOVRA_IMGUI_DIR}/backends/imgui_impl_opengl3.cpp PROPERTIES
      COMPILE_DEFINITIONS IMGUI_IMPL_OPENGL_LOADER_CUSTOM
      COMPILE_OPTIONS "-include;${PROJECT_SOURCE_DIR}/cmake/imgui_system_gl.h")
    target_link_libraries(hovra_imgui PUBLIC OpenGL::OpenGL)
    message(STATUS "Dear ImGui: OpenGL3 backend on the system's OpenGL headers")
  else()
    target_link_libraries(hovra_imgui PRIVATE ${CMAKE_DL_LIBS})
  endif()
  set(HOVRA_IMGUI_LINKS hovra_imgui)
  set(HOVRA_HAVE_IMGUI ON)
  if(EXISTS ${HOVRA_IMGUI_DIR}/.version)
    file(STRINGS ${HOVRA_IMGUI_DIR}/.version imgui_version LIMIT_COUNT 1)
  endif()
  message(STATUS "Dear ImGui ${imgui_version}: ${HOVRA_IMGUI_DIR}")
elseif(NOT imgui_complete)
  hovra_missing_dep("Dear ImGui")
endif()

# Test programs: the SDL3 smoke test needs both libraries; every test program links them when
# they are there, so a test can drive SDL or ImGui directly. Sanitizer builds also keep the
# libraries a test loads mapped until exit (tests/smoke/keep_libraries_loaded.cpp).
function(hovra_test_links target)
  target_link_libraries(${target} PRIVATE ${HOVRA_SDL3_LINKS} ${HOVRA_IMGUI_LINKS})
  if(HOVRA_SANITIZE)
    if(NOT target STREQUAL "test_smoke")
      target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/smoke/keep_libraries_loaded.cpp)
    endif()
    target_link_options(${target} PRIVATE "LINKER:--export-dynamic-symbol=dlclose")
  endif()
endfunction()
