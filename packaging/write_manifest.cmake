# Writes FWTOOL_MANIFEST_FOLDER/.manifest: the SHA-256 and relative path of every file in the installed
# program folder, sorted. Any change of the package's program folder changes this file.
file(GLOB_RECURSE _files LIST_DIRECTORIES false RELATIVE ${FWTOOL_MANIFEST_FOLDER} ${FWTOOL_MANIFEST_FOLDER}/*)
list(REMOVE_ITEM _files .manifest)
list(SORT _files)
set(_manifest "")
foreach(file IN LISTS _files)
    file(SHA256 ${FWTOOL_MANIFEST_FOLDER}/${file} _hash)
    string(APPEND _manifest "${_hash}  ${file}\n")
endforeach()
message(STATUS "Installing: ${FWTOOL_MANIFEST_FOLDER}/.manifest")
file(WRITE ${FWTOOL_MANIFEST_FOLDER}/.manifest "${_manifest}")
file(CHMOD ${FWTOOL_MANIFEST_FOLDER}/.manifest PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
