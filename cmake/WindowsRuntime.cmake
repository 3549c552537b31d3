# What zirbolat.exe loads besides the system: the Qt libraries and plugins and the compiler's
# runtime libraries, installed flat beside it. Unpacked into an empty folder, the release starts
# with no other installation.
install(FILES $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets>
        DESTINATION .)
install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION platforms)
install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> DESTINATION styles)

# MinGW's runtime libraries, which the program and Qt's libraries load (libssp for the stack
# protector). MSVC builds need the Visual C++ runtime installed instead.
if(MINGW)
    foreach(runtime libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll libssp-0.dll)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
                        OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(NOT IS_ABSOLUTE "${found}")
            message(FATAL_ERROR "${runtime} not found beside ${CMAKE_CXX_COMPILER}")
        endif()
        install(FILES "${found}" DESTINATION .)
    endforeach()
endif()
