# cmake --install: the programs in bin/, libconvert.so in a private folder
# of the library directory that the programs find through their run path,
# and the desktop's and the terminal's files (entries, icons, manual pages,
# completions). Nothing of the source or build tree is needed at run time.
set(NIVARO_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/nivaro)
# Directories as Debian policy wants them, whatever the builder's umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Relative, so an installed tree works wherever it is put (a temporary
# prefix, a package unpacked with dpkg -x).
file(RELATIVE_PATH _nivaro_bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_PREFIX}/${NIVARO_PRIVATE_LIBDIR})
set(_nivaro_programs nivaro-convert nivaro-camera-sim)
if(TARGET nivaro-player)
  list(APPEND _nivaro_programs nivaro-player)
endif()
foreach(program IN LISTS _nivaro_programs)
  if(TARGET ${program})
    set_target_properties(${program} PROPERTIES INSTALL_RPATH "$ORIGIN/${_nivaro_bin_to_lib}")
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
  endif()
endforeach()
if(TARGET convert)
  set_target_properties(convert PROPERTIES INSTALL_RPATH "")
  install(TARGETS convert LIBRARY DESTINATION ${NIVARO_PRIVATE_LIBDIR} NAMELINK_SKIP
          COMPONENT programs)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/InstallDesktop.cmake)
if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/InstallManuals.cmake)
  include(${CMAKE_CURRENT_LIST_DIR}/InstallManuals.cmake)
endif()
