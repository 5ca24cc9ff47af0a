# Guest test programs: ca65 sources assembled into cartridge images at build time.
#
# kavoset_guest_image(<name> SOURCE <file.s> [MAP lorom|hirom])
#   builds ${PROJECT_BINARY_DIR}/guest/<name>.sfc with target guest_<name>.
#   LoROM images are 128 KiB (four 32 KiB banks), HiROM images 128 KiB (two
#   64 KiB banks); the header checksum is fixed after linking.
find_program(CA65 ca65)
find_program(LD65 ld65)

function(kavoset_guest_image name)
  cmake_parse_arguments(G "" "SOURCE;MAP" "DEPENDS" ${ARGN})
  if(NOT G_MAP)
    set(G_MAP lorom)
  endif()
  if(NOT CA65 OR NOT LD65)
    message(FATAL_ERROR "ca65/ld65 not found; run scripts/bootstrap first")
  endif()
  set(out_dir "${PROJECT_BINARY_DIR}/guest")
  set(obj "${out_dir}/${name}.o")
  set(img "${out_dir}/${name}.sfc")
  set(cfg "${PROJECT_SOURCE_DIR}/tests/guest/${G_MAP}.cfg")
  get_filename_component(src "${G_SOURCE}" ABSOLUTE)
  get_filename_component(src_dir "${src}" DIRECTORY)
  add_custom_command(
    OUTPUT "${img}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${out_dir}"
    COMMAND ${CA65} --cpu 65816 -I "${PROJECT_SOURCE_DIR}/tests/guest" -I "${src_dir}" -o "${obj}" "${src}"
    COMMAND ${LD65} -C "${cfg}" -o "${img}" "${obj}"
    COMMAND guest_fixsum "${img}" ${G_MAP}
    DEPENDS "${src}" "${cfg}" "${PROJECT_SOURCE_DIR}/tests/guest/snes.inc" guest_fixsum ${G_DEPENDS}
    COMMENT "Assembling guest program ${name}"
    VERBATIM)
  add_custom_target(guest_${name} DEPENDS "${img}")
endfunction()
