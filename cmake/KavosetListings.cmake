# Listings of the translated code: ca65 sources of the guest routines, one per
# guest window, assembled at build time; tools/kitgen turns each into the
# routine-kit C++ of the window and a manifest for the differential harness.
# generated/dispatch_v2.txt is the program's dispatch table: kitgen reads it
# for the slots each window fills and writes the program's dispatch unit from
# it.
#
# kavoset_listings(<lib> <manifest_lib> <window>...)
#   adds the generated routines and the dispatch unit to <lib> and builds
#   <manifest_lib> from the manifests. A window's bank is the two hex digits
#   after "bank".
# kavoset_listing_fixture(<target> <window> <listing.s> <dispatch>)
#   a test's own window: its routines and manifest compiled into <target>,
#   its entries planned by <dispatch>, a table in the dispatch table's form
#   that only the generator reads.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# One window: the listing src (including kit.inc and the fragments beside
# it) assembled and turned into routine-kit C++ against the dispatch table;
# the translation units go to <routines_var>, the manifest to <manifest_var>
# in the caller's scope.
# A further argument GATE marks the program's own table: its calls honour the
# image check and the window's proof records are emitted.
function(kavoset_listing_window w src dispatch routines_var manifest_var)
  set(gate)
  if("GATE" IN_LIST ARGN)
    set(gate --gate)
  endif()
  # The interpreter's variables are the including directory's; a test
  # directory finds its own.
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  # The layout names the bank in either case (bank0d_part0c).
  string(REGEX MATCH "^bank([0-9A-Fa-f][0-9A-Fa-f])" _m "${w}")
  if(NOT _m)
    message(FATAL_ERROR "listing ${w}: the name does not start with bank and two hex digits")
  endif()
  string(TOUPPER "${CMAKE_MATCH_1}" bank)
  set(inc_dir "${PROJECT_SOURCE_DIR}/generated/listings")
  set(out_dir "${PROJECT_BINARY_DIR}/listings")
  set(gen_dir "${PROJECT_BINARY_DIR}/include/generated/listings")
  set(kitgen "${PROJECT_SOURCE_DIR}/tools/kitgen/kitgen.py")
  set(tables "${PROJECT_SOURCE_DIR}/interp/interp816_tables.cpp")
  # Every listing may include the shared fragments beside kit.inc.
  file(GLOB fragments CONFIGURE_DEPENDS "${inc_dir}/*.inc")
  # One translation unit per 3 KB of listing, its harness cells file beside
  # it (<window>_cells.inc) counted in, so that no unit of the generated
  # code takes long to compile however large the window grows (the count
  # follows the listing: it is read again when it changes). The generator
  # leaves units empty where a window has fewer bodies, and an empty unit
  # costs next to nothing.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${src}")
  file(SIZE "${src}" src_size)
  get_filename_component(src_dir "${src}" DIRECTORY)
  set(cells "${src_dir}/${w}_cells.inc")
  if(EXISTS "${cells}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${cells}")
    file(SIZE "${cells}" cells_size)
    math(EXPR src_size "${src_size} + ${cells_size}")
  endif()
  math(EXPR parts "1 + ${src_size} / 3000")
  set(cpp)
  foreach(k RANGE 1 ${parts})
    list(APPEND cpp "${gen_dir}/${w}_${k}.cpp")
  endforeach()
  set(man "${gen_dir}/${w}_manifest.cpp")
  add_custom_command(
    OUTPUT ${cpp} "${man}" "${out_dir}/${w}.dbg"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${out_dir}" "${gen_dir}"
    COMMAND ${Python3_EXECUTABLE} "${kitgen}" cfg "${src}" "${out_dir}/${w}.cfg"
    COMMAND ${CA65} --cpu 65816 -g -I "${src_dir}" -I "${inc_dir}" -o "${out_dir}/${w}.o" "${src}"
    COMMAND ${LD65} -C "${out_dir}/${w}.cfg" -o "${out_dir}/${w}.bin" --dbgfile "${out_dir}/${w}.dbg"
            "${out_dir}/${w}.o"
    COMMAND ${Python3_EXECUTABLE} "${kitgen}" gen --window ${w} --bank ${bank} --bin "${out_dir}/${w}.bin"
            --dbg "${out_dir}/${w}.dbg" --dispatch "${dispatch}" --cycles "${tables}" --out ${cpp} --manifest "${man}" ${gate}
    DEPENDS "${src}" "${kitgen}" "${PROJECT_SOURCE_DIR}/tools/kitgen/ops.py"
            "${PROJECT_SOURCE_DIR}/tools/kitgen/dispatch_table.py" ${fragments} "${dispatch}" "${tables}"
    COMMENT "Generating the translated routines of listing ${w}"
    VERBATIM)
  # A long body's debug locations cost more to track than the rest of its
  # compile; the generated code's locals are kit frames nobody inspects.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set_source_files_properties(${cpp} PROPERTIES COMPILE_OPTIONS "-fno-var-tracking-assignments")
  endif()
  set(${routines_var} ${cpp} PARENT_SCOPE)
  set(${manifest_var} "${man}" PARENT_SCOPE)
