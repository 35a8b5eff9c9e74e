# What `cmake --install` (and `make install`) puts under the prefix, as a
# Debian engine package does:
#   BINDIR/quillon                               the engine
#   DATADIR/games/quillon/kpk.bit                the KPK bitbase the build made
#   DATADIR/games/quillon/test.pbk               a link to the default book
#   MANDIR/man6/quillon.6                        the manual page
#   DATADIR/games/plugins/xboard/quillon.eng     xboard's engine-list entry
# The engine reads its data folder from the configured prefix, so choose the
# prefix when configuring (CMAKE_INSTALL_PREFIX); DESTDIR stages the files.

set(QUILLON_BOOK /usr/share/games/gnuchess/book.bin CACHE FILEPATH
  "Book the installed engine opens by default, linked as test.pbk in its data folder (Debian's gnuchess-book); empty: no link")

install(TARGETS quillon RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/kpk.bit DESTINATION ${QUILLON_DATA_SUBDIR})
install(FILES ${CMAKE_SOURCE_DIR}/docs/quillon.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

set(QUILLON_INSTALLED_ENGINE ${CMAKE_INSTALL_FULL_BINDIR}/quillon)
configure_file(${CMAKE_SOURCE_DIR}/data/quillon.eng.in ${CMAKE_BINARY_DIR}/quillon.eng @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/quillon.eng DESTINATION ${CMAKE_INSTALL_DATADIR}/games/plugins/xboard)

if(QUILLON_BOOK)
  # The link may point at a book that is not installed (yet): the engine then
  # reports the missing book and plays without one, as with any other name.
  install(CODE "
    set(link \"\${CMAKE_INSTALL_PREFIX}/${QUILLON_DATA_SUBDIR}/test.pbk\")
    message(STATUS \"Installing: \$ENV{DESTDIR}\${link} -> ${QUILLON_BOOK}\")
    file(CREATE_LINK \"${QUILLON_BOOK}\" \"\$ENV{DESTDIR}\${link}\" SYMBOLIC)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${link}\")")
endif()
