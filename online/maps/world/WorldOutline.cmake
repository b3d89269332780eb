# The offline map's world outline: Natural Earth's countries (public domain) from the npm
# package world-atlas that scripts/install-deps.sh installs, turned by GDAL's ogr2ogr and
# make_world_outline.py into "worldMercator.shp" (Web-Mercator pixels, the ISO two-letter
# code from Debian's iso-codes as first attribute). The build needs no network; without the
# package, ogr2ogr or the code table the map shows plain sea offline.
set(kx_world_src "${CMAKE_CURRENT_LIST_DIR}")
set(kx_world_out "${CMAKE_BINARY_DIR}/online/maps/world")
set(kx_world_topo "${kx_world_src}/node_modules/world-atlas/countries-110m.json")
set(kx_world_iso "/usr/share/iso-codes/json/iso_3166-1.json")
find_program(KX_OGR2OGR ogr2ogr)
find_package(Python3 COMPONENTS Interpreter QUIET)
set(KX_WORLD_OUTLINE_FILES "" CACHE INTERNAL "")
if(KX_OGR2OGR AND Python3_Interpreter_FOUND AND EXISTS "${kx_world_topo}" AND EXISTS "${kx_world_iso}")
  set(kx_world_files "${kx_world_out}/worldMercator.shp" "${kx_world_out}/worldMercator.shx"
                     "${kx_world_out}/worldMercator.dbf")
  add_custom_command(OUTPUT ${kx_world_files}
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${kx_world_out}"
    COMMAND "${CMAKE_COMMAND}" -E rm -f "${kx_world_out}/degrees.geojson" "${kx_world_out}/pixels.geojson"
            ${kx_world_files} "${kx_world_out}/worldMercator.prj" "${kx_world_out}/worldMercator.cpg"
    COMMAND "${KX_OGR2OGR}" -f GeoJSON "${kx_world_out}/degrees.geojson" "${kx_world_topo}" countries
    COMMAND "${Python3_EXECUTABLE}" "${kx_world_src}/make_world_outline.py" "${kx_world_out}/degrees.geojson"
            "${kx_world_iso}" "${kx_world_out}/pixels.geojson"
    COMMAND "${KX_OGR2OGR}" -f "ESRI Shapefile" -lco ENCODING=UTF-8 "${kx_world_out}/worldMercator.shp"
            "${kx_world_out}/pixels.geojson"
    DEPENDS "${kx_world_topo}" "${kx_world_src}/make_world_outline.py" "${kx_world_src}/package-lock.json"
    COMMENT "Making the offline map's world outline"
    VERBATIM)
  add_custom_target(kx_world_outline ALL DEPENDS ${kx_world_files})
  set(KX_WORLD_OUTLINE_FILES "${kx_world_files}" CACHE INTERNAL "")
else()
  message(WARNING "The world outline's npm package (scripts/install-deps.sh installs it), GDAL's ogr2ogr or "
                  "Debian's iso-codes is missing: the offline map shows plain sea.")
  add_custom_target(kx_world_outline)
endif()

# kx_world_outline_beside(<target>): the outline next to the target's executable, where
# the program looks for it.
function(kx_world_outline_beside target)
  if(NOT KX_WORLD_OUTLINE_FILES)
    return()
  endif()
  get_target_property(dir ${target} BINARY_DIR)
  set(copies "")
  foreach(f ${KX_WORLD_OUTLINE_FILES})
    get_filename_component(name "${f}" NAME)
    list(APPEND copies "${dir}/${name}")
  endforeach()
  add_custom_command(OUTPUT ${copies}
    COMMAND "${CMAKE_COMMAND}" -E copy ${KX_WORLD_OUTLINE_FILES} "${dir}"
    DEPENDS ${KX_WORLD_OUTLINE_FILES}
    VERBATIM)
  add_custom_target(${target}_world_outline DEPENDS ${copies})
  add_dependencies(${target}_world_outline kx_world_outline)
  add_dependencies(${target} ${target}_world_outline)
endfunction()
