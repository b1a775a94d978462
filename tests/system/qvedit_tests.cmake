# qvedit as a process on a private X display: opening, typing, saving with F2, the hex
# view's screenshot (kept under <build>/artifacts), and exiting.
if(TARGET qvedit)
  qv_add_gtest(qvedit_system_tests
    SOURCES qvedit_desktop_test.cpp qvedit_on_desktop.cpp
    TIMEOUT 120)
  target_compile_definitions(qvedit_system_tests PRIVATE QV_ARTIFACT_DIR="${CMAKE_BINARY_DIR}/artifacts")
  add_dependencies(qvedit_system_tests qvedit)
endif()

# qvedit's clipboard and line commands as a process on a private X display: bytes
# copied between two editors, the text read by xclip, a block copy typed in the prefix area.
if(TARGET qvedit)
  qv_add_gtest(qvedit_clipboard_system_tests
    SOURCES qvedit_clipboard_desktop_test.cpp qvedit_on_desktop.cpp
    TIMEOUT 120)
  add_dependencies(qvedit_clipboard_system_tests qvedit)
endif()

# qvedit's Find/Replace dialog, mouse drag selection and saved options as a process on a
# private X display: Replace All through the dialog, a dragged line copied and pasted,
# Save Options brought back at the next start.
if(TARGET qvedit)
  qv_add_gtest(qvedit_find_mouse_options_system_tests
    SOURCES qvedit_find_mouse_options_desktop_test.cpp qvedit_on_desktop.cpp
    TIMEOUT 150)
  add_dependencies(qvedit_find_mouse_options_system_tests qvedit)
endif()

# qvedit's undo and redo as a process on a private X display: typing, Ctrl+Z, Ctrl+Y and
# Alt+Backspace around F2 saves, checked by the bytes on disk.
if(TARGET qvedit)
  qv_add_gtest(qvedit_undo_system_tests
    SOURCES qvedit_undo_desktop_test.cpp qvedit_on_desktop.cpp
    TIMEOUT 120)
  add_dependencies(qvedit_undo_system_tests qvedit)
endif()
