# read_changelog(), the top entry of a Debian changelog, read by CMake itself.
#
# CMake reads the changelog itself, as dpkg-parsechangelog reads it for the scripts
# (scripts/changelog.sh): configuring runs no other program for it, so the source configures
# where neither Debian's packaging tools nor a shell are installed. Run as a script,
#
#     cmake -DCHANGELOG=FILE -P cmake/DebianChangelog.cmake
#
# prints what it reads of FILE's top entry, one FACT=VALUE a line, with the facts that
# scripts/changelog.sh names: name, version, epoch and date.

# days_from_civil(VARIABLE YEAR MONTH DAY): the days from 1970-01-01 to that day of the Gregorian
# calendar. Counted from 1 March, a year ends with its leap day, and every 400 years (an era)
# have the same 146097 days.
function(days_from_civil variable year month day)
    if(month LESS_EQUAL 2)
        math(EXPR year "${year} - 1")
        math(EXPR month "${month} + 9")
    else()
        math(EXPR month "${month} - 3")
    endif()
    if(year LESS 0)
        math(EXPR era "(${year} - 399) / 400")
    else()
        math(EXPR era "${year} / 400")
    endif()
    math(EXPR year_of_era "${year} - ${era} * 400")
    math(EXPR day_of_year "(153 * ${month} + 2) / 5 + ${day} - 1")
    math(EXPR day_of_era
        "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
    math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
    set(${variable} ${days} PARENT_SCOPE)
endfunction()

# civil_from_days(VARIABLE DAYS): the day DAYS days after 1970-01-01 as YYYY-MM-DD, the other way
# round.
function(civil_from_days variable days)
    math(EXPR days "${days} + 719468")
    if(days LESS 0)
        math(EXPR era "(${days} - 146096) / 146097")
    else()
        math(EXPR era "${days} / 146097")
    endif()
    math(EXPR day_of_era "${days} - ${era} * 146097")
    math(EXPR year_of_era "(${day_of_era} - ${day_of_era} / 1460 + ${day_of_era} / 36524 \
- ${day_of_era} / 146096) / 365")
    math(EXPR day_of_year
        "${day_of_era} - (365 * ${year_of_era} + ${year_of_era} / 4 - ${year_of_era} / 100)")
    math(EXPR month "(5 * ${day_of_year} + 2) / 153") # from March
    math(EXPR day "${day_of_year} - (153 * ${month} + 2) / 5 + 1")
    math(EXPR year "${era} * 400 + ${year_of_era}")
    if(month LESS 10)
        math(EXPR month "${month} + 3")
    else()
        math(EXPR month "${month} - 9")
        math(EXPR year "${year} + 1")
    endif()
    if(month LESS 10)
        set(month 0${month})
    endif()
    if(day LESS 10)
        set(day 0${day})
    endif()
    set(${variable} ${year}-${month}-${day} PARENT_SCOPE)
endfunction()

# read_changelog(FILE PREFIX): the top entry of the Debian changelog FILE, in PREFIX_name (the
# source package's name), PREFIX_version (without the ~debNNuN that a build for one Debian
# release appends in an entry of its own), PREFIX_epoch (the entry's date in seconds since 1970)
# and PREFIX_date (the same date as YYYY-MM-DD, in UTC). The entry begins with "NAME (VERSION)
# DISTRIBUTION; OPTIONS" and ends with its trailer, " -- MAINTAINER  DATE", the date as RFC 2822
# writes it ("Tue, 15 Dec 2026 12:00:00 +0000"). Fails, saying why, when FILE cannot be read so.
function(read_changelog changelog prefix)
    if(NOT EXISTS "${changelog}" OR IS_DIRECTORY "${changelog}")
        message(FATAL_ERROR "${changelog}: no such file")
    endif()
    file(READ "${changelog}" text)
    if(NOT text MATCHES "^([a-z0-9][a-z0-9+.-]*) \\(([^() \t]+)\\)( +[a-z0-9+.-]+)+;")
        string(REGEX MATCH "^[^\n]*" top "${text}")
        message(FATAL_ERROR "${changelog}: its first line is not "
                            "\"NAME (VERSION) DISTRIBUTION; OPTIONS\": ${top}")
    endif()
    set(name ${CMAKE_MATCH_1})
    string(REGEX REPLACE "^(.*)~deb.*u.*$" "\\1" version "${CMAKE_MATCH_2}")

    # The trailer is the first line that begins with " -- "; the lines before it are the changes,
    # indented, or empty.
    string(FIND "${text}" "\n -- " end)
    if(end GREATER_EQUAL 0)
        string(SUBSTRING "${text}" 0 ${end} entry)
        math(EXPR end "${end} + 1")
        string(SUBSTRING "${text}" ${end} -1 trailer)
        string(REGEX MATCH "^[^\n]*" trailer "${trailer}")
    endif()
    if(end LESS 0 OR entry MATCHES "\n[^ \t\n]")
        message(FATAL_ERROR "${changelog}: its top entry has no trailer line "
                            "\" -- MAINTAINER  DATE\"")
    endif()
    string(CONCAT invalid "${changelog}: the date of its top entry is not a valid "
                          "\"Www, DD Mmm YYYY HH:MM:SS +HHMM\": ${trailer}")
    # One or two digits, and two.
    set(d "([0-9]?[0-9])")
    set(dd "([0-9][0-9])")
    # The day of the week, which says nothing more, goes first.
    string(REGEX REPLACE "^ -- .*>  ?([A-Z][a-z][a-z], *)?" "" moment "${trailer}")
    if(NOT moment MATCHES "^${d} +([A-Z][a-z][a-z]) +([0-9][0-9][0-9][0-9]) +${d}:${dd}:${dd} \
+([-+])${dd}${dd}[ \t]*$")
        message(FATAL_ERROR "${invalid}")
    endif()
    set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    list(FIND months ${CMAKE_MATCH_2} month)
    math(EXPR month "${month} + 1")
    # math() reads the numbers as decimal (08 is eight), and gives them without leading zeros.
    set(year ${CMAKE_MATCH_3})
    math(EXPR day "${CMAKE_MATCH_1}")
    math(EXPR hour "${CMAKE_MATCH_4}")
    math(EXPR minute "${CMAKE_MATCH_5}")
    math(EXPR second "${CMAKE_MATCH_6}")
    math(EXPR zone_minutes "${CMAKE_MATCH_9}")
    math(EXPR offset "${CMAKE_MATCH_7}(${CMAKE_MATCH_8} * 3600 + ${zone_minutes} * 60)")
    if(month EQUAL 0 OR hour GREATER 23 OR minute GREATER 59 OR second GREATER 59
       OR zone_minutes GREATER 59)
        message(FATAL_ERROR "${invalid}")
    endif()
    days_from_civil(days ${year} ${month} ${day})
    # A day that the month lacks (30 Feb) comes back as a day of another month.
    civil_from_days(again ${days})
    if(NOT again MATCHES "-0?${month}-0?${day}$")
        message(FATAL_ERROR "${invalid}")
    endif()
    math(EXPR epoch "${days} * 86400 + ${hour} * 3600 + ${minute} * 60 + ${second} - ${offset}")
    # The day in UTC, rounded down before 1970 as well.
    if(epoch LESS 0)
        math(EXPR days "(${epoch} - 86399) / 86400")
    else()
        math(EXPR days "${epoch} / 86400")
    endif()
    civil_from_days(date ${days})

    foreach(fact name version epoch date)
        set(${prefix}_${fact} ${${fact}} PARENT_SCOPE)
    endforeach()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
    if(NOT CHANGELOG)
        message(FATAL_ERROR "usage: cmake -DCHANGELOG=FILE -P ${CMAKE_CURRENT_LIST_FILE}")
    endif()
    cmake_path(ABSOLUTE_PATH CHANGELOG)
    read_changelog(${CHANGELOG} changelog)
    set(facts "")
    foreach(fact name version epoch date)
        string(APPEND facts "${fact}=${changelog_${fact}}\n")
    endforeach()
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo_append ${facts})
    return()
endif()
