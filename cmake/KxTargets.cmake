# Helpers that create the project's libraries, tests and benchmarks in one way.

# Sources named in NO_UNITY compile on their own, outside the unity batches (for a
# file whose file-local names would clash with a neighbour's).
function(kx_keep_out_of_unity)
  foreach(f IN LISTS ARGN)
    set_source_files_properties("${CMAKE_CURRENT_SOURCE_DIR}/${f}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()

# Compiles the target's .cpp files (not those in NO_UNITY) in batches: each batch is a
# generated source that includes its members by their path below the source root,
# which is on every target's include path, so the batch reads the same in any clone.
function(kx_unity_batches target)
  if(NOT KX_UNITY)
    return()
  endif()
  get_target_property(all ${target} SOURCES)
  set(members)
  foreach(src IN LISTS all)
    if(src MATCHES "\\.cpp$" AND IS_ABSOLUTE "${src}")
      get_source_file_property(skip "${src}" SKIP_UNITY_BUILD_INCLUSION)
      if(NOT skip)
        list(APPEND members "${src}")
      endif()
    endif()
  endforeach()
  list(LENGTH members count)
  if(count LESS 2)
    return()
  endif()
  set(content "")
  set(inBatch 0)
  set(batch 0)
  set(batches)
  foreach(src IN LISTS members)
    file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${src}")
    string(APPEND content "#include \"${rel}\"\n")
    math(EXPR inBatch "${inBatch} + 1")
    if(inBatch EQUAL CMAKE_UNITY_BUILD_BATCH_SIZE)
      set(out "${CMAKE_CURRENT_BINARY_DIR}/kx_unity/${target}_${batch}.cpp")
      file(CONFIGURE OUTPUT "${out}" CONTENT "${content}" @ONLY)
      list(APPEND batches "${out}")
      math(EXPR batch "${batch} + 1")
      set(content "")
      set(inBatch 0)
    endif()
  endforeach()
  if(inBatch GREATER 0)
    set(out "${CMAKE_CURRENT_BINARY_DIR}/kx_unity/${target}_${batch}.cpp")
    file(CONFIGURE OUTPUT "${out}" CONTENT "${content}" @ONLY)
    list(APPEND batches "${out}")
  endif()
  set_source_files_properties(${members} PROPERTIES HEADER_FILE_ONLY ON)
  target_sources(${target} PRIVATE ${batches})
endfunction()

# kx_add_library(<name> [SOURCES_DIRS dir...] [DEPS lib...] [NO_UNITY file...] [PCH kx_pch_ui])
# Collects the .cpp/.h files of the given folders (not their ui/ subfolders). Every
# library links Qt Core and Gui. There are no precompiled headers: GCC's compiled
# header differs in every build folder, so each source that used it missed the compiler
# cache in a clone elsewhere, and beside unity batches it saved little. "PCH kx_pch_ui",
# which named the windows layer's header, still links Qt Widgets.
function(kx_add_library name)
  cmake_parse_arguments(ARG "" "PCH" "SOURCES_DIRS;DEPS;NO_UNITY" ${ARGN})
  kx_keep_out_of_unity(${ARG_NO_UNITY})
  if(NOT ARG_SOURCES_DIRS)
    set(ARG_SOURCES_DIRS "${CMAKE_CURRENT_SOURCE_DIR}")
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
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} Qt6::Core Qt6::Gui)
  if(ARG_PCH STREQUAL "kx_pch_ui")
    target_link_libraries(${name} PUBLIC Qt6::Widgets)
  endif()
  kx_unity_batches(${name})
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
  # The reference files' folder reaches the tests through the environment, not through
  # a compiled-in path (see kx::test::DataDir()).
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
               ENVIRONMENT_MODIFICATION "KX_TEST_DATA_DIR=set:${PROJECT_SOURCE_DIR}/tests/data"
    DISCOVERY_TIMEOUT 60)
  kx_unity_batches(${name})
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
