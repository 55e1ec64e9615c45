# Installing Orvex: headers, libraries, the CMake package (find_package(Orvex): Orvex::orvex,
# Orvex::main) and orvex.pc under the prefix; the game and its Data with it when it is built.
include(CMakePackageConfigHelpers)

set(ORVEX_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Orvex)
set_target_properties(orvex_main PROPERTIES EXPORT_NAME main)
set_target_properties(orvex_os PROPERTIES EXPORT_NAME os)
install(TARGETS orvex orvex_os orvex_main EXPORT OrvexTargets COMPONENT dev
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY engine/include/orvex DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)
install(EXPORT OrvexTargets NAMESPACE Orvex:: DESTINATION ${ORVEX_CMAKE_DIR} COMPONENT dev)
configure_package_config_file(cmake/OrvexConfig.cmake.in ${CMAKE_CURRENT_BINARY_DIR}/OrvexConfig.cmake
    INSTALL_DESTINATION ${ORVEX_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/OrvexConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/OrvexConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/OrvexConfigVersion.cmake
    DESTINATION ${ORVEX_CMAKE_DIR} COMPONENT dev)

# pkg-config: a shared engine carries its libraries inside it (OpenGL among them: a game draws
# through <orvex/gl.h>) and names none of them, so a game
# gets no include path or define of theirs (SDL2_mixer's -D_XOPEN_SOURCE=600 among them); a
# static one needs them on the link line, so they are required publicly and the OS layer's
# archive follows the engine's (giflib has no pkg-config file, so it is named on the link line).
set(ORVEX_PC_DEPENDS "sdl2 SDL2_image SDL2_mixer freetype2 fontconfig harfbuzz fribidi libturbojpeg libpng x11")
if(ORVEX_GPU STREQUAL gl1)
    string(APPEND ORVEX_PC_DEPENDS " gl glu")
endif()
if(BUILD_SHARED_LIBS)
    set(ORVEX_PC_REQUIRES "")
    set(ORVEX_PC_REQUIRES_PRIVATE "")
    set(ORVEX_PC_LIBS "")
else()
    set(ORVEX_PC_REQUIRES ${ORVEX_PC_DEPENDS})
    set(ORVEX_PC_REQUIRES_PRIVATE "")
    set(ORVEX_PC_LIBS "-lorvex_os -lgif")
endif()
file(RELATIVE_PATH ORVEX_PC_UP /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
configure_file(cmake/orvex.pc.in ${CMAKE_CURRENT_BINARY_DIR}/orvex.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/orvex.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)

# The content tools a game developer uses: bin/orvex-view, orvex-font, orvex-guiskin, orvex-sky,
# and orvex-import where it is built. Here, after every folder of the build, so each target is
# known whichever folder made it.
set(ORVEX_CONTENT_TOOLS orvex-import orvex-view orvex-font orvex-guiskin orvex-sky)
foreach(tool ${ORVEX_CONTENT_TOOLS})
    if(TARGET ${tool})
        install(TARGETS ${tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
    endif()
endforeach()

# The game: games/vexmire3d (where Debian keeps games), its content in share/vexmire3d/Data (where
# the game looks for it when its working folder has none) and a menu entry. A Debian package of it:
# cpack -G DEB in the build folder, or the target package_deb.
if(TARGET vexmire3d)
    install(TARGETS vexmire3d RUNTIME DESTINATION games COMPONENT game)
    install(DIRECTORY ${CMAKE_BINARY_DIR}/Data DESTINATION ${CMAKE_INSTALL_DATADIR}/vexmire3d COMPONENT game)
    install(FILES game/vexmire3d.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT game)
    # The menu entry's icon, and what a Debian package must carry: the copyright in the
    # machine-readable format and the changelog compressed without a time stamp.
    foreach(size 64 256)
        install(FILES game/icons/vexmire3d-${size}.png RENAME vexmire3d.png COMPONENT game
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
    set(ORVEX_GAME_CHANGELOG ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
    execute_process(COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/game/changelog OUTPUT_FILE ${ORVEX_GAME_CHANGELOG})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/game/changelog)
    install(FILES game/copyright ${ORVEX_GAME_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vexmire3d
        COMPONENT game)

    set(CPACK_GENERATOR DEB)
    set(CPACK_PACKAGE_NAME vexmire3d)
    set(CPACK_PACKAGE_VENDOR "Orvex")
    # Each package's description starts with its own summary line, so no summary is shared (CPack
    # puts CPACK_PACKAGE_DESCRIPTION_SUMMARY before every package's text); the lines after it are
    # short enough for the package tools.
    set(CPACK_DEBIAN_GAME_DESCRIPTION "Vexmire 3D, a 3D platform game on the Orvex engine
Climb ladders and ropes through levels of brick and clay
and collect the gold chests, seen from a fixed camera or a fly camera.")
    # Installed programs carry no debugging sections (Debian's policy; lintian checks it).
    set(CPACK_STRIP_FILES ON)
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    set(CPACK_DEB_COMPONENT_INSTALL ON)
    set(CPACK_COMPONENTS_ALL game tools)
    set(CPACK_DEBIAN_GAME_PACKAGE_NAME vexmire3d)
    set(CPACK_DEBIAN_GAME_FILE_NAME DEB-DEFAULT)
    # The content tools as a package of their own, orvex-tools; orvex-guiskin's default face is
    # DejaVu Sans.
    set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME orvex-tools)
    set(CPACK_DEBIAN_TOOLS_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION devel)
    set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS fonts-dejavu-core)
    set(CPACK_COMPONENT_TOOLS_DESCRIPTION
        "Content tools of the Orvex engine: model import and viewer, fonts, GUI skin, sky box")
    # Its own description, changelog and copyright, not the game's.
    set(CPACK_DEBIAN_TOOLS_DESCRIPTION "Content tools of the Orvex game engine
orvex-import converts glTF 2.0, OBJ, 3DS, Collada, PLY, STL and FBX models
into the engine's scenes and meshes, reading each in a confined process of
its own; orvex-view shows them; orvex-font, orvex-guiskin and orvex-sky make
fonts, the GUI skin and sky boxes.")
    set(ORVEX_TOOLS_CHANGELOG ${CMAKE_CURRENT_BINARY_DIR}/orvex-tools-changelog/changelog.gz)
    file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/orvex-tools-changelog)
    execute_process(COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/packaging/orvex-tools/changelog
        OUTPUT_FILE ${ORVEX_TOOLS_CHANGELOG})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/packaging/orvex-tools/changelog)
    install(FILES packaging/orvex-tools/copyright ${ORVEX_TOOLS_CHANGELOG}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/orvex-tools COMPONENT tools)
    set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Orvex developers <vexmire3d@orvex.example.org>")
    set(CPACK_DEBIAN_PACKAGE_SECTION games)
    # The libraries the game links (SDL2, FreeType, ...) become the package's dependencies.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
    include(CPack)
    add_custom_target(package_deb
        COMMAND ${CMAKE_CPACK_COMMAND} -G DEB --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
        COMMENT "Building the Debian package of Vexmire 3D in package/"
        VERBATIM)
    add_dependencies(package_deb vexmire3d content)
    foreach(tool ${ORVEX_CONTENT_TOOLS})
        if(TARGET ${tool})
            add_dependencies(package_deb ${tool})
        endif()
    endforeach()
endif()
