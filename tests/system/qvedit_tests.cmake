# qvedit as a process on a private X display: opening, typing, saving with F2, the hex
# view's screenshot (kept under <build>/artifacts), and exiting.
if(TARGET qvedit)
  qv_add_gtest(qvedit_system_tests
    SOURCES qvedit_desktop_test.cpp
    TIMEOUT 120)
  target_compile_definitions(qvedit_system_tests PRIVATE QV_ARTIFACT_DIR="${CMAKE_BINARY_DIR}/artifacts")
  add_dependencies(qvedit_system_tests qvedit)
endif()
