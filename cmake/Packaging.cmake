# How the program ships, packed from what `cmake --install` installs: on Windows a portable zip
# with the libraries it loads and their licences, and a setup; on Linux a Debian package (CPack's)
# that depends on the distribution's Qt.
set(CPACK_PACKAGE_NAME zirbolat)
set(CPACK_PACKAGE_VENDOR ${ZIRBOLAT_VENDOR})
set(CPACK_PACKAGE_CONTACT ${ZIRBOLAT_CONTACT})
set(CPACK_PACKAGE_HOMEPAGE_URL ${ZIRBOLAT_HOMEPAGE})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "simulation of a two-digit distance counter")
set(CPACK_PACKAGE_DESCRIPTION "\
Zirbolat simulates the two-digit distance counter of a vehicle. Its window
shows a heading with a Start and a Close button. Start draws two large red
digits onto the window and counts them from 0 0 to 9 9, one state every 100
milliseconds, while the window stays responsive; Close ends the program.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_STRIP_FILES ON)

if(WIN32)
    # The release folder as `cmake --install --strip` fills it, and from it the portable zip
    # (zirbolat-<version>-win64.zip) and, with wixl, the setup (zirbolat-<version>-win64.msi):
    # both hold the very same files.
    include(${CMAKE_CURRENT_LIST_DIR}/WindowsRuntime.cmake)
    set(release ${CMAKE_BINARY_DIR}/release)
    set(release_name zirbolat-${PROJECT_VERSION}-win64)
    set(release_commands
        COMMAND ${CMAKE_COMMAND} -E rm -rf ${release} ${CMAKE_BINARY_DIR}/${release_name}.zip
        COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --prefix ${release} --strip
        COMMAND ${CMAKE_COMMAND} -E chdir ${release}
                ${CMAKE_COMMAND} -E tar cf ${CMAKE_BINARY_DIR}/${release_name}.zip --format=zip .)
    find_program(WIXL wixl)
    if(WIXL)
        list(APPEND release_commands COMMAND ${PROJECT_SOURCE_DIR}/packaging/windows/make-msi.sh
             ${release} ${PROJECT_VERSION} ${CMAKE_BINARY_DIR}/${release_name}.msi)
    endif()
    add_custom_target(windows_release ${release_commands} DEPENDS zirbolat VERBATIM)
    add_feature_info(windows_setup WIXL "the Windows setup (wixl)")
    set(artifacts "ZIRBOLAT_WINDOWS_ARCHIVE=${CMAKE_BINARY_DIR}/${release_name}.zip\n")
    if(WIXL)
        string(APPEND artifacts "ZIRBOLAT_WINDOWS_SETUP=${CMAKE_BINARY_DIR}/${release_name}.msi\n")
    endif()
    if(TARGET uia_client)
        add_dependencies(windows_release uia_client)
        string(APPEND artifacts "ZIRBOLAT_WINDOWS_UIA_CLIENT=$<TARGET_FILE:uia_client>\n")
    endif()
else()
    set(CPACK_GENERATOR DEB)
    find_program(DPKG dpkg)
    if(DPKG)
        execute_process(COMMAND ${DPKG} --print-architecture OUTPUT_VARIABLE architecture
            OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
        set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${architecture})
        set(CPACK_DEBIAN_FILE_NAME zirbolat_${PROJECT_VERSION}_${architecture}.deb)
        # The log of the package's build, which scripts/build-deb.sh writes.
        set(artifacts "ZIRBOLAT_DEB=${CMAKE_BINARY_DIR}/${CPACK_DEBIAN_FILE_NAME}\n")
        string(APPEND artifacts "ZIRBOLAT_DEB_BUILD_LOG=${CMAKE_BINARY_DIR}/build.log\n")
    endif()
    set(CPACK_DEBIAN_PACKAGE_SECTION education)
    set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
    # The libraries it links, as dpkg-shlibdeps finds them, and what Qt loads at run time
    # without linking: the X11 platform plugin, and the fonts that stand in for Arial (Liberation
    # 2: fonts-liberation2 on Debian 12, fonts-liberation from Debian 13 on). One package serves
    # Debian 12 and 13: Debian 13's Qt libraries provide the names that Debian 12's have.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation2 | fonts-liberation (>= 1:2)")
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)
endif()
include(CPack)
# What `windows_release` or `cpack` makes here, by name, for the scripts that build and test it:
# one NAME=PATH line each.
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/artifacts.txt CONTENT "${artifacts}")
