# Read by cpack after CPackConfig.cmake: the shared engine's build folder is installed after the
# static one's, into the same packages. liborvex4 gets the shared library; orvex-dev gets its link
# liborvex.so, its targets file and its orvex.pc, which take the place of the static build's (the
# static engine stays as OrvexStaticTargets.cmake and orvex-static.pc); the files both builds
# install (headers, config files, liborvex_main.a, documents) are the same. Without that folder
# neither package is made.
if(NOT EXISTS "${CPACK_ORVEX_SHARED_BUILD_DIR}/cmake_install.cmake")
    list(REMOVE_ITEM CPACK_COMPONENTS_ALL dev runtime)
    message(STATUS "CPack: no shared engine build in ${CPACK_ORVEX_SHARED_BUILD_DIR} "
        "(scripts/build.sh shared makes it): orvex-dev and liborvex4 are not made")
    return()
endif()
list(APPEND CPACK_INSTALL_CMAKE_PROJECTS "${CPACK_ORVEX_SHARED_BUILD_DIR};Orvex;ALL;/")
list(FIND CPACK_COMPONENTS_ALL runtime _orvex_runtime)
if(_orvex_runtime EQUAL -1)
    unset(_orvex_runtime)
    return()
endif()
unset(_orvex_runtime)

# liborvex4's control files are made here: CPack's own shlibs step also writes maintainer scripts
# that run ldconfig, where Debian wants the ldconfig trigger alone. dpkg-shlibdeps gives the
# libraries it needs (it wants a debian/control where it runs), the shlibs file names the package
# whatever links liborvex.so.4 must depend on.
set(_orvex_library "${CPACK_ORVEX_SHARED_BUILD_DIR}/engine/liborvex.so.${CPACK_PACKAGE_VERSION}")
if(NOT EXISTS "${_orvex_library}")
    message(FATAL_ERROR "CPack: ${_orvex_library} is not built (scripts/build.sh shared builds it)")
endif()
set(_orvex_control "${CPACK_PACKAGE_DIRECTORY}/_CPack_Packages/${CPACK_DEBIAN_RUNTIME_PACKAGE_NAME}-control")
file(REMOVE_RECURSE "${_orvex_control}")
file(MAKE_DIRECTORY "${_orvex_control}/debian")
file(TOUCH "${_orvex_control}/debian/control")
execute_process(COMMAND dpkg-shlibdeps -O "${_orvex_library}" WORKING_DIRECTORY "${_orvex_control}"
    OUTPUT_VARIABLE _orvex_depends RESULT_VARIABLE _orvex_result ERROR_VARIABLE _orvex_error)
if(NOT _orvex_result EQUAL 0 OR NOT _orvex_depends MATCHES "^shlibs:Depends=([^\n]+)")
    message(FATAL_ERROR "CPack: dpkg-shlibdeps failed on ${_orvex_library}: ${_orvex_error}")
endif()
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS OFF)
string(REGEX MATCH "^[0-9]+" _orvex_soversion "${CPACK_PACKAGE_VERSION}")
file(WRITE "${_orvex_control}/shlibs"
    "liborvex ${_orvex_soversion} ${CPACK_DEBIAN_RUNTIME_PACKAGE_NAME} (>= ${CPACK_PACKAGE_VERSION})\n")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA "${_orvex_control}/shlibs;${CPACK_ORVEX_SOURCE_DIR}/packaging/liborvex4/triggers")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_STRICT_PERMISSION ON)
unset(_orvex_library)
unset(_orvex_control)
unset(_orvex_depends)
unset(_orvex_result)
unset(_orvex_error)
unset(_orvex_soversion)
