# What zirbolat.exe loads besides the system: the Qt libraries and plugins and the compiler's
# runtime libraries, installed flat beside it, with their licences. Unpacked into an empty folder,
# the release starts with no other installation.
set(qt_libraries $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets>)
install(FILES ${qt_libraries} DESTINATION .)
install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION platforms)
install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> DESTINATION styles)
# The installed copies, not the originals, lose their debug sections (the program itself with
# `cmake --install --strip`).
set(binaries Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll platforms/qwindows.dll
    styles/qwindowsvistastyle.dll)

# The licences: the program's own, and Qt's LGPL 3 (a supplement to the GPL 3) with where the
# source of these Qt libraries is. The Qt built by scripts/build-qt-windows.sh names its source.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
install(FILES /usr/share/common-licenses/LGPL-3 DESTINATION licenses RENAME LGPL-3.txt)
install(FILES /usr/share/common-licenses/GPL-3 DESTINATION licenses RENAME GPL-3.txt)
set(qt_source_file ${QT6_INSTALL_PREFIX}/SOURCE.txt)
if(EXISTS ${qt_source_file})
    file(READ ${qt_source_file} QT_SOURCE)
else()
    set(QT_SOURCE "Qt ${Qt6_VERSION} as published by the Qt Project: https://download.qt.io/archive/qt/")
endif()
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/Qt.txt.in licenses/Qt.txt @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/licenses/Qt.txt DESTINATION licenses)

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
