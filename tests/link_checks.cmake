# Checks made by the linker. A game routine variant defined in two files does not link: the
# probe defines once more a variant that the game's boot code defines, and links the game's
# libraries whole as every program of the game does. The test builds the probe (it is no part of
# the normal build) and passes when the linker refuses it for naming that variant twice.
add_executable(hovra_duplicate_routine_probe EXCLUDE_FROM_ALL
               ${CMAKE_CURRENT_SOURCE_DIR}/support/duplicate_routine_probe.cpp)
target_link_libraries(hovra_duplicate_routine_probe PRIVATE hovra_game)
add_test(NAME LinkChecks.ARoutineVariantDefinedTwiceDoesNotLink
         COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target hovra_duplicate_routine_probe)
set_tests_properties(LinkChecks.ARoutineVariantDefinedTwiceDoesNotLink PROPERTIES
                     PASS_REGULAR_EXPRESSION "(multiple definition of|duplicate symbol)[^\n]*bank_00_8058_M1X1")

# Every variant the game's libraries define is a strong symbol, or a second definition of it
# would link without a word: the check lists the weak ones (nm's "W") in each archive.
get_property(hovra_libs GLOBAL PROPERTY HOVRA_LIBRARIES)
set(hovra_game_archives "")
foreach(lib ${hovra_libs})
  if(lib MATCHES "^game(_|$)")
    list(APPEND hovra_game_archives $<TARGET_FILE:${lib}>)
  endif()
endforeach()
add_test(NAME LinkChecks.EveryRoutineVariantOfTheGameIsAStrongDefinition
         COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -P ${CMAKE_CURRENT_SOURCE_DIR}/strong_variants.cmake
                 ${hovra_game_archives})
