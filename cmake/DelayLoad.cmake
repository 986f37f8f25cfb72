# Windows: DLLs that are not among the system's known DLLs are delay-loaded, so that none is looked for at the
# program's start, when the loader would take a DLL of that name from the program's own folder first.
# fwtool_delay_load(<target> <library>...) links the target against delay-import libraries made from mingw-w64's
# import libraries (every function they name); the DLL is then loaded at the first call of one of them.
set(FWTOOL_DELAY_LIB_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/make_delay_lib.cmake)

function(fwtool_delay_load target)
    foreach(name ${ARGN})
        set(_output ${CMAKE_BINARY_DIR}/delay-load/lib${name}_delay.a)
        if(NOT TARGET fwtool_delay_${name})
            find_library(FWTOOL_IMPORT_LIB_${name} NAMES ${name} REQUIRED)
            add_custom_command(OUTPUT ${_output}
                COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DDLLTOOL=${CMAKE_DLLTOOL}
                    -DIMPORT_LIBRARY=${FWTOOL_IMPORT_LIB_${name}} -DDLL=${name}.dll -DOUTPUT=${_output}
                    -P ${FWTOOL_DELAY_LIB_SCRIPT}
                DEPENDS ${FWTOOL_IMPORT_LIB_${name}} ${FWTOOL_DELAY_LIB_SCRIPT}
                COMMENT "Delay-import library for ${name}.dll")
            add_custom_target(fwtool_delay_${name} DEPENDS ${_output})
        endif()
        add_dependencies(${target} fwtool_delay_${name})
        target_link_libraries(${target} PRIVATE ${_output})
    endforeach()
endfunction()
