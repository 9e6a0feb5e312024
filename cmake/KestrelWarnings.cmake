# Compiler flags shared by every target: warnings, strict IEEE single precision, sanitizers.
set(KESTREL_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
    -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Wnull-dereference -Wdouble-promotion
    -Wformat=2 -Wimplicit-fallthrough)

# Warnings as errors: off for a developer's build, on in continuous integration (.ci/run).
option(KESTREL_WERROR "Treat every warning as an error" OFF)
if(KESTREL_WERROR)
    list(APPEND KESTREL_WARNINGS -Werror)
endif()

# The simulation must give the same bits on every machine and in every build.
add_compile_options(-ffp-contract=off -fno-fast-math)

if(KESTREL_SANITIZE)
    add_compile_options(-fsanitize=${KESTREL_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${KESTREL_SANITIZE})
    # Line tables are enough for the sanitizers' reports, and keep each of the hundred-odd test
    # programs of a tree small on disk.
    if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
        add_compile_options(-g1)
    endif()
endif()

function(kestrel_warnings target)
    target_compile_options(${target} PRIVATE ${KESTREL_WARNINGS})
endfunction()
