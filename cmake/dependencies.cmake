# Lua 5.1 from Debian's source package (unpacked by scripts/setup.sh) and SimpleIni's header.
set(LUA_DIR ${CMAKE_SOURCE_DIR}/third_party/lua/src)
if(NOT EXISTS ${LUA_DIR}/lua.h)
  message(FATAL_ERROR "Lua source missing: run scripts/setup.sh first")
endif()
set(LUA_LIB_SOURCES
  lapi.c lcode.c ldebug.c ldo.c ldump.c lfunc.c lgc.c llex.c lmem.c lobject.c lopcodes.c
  lparser.c lstate.c lstring.c ltable.c ltm.c lundump.c lvm.c lzio.c
  lauxlib.c lbaselib.c ldblib.c liolib.c lmathlib.c loslib.c ltablib.c lstrlib.c loadlib.c linit.c)
list(TRANSFORM LUA_LIB_SOURCES PREPEND ${LUA_DIR}/)
add_library(lua51 STATIC ${LUA_LIB_SOURCES})
target_include_directories(lua51 SYSTEM PUBLIC ${LUA_DIR})
set_target_properties(lua51 PROPERTIES C_STANDARD 99)
target_compile_options(lua51 PRIVATE -w)

# SimpleIni is one header: copy it so that /usr/include never joins the mingw include path.
set(SIMPLEINI_HEADER /usr/include/SimpleIni.h)
if(NOT EXISTS ${SIMPLEINI_HEADER})
  message(FATAL_ERROR "SimpleIni.h missing: run scripts/setup.sh first (libsimpleini-dev)")
endif()
set(SIMPLEINI_DIR ${CMAKE_BINARY_DIR}/third_party/simpleini)
configure_file(${SIMPLEINI_HEADER} ${SIMPLEINI_DIR}/SimpleIni.h COPYONLY)
add_library(simpleini INTERFACE)
target_include_directories(simpleini SYSTEM INTERFACE ${SIMPLEINI_DIR})
# Debian's header keeps its template bodies behind SI_IMPLEMENTATION.
target_compile_definitions(simpleini INTERFACE SI_IMPLEMENTATION)

# zlib's CRC-32 (libz-mingw-w64-dev): linked from the static archive by its full path, so that
# the DLL gains no zlib1.dll import. The header sits on the cross compiler's own include path.
set(ZLIB_ARCHIVE /usr/i686-w64-mingw32/lib/libz.a)
if(NOT EXISTS ${ZLIB_ARCHIVE} OR NOT EXISTS /usr/i686-w64-mingw32/include/zlib.h)
  message(FATAL_ERROR "zlib for mingw missing: run scripts/setup.sh first (libz-mingw-w64-dev)")
endif()
add_library(zlib_static STATIC IMPORTED)
set_target_properties(zlib_static PROPERTIES IMPORTED_LOCATION ${ZLIB_ARCHIVE})
