cmake_minimum_required(VERSION 3.25)
# Stages the program folder, signs its executables, lists the files for the setup program and packs it.
# Run by packaging/windows/CMakeLists.txt (cmake -P) with PROGRAM_DIR, DATA_FILES, EXECUTABLES, STAGE, LISTS,
# NSI, MAKENSIS, SIGN_SCRIPT, SIGN_ARGS and OUTPUT.
# Lists arrive joined by "|"; an empty signer's module stays an empty argument.
foreach(list DATA_FILES EXECUTABLES SIGN_ARGS)
    string(REPLACE "|" ";" ${list} "${${list}}")
endforeach()
list(GET SIGN_ARGS 0 _cert)
list(GET SIGN_ARGS 1 _key)
list(LENGTH SIGN_ARGS _sign_count)
set(_module "")
if(_sign_count GREATER 2)
    list(GET SIGN_ARGS 2 _module)
endif()
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE})
set(_files)
foreach(file IN LISTS DATA_FILES)
    get_filename_component(_folder ${file} DIRECTORY)
    file(COPY ${PROGRAM_DIR}/${file} DESTINATION ${STAGE}/${_folder})
    list(APPEND _files ${file})
endforeach()
foreach(exe IN LISTS EXECUTABLES)
    get_filename_component(_name ${exe} NAME)
    file(COPY ${exe} DESTINATION ${STAGE})
    execute_process(COMMAND sh ${SIGN_SCRIPT} ${STAGE}/${_name} ${_cert} ${_key} "${_module}" RESULT_VARIABLE _signed)
    if(NOT _signed EQUAL 0)
        message(FATAL_ERROR "could not sign ${_name}")
    endif()
    list(APPEND _files ${_name})
endforeach()
list(SORT _files)

# One File line per file below its folder; settings the user may have edited are kept on an upgrade.
set(_install "")
set(_remove "")
set(_folders)
set(_current "-")
foreach(file IN LISTS _files)
    get_filename_component(_folder ${file} DIRECTORY)
    string(REPLACE "/" "\\" _win_folder "${_folder}")
    string(REPLACE "/" "\\" _win_file "${file}")
    if(NOT _folder STREQUAL _current)
        if(_folder STREQUAL "")
            string(APPEND _install "    SetOutPath \"$INSTDIR\"\n")
        else()
            string(APPEND _install "    SetOutPath \"$INSTDIR\\${_win_folder}\"\n")
            list(APPEND _folders ${_win_folder})
        endif()
        set(_current ${_folder})
    endif()
    if(_folder STREQUAL "configs")
        string(APPEND _install "    SetOverwrite off\n    File \"${STAGE}/${file}\"\n    SetOverwrite on\n")
    else()
        string(APPEND _install "    File \"${STAGE}/${file}\"\n")
    endif()
    string(APPEND _remove "    Delete \"$INSTDIR\\${_win_file}\"\n")
endforeach()
string(APPEND _install "    SetOutPath \"$INSTDIR\"\n")
list(REMOVE_DUPLICATES _folders)
list(SORT _folders ORDER DESCENDING)
foreach(folder IN LISTS _folders)
    # Only when empty: what the user keeps there stays.
    string(APPEND _remove "    RMDir \"$INSTDIR\\${folder}\"\n")
endforeach()
# The driver package, unpacked for the staging of a per-machine installation (into the setup program's
# temporary folder, not the program folder): DRIVER_DIR when given (the tests' package), else the program
# folder's driver\signed_driver.zip.
set(_driver "")
set(_driver_dir "${DRIVER_DIR}")
if(NOT _driver_dir AND EXISTS ${STAGE}/driver/signed_driver.zip)
    set(_driver_dir ${LISTS}/driver)
    file(REMOVE_RECURSE ${_driver_dir})
    file(ARCHIVE_EXTRACT INPUT ${STAGE}/driver/signed_driver.zip DESTINATION ${_driver_dir})
endif()
if(_driver_dir)
    file(GLOB _infs RELATIVE ${_driver_dir} ${_driver_dir}/*.inf)
    list(LENGTH _infs _inf_count)
    if(NOT _inf_count EQUAL 1)
        message(FATAL_ERROR "the driver package must hold one .inf at its top, found: ${_infs}")
    endif()
    string(APPEND _driver "    \${If} $AllUsers == 1\n"
        "        InitPluginsDir\n"
        "        SetOutPath \"$PLUGINSDIR\\driver\"\n"
        "        File /r \"${_driver_dir}/*\"\n"
        "        System::Call 'setupapi::SetupCopyOEMInfW(w \"$PLUGINSDIR\\driver\\${_infs}\", w n, i 1, i 0, w .r1, i 1024, p 0, p 0) i .r0'\n"
        "        \${If} $0 == 0\n"
        "            MessageBox MB_ICONEXCLAMATION \"The driver package could not be staged; the tool installs it when the interface is attached.\" /SD IDOK\n"
        "        \${Else}\n"
        "            \${GetFileName} $1 $2\n"
        "            WriteRegStr SHCTX \"\${UNINSTALL_KEY}\" \"DriverInf\" $2\n"
        "        \${EndIf}\n"
        "        SetOutPath \"$INSTDIR\"\n"
        "    \${EndIf}\n")
endif()
file(WRITE ${LISTS}/driver.nsh "${_driver}")
file(WRITE ${LISTS}/install_files.nsh "${_install}")
file(WRITE ${LISTS}/remove_files.nsh "${_remove}")
file(WRITE ${LISTS}/program_files.txt "")
foreach(file IN LISTS _files)
    file(APPEND ${LISTS}/program_files.txt "${file}\n")
endforeach()

get_filename_component(_out_dir ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${_out_dir})
execute_process(COMMAND ${MAKENSIS} -V2 -NOCD ${NSI} RESULT_VARIABLE _packed)
if(NOT _packed EQUAL 0)
    message(FATAL_ERROR "makensis could not pack the setup program")
endif()
