# A module is one library made of every source in its folder, and one test
# executable made of every source in its tests folder.

function(quillmere_module name)
    cmake_parse_arguments(ARG "" "DIR" "DEPENDS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS "${ARG_DIR}/*.cpp" "${ARG_DIR}/*.h")
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC "${ARG_DIR}/..")
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
    quillmere_separate_sections(${name})
endfunction()

# Each function and variable of the targets in a section of its own, so that
# a program linked with --gc-sections leaves out what it never calls: a unity
# unit otherwise comes whole with the one function used.
function(quillmere_separate_sections)
    foreach(target ${ARGN})
        target_compile_options(${target} PRIVATE -ffunction-sections -fdata-sections)
    endforeach()
endfunction()

# MAIN names the object library holding main(); by default a plain Qt application.
# The tests of a program run in SHARDS processes (4 unless given), each with a
# limit of TIMEOUT seconds (600 unless given).
function(quillmere_tests name)
    cmake_parse_arguments(ARG "" "DIR;MAIN;TIMEOUT;SHARDS" "DEPENDS" ${ARGN})
    if(NOT ARG_MAIN)
        set(ARG_MAIN QuillmereTestMain)
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 600)
    endif()
    if(NOT ARG_SHARDS)
        set(ARG_SHARDS 4)
    endif()
    file(GLOB sources CONFIGURE_DEPENDS "${ARG_DIR}/*.cpp" "${ARG_DIR}/*.h")
    add_executable(${name} ${sources})
    # Test files compile several to a unit, like the libraries: they are most
    # of the build, and a unit shares the parsing and template instances of
    # its files. Each file keeps its small fixtures under short names (hour,
    # berlin, Machine …) in an unnamed namespace around QUILLMERE_UNIT_ID, a
    # name that differs from file to file within a unit.
    set_target_properties(${name} PROPERTIES
        UNITY_BUILD_UNIQUE_ID QUILLMERE_UNIT_ID UNITY_BUILD_BATCH_SIZE 8)
    # The main's object library brings its objects and what they link.
    target_link_libraries(${name} PRIVATE ${ARG_MAIN} QuillmereTestSupport ${ARG_DEPENDS})
    # The sanitized build compiles the tests' own code unoptimised: it is most
    # of what there is to compile, and the code under test stays at -O1.
    target_compile_options(${name} PRIVATE $<$<CONFIG:Debug>:-O0>)
    target_compile_definitions(${name} PRIVATE
        QUILLMERE_TEST_FIXTURES="${ARG_DIR}/Fixtures"
        QUILLMERE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    # A few processes per program rather than one per test: starting a
    # sanitized program with Qt costs more than most tests take. One test:
    # run the program with --gtest_filter.
    math(EXPR lastShard "${ARG_SHARDS} - 1")
    foreach(shard RANGE ${lastShard})
        add_test(NAME ${name}.${shard} COMMAND ${name} --gtest_brief=1)
        set_tests_properties(${name}.${shard} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
            ENVIRONMENT "GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${shard}")
    endforeach()
endfunction()
