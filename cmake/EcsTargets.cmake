# Helpers shared by every folder. Each folder's sources are picked up by glob, so that
# adding a file needs no edit of a CMakeLists.txt shared with other work.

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
  set(folders "")
  foreach(dep ${ARG_DEPS})
    if(dep MATCHES "^ecs_(.+)$")
      list(APPEND folders ${CMAKE_MATCH_1})
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY ECS_DEPS_${name} ${folders})
endfunction()

# ecs_add_test(<name> SOURCES... [LIBS...] [WINDOW])
# One GoogleTest program; every test in it becomes a CTest case. WINDOW tests run on
# the xcb platform, each program on an X server of its own (scripts/with-xvfb); the others run
# offscreen.
function(ecs_add_test name)
  cmake_parse_arguments(ARG "WINDOW" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ecs_test_main ${ARG_LIBS})
  if(ARG_WINDOW)
    set(platform xcb)
    # Each window program gets an X server of its own: programs running side by side on one
    # server take each other's window activation, and with it the keyboard focus.
    set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/with-xvfb)
  else()
    set(platform offscreen)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=${platform};ECS_SOURCE_DIR=${PROJECT_SOURCE_DIR};ECS_BINARY_DIR=${PROJECT_BINARY_DIR}"
               TIMEOUT ${ARG_TIMEOUT})
endfunction()

# ecs_add_test_dir(): one test program per tests/<folder>, from every *.cpp in it (not in its
# subfolders, which are programs of their own); tests/core/diagram builds test_core_diagram.
# Files named *_window.cpp go into a second program that needs a real window.
function(ecs_add_test_dir)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" folder ${folder})
  file(GLOB all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  file(GLOB win CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_window.cpp)
  if(NOT all)
    return()
  endif()
  set(plain ${all})
  if(win)
    list(REMOVE_ITEM plain ${win})
  endif()
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  ecs_add_test(test_${folder} SOURCES ${plain} LIBS ${ARG_LIBS})
  if(win)
    ecs_add_test(test_${folder}_window SOURCES ${win} ${headers} LIBS ${ARG_LIBS} WINDOW)
  endif()
endfunction()
