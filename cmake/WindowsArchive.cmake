# The Windows release: zirbolat.exe with the Qt libraries and plugins it loads and the compiler's
# runtime libraries, installed flat and packed by CPack as zirbolat-<version>-win64.zip. Unpacked
# into an empty folder, it starts with no other installation.
install(TARGETS zirbolat RUNTIME DESTINATION . RUNTIME_DEPENDENCY_SET zirbolat_libraries)
install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION platforms)
install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> DESTINATION styles)

# The libraries the program loads: Qt's and the compiler's runtime; the system's own stay out.
get_target_property(qt_core_location Qt6::Core IMPORTED_LOCATION_RELEASE)
if(NOT qt_core_location)
    get_target_property(qt_core_location Qt6::Core IMPORTED_LOCATION)
endif()
get_filename_component(qt_binaries "${qt_core_location}" DIRECTORY)
set(library_directories "${qt_binaries}")
if(MINGW)
    foreach(runtime libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll libssp-0.dll)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
                        OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(IS_ABSOLUTE "${found}")
            get_filename_component(found_directory "${found}" DIRECTORY)
            list(APPEND library_directories "${found_directory}")
        endif()
    endforeach()
    list(REMOVE_DUPLICATES library_directories)
    if(CMAKE_CROSSCOMPILING)
        set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
        set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
        find_program(pe_objdump NAMES ${CMAKE_CXX_COMPILER_TARGET}-objdump x86_64-w64-mingw32-objdump
                     REQUIRED)
        set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND ${pe_objdump})
    endif()
endif()
install(RUNTIME_DEPENDENCY_SET zirbolat_libraries DESTINATION .
    PRE_INCLUDE_REGEXES "^[Qq]t6.*\\.dll$" "^lib.*\\.dll$"
    PRE_EXCLUDE_REGEXES ".*"
    DIRECTORIES ${library_directories})

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME zirbolat)
set(CPACK_PACKAGE_FILE_NAME "zirbolat-${PROJECT_VERSION}-win64")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
include(CPack)
