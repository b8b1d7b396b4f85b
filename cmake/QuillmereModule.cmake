# A module is one library made of every source in its folder, and one test
# executable made of every source in its tests folder.

# Headers nearly every source includes, parsed once per target instead of once
# per source: on a two-core machine that halves the build.
set(QUILLMERE_COMMON_HEADERS
    <QByteArray> <QDateTime> <QDir> <QFile> <QString> <QStringList> <QVariant>
    <nlohmann/json.hpp>
    <algorithm> <cstdint> <functional> <memory> <optional> <string> <vector>)
set(QUILLMERE_TEST_HEADERS ${QUILLMERE_COMMON_HEADERS} <QTemporaryDir> <gtest/gtest.h> <gmock/gmock.h>)

function(quillmere_module name)
    cmake_parse_arguments(ARG "" "DIR" "DEPENDS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS "${ARG_DIR}/*.cpp" "${ARG_DIR}/*.h")
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC "${ARG_DIR}/..")
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
    target_precompile_headers(${name} PRIVATE ${QUILLMERE_COMMON_HEADERS})
endfunction()

# MAIN names the object library holding main(); by default a plain Qt application.
# TIMEOUT is each test's limit in seconds, 120 unless given.
function(quillmere_tests name)
    cmake_parse_arguments(ARG "" "DIR;MAIN;TIMEOUT" "DEPENDS" ${ARGN})
    if(NOT ARG_MAIN)
        set(ARG_MAIN QuillmereTestMain)
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    file(GLOB sources CONFIGURE_DEPENDS "${ARG_DIR}/*.cpp" "${ARG_DIR}/*.h")
    add_executable(${name} ${sources} $<TARGET_OBJECTS:${ARG_MAIN}>)
    # Each test file keeps its own small fixtures under short names (hour,
    # berlin, Machine …) in an unnamed namespace; joined into one unit they
    # would collide.
    set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
    target_link_libraries(${name} PRIVATE QuillmereTestSupport ${ARG_DEPENDS})
    target_precompile_headers(${name} PRIVATE ${QUILLMERE_TEST_HEADERS})
    target_compile_definitions(${name} PRIVATE
        QUILLMERE_TEST_FIXTURES="${ARG_DIR}/Fixtures"
        QUILLMERE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT ${ARG_TIMEOUT})
endfunction()
