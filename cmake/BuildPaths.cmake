# target_build_paths(TARGET NAME PATH [NAME PATH...]): paths of this build and of its sources that
# TARGET's code reads, each as `extern const char NAME[]`. They are compiled in a file of their
# own: written into the code that reads them, they would make that code differ from one clone's
# build to another's, and the compiler cache could reuse none of it.
function(target_build_paths target)
    set(definitions "")
    while(ARGN)
        list(POP_FRONT ARGN name path)
        string(APPEND definitions "extern const char ${name}[];\nconst char ${name}[] = \"${path}\";\n")
    endwhile()
    set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_build_paths.cpp)
    file(GENERATE OUTPUT ${file} CONTENT "${definitions}")
    target_sources(${target} PRIVATE ${file})
endfunction()
