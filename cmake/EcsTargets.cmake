# Helpers shared by every folder. Each folder's sources are picked up by glob, so that
# adding a file needs no edit of a CMakeLists.txt shared with other work.

# Build speed. Every library, test program and the benchmarks are compiled as unity sources (a
# dozen of their files per compiler run), and every target reuses one of two precompiled headers:
# the headers most of the module includes, and those plus GoogleTest for the tests. Files of a
# unity source share one translation unit, so names local to a file (anonymous namespaces, static
# functions and constants, file-level type aliases, using-directives and macros) must be unique
# within their target: name them after their file.
set(ecs_pch_headers
    <algorithm> <any> <atomic> <chrono> <cmath> <cstdint> <functional> <map> <memory> <mutex>
    <optional> <set> <string> <unordered_map> <vector>
    <QObject> <QString> <QStringList> <QVariant> <QVariantMap> <QTimer> <QDir> <QFile> <QFileInfo>
    <QDateTime> <QJsonArray> <QJsonDocument> <QJsonObject> <QHash> <QPointer> <QThread>
    <QRegularExpression> <QColor> <QPainter> <QGeoCoordinate> <QAbstractListModel> <QQmlContext>
    <QQmlEngine> <QQuickItem> <QQuickWindow> <nlohmann/json.hpp>)

# The donors of the two precompiled headers. GCC uses a precompiled header only where every macro
# it was made with is defined alike, so a donor has the include paths of the libraries in its
# header but only the definitions that every target reusing it has.
function(ecs_pch_donor name)
  cmake_parse_arguments(ARG "" "" "HEADERS;LIBS;DEFINITIONS" ${ARGN})
  set(donor_src ${PROJECT_BINARY_DIR}/ecs_pch_donor.cpp)
  file(CONFIGURE OUTPUT ${donor_src} CONTENT "// Only the precompiled header is made from this.\n")
  add_library(${name} OBJECT ${donor_src})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  foreach(lib ${ARG_LIBS})
    target_include_directories(${name} SYSTEM PRIVATE
                               $<TARGET_PROPERTY:${lib},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
  target_compile_definitions(${name} PRIVATE QT_CORE_LIB $<$<NOT:$<CONFIG:Debug>>:QT_NO_DEBUG>
                             ${ARG_DEFINITIONS})
  target_precompile_headers(${name} PRIVATE ${ARG_HEADERS})
endfunction()

function(ecs_add_pch_donors)
  if(NOT ECS_PCH)
    return()
  endif()
  set(qt Qt5::Core Qt5::Gui Qt5::Qml Qt5::Quick Qt5::Positioning nlohmann_json::nlohmann_json)
  ecs_pch_donor(ecs_pch HEADERS ${ecs_pch_headers} LIBS ${qt})
  if(NOT ECS_BUILD_TESTS)
    return()
  endif()
  ecs_pch_donor(ecs_test_pch
                HEADERS ${ecs_pch_headers} <gtest/gtest.h> <gmock/gmock.h> <QSignalSpy>
                        <QTemporaryDir>
                LIBS ${qt} Qt5::Test GTest::gtest GTest::gmock
                DEFINITIONS GTEST_HAS_PTHREAD=1)
endfunction()

# ecs_build_fast(<target> [UNITY] [TEST]): the shared precompiled header (the tests' one with
# TEST), and with UNITY (the libraries) unity sources.
function(ecs_build_fast target)
  cmake_parse_arguments(ARG "UNITY;TEST" "" "" ${ARGN})
  if(ECS_UNITY AND ARG_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ECS_UNITY_BATCH})
  endif()
  if(ECS_PCH)
    if(ARG_TEST)
      target_precompile_headers(${target} REUSE_FROM ecs_test_pch)
    else()
      target_precompile_headers(${target} REUSE_FROM ecs_pch)
    endif()
  endif()
endfunction()

