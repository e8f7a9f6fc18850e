# Checks made by the linker, as part of the build. A game routine variant defined in two files
# does not link: the probe defines once more a variant that the game's boot code defines, and
# links the game's libraries whole as every program of the game does. Its link runs through
# tests/refused_link.sh, which fails the build unless the linker refuses the program for
# naming that variant twice, and keeps the linker's words; the test reads them.
set(hovra_refusal ${CMAKE_CURRENT_BINARY_DIR}/duplicate_routine_probe.refused)
add_executable(hovra_duplicate_routine_probe ${CMAKE_CURRENT_SOURCE_DIR}/support/duplicate_routine_probe.cpp)
target_link_libraries(hovra_duplicate_routine_probe PRIVATE hovra_game)
set_target_properties(hovra_duplicate_routine_probe PROPERTIES CXX_LINKER_LAUNCHER
  "sh;${CMAKE_CURRENT_SOURCE_DIR}/refused_link.sh;bank_00_8058_M1X1;${hovra_refusal}")
add_test(NAME LinkChecks.ARoutineVariantDefinedTwiceDoesNotLink
         COMMAND ${CMAKE_COMMAND} -E cat ${hovra_refusal})
set_tests_properties(LinkChecks.ARoutineVariantDefinedTwiceDoesNotLink PROPERTIES
                     PASS_REGULAR_EXPRESSION "(multiple definition of|duplicate symbol)[^\n]*bank_00_8058_M1X1"
                     TIMEOUT ${HOVRA_TEST_TIMEOUT})

# Every variant the game's libraries define is a strong symbol, or a second definition of it
# would link without a word: the check lists the weak ones (nm's "W") in each archive.
get_property(hovra_game_libs GLOBAL PROPERTY HOVRA_LAYER_game_LIBS)
set(hovra_game_archives "")
foreach(lib ${hovra_game_libs})
  list(APPEND hovra_game_archives $<TARGET_FILE:${lib}>)
endforeach()
add_test(NAME LinkChecks.EveryRoutineVariantOfTheGameIsAStrongDefinition
         COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -P ${CMAKE_CURRENT_SOURCE_DIR}/strong_variants.cmake
                 ${hovra_game_archives})
set_tests_properties(LinkChecks.EveryRoutineVariantOfTheGameIsAStrongDefinition PROPERTIES
                     TIMEOUT ${HOVRA_TEST_TIMEOUT})
