# Helpers that create the project's libraries, tests and benchmarks in one way.

# A tiny static library whose only job is to own a precompiled header that the
# libraries of one layer reuse (REUSE_FROM), so each header set compiles once.
function(kx_add_pch_donor name header)
  set(src "${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp")
  if(NOT EXISTS "${src}")
    file(WRITE "${src}" "// Owner of a precompiled header.\n")
  endif()
  add_library(${name} STATIC "${src}")
  target_link_libraries(${name} PUBLIC ${ARGN})
  target_precompile_headers(${name} PRIVATE "${header}")
  set_property(GLOBAL PROPERTY KX_PCH_${name} TRUE)
endfunction()

# Sources named in NO_UNITY compile on their own, outside the unity batches (for a
# file whose file-local names would clash with a neighbour's).
function(kx_keep_out_of_unity)
  foreach(f IN LISTS ARGN)
    set_source_files_properties("${CMAKE_CURRENT_SOURCE_DIR}/${f}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()

# kx_add_library(<name> [PCH <donor>] [SOURCES_DIRS dir...] [DEPS lib...] [NO_UNITY file...])
# Collects the .cpp/.h files of the given folders (not their ui/ subfolders).
function(kx_add_library name)
  cmake_parse_arguments(ARG "" "PCH" "SOURCES_DIRS;DEPS;NO_UNITY" ${ARGN})
  kx_keep_out_of_unity(${ARG_NO_UNITY})
  if(NOT ARG_SOURCES_DIRS)
    set(ARG_SOURCES_DIRS "${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  if(NOT ARG_PCH)
    set(ARG_PCH kx_pch_core)
  endif()
  set(sources)
  foreach(dir IN LISTS ARG_SOURCES_DIRS)
    file(GLOB found CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h")
    list(APPEND sources ${found})
  endforeach()
  # A folder's main.cpp belongs to its executable, not to its library.
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  target_precompile_headers(${name} REUSE_FROM ${ARG_PCH})
  # The donor's own link libraries must be visible for the reused header.
  target_link_libraries(${name} PUBLIC ${ARG_PCH})
endfunction()

# kx_add_test(<name> [WIDGETS|GUI] [DEPS lib...] [NO_UNITY file...]) builds one GoogleTest
# program from the .cpp files of the current folder and registers each test with CTest.
# WIDGETS: a window test; its main makes a QApplication (kx_testsupport_ui).
# GUI: draws without windows; its main makes a QGuiApplication (kx_testsupport_gui).
function(kx_add_test name)
  cmake_parse_arguments(ARG "WIDGETS;GUI" "" "DEPS;NO_UNITY" ${ARGN})
  kx_keep_out_of_unity(${ARG_NO_UNITY})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  add_executable(${name} ${sources})
  if(ARG_WIDGETS)
    set(support kx_testsupport_ui)
  elseif(ARG_GUI)
    set(support kx_testsupport_gui)
  else()
    set(support kx_testsupport)
  endif()
  target_link_libraries(${name} PRIVATE ${support} ${ARG_DEPS})
  if(ARG_WIDGETS)
    # Qt Test defines per-target macros (its build and source folders), so
    # a window test cannot reuse another target's precompiled header.
    target_precompile_headers(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests/support/pch_test_ui.h")
  else()
    # Every core test program shares the test support's header.
    target_precompile_headers(${name} REUSE_FROM kx_testsupport)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 60)
endfunction()

# kx_add_version_resource(<target> [BUILD_TYPE <text>|NO_BUILD_TYPE]) embeds the
# program's version resource (section ".kxverinfo") into an executable.
function(kx_add_version_resource target)
  cmake_parse_arguments(ARG "NO_BUILD_TYPE" "BUILD_TYPE" "" ${ARGN})
  set(KX_VI_COMPANY "${KX_COMPANY_NAME}")
  set(KX_VI_PRODUCT "${KX_PRODUCT_NAME}")
  set(KX_VI_DESCRIPTION "${PROJECT_DESCRIPTION}")
  set(KX_VI_VERSION "${PROJECT_VERSION}")
  set(KX_VI_INTERNAL_NAME "${target}")
  set(KX_VI_COPYRIGHT "${KX_COMPANY_NAME}")
  set(KX_VI_MAJOR ${PROJECT_VERSION_MAJOR})
  set(KX_VI_MINOR ${PROJECT_VERSION_MINOR})
  set(KX_VI_PATCH ${PROJECT_VERSION_PATCH})
  set(KX_VI_TWEAK 0)
  if(CMAKE_BUILD_TYPE STREQUAL "Debug")
    set(KX_VI_FLAGS 1)
    set(build_type "DebugBuild")
  else()
    set(KX_VI_FLAGS 0)
    set(build_type "ReleaseBuild")
  endif()
  if(ARG_BUILD_TYPE)
    set(build_type "${ARG_BUILD_TYPE}")
  endif()
  if(ARG_NO_BUILD_TYPE)
    set(KX_VI_BUILD_TYPE_ENTRY "")
  else()
    set(KX_VI_BUILD_TYPE_ENTRY "\"BuildType\\0\" \"${build_type}\\0\"")
  endif()
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}_version_resource.cpp")
  configure_file("${PROJECT_SOURCE_DIR}/cmake/VersionResource.cpp.in" "${out}" @ONLY)
  target_sources(${target} PRIVATE "${out}")
endfunction()
