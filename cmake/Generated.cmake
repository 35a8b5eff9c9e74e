# Files the build generates next to build/quillon.

# The KPK bitbase, made by retrograde analysis.
if(TARGET quillon-kpkgen)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/kpk.bit
    COMMAND quillon-kpkgen ${CMAKE_BINARY_DIR}/kpk.bit
    DEPENDS quillon-kpkgen
    COMMENT "Generating the KPK bitbase kpk.bit"
    VERBATIM)
  add_custom_target(quillon_kpk_bitbase ALL DEPENDS ${CMAKE_BINARY_DIR}/kpk.bit)
endif()
