# The desktop's view of the application: the menu entries of the player and
# of its converter, the software centre's description and the icon in the
# hicolor theme. Only offers "Open with"; no default application is set.
cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH _nivaro_root)
set(_nivaro_desktop ${_nivaro_root}/resources/desktop)

install(FILES ${_nivaro_desktop}/org.nivaro.Player.desktop
              ${_nivaro_desktop}/org.nivaro.PlayerConverter.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT desktop)
install(FILES ${_nivaro_desktop}/org.nivaro.Player.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        COMPONENT desktop)
install(DIRECTORY ${_nivaro_desktop}/icons/hicolor
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons
        COMPONENT desktop)
