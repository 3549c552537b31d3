# How the program ships on Windows, packed from what `cmake --install` installs: a portable zip
# with the libraries it loads and their licences, and a setup. (On Linux it ships as the Debian
# package that debian/ describes: scripts/build-deb.sh.)
if(WIN32)
    # The release folder as `cmake --install --strip` fills it, and from it the portable zip
    # (zirbolat-<version>-win64.zip) and, with wixl, the setup (zirbolat-<version>-win64.msi):
    # both hold the very same files; beside them the source of all they hold
    # (zirbolat-<version>-win64-sources.tar). The same sources give the same bytes: the strip
    # tool writes the release's time into each executable (SOURCE_DATE_EPOCH) and the archives
    # hold no time of the build.
    include(${CMAKE_CURRENT_LIST_DIR}/WindowsRuntime.cmake)
    find_program(ZIP zip REQUIRED)
    set(release ${CMAKE_BINARY_DIR}/release)
    set(release_name zirbolat-${PROJECT_VERSION}-win64)
    find_program(WIXL wixl)
    # The zip and the setup are packed from the release folder by a script written into the
    # build folder (pack-release.cmake), with which scripts/sign-windows.sh packs them again
    # around the signed program.
    configure_file(${CMAKE_CURRENT_LIST_DIR}/PackRelease.cmake.in ${CMAKE_BINARY_DIR}/pack-release.cmake
        @ONLY)
    add_custom_target(windows_release
        COMMAND ${CMAKE_COMMAND} -E rm -rf ${release} ${CMAKE_BINARY_DIR}/${release_name}.zip
        COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${ZIRBOLAT_SOURCE_DATE_EPOCH}
                ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --prefix ${release} --strip
        COMMAND ${CMAKE_COMMAND} -DRELEASE=${release} -DOUTPUT=${CMAKE_BINARY_DIR}
                -P ${CMAKE_BINARY_DIR}/pack-release.cmake
        # The corresponding source, beside the zip and the setup.
        COMMAND ${PROJECT_SOURCE_DIR}/packaging/windows/make-sources.sh
                ${CMAKE_BINARY_DIR}/${release_name}-sources.tar ${QT6_INSTALL_PREFIX} ${PROJECT_VERSION}
        DEPENDS zirbolat VERBATIM)
    add_feature_info(windows_setup WIXL "the Windows setup (wixl)")
    set(artifacts "ZIRBOLAT_WINDOWS_ARCHIVE=${CMAKE_BINARY_DIR}/${release_name}.zip\n")
    string(APPEND artifacts "ZIRBOLAT_WINDOWS_SOURCES=${CMAKE_BINARY_DIR}/${release_name}-sources.tar\n")
    if(WIXL)
        string(APPEND artifacts "ZIRBOLAT_WINDOWS_SETUP=${CMAKE_BINARY_DIR}/${release_name}.msi\n")
    endif()
    if(TARGET uia_client)
        add_dependencies(windows_release uia_client)
        string(APPEND artifacts "ZIRBOLAT_WINDOWS_UIA_CLIENT=$<TARGET_FILE:uia_client>\n")
    endif()
    # What `windows_release` makes here, by name, for the scripts that build and test it: one
    # NAME=PATH line each.
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/artifacts.txt CONTENT "${artifacts}")
endif()
