# What zirbolat.exe loads besides the system: the Qt libraries and plugins and the compiler's
# runtime libraries, installed flat beside it, with their licences. Unpacked into an empty folder,
# the release starts with no other installation.
set(qt_libraries $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets>)
install(FILES ${qt_libraries} DESTINATION .)
# The plugins, taken from the folders Qt loads them from (Qt 6.8 imports no targets for them).
# The style has the system's theme draw the controls: from Qt 6.7 on it is in the modern Windows
# style plugin.
set(qt_plugins ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS})
set(style_library qmodernwindowsstyle.dll)
if(NOT EXISTS ${qt_plugins}/styles/${style_library})
    set(style_library qwindowsvistastyle.dll)
endif()
install(FILES ${qt_plugins}/platforms/qwindows.dll DESTINATION platforms)
install(FILES ${qt_plugins}/styles/${style_library} DESTINATION styles)
# The installed copies, not the originals, lose their debug sections (the program itself with
# `cmake --install --strip`).
set(qt_binaries Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll platforms/qwindows.dll
    styles/${style_library})
set(binaries ${qt_binaries})

# The licences: the program's own; Qt's LGPL 3 (a supplement to the GPL 3) with where the source
# of these Qt libraries is; and the notice of every third-party component that Qt's build put
# into them, made from its attribution files and bill of materials. The Qt that
# scripts/build-qt-windows.sh builds keeps all three beside it.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
install(FILES /usr/share/common-licenses/LGPL-3 DESTINATION licenses RENAME LGPL-3.txt)
install(FILES /usr/share/common-licenses/GPL-3 DESTINATION licenses RENAME GPL-3.txt)
file(GLOB qt_sbom ${QT6_INSTALL_PREFIX}/sbom/*.spdx)
set(qt_attributions ${QT6_INSTALL_PREFIX}/attributions)
if(NOT EXISTS ${QT6_INSTALL_PREFIX}/SOURCE.txt OR NOT EXISTS ${qt_attributions} OR NOT qt_sbom)
    message(FATAL_ERROR "${QT6_INSTALL_PREFIX}: no SOURCE.txt, attributions or sbom; the "
                        "release bundles the Qt that scripts/build-qt-windows.sh builds")
endif()
file(READ ${QT6_INSTALL_PREFIX}/SOURCE.txt QT_SOURCE)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/Qt.txt.in licenses/Qt.txt @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/licenses/Qt.txt DESTINATION licenses)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(qt_notices ${PROJECT_SOURCE_DIR}/packaging/windows/qt-notices.py)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${qt_notices})
file(REMOVE_RECURSE ${CMAKE_CURRENT_BINARY_DIR}/licenses/qt)
execute_process(COMMAND ${Python3_EXECUTABLE} ${qt_notices} ${qt_sbom} ${qt_attributions}
                        ${CMAKE_CURRENT_BINARY_DIR}/licenses/qt ${qt_binaries}
                COMMAND_ERROR_IS_FATAL ANY)
install(DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/licenses/qt/ DESTINATION licenses)

# MinGW's runtime libraries, which the program and Qt's libraries load (libssp for the stack
# protector), with the copyright files of the Debian packages they come from: the GCC runtime
# library exception, and winpthreads' own licence. MSVC builds need the Visual C++ runtime
# installed instead.
if(MINGW)
    foreach(runtime libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll libssp-0.dll)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
                        OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(NOT IS_ABSOLUTE "${found}")
            message(FATAL_ERROR "${runtime} not found beside ${CMAKE_CXX_COMPILER}")
        endif()
        file(REAL_PATH "${found}" found)
        install(FILES "${found}" DESTINATION .)
        list(APPEND binaries ${runtime})
        execute_process(COMMAND dpkg-query -S "${found}" OUTPUT_VARIABLE owner
                        OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE unknown)
        string(REGEX REPLACE ":.*" "" owner "${owner}")
        if(unknown OR NOT EXISTS /usr/share/doc/${owner}/copyright)
            message(FATAL_ERROR "no Debian copyright file for ${found}")
        endif()
        install(FILES /usr/share/doc/${owner}/copyright DESTINATION licenses
                RENAME ${owner}.txt)
    endforeach()
endif()

if(CMAKE_STRIP)
    list(TRANSFORM binaries PREPEND "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/")
    install(CODE "
        foreach(binary ${binaries})
            execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\${binary}\"
                            COMMAND_ERROR_IS_FATAL ANY)
        endforeach()")
endif()
