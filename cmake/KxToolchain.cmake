# Compiler flags and build-speed settings shared by every target.

find_program(KX_CCACHE ccache)
if(KX_CCACHE)
  # Paths below the source folder are hashed relative to it and the working folder is
  # not hashed, so a fresh clone in another folder (CI) builds from the cache that an
  # earlier checkout filled. A fresh clone's headers are only seconds old, which ccache
  # would take for files still being written (include_file_mtime/ctime); no source uses
  # __DATE__ or __TIME__. Depend mode takes the included files from the compiler's
  # dependency file, so a miss costs no extra preprocessor run.
  set(CMAKE_CXX_COMPILER_LAUNCHER
      "${CMAKE_COMMAND}" -E env
      "CCACHE_SLOPPINESS=time_macros,include_file_mtime,include_file_ctime"
      "CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}"
      "CCACHE_NOHASHDIR=1"
      "CCACHE_DEPEND=1"
      "${KX_CCACHE}")
endif()
# Debug information names source files relative to the checkout, whatever its folder.
add_compile_options("-fdebug-prefix-map=${PROJECT_SOURCE_DIR}=.")

# The numbers are the product: no contraction into FMA and no fast-math, so that
# results do not depend on the processor or the optimiser.
add_compile_options(-ffp-contract=off -fno-fast-math -Wall -Wextra)
if(KX_WERROR)
  add_compile_options(-Werror)
endif()
# Qt makes every target position-independent, and GCC then treats each of our exported
# functions as replaceable at load time: it would not inline one even into a caller in
# the same file. Our code is linked into executables, so nothing replaces it.
add_compile_options(-fno-semantic-interposition)

# A NaN or out-of-range double converted to an integer is undefined behaviour;
# the code goes through explicit helpers, so this is only a safety net in debug.
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  add_compile_definitions(KX_DEBUG_BUILD=1)
endif()

# Unity builds: each library and test program compiles in batches of sources, so the
# Qt and GoogleTest headers are parsed once per batch. -DCMAKE_UNITY_BUILD=OFF switches
# them off. The batches are our own (kx_unity_batches in KxTargets.cmake), not CMake's:
# CMake's include each source by its absolute path, so a clone in another folder would
# never hit the compiler cache.
if(NOT DEFINED CMAKE_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
endif()
set(KX_UNITY ${CMAKE_UNITY_BUILD})
set(CMAKE_UNITY_BUILD OFF)
if(NOT DEFINED CMAKE_UNITY_BUILD_BATCH_SIZE)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)
endif()
# In a batch every source but the first counts as an included file, so GCC would warn
# about test fixtures in anonymous namespaces that GoogleTest derives from.
add_compile_options(-Wno-subobject-linkage)

# lld links the large test programs several times faster than the BFD linker.
option(KX_USE_LLD "Link with lld when it is installed" ON)
find_program(KX_LLD ld.lld)
if(KX_USE_LLD AND KX_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# Debug information: "full" (default) or "lines" (line tables only, -g1), which CI uses
# to halve the size of objects and programs; it changes nothing but what a debugger sees.
set(KX_DEBUG_INFO "full" CACHE STRING "Debug information of optimised builds: full or lines")
set_property(CACHE KX_DEBUG_INFO PROPERTY STRINGS full lines)
if(KX_DEBUG_INFO STREQUAL "lines")
  string(REGEX REPLACE "(^| )-g( |$)" "\\1-g1\\2" CMAKE_CXX_FLAGS_RELWITHDEBINFO "${CMAKE_CXX_FLAGS_RELWITHDEBINFO}")
  string(REGEX REPLACE "(^| )-g( |$)" "\\1-g1\\2" CMAKE_CXX_FLAGS_DEBUG "${CMAKE_CXX_FLAGS_DEBUG}")
endif()
