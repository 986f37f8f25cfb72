# Cross build for 64-bit Windows with Debian's mingw-w64 (the POSIX thread model, which std::thread needs).
# The libraries Debian does not package for mingw are built by scripts/windows-deps into FWTOOL_WINDOWS_DEPS.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(_triplet x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${_triplet}-windres)

if(NOT FWTOOL_WINDOWS_DEPS)
    set(FWTOOL_WINDOWS_DEPS "${CMAKE_CURRENT_LIST_DIR}/../build/windows-deps/prefix")
endif()
get_filename_component(FWTOOL_WINDOWS_DEPS "${FWTOOL_WINDOWS_DEPS}" ABSOLUTE)
set(FWTOOL_WINDOWS_DEPS "${FWTOOL_WINDOWS_DEPS}" CACHE PATH "Prefix of the mingw-w64 builds of minizip, gSOAP, GTest")

set(CMAKE_FIND_ROOT_PATH /usr/${_triplet} ${FWTOOL_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER) # host tools: soapcpp2, python3
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config sees only the Windows libraries, never the host's.
set(ENV{PKG_CONFIG_LIBDIR} "${FWTOOL_WINDOWS_DEPS}/lib/pkgconfig:/usr/${_triplet}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# Self-contained executables: no libstdc++, libgcc or winpthread DLL has to lie beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