# ecs_add_subsystem(<name> [EXCLUDE files...] [DEPS targets...])
# Builds src/<name>/**.cpp (but the EXCLUDE files) into the static library ecs_<name>. DEPS name
# the folders (ecs_<folder>) whose headers the folder includes and the outside libraries; the
# folders are recorded for the include check.
function(ecs_add_subsystem name)
  cmake_parse_arguments(ARG "" "" "EXCLUDE;DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(excluded ${ARG_EXCLUDE})
    list(REMOVE_ITEM srcs ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  add_library(ecs_${name} STATIC ${srcs})
  target_include_directories(ecs_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(ecs_${name} PUBLIC ecs_platform_api ${ARG_DEPS})
  ecs_build_fast(ecs_${name} UNITY)
  set(folders "")
  foreach(dep ${ARG_DEPS})
    if(dep MATCHES "^ecs_(.+)$")
      list(APPEND folders ${CMAKE_MATCH_1})
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY ECS_DEPS_${name} ${folders})
endfunction()

# ecs_add_test(<name> SOURCES... [LIBS...] [WINDOW] [TIMEOUT <seconds per case>]
#              [ISOLATED <patterns>...])
# One GoogleTest program. Each of its test suites is one CTest test, <program>:<Suite> (a long one
# in parts, <program>:<Suite>/1 …), whose cases run one after another in one process
# (cmake/ecs_test_groups.py lists them when CTest starts). A case matching an ISOLATED pattern (a
# GoogleTest filter pattern: Suite.Case or Suite.*) runs in a process of its own, as the CTest
# test <program>:<Suite>.<Case>: for a case that needs what only a
# new process gives (a process-wide setting made once, a first connection to the bus). WINDOW
# programs run on the xcb platform, each process on an X server of its own (scripts/with-xvfb);
# the others run offscreen.
function(ecs_add_test name)
  cmake_parse_arguments(ARG "WINDOW" "TIMEOUT" "SOURCES;LIBS;ISOLATED" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ecs_test_main ${ARG_LIBS})
  ecs_build_fast(${name} UNITY TEST)
  # A fixture in a file's anonymous namespace is the base of tests outside it; in a unity source
  # the file is no longer the main file, and GCC takes it for a header's doing.
  target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  # The programs run a QGuiApplication, as the host does; Widgets comes in only under QPrinter.
  # With its macro, qApp in QtTest's inline mouse and key helpers and in ours casts the
  # application to a QApplication it is not (undefined behaviour, stopped by the vptr check).
  target_compile_options(${name} PRIVATE -UQT_WIDGETS_LIB)
  set(emulator "")
  if(ARG_WINDOW)
    set(platform xcb)
    # Each window program gets an X server of its own: programs running side by side on one
    # server take each other's window activation, and with it the keyboard focus.
    set(emulator ${PROJECT_SOURCE_DIR}/scripts/with-xvfb)
    # A window case costs seconds: long suites are cut into parts that run side by side.
    set(part 12)
  else()
    set(platform offscreen)
    set(part 60)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  # A group's limit: the first case's, and this much for each further case.
  set(further 60)
  # The checked code runs several times slower (its waits stretch with ECS_TEST_TIME_FACTOR, up to
  # half the case's limit, which stretches with them).
  if(ECS_TSAN OR ECS_ASAN)
    math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * 3")
    math(EXPR further "${further} * 3")
  endif()
  ecs_add_test_groups(${name} "${emulator}" ${ARG_TIMEOUT} ${further} ${part}
                      "QT_QPA_PLATFORM=${platform};ECS_SOURCE_DIR=${PROJECT_SOURCE_DIR};ECS_BINARY_DIR=${PROJECT_BINARY_DIR}"
                      "${ARG_ISOLATED}")
endfunction()

# The CTest tests of a GoogleTest program, listed when CTest starts (and again after each build
# of the program or change of the listing script): one per test suite (a long one in parts), one
# per ISOLATED case.
function(ecs_add_test_groups target emulator timeout further part environment isolated)
  set(base ${CMAKE_CURRENT_BINARY_DIR}/${target})
  string(CONCAT content
    "if(EXISTS \"$<TARGET_FILE:${target}>\")\n"
    "  if(NOT EXISTS \"${base}_groups.cmake\" OR\n"
    "     NOT \"${base}_groups.cmake\" IS_NEWER_THAN \"$<TARGET_FILE:${target}>\" OR\n"
    "     NOT \"${base}_groups.cmake\" IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\" OR\n"
    "     NOT \"${base}_groups.cmake\" IS_NEWER_THAN [==[${PROJECT_SOURCE_DIR}/cmake/ecs_test_groups.py]==])\n"
    "    execute_process(COMMAND python3 [==[${PROJECT_SOURCE_DIR}/cmake/ecs_test_groups.py]==]\n"
    "      --program ${target} --exe [==[$<TARGET_FILE:${target}>]==] --emulator [==[${emulator}]==]\n"
    "      --source [==[${PROJECT_SOURCE_DIR}]==]\n"
    "      --out [==[${base}_groups.cmake]==] --timeout ${timeout} --further ${further} --part ${part}\n"
    "      --environment [==[${environment}]==] --isolated [==[${isolated}]==])\n"
    "  endif()\n"
    "  include(\"${base}_groups.cmake\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  file(GENERATE OUTPUT ${base}_include.cmake CONTENT "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${base}_include.cmake)
endfunction()

# ecs_add_test_dir(): one test program per tests/<folder>, from every *.cpp in it (not in its
# subfolders, which are programs of their own); tests/core/diagram builds test_core_diagram.
# Files named *_window.cpp go into a second program that needs a real window. TIMEOUT: seconds
# per case, as ecs_add_test.
function(ecs_add_test_dir)
  cmake_parse_arguments(ARG "" "TIMEOUT" "LIBS;ISOLATED" ${ARGN})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" folder ${folder})
  # One look at the folder (each build checks a CONFIGURE_DEPENDS glob again); the window files
  # and the headers are picked from it.
  file(GLOB all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT all)
    return()
  endif()
  set(win ${all})
  list(FILTER win INCLUDE REGEX "_window\\.cpp$")
  set(headers ${all})
  list(FILTER headers INCLUDE REGEX "\\.h$")
  set(plain ${all})
  if(win)
    list(REMOVE_ITEM plain ${win})
  endif()
  ecs_add_test(test_${folder} SOURCES ${plain} LIBS ${ARG_LIBS} ISOLATED ${ARG_ISOLATED} TIMEOUT ${ARG_TIMEOUT})
  if(win)
    ecs_add_test(test_${folder}_window SOURCES ${win} ${headers} LIBS ${ARG_LIBS} WINDOW ISOLATED ${ARG_ISOLATED}
                 TIMEOUT ${ARG_TIMEOUT})
  endif()
endfunction()
