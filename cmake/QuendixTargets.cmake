# Helpers that keep each folder's CMakeLists.txt to a few lines.
#
# quendix_library(<name> LAYER <engine|platform> SOURCES ... [DEPS ...])
#   Builds a static library for one folder. Engine libraries join the
#   `quendix_engine` aggregate, platform libraries `quendix_platform`.
#   Engine libraries may not link Qt: the engine stays toolkit-free.
#
# quendix_test(<name> LABEL <unit|integration> [RUN_SERIAL] [RESOURCE_LOCK <lock>]
#              SOURCES ... [DEPS ...] [ENVIRONMENT <VAR=value> ...])
#   A GoogleTest executable whose cases CTest lists one by one; it links
#   the shared helpers of tests/support. Cases that hold the same lock never
#   run at the same time (for example those that need the keyboard focus of
#   the shared X display). RUN_SERIAL cases run with nothing beside them:
#   those that measure real time (frame rates, kill lag, recorded length).
#   ENVIRONMENT is set for each case, over the preset's.
#
# quendix_bench(<name> SOURCES ... [DEPS ...])
#   A Google Benchmark program under bench/.

function(quendix_library name)
  cmake_parse_arguments(ARG "" "LAYER" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC quendix_foundation ${ARG_DEPS})
  if(ARG_LAYER STREQUAL "engine")
    foreach(dep IN LISTS ARG_DEPS)
      if(dep MATCHES "^Qt")
        message(FATAL_ERROR "${name}: the engine may not link ${dep}")
      endif()
    endforeach()
    set_property(GLOBAL APPEND PROPERTY QUENDIX_ENGINE_COMPONENTS ${name})
  elseif(ARG_LAYER STREQUAL "platform")
    set_property(GLOBAL APPEND PROPERTY QUENDIX_PLATFORM_COMPONENTS ${name})
  endif()
endfunction()

function(quendix_test name)
  cmake_parse_arguments(ARG "RUN_SERIAL" "LABEL;RESOURCE_LOCK" "SOURCES;DEPS;ENVIRONMENT" ${ARGN})
  if(NOT ARG_LABEL MATCHES "^(unit|integration)$")
    message(FATAL_ERROR "${name}: LABEL must be unit or integration")
  endif()
  if(NOT QUENDIX_BUILD_WIDGETS AND ARG_DEPS MATCHES "_widgets|quendix_test_qt")
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} quendix_test_support GTest::gmock
                                              GTest::gtest_main)
  set(properties LABELS ${ARG_LABEL})
  if(ARG_RESOURCE_LOCK)
    list(APPEND properties RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
  endif()
  if(ARG_RUN_SERIAL)
    list(APPEND properties RUN_SERIAL TRUE)
  endif()
  if(ARG_ENVIRONMENT)
    list(APPEND properties ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
  gtest_discover_tests(${name}
    TEST_PREFIX "${name}."
    PROPERTIES ${properties}
    DISCOVERY_TIMEOUT 60
    DISCOVERY_MODE PRE_TEST)
endfunction()

function(quendix_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# Adds every CMakeLists.txt found below `root` (one level of ownership per
# folder: a folder's file never adds its own subfolders). Without widgets,
# the widgets/ folders and the program's road tests (app/) are left out.
function(quendix_add_folders root)
  file(GLOB_RECURSE lists RELATIVE ${root} CONFIGURE_DEPENDS ${root}/*/CMakeLists.txt)
  list(SORT lists)
  foreach(l IN LISTS lists)
    get_filename_component(dir ${l} DIRECTORY)
    if(NOT QUENDIX_BUILD_WIDGETS AND dir MATCHES "(^|/)(widgets|app)(/|$)")
      continue()
    endif()
    add_subdirectory(${root}/${dir} ${CMAKE_CURRENT_BINARY_DIR}/${dir})
  endforeach()
endfunction()
