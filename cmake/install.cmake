# Installing Orvex: headers, libraries, the CMake package (find_package(Orvex): Orvex::orvex,
# Orvex::main) and orvex.pc under the prefix; the game and its Data with it when it is built.
include(CMakePackageConfigHelpers)

set(ORVEX_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Orvex)
set_target_properties(orvex_main PROPERTIES EXPORT_NAME main)
set_target_properties(orvex_os PROPERTIES EXPORT_NAME os)
# The shared engine's versioned library and its SONAME link are the runtime (the package liborvex4),
# the rest is what a game is built with (orvex-dev). Its OS layer lies inside liborvex.so, so only
# the static engine installs liborvex_os.a.
if(BUILD_SHARED_LIBS)
    set(ORVEX_INSTALLED_TARGETS orvex orvex_main)
    set(ORVEX_LINKAGE Shared)
else()
    set(ORVEX_INSTALLED_TARGETS orvex orvex_os orvex_main)
    set(ORVEX_LINKAGE Static)
endif()
install(TARGETS ${ORVEX_INSTALLED_TARGETS} EXPORT OrvexTargets COMPONENT dev
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY engine/include/orvex DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)
# Each engine's targets in a file of its own, so one tree can hold both (OrvexConfig.cmake picks).
install(EXPORT OrvexTargets FILE Orvex${ORVEX_LINKAGE}Targets.cmake NAMESPACE Orvex::
    DESTINATION ${ORVEX_CMAKE_DIR} COMPONENT dev)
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
if(EMSCRIPTEN)
    # A game for the web finds the engine through find_package(Orvex) alone: no system library
    # links into WebAssembly, so pkg-config has nothing to say.
    install(FILES cmake/OrvexWeb.cmake DESTINATION ${ORVEX_CMAKE_DIR} COMPONENT dev)
    # The page a game's own starts from (orvex_web_page of OrvexWeb.cmake copies it beside the game).
    install(FILES web/index.html web/page.js DESTINATION ${CMAKE_INSTALL_DATADIR}/orvex/web COMPONENT dev)
    return()
endif()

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
set(ORVEX_PC_ENGINE -lorvex)
configure_file(cmake/orvex.pc.in ${CMAKE_CURRENT_BINARY_DIR}/orvex.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/orvex.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)
# The static engine is orvex-static.pc too, which names its archive by path: beside a liborvex.so
# (orvex-dev holds both, and its orvex.pc is the shared engine's) the linker would take the latter.
if(NOT BUILD_SHARED_LIBS)
    set(ORVEX_PC_ENGINE "\${libdir}/liborvex.a")
    configure_file(cmake/orvex.pc.in ${CMAKE_CURRENT_BINARY_DIR}/orvex-static.pc @ONLY)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/orvex-static.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT dev)
endif()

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
# orvex_package_docs(COMPONENT PACKAGE FOLDER): what every Debian package carries in
# share/doc/PACKAGE, the copyright in the machine-readable format and the changelog compressed
# without a time stamp, from FOLDER. Only in the package: a plain install of the build leaves them out.
function(orvex_package_docs component package folder)
    set(changelog ${CMAKE_CURRENT_BINARY_DIR}/${package}-changelog/changelog.gz)
    file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${package}-changelog)
    execute_process(COMMAND gzip -9nc ${folder}/changelog OUTPUT_FILE ${changelog})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${folder}/changelog)
    install(FILES ${folder}/copyright ${changelog} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package}
        COMPONENT ${component} EXCLUDE_FROM_ALL)
endfunction()

