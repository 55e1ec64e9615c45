# orvex_os on the web: the units of engine/os that need no system library (files, folders, the
# clock and memory, the headless platform, the picture checks) and the web platform of this
# folder in place of the SDL2, FreeType and decoder units. What every program on the engine then
# links with (on Orvex::orvex, so a game found through find_package(Orvex) gets it too): ASYNCIFY,
# so the main loop can wait for the browser's frames; the JavaScript of library_orvex.js; IDBFS for
# the saved files; WebGL 1.
set(ORVEX_OS_SOURCES files.cpp paths.cpp system.cpp headless.cpp padscript.cpp picture_guard.cpp)
list(TRANSFORM ORVEX_OS_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/../)
file(GLOB ORVEX_WEB_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_library(orvex_os STATIC ${ORVEX_OS_SOURCES} ${ORVEX_WEB_SOURCES})
target_include_directories(orvex_os PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/include)
target_include_directories(orvex_os BEFORE PRIVATE ${ORVEX_GPU_DOOR})

set(ORVEX_WEB_LIBRARY ${CMAKE_CURRENT_LIST_DIR}/library_orvex.js)
set(ORVEX_WEB_LIBRARY_DESTINATION ${CMAKE_INSTALL_DATADIR}/orvex)
install(FILES ${ORVEX_WEB_LIBRARY} DESTINATION ${ORVEX_WEB_LIBRARY_DESTINATION} COMPONENT dev)
set(ORVEX_WEB_LIBRARY_DEPENDS
    "$<BUILD_INTERFACE:${ORVEX_WEB_LIBRARY}>$<INSTALL_INTERFACE:$<INSTALL_PREFIX>/${ORVEX_WEB_LIBRARY_DESTINATION}/library_orvex.js>")
set(ORVEX_WEB_LINK_OPTIONS
    # The calls into the page that wait for it (a frame, a timer, a picture decoded).
    -sASYNCIFY "-sASYNCIFY_IMPORTS=['orvex_web_next_frame','orvex_web_sleep','orvex_web_decode_picture']"
    -sASYNCIFY_STACK_SIZE=65536
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864
    -sMIN_WEBGL_VERSION=1 -sMAX_WEBGL_VERSION=1
    -sFORCE_FILESYSTEM=1 -lidbfs.js "-sEXPORTED_RUNTIME_METHODS=['FS']"
    -sENVIRONMENT=web
    "SHELL:--js-library ${ORVEX_WEB_LIBRARY_DEPENDS}")
