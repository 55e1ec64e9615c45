# The build with Emscripten (emcmake, or the preset web): the engine on the web platform
# (engine/os/web) and the gles2 backend, the only one WebGL 1 runs. The system's libraries are
# the desktop's and do not link into WebAssembly; the game's content is made by the content tool
# built for this machine (build-web/host), and packed beside the game.
set(ORVEX_GPU gles2 CACHE STRING "WebGL 1 is OpenGL ES 2: the gles2 backend" FORCE)
# Tests, benchmarks and the content tools run on this machine, not in a browser.
set(ORVEX_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(ORVEX_BUILD_BENCH OFF CACHE BOOL "" FORCE)
# Without it every throw aborts: the engine's guards catch what a game's procedures throw.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
include(${CMAKE_CURRENT_LIST_DIR}/OrvexWeb.cmake)

# The content tool and its Data folder, built for this machine with its own compiler.
if(ORVEX_BUILD_GAME OR ORVEX_BUILD_EXAMPLES)
    include(ExternalProject)
    set(ORVEX_HOST_DIR ${CMAKE_BINARY_DIR}/host)
    ExternalProject_Add(orvex_host_content
        SOURCE_DIR ${PROJECT_SOURCE_DIR}
        BINARY_DIR ${ORVEX_HOST_DIR}
        CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DORVEX_BUILD_TESTS=OFF -DORVEX_BUILD_BENCH=OFF
            -DORVEX_BUILD_EXAMPLES=OFF
        BUILD_COMMAND ${CMAKE_COMMAND} --build ${ORVEX_HOST_DIR} --target content
        INSTALL_COMMAND ""
        # The content step itself knows when its inputs changed.
        BUILD_ALWAYS ON
        BUILD_BYPRODUCTS ${ORVEX_HOST_DIR}/tools/data.stamp)
    set(ORVEX_WEB_DATA ${ORVEX_HOST_DIR}/Data)
    add_custom_target(content DEPENDS orvex_host_content)
endif()
