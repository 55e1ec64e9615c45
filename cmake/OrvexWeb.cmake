# What a game built with Emscripten for the web needs beyond Orvex::orvex and Orvex::main (whose
# compile and link options bring the web platform: ASYNCIFY, exceptions, WebGL 1, IndexedDB):
#   orvex_web_data(TARGET FOLDER)   the game's Data folder, packed beside TARGET.js as TARGET.data
#                                   and put at /Data before the program starts (the working folder
#                                   is /, so "Data\..." names find it)
# Installed with the CMake package; find_package(Orvex) includes it in a build with Emscripten.
function(orvex_web_data target folder)
    get_filename_component(folder "${folder}" ABSOLUTE)
    target_link_options(${target} PRIVATE "SHELL:--preload-file ${folder}@/Data")
    # The package is written at link time: a changed Data folder is packed again by a new link.
    file(GLOB_RECURSE data_files CONFIGURE_DEPENDS "${folder}/*")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${data_files})
endfunction()
