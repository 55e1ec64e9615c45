# What a game built with Emscripten for the web needs beyond Orvex::orvex and Orvex::main (whose
# compile and link options bring the web platform: ASYNCIFY, exceptions, WebGL 1, IndexedDB):
#   orvex_web_data(TARGET FOLDER)   the game's Data folder, packed beside TARGET.js as TARGET.data
#                                   and put at /Data before the program starts (the working folder
#                                   is /, so "Data\..." names find it)
#   orvex_web_page(TARGET)          a page that runs it, TARGET.html with page.js, beside TARGET.js:
#                                   the folder is then ready to serve (ORVEX_WEB_PAGE_DIR holds the
#                                   page it starts from)
# Installed with the CMake package; find_package(Orvex) includes it in a build with Emscripten.
if(NOT ORVEX_WEB_PAGE_DIR)
    set(ORVEX_WEB_PAGE_DIR ${CMAKE_CURRENT_LIST_DIR}/../web)
endif()

function(orvex_web_data target folder)
    get_filename_component(folder "${folder}" ABSOLUTE)
    target_link_options(${target} PRIVATE "SHELL:--preload-file ${folder}@/Data")
    # The package is written at link time: a changed Data folder is packed again by a new link.
    file(GLOB_RECURSE data_files CONFIGURE_DEPENDS "${folder}/*")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${data_files})
endfunction()

function(orvex_web_page target)
    # The page names the program it loads; its title is the target's name until one edits it.
    file(READ ${ORVEX_WEB_PAGE_DIR}/index.html page)
    string(REPLACE "data-program=\"game\"" "data-program=\"${target}\"" page "${page}")
    string(REPLACE "<title>My game</title>" "<title>${target}</title>" page "${page}")
    set(made ${CMAKE_CURRENT_BINARY_DIR}/orvex_web_page/${target}.html)
    file(GENERATE OUTPUT ${made} CONTENT "${page}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ORVEX_WEB_PAGE_DIR}/index.html)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${made} $<TARGET_FILE_DIR:${target}>/${target}.html
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${ORVEX_WEB_PAGE_DIR}/page.js $<TARGET_FILE_DIR:${target}>/page.js
        VERBATIM)
endfunction()
