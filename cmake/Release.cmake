# The release, read from the Debian source package where each fact stands once: the version and
# date from the changelog's top entry, who makes it and where it lives from the control file.
# Sets ZIRBOLAT_VERSION, ZIRBOLAT_RELEASE_DATE (YYYY-MM-DD), ZIRBOLAT_SOURCE_DATE_EPOCH (the
# changelog's moment in seconds since 1970), ZIRBOLAT_CONTACT ("Name <mail>"),
# ZIRBOLAT_VENDOR (the name alone), ZIRBOLAT_HOMEPAGE, ZIRBOLAT_COPYRIGHT (years and holder, from
# the copyright file's stanza for all files) and ZIRBOLAT_APP_ID (the name of the desktop entry,
# by which desktops know the program's windows).
set(ZIRBOLAT_APP_ID zirbolat)
set(debian ${CMAKE_CURRENT_LIST_DIR}/../debian)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${debian}/changelog ${debian}/control ${debian}/copyright)

file(STRINGS ${debian}/changelog top LIMIT_COUNT 1)
# A binary package built for one Debian release carries an entry of its own on top, which appends
# the release to the version (1.0.0~deb12u1): the release's version is the part before it.
if(NOT top MATCHES "^zirbolat \\(([0-9]+\\.[0-9]+\\.[0-9]+)(~deb[0-9]+u[0-9]+)?\\) ")
    message(FATAL_ERROR "debian/changelog: no version in its first line: ${top}")
endif()
set(ZIRBOLAT_VERSION ${CMAKE_MATCH_1})
file(STRINGS ${debian}/changelog trailer REGEX "^ -- " LIMIT_COUNT 1)
if(NOT trailer MATCHES ", ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    message(FATAL_ERROR "debian/changelog: no date in its first entry: ${trailer}")
endif()
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months ${CMAKE_MATCH_2} month)
math(EXPR month "${month} + 1" OUTPUT_FORMAT DECIMAL)
string(LENGTH "${month}" digits)
string(LENGTH "${CMAKE_MATCH_1}" day_digits)
set(day ${CMAKE_MATCH_1})
if(digits EQUAL 1)
    set(month 0${month})
endif()
if(day_digits EQUAL 1)
    set(day 0${day})
endif()
set(ZIRBOLAT_RELEASE_DATE ${CMAKE_MATCH_3}-${month}-${day})
# The moment itself, as SOURCE_DATE_EPOCH gives it: every time in an archive of the release. (The
# release is built on Debian, where the script that the build scripts use reads it.)
execute_process(COMMAND ${CMAKE_CURRENT_LIST_DIR}/../scripts/source-date-epoch.sh
    OUTPUT_VARIABLE ZIRBOLAT_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE)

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
