# How the program ships, packed by CPack from what `cmake --install` installs: on Windows a
# portable zip with the libraries it loads; on Linux a Debian package that depends on the
# distribution's Qt.
set(CPACK_PACKAGE_NAME zirbolat)
set(CPACK_PACKAGE_VENDOR "The Zirbolat developers")
set(CPACK_PACKAGE_CONTACT "The Zirbolat developers <zirbolat@example.org>")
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
    include(${CMAKE_CURRENT_LIST_DIR}/WindowsRuntime.cmake)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME "zirbolat-${PROJECT_VERSION}-win64")
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
    set(CPACK_GENERATOR DEB)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # zirbolat_<version>_<architecture>.deb
    set(CPACK_DEBIAN_PACKAGE_SECTION education)
    set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
    # The libraries it links, as dpkg-shlibdeps finds them, and what Qt loads at run time
    # without linking: the X11 platform plugin, and the fonts that stand in for Arial.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation2")
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)
endif()
include(CPack)