# The game: games/vexmire3d (where Debian keeps games), its content in share/vexmire3d/Data (where
# the game looks for it when its working folder has none) and a menu entry.
if(TARGET vexmire3d)
    install(TARGETS vexmire3d RUNTIME DESTINATION games COMPONENT game)
    install(DIRECTORY ${CMAKE_BINARY_DIR}/Data DESTINATION ${CMAKE_INSTALL_DATADIR}/vexmire3d COMPONENT game)
    install(FILES game/vexmire3d.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT game)
    # The menu entry's icon.
    foreach(size 64 256)
        install(FILES game/icons/vexmire3d-${size}.png RENAME vexmire3d.png COMPONENT game
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
endif()

# The Debian packages, made from the static build: cpack -G DEB in the build folder, or the target
# package_deb, writes them into package/.
#   vexmire3d    the game, its content and menu entry (where the game is built)
#   orvex-tools  the content tools
#   orvex-dev    what a game is built with: the headers, the static engine and the shared one's
#                link, the CMake and pkg-config files, the reference and the examples' sources
#   liborvex4    the shared engine, which games built on it need at run time
# The shared engine comes from its own build folder (ORVEX_SHARED_BUILD_DIR, scripts/build.sh
# shared): packaging/cpack_project.cmake installs it after this one into the same two packages.
set(ORVEX_SHARED_BUILD_DIR ${PROJECT_SOURCE_DIR}/build-shared CACHE PATH
    "The shared engine's build folder that e2e.package_shared installs and orvex-dev packs")
if(NOT BUILD_SHARED_LIBS)
    set(CPACK_GENERATOR DEB)
    # The name of CPack's own working folders; every package has a name of its own.
    set(CPACK_PACKAGE_NAME orvex)
    set(CPACK_PACKAGE_VENDOR "Orvex")
    set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/cpack_project.cmake)
    set(CPACK_ORVEX_SHARED_BUILD_DIR ${ORVEX_SHARED_BUILD_DIR})
    set(CPACK_ORVEX_SOURCE_DIR ${PROJECT_SOURCE_DIR})
    # Installed programs and libraries carry no debugging sections (Debian's policy; lintian checks it).
    set(CPACK_STRIP_FILES ON)
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    set(CPACK_DEB_COMPONENT_INSTALL ON)
    set(CPACK_COMPONENTS_ALL dev runtime)
    set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Orvex developers <vexmire3d@orvex.example.org>")
    # The libraries the programs link (SDL2, FreeType, ...) become the packages' dependencies.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
    # Each package's description starts with its own summary line, so no summary is shared (CPack
    # puts CPACK_PACKAGE_DESCRIPTION_SUMMARY before every package's text); the lines after it are
    # short enough for the package tools.

    if(TARGET vexmire3d)
        list(APPEND CPACK_COMPONENTS_ALL game)
        set(CPACK_DEBIAN_GAME_PACKAGE_NAME vexmire3d)
        set(CPACK_DEBIAN_GAME_FILE_NAME DEB-DEFAULT)
        set(CPACK_DEBIAN_GAME_PACKAGE_SECTION games)
        set(CPACK_DEBIAN_GAME_DESCRIPTION "Vexmire 3D, a 3D platform game on the Orvex engine
Climb ladders and ropes through levels of brick and clay
and collect the gold chests, seen from a fixed camera or a fly camera.")
        orvex_package_docs(game vexmire3d ${PROJECT_SOURCE_DIR}/game)
    endif()

    # The content tools; orvex-guiskin's default face is DejaVu Sans.
    if(TARGET orvex-view)
        list(APPEND CPACK_COMPONENTS_ALL tools)
        set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME orvex-tools)
        set(CPACK_DEBIAN_TOOLS_FILE_NAME DEB-DEFAULT)
        set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION devel)
        set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS fonts-dejavu-core)
        set(CPACK_COMPONENT_TOOLS_DESCRIPTION
            "Content tools of the Orvex engine: model import and viewer, fonts, GUI skin, sky box")
        set(CPACK_DEBIAN_TOOLS_DESCRIPTION "Content tools of the Orvex game engine
orvex-import converts glTF 2.0, OBJ, 3DS, Collada, PLY, STL and FBX models
into the engine's scenes and meshes, reading each in a confined process of
its own; orvex-view shows them; orvex-font, orvex-guiskin and orvex-sky make
fonts, the GUI skin and sky boxes.")
        orvex_package_docs(tools orvex-tools ${PROJECT_SOURCE_DIR}/packaging/orvex-tools)
    endif()

    # The engine for a game's developer. The shared library's package is named after its SONAME
    # (liborvex.so.4) and carries a shlibs file (packaging/cpack_project.cmake), so what links it
    # depends on it; orvex-dev holds its link liborvex.so and needs what the config file and
    # orvex.pc find again.
    set(ORVEX_RUNTIME_PACKAGE liborvex${PROJECT_VERSION_MAJOR})
    set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${ORVEX_RUNTIME_PACKAGE})
    set(CPACK_DEBIAN_RUNTIME_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
    set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "Orvex game engine, shared library
The Orvex engine gives a game its window and input, OpenGL drawing,
textures, meshes, scenes, fonts and text in every script, a GUI and
sound. This package holds the shared library that games built on it run with.")
    orvex_package_docs(runtime ${ORVEX_RUNTIME_PACKAGE} ${PROJECT_SOURCE_DIR}/packaging/${ORVEX_RUNTIME_PACKAGE})
    set(CPACK_DEBIAN_DEV_PACKAGE_NAME orvex-dev)
    set(CPACK_DEBIAN_DEV_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
    set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "${ORVEX_RUNTIME_PACKAGE} (= ${PROJECT_VERSION}), libgl-dev, \
libglu1-mesa-dev, libx11-dev, libsdl2-dev, libsdl2-image-dev, libsdl2-mixer-dev, libfreetype-dev, \
libfontconfig-dev, libharfbuzz-dev, libfribidi-dev, libturbojpeg0-dev, libpng-dev, libgif-dev, pkg-config")
    set(CPACK_DEBIAN_DEV_PACKAGE_SUGGESTS "cmake, orvex-tools")
    set(CPACK_DEBIAN_DEV_DESCRIPTION "Orvex game engine, development files
The Orvex engine gives a game its window and input, OpenGL drawing,
textures, meshes, scenes, fonts and text in every script, a GUI and
sound. This package holds what a game is built with: the headers, the
static library and the link to the shared one, find_package(Orvex) and
orvex.pc, the HTML reference and the examples' sources.")
    orvex_package_docs(dev orvex-dev ${PROJECT_SOURCE_DIR}/packaging/orvex-dev)

    include(CPack)
    # The shared engine's folder is brought up to date first where it is configured; the reference
    # is built where doxygen is installed.
    add_custom_target(package_deb
        COMMAND sh -c "if [ -f \"$1/CMakeCache.txt\" ]; then \"$2\" --build \"$1\"; fi" sh
            ${ORVEX_SHARED_BUILD_DIR} ${CMAKE_COMMAND}
        COMMAND ${CMAKE_CPACK_COMMAND} -G DEB --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
        COMMENT "Building the Debian packages in package/"
        VERBATIM)
    foreach(target vexmire3d content orvex orvex_os orvex_main ${ORVEX_CONTENT_TOOLS})
        if(TARGET ${target})
            add_dependencies(package_deb ${target})
        endif()
    endforeach()
    find_package(Doxygen QUIET)
    if(DOXYGEN_FOUND)
        add_dependencies(package_deb docs)
    endif()
endif()