endfunction()

function(kavoset_listings lib manifest_lib)
  set(gen_dir "${PROJECT_BINARY_DIR}/include/generated/listings")
  set(kitgen "${PROJECT_SOURCE_DIR}/tools/kitgen/kitgen.py")
  set(table "${PROJECT_SOURCE_DIR}/generated/dispatch_v2.txt")
  set(routines)
  set(manifests)
  set(dbgs)
  foreach(w IN LISTS ARGN)
    kavoset_listing_window(${w} "${PROJECT_SOURCE_DIR}/generated/listings/${w}.s" "${table}" cpp man GATE)
    list(APPEND routines ${cpp})
    list(APPEND manifests "${man}")
    list(APPEND dbgs "${PROJECT_BINARY_DIR}/listings/${w}.dbg")
  endforeach()
  # The harness's index of the windows, and the program's index of their
  # image-check records.
  set(index "${gen_dir}/kitgen_index.cpp")
  set(proofs "${gen_dir}/routine_proofs.cpp")
  add_custom_command(
    OUTPUT "${index}" "${proofs}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${gen_dir}"
    COMMAND ${Python3_EXECUTABLE} "${kitgen}" index --out "${index}" --proofs "${proofs}" ${ARGN}
    DEPENDS "${kitgen}"
    COMMENT "Indexing the listing windows"
    VERBATIM)
  # The program's dispatch unit, every row held against what the listings
  # declare (their debug files). The table is named from the source root, as
  # the unit's first line gives it.
  set(dispatch "${PROJECT_BINARY_DIR}/include/generated/dispatch_v2.cpp")
  file(RELATIVE_PATH table_name "${PROJECT_SOURCE_DIR}" "${table}")
  add_custom_command(
    OUTPUT "${dispatch}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${gen_dir}"
    COMMAND ${Python3_EXECUTABLE} "${kitgen}" dispatch --table "${table_name}" --out "${dispatch}" --listings ${dbgs}
    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
    DEPENDS "${table}" "${kitgen}" "${PROJECT_SOURCE_DIR}/tools/kitgen/dispatch_table.py" ${dbgs}
    COMMENT "Writing the dispatch table"
    VERBATIM)
  set(ops "${gen_dir}/kitgen_ops.cpp")
  add_custom_command(
    OUTPUT "${ops}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${gen_dir}"
    COMMAND ${Python3_EXECUTABLE} "${kitgen}" ops --cycles "${PROJECT_SOURCE_DIR}/interp/interp816_tables.cpp"
            --out "${ops}"
    DEPENDS "${kitgen}" "${PROJECT_SOURCE_DIR}/tools/kitgen/ops.py" "${PROJECT_SOURCE_DIR}/interp/interp816_tables.cpp"
    COMMENT "Writing the generator's opcode tables"
    VERBATIM)
  target_sources(${lib} PRIVATE ${routines} "${proofs}" "${dispatch}")
  add_library(${manifest_lib} STATIC ${manifests} "${index}" "${ops}")
  target_link_libraries(${manifest_lib} PUBLIC kavoset_options)
endfunction()

function(kavoset_listing_fixture target w src dispatch)
  kavoset_listing_window(${w} "${src}" "${dispatch}" cpp man)
  target_sources(${target} PRIVATE ${cpp} "${man}")
endfunction()
