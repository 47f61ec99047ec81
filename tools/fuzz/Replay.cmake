# vantrel_add_fuzz_replay(TARGET LIBS...): builds TARGET_replay from
# tools/fuzz/TARGET.cpp and ReplayMain.cpp, without libFuzzer, and adds the
# test replay_TARGET, which runs the target over its seed corpus in
# tools/fuzz/corpus/TARGET/. So every seed, and every finding kept as a
# seed, is checked by the normal build's tests.
set(VANTREL_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})

function(vantrel_add_fuzz_replay name)
    add_executable(${name}_replay ${VANTREL_FUZZ_DIR}/${name}.cpp ${VANTREL_FUZZ_DIR}/ReplayMain.cpp)
    target_link_libraries(${name}_replay PRIVATE ${ARGN})
    target_compile_options(${name}_replay PRIVATE ${VANTREL_WARNINGS})
    add_test(NAME replay_${name} COMMAND ${name}_replay ${VANTREL_FUZZ_DIR}/corpus/${name})
    set_tests_properties(replay_${name} PROPERTIES ENVIRONMENT "${VANTREL_TEST_ENVIRONMENT}"
                                                   TIMEOUT ${VANTREL_TEST_TIMEOUT})
endfunction()
