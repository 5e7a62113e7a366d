# Read by cpack (CPACK_PROJECT_CONFIG_FILE) once the programs are built: the Debian package's
# Depends, as dpkg-shlibdeps finds them from the libraries that the programs and the private
# modules name. LEAFWRIGHT_ELF_FILES lists those files in the build folder.
#
# CPack could run dpkg-shlibdeps itself, but then it also adds ldconfig to the maintainer scripts
# of any package with a shared object under /usr/lib; the private modules are loaded by their
# path and need no ldconfig, so the package carries no maintainer scripts at all.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(leafwright_shlibdeps_dir "${CPACK_PACKAGE_DIRECTORY}/_CPack_Packages/shlibdeps")
file(REMOVE_RECURSE "${leafwright_shlibdeps_dir}")
# dpkg-shlibdeps wants a debian/control beside it, even an empty one.
file(WRITE "${leafwright_shlibdeps_dir}/debian/control" "")
execute_process(COMMAND dpkg-shlibdeps -O ${LEAFWRIGHT_ELF_FILES}
  WORKING_DIRECTORY "${leafwright_shlibdeps_dir}"
  OUTPUT_VARIABLE leafwright_shlibdeps
  ERROR_VARIABLE leafwright_shlibdeps_error
  RESULT_VARIABLE leafwright_shlibdeps_status)
if(NOT leafwright_shlibdeps_status EQUAL 0 OR NOT leafwright_shlibdeps MATCHES "shlibs:Depends=([^\n]+)")
  message(FATAL_ERROR "dpkg-shlibdeps failed (${leafwright_shlibdeps_status}): ${leafwright_shlibdeps_error}")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")
