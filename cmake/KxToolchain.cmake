# Compiler flags and build-speed settings shared by every target.

find_program(KX_CCACHE ccache)
if(KX_CCACHE)
  # Precompiled headers need these sloppiness settings to be cacheable.
  # Paths below the source folder are hashed relative to it and the working folder is
  # not hashed, so a fresh clone in another folder (CI) builds from the cache that an
  # earlier checkout filled.
  set(CMAKE_CXX_COMPILER_LAUNCHER
      "${CMAKE_COMMAND}" -E env
      "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
      "CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}"
      "CCACHE_NOHASHDIR=1"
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

# A NaN or out-of-range double converted to an integer is undefined behaviour;
# the code goes through explicit helpers, so this is only a safety net in debug.
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  add_compile_definitions(KX_DEBUG_BUILD=1)
endif()
