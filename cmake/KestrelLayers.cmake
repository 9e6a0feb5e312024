# The game's layers, lowest first. A layer may include and link only itself and the layers
# before it in this list; it calls up only through hooks and records it declares itself, which
# a higher layer fills. tests/check_layers.sh checks every include against this same list.
set(KESTREL_LAYERS host platform engine3d race sound game frontend program)

# kestrel_layer(LAYER [EXCLUDE file-or-folder...]): the static library kestrel_LAYER of every
# .cpp under LAYER/ (recursively; a new file needs no change here) but the ones excluded,
# linking the layer just below it and so, through it, every lower one.
function(kestrel_layer layer)
    cmake_parse_arguments(arg "" "" "EXCLUDE" ${ARGN})
    set(dir ${PROJECT_SOURCE_DIR}/${layer})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
    foreach(excluded ${arg_EXCLUDE})
        list(FILTER sources EXCLUDE REGEX "^${dir}/${excluded}(/.*)?$")
    endforeach()
    if(NOT sources)
        set(empty ${CMAKE_CURRENT_BINARY_DIR}/kestrel_${layer}_empty.cpp)
        file(WRITE ${empty} "// This layer has no sources yet.\n")
        set(sources ${empty})
    endif()
    add_library(kestrel_${layer} STATIC ${sources})
    target_include_directories(kestrel_${layer} PUBLIC ${PROJECT_SOURCE_DIR})
    list(FIND KESTREL_LAYERS ${layer} index)
    if(index LESS 0)
        message(FATAL_ERROR "${layer} is not one of the layers: ${KESTREL_LAYERS}")
    endif()
    if(index GREATER 0)
        math(EXPR below "${index} - 1")
        list(GET KESTREL_LAYERS ${below} lower)
        target_link_libraries(kestrel_${layer} PUBLIC kestrel_${lower})
    endif()
    kestrel_warnings(kestrel_${layer})
endfunction()
