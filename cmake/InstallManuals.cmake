# Manual pages and bash completions of the programs. The pages are kept as
# roff source in docs/man and compressed at build time (Debian installs
# manual pages gzipped, without a time stamp: -n keeps the build
# reproducible). Completions are named after their command, as
# bash-completion's on-demand loader looks them up.
find_program(NIVARO_GZIP gzip REQUIRED)

set(nivaro_man_pages nivaro-convert)
set(nivaro_completions cli/nivaro-convert.bash-completion=nivaro-convert)
if(NIVARO_BUILD_GUI)
  list(APPEND nivaro_man_pages nivaro-player)
  list(APPEND nivaro_completions app/nivaro-player.bash-completion=nivaro-player)
endif()

set(nivaro_man_dir ${CMAKE_BINARY_DIR}/man)
set(nivaro_compressed_pages)
foreach(page IN LISTS nivaro_man_pages)
  set(source ${PROJECT_SOURCE_DIR}/docs/man/${page}.1)
  set(compressed ${nivaro_man_dir}/${page}.1.gz)
  add_custom_command(
    OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${nivaro_man_dir}
    COMMAND ${NIVARO_GZIP} -9n -c ${source} > ${compressed}
    DEPENDS ${source}
    COMMENT "Compressing manual page ${page}.1"
    VERBATIM)
  list(APPEND nivaro_compressed_pages ${compressed})
endforeach()
add_custom_target(manual_pages ALL DEPENDS ${nivaro_compressed_pages})

install(FILES ${nivaro_compressed_pages}
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT manuals)
foreach(entry IN LISTS nivaro_completions)
  string(REPLACE "=" ";" entry ${entry})
  list(GET entry 0 source)
  list(GET entry 1 command)
  install(FILES ${PROJECT_SOURCE_DIR}/${source}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
          RENAME ${command}
          COMPONENT manuals)
endforeach()
