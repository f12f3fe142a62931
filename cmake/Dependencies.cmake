# Third-party libraries of the engine. Each is an interface target that links the shared
# library, or its static archives when the executable being linked sets TALLOWIN_STATIC_LINK:
# the engine's libraries then serve both kinds of executable unchanged.
#
# The command-line tool links statically because start-up is most of its time on a small file:
# the dynamic loader mapping and relocating libxml2 with ICU, libcrypto and libstdc++ took
# about three times what `keys` itself does. The C library stays shared (name services,
# dlopen and iconv modules need the system's own).
option(TALLOWIN_STATIC_CLI "Link the command-line tool's libraries from their static archives" ON)

find_package(ZLIB REQUIRED)
find_package(LibXml2 REQUIRED)
find_package(OpenSSL 3 REQUIRED COMPONENTS Crypto)
# ICU: SASLprep of AES-256 passwords (libxml2 is built with it as well).
find_package(ICU REQUIRED COMPONENTS uc data)
# JSON in and out of the facts layer (header-only).
find_package(nlohmann_json 3 REQUIRED)
# The Python module is built for the Python 3 that Debian's packages serve (pytest, Dask and
# pandas live beside it), not for another interpreter that comes first on the PATH.
if(NOT DEFINED Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
  set(Python3_EXECUTABLE /usr/bin/python3)
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter Development.Module)
find_package(pybind11 CONFIG REQUIRED)

# Archives in link order: a library before those it uses.
set(_tallowin_archive_names libxml2.a libicuuc.a libicudata.a liblzma.a libcrypto.a libz.a)
set(TALLOWIN_STATIC_ARCHIVES_FOUND ON)
foreach(_name IN LISTS _tallowin_archive_names)
  string(MAKE_C_IDENTIFIER "TALLOWIN_ARCHIVE_${_name}" _variable)
  find_library(${_variable} NAMES ${_name})
  if(NOT ${_variable})
    set(TALLOWIN_STATIC_ARCHIVES_FOUND OFF)
  endif()
endforeach()
if(TALLOWIN_STATIC_CLI AND NOT TALLOWIN_STATIC_ARCHIVES_FOUND)
  message(STATUS "Static archives of libxml2, ICU, liblzma, libcrypto or zlib missing: "
                 "the command-line tool links the shared libraries")
  set(TALLOWIN_STATIC_CLI OFF)
endif()

function(_tallowin_dependency target shared)
  set(archives)
  foreach(_name IN LISTS ARGN)
    string(MAKE_C_IDENTIFIER "TALLOWIN_ARCHIVE_${_name}" _variable)
    list(APPEND archives "${${_variable}}")
  endforeach()
  add_library(${target} INTERFACE)
  if(TALLOWIN_STATIC_ARCHIVES_FOUND)
    list(JOIN archives "$<SEMICOLON>" joined)
    target_link_libraries(${target} INTERFACE
      "$<IF:$<BOOL:$<TARGET_PROPERTY:TALLOWIN_STATIC_LINK>>,${joined},${shared}>")
  else()
    target_link_libraries(${target} INTERFACE ${shared})
  endif()
  # The headers come from the imported target either way.
  target_include_directories(${target} INTERFACE
    $<TARGET_PROPERTY:${shared},INTERFACE_INCLUDE_DIRECTORIES>)
endfunction()

_tallowin_dependency(tallowin_zlib ZLIB::ZLIB libz.a)
_tallowin_dependency(tallowin_crypto OpenSSL::Crypto libcrypto.a)
_tallowin_dependency(tallowin_xml2 LibXml2::LibXml2 libxml2.a libicuuc.a libicudata.a liblzma.a libz.a)
_tallowin_dependency(tallowin_icu ICU::uc libicuuc.a libicudata.a)
if(TALLOWIN_STATIC_ARCHIVES_FOUND)
  # What the archives need from the C library.
  target_link_libraries(tallowin_xml2 INTERFACE "$<$<BOOL:$<TARGET_PROPERTY:TALLOWIN_STATIC_LINK>>:m;dl>")
  target_link_libraries(tallowin_icu INTERFACE "$<$<BOOL:$<TARGET_PROPERTY:TALLOWIN_STATIC_LINK>>:m;dl;pthread>")
  target_link_libraries(tallowin_crypto INTERFACE "$<$<BOOL:$<TARGET_PROPERTY:TALLOWIN_STATIC_LINK>>:dl;pthread>")
endif()
