# The sources as a fresh clone has them (the tracked files, no npm packages) configured in
# a temporary folder and the program's web pages built: the build succeeds and names the
# pages it left out. Run as: cmake -DSOURCE=<source folder> -P BuildWithoutWebPackages.cmake
if(NOT SOURCE)
  message(FATAL_ERROR "SOURCE is not set")
endif()
set(tmp "$ENV{TMPDIR}")
if(NOT tmp)
  set(tmp "/tmp")
endif()
string(RANDOM LENGTH 10 tag)
set(work "${tmp}/kx-without-web-packages-${tag}")
file(MAKE_DIRECTORY "${work}/src")

function(fail what)
  file(REMOVE_RECURSE "${work}")
  message(FATAL_ERROR "${what}")
endfunction()

execute_process(
  COMMAND git -C "${SOURCE}" ls-files -z --cached --others --exclude-standard
  COMMAND tar -C "${SOURCE}" --null --ignore-failed-read -T - -cf -
  COMMAND tar -C "${work}/src" -xf -
  RESULT_VARIABLE copied)
if(NOT copied EQUAL 0 OR NOT EXISTS "${work}/src/CMakeLists.txt")
  fail("the sources could not be copied: ${copied}")
endif()
if(EXISTS "${work}/src/compare/WebElements/node_modules")
  fail("the copy holds the npm packages")
endif()

execute_process(
  COMMAND "${CMAKE_COMMAND}" -S "${work}/src" -B "${work}/build" -G Ninja -DKX_BUILD_TESTS=OFF -DKX_BUILD_BENCH=OFF
  RESULT_VARIABLE configured OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT configured EQUAL 0)
  fail("configuring failed:\n${out}\n${err}")
endif()
string(REGEX REPLACE "[ \n]+" " " said "${err}")
if(NOT said MATCHES "Web pages left out.*sankey/index.html.*report-dashboard/index.html")
  fail("the configuration does not say which pages it leaves out:\n${err}")
endif()

execute_process(
  COMMAND "${CMAKE_COMMAND}" --build "${work}/build" --target kalorimax_web_elements
  RESULT_VARIABLE built OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT built EQUAL 0)
  fail("building the program's web pages failed:\n${out}\n${err}")
endif()
if(NOT out MATCHES "Web pages left out[^\n]*sankey/index.html[^\n]*report-dashboard/index.html")
  fail("the build does not say which pages it left out:\n${out}")
endif()
file(REMOVE_RECURSE "${work}")
message(STATUS "built without the npm packages; the build said which pages it left out")
