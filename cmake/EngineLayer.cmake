# One static library per engine folder. A library sees only the headers of the libraries it
# links: each folder's headers are linked into a folder of their own under the build tree
# (layers/<folder>/engine/<folder>/...), and that folder is the library's include path. An
# include of a folder the library does not depend on therefore fails to compile.
#
#   tallowin_engine_layer(<folder> [TARGET <name>]
#     SOURCES <file>...  HEADERS <file>...  [PRIVATE_HEADERS <file>...]
#     [PUBLIC <lib>...]  [PRIVATE <lib>...])
#
# PRIVATE_HEADERS are seen by the library's own sources and by tests that ask for them
# through <name>_internal, never by the library's users.
function(tallowin_engine_layer folder)
  cmake_parse_arguments(LAYER "" "TARGET" "SOURCES;HEADERS;PRIVATE_HEADERS;PUBLIC;PRIVATE" ${ARGN})
  if(NOT LAYER_TARGET)
    set(LAYER_TARGET tallowin_${folder})
  endif()
  set(source_dir ${CMAKE_CURRENT_SOURCE_DIR})
  set(public_root ${CMAKE_BINARY_DIR}/layers/${folder})
  set(private_root ${CMAKE_BINARY_DIR}/layers/${folder}-private)
  tallowin_stage_headers(${public_root}/engine/${folder} ${source_dir} ${LAYER_HEADERS})
  tallowin_stage_headers(${private_root}/engine/${folder} ${source_dir} ${LAYER_PRIVATE_HEADERS})

  add_library(${LAYER_TARGET} STATIC ${LAYER_SOURCES})
  target_include_directories(${LAYER_TARGET} PUBLIC ${public_root} PRIVATE ${private_root})
  target_compile_options(${LAYER_TARGET} PRIVATE ${TALLOWIN_WARNINGS})
  target_link_libraries(${LAYER_TARGET} PUBLIC ${LAYER_PUBLIC} PRIVATE ${LAYER_PRIVATE})

  # What the folder's own tests see: its private headers as well.
  add_library(${LAYER_TARGET}_internal INTERFACE)
  target_include_directories(${LAYER_TARGET}_internal INTERFACE ${private_root})
  target_link_libraries(${LAYER_TARGET}_internal INTERFACE ${LAYER_TARGET} ${LAYER_PRIVATE})
endfunction()

# Links each listed header into <stage>, replacing what an earlier configure left there.
function(tallowin_stage_headers stage source_dir)
  file(REMOVE_RECURSE ${stage})
  file(MAKE_DIRECTORY ${stage})
  foreach(header ${ARGN})
    if(NOT EXISTS ${source_dir}/${header})
      message(FATAL_ERROR "${source_dir}/${header} is listed but does not exist")
    endif()
    file(CREATE_LINK ${source_dir}/${header} ${stage}/${header} SYMBOLIC)
  endforeach()
endfunction()
