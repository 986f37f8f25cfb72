# cmake -DNM=... -DDLLTOOL=... -DIMPORT_LIBRARY=lib<name>.a -DDLL=<name>.dll -DOUTPUT=lib<name>_delay.a -P
# make_delay_lib.cmake: a delay-import library for every function the import library names.
execute_process(COMMAND ${NM} --defined-only ${IMPORT_LIBRARY} OUTPUT_VARIABLE _symbols
    COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "__imp_[A-Za-z0-9_@?$]+" _imports "${_symbols}")
list(REMOVE_DUPLICATES _imports)
list(TRANSFORM _imports REPLACE "^__imp_" "")
list(LENGTH _imports _count)
if(_count EQUAL 0)
    message(FATAL_ERROR "${IMPORT_LIBRARY} names no function")
endif()
list(JOIN _imports "\n" _lines)
file(WRITE ${OUTPUT}.def "LIBRARY ${DLL}\nEXPORTS\n${_lines}\n")
execute_process(COMMAND ${DLLTOOL} --input-def ${OUTPUT}.def --dllname ${DLL} --output-delaylib ${OUTPUT}
    COMMAND_ERROR_IS_FATAL ANY)
