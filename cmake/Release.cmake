# The release, read from the Debian source package where each fact stands once: the version and
# date from the changelog's top entry, who makes it and where it lives from the control file.
# Sets ZIRBOLAT_VERSION, ZIRBOLAT_RELEASE_DATE (YYYY-MM-DD), ZIRBOLAT_SOURCE_DATE_EPOCH (the
# changelog's moment in seconds since 1970), ZIRBOLAT_CONTACT ("Name <mail>"),
# ZIRBOLAT_VENDOR (the name alone), ZIRBOLAT_HOMEPAGE, ZIRBOLAT_COPYRIGHT (years and holder, from
# the copyright file's stanza for all files) and ZIRBOLAT_APP_ID (the name of the desktop entry,
# by which desktops know the program's windows).
#
# The changelog is read by CMake itself (DebianChangelog.cmake), where the scripts read it with
# dpkg-parsechangelog: configuring runs no program for it.
include(${CMAKE_CURRENT_LIST_DIR}/DebianChangelog.cmake)

set(ZIRBOLAT_APP_ID zirbolat)
cmake_path(SET debian NORMALIZE ${CMAKE_CURRENT_LIST_DIR}/../debian)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${debian}/changelog ${debian}/control ${debian}/copyright)

read_changelog(${debian}/changelog changelog)
set(ZIRBOLAT_VERSION ${changelog_version})
if(NOT ZIRBOLAT_VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+$")
    message(FATAL_ERROR "debian/changelog: the version ${ZIRBOLAT_VERSION} is not MAJOR.MINOR.PATCH")
endif()
set(ZIRBOLAT_RELEASE_DATE ${changelog_date})
# The moment itself, as SOURCE_DATE_EPOCH gives it: every time in an archive of the release.
set(ZIRBOLAT_SOURCE_DATE_EPOCH ${changelog_epoch})

file(STRINGS ${debian}/control maintainer REGEX "^Maintainer: " LIMIT_COUNT 1)
string(REGEX REPLACE "^Maintainer: " "" ZIRBOLAT_CONTACT "${maintainer}")
string(REGEX REPLACE " <.*" "" ZIRBOLAT_VENDOR "${ZIRBOLAT_CONTACT}")
file(STRINGS ${debian}/control homepage REGEX "^Homepage: " LIMIT_COUNT 1)
string(REGEX REPLACE "^Homepage: " "" ZIRBOLAT_HOMEPAGE "${homepage}")
file(STRINGS ${debian}/copyright copyright REGEX "^(Files|Copyright): ")
list(FIND copyright "Files: *" all_files)
math(EXPR all_files "${all_files} + 1")
list(GET copyright ${all_files} copyright)
if(NOT copyright MATCHES "^Copyright: ([0-9].*)")
    message(FATAL_ERROR "debian/copyright: no Copyright line for Files: *")
endif()
set(ZIRBOLAT_COPYRIGHT ${CMAKE_MATCH_1})
