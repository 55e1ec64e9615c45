# Installs the documents of one build folder into a scratch prefix and checks what lands under
# share/doc/orvex: the pages, the picture, every example's source, and the HTML reference when
# the build folder holds one.
#   cmake -DBUILD_DIR=<build> -DSOURCE_DIR=<source> -DPREFIX=<scratch> -P install_check.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} -DCMAKE_INSTALL_PREFIX=${PREFIX} -P ${BUILD_DIR}/docs/cmake_install.cmake
    RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "installing the documents failed: ${result}")
endif()
set(doc ${PREFIX}/share/doc/orvex)
foreach(page mainpage.md writing-a-game.md formats.md sky.png)
    if(NOT EXISTS ${doc}/${page})
        message(FATAL_ERROR "${page} is not installed under share/doc/orvex")
    endif()
endforeach()
file(GLOB examples RELATIVE ${SOURCE_DIR}/examples ${SOURCE_DIR}/examples/*.cpp)
if(NOT examples)
    message(FATAL_ERROR "no example sources in ${SOURCE_DIR}/examples")
endif()
foreach(example ${examples})
    if(NOT EXISTS ${doc}/examples/${example})
        message(FATAL_ERROR "examples/${example} is not installed")
    endif()
endforeach()
if(EXISTS ${BUILD_DIR}/docs/html/index.html AND NOT EXISTS ${doc}/html/index.html)
    message(FATAL_ERROR "the HTML reference was built but is not installed")
endif()
file(REMOVE_RECURSE ${PREFIX})
