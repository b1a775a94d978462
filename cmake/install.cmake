# Installation (`make install`, `cmake --install`) and the Debian package (`make
# package`, CPack). The installed layout under CMAKE_INSTALL_PREFIX:
#   <libdir>/quorvane/      qvagent, qvconn, qvedit, qvappcd and libqvpics.so, together: the
#                           programs start each other from the folder of their own
#                           executable and load the pictures from there
#   <bindir>/               links to qvagent, qvedit and qvappcd (qvconn is the agent's)
#   <libdir>/               libqvrexx.so, which Regina loads by name through the dynamic
#                           loader, and libqvappc.so, which CPI-C programs and the
#                           Quorvane programs and library load
#   share/doc/quorvane/     README.md, appc.md, examples/, and rexx_reference.html with its
#                           help.css (the REXX function reference of the help, as a page
#                           of its own)
#   share/applications/, share/icons/hicolor/, share/man/man1/, lib/systemd/user/
# <libdir> is lib/<multiarch> for the prefix /usr (the package), else lib.
include(GNUInstallDirs)

set(QV_INSTALL_PROGRAMDIR ${CMAKE_INSTALL_LIBDIR}/quorvane)
set(QV_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/quorvane)
set(QV_INSTALL_EXAMPLESDIR ${QV_INSTALL_DOCDIR}/examples)
set(QV_INSTALL_USERUNITDIR lib/systemd/user)
foreach(dir PROGRAMDIR DOCDIR EXAMPLESDIR USERUNITDIR)
  set(QV_INSTALL_FULL_${dir} ${CMAKE_INSTALL_PREFIX}/${QV_INSTALL_${dir}})
endforeach()

# What this build installs (QV_PARTS may leave some out), built by the target
# qv_install_files: `make install` and `make package` build just these.
set(QV_INSTALLED_PROGRAMS)
foreach(program qvagent qvconn qvedit qvappcd)
  if(TARGET ${program})
    list(APPEND QV_INSTALLED_PROGRAMS ${program})
  endif()
endforeach()
set(QV_INSTALLED_TARGETS ${QV_INSTALLED_PROGRAMS})
foreach(library qvpics qvrexx qvappc)
  if(TARGET ${library})
    list(APPEND QV_INSTALLED_TARGETS ${library})
  endif()
endforeach()
add_custom_target(qv_install_files)
if(QV_INSTALLED_TARGETS)
  add_dependencies(qv_install_files ${QV_INSTALLED_TARGETS})
endif()
# `make install` and CPack install what qv_install_files built, not every test first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

# The programs load libqvappc.so by name when it is not beside them: their run path
# leads the dynamic loader to <libdir>, whatever the prefix.
if(QV_INSTALLED_PROGRAMS)
  set_target_properties(${QV_INSTALLED_PROGRAMS} PROPERTIES INSTALL_RPATH "$ORIGIN/..")
  install(TARGETS ${QV_INSTALLED_PROGRAMS} RUNTIME DESTINATION ${QV_INSTALL_PROGRAMDIR})
endif()
if(TARGET qvpics)
  install(TARGETS qvpics LIBRARY DESTINATION ${QV_INSTALL_PROGRAMDIR})
endif()
foreach(library qvrexx qvappc)
  if(TARGET ${library})
    install(TARGETS ${library} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  endif()
endforeach()

# The links in <bindir> are relative, so that they hold under DESTDIR and in the package.
set(QV_LINKS_FOLDER ${PROJECT_BINARY_DIR}/dist/bin)
file(MAKE_DIRECTORY ${QV_LINKS_FOLDER})
file(RELATIVE_PATH programs_from_bindir ${CMAKE_INSTALL_FULL_BINDIR} ${QV_INSTALL_FULL_PROGRAMDIR})
foreach(program qvagent qvedit qvappcd)
  if(TARGET ${program})
    file(CREATE_LINK ${programs_from_bindir}/${program} ${QV_LINKS_FOLDER}/${program} SYMBOLIC)
    install(PROGRAMS ${QV_LINKS_FOLDER}/${program} DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

install(FILES README.md docs/appc.md help/rexx_reference.html help/help.css DESTINATION ${QV_INSTALL_DOCDIR})
install(DIRECTORY examples/ DESTINATION ${QV_INSTALL_EXAMPLESDIR} FILES_MATCHING PATTERN "*.rexx")

# Desktop entries and the user unit name the installed programs by their full paths.
foreach(program qvagent qvedit)
  if(TARGET ${program})
    configure_file(dist/${program}.desktop.in ${PROJECT_BINARY_DIR}/dist/${program}.desktop @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/dist/${program}.desktop DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
  endif()
endforeach()
if(TARGET qv_desktop_icons)
  add_dependencies(qv_install_files qv_desktop_icons)
  install(DIRECTORY ${QV_ICON_FOLDER} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons)
endif()
if(TARGET qvagent)
  configure_file(dist/quorvane-agent.service.in ${PROJECT_BINARY_DIR}/dist/quorvane-agent.service @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/dist/quorvane-agent.service DESTINATION ${QV_INSTALL_USERUNITDIR})
endif()

# Man pages, with this build's paths filled in, compressed as Debian keeps them.
set(man_pages)
foreach(program ${QV_INSTALLED_PROGRAMS})
  set(page ${PROJECT_BINARY_DIR}/dist/man/${program}.1)
  configure_file(dist/man/${program}.1.in ${page} @ONLY)
  add_custom_command(OUTPUT ${page}.gz
    COMMAND gzip -9nkf ${page}
    DEPENDS ${page}
    VERBATIM)
  list(APPEND man_pages ${page}.gz)
endforeach()
if(man_pages)
  add_custom_target(qv_man_pages ALL DEPENDS ${man_pages})
  add_dependencies(qv_install_files qv_man_pages)
  install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# The Debian package: its dependencies come from dpkg-shlibdeps over the installed
# programs and libraries (Qt 6, libregina3, libxcb, the C++ runtime), and the Regina
# interpreter that loads libqvrexx.so.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvane)
set(CPACK_PACKAGE_CONTACT "Quorvane maintainers <maintainers@quorvane.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "dialogs and a record editor on a Linux workstation for REXX programs")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "A REXX program, on this machine or on another, describes its dialogs in
stem variables and calls WinInit, WinDlg, WinEvent and the other functions of
the Regina function package libqvrexx.so; the agent qvagent shows the dialogs
on this workstation and sends every user action back. Files handed over with
WinEdit open in the record editor qvedit (text and hex, ASCII and EBCDIC,
fixed, variable and delimited records).")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS regina-rexx)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
include(CPack)

# The test that installs this build into a scratch root and runs a REXX program there.
if(TARGET qv_test_regina AND TARGET qv_appc_core AND TARGET qvagent AND TARGET qvconn AND TARGET qvedit AND TARGET qvrexx)
  add_subdirectory(tests/install)
endif()
