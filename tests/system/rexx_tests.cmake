# A REXX dialog application under regina end to end: the real qvagent and qvconn on a
# private X display, xdotool as the user, over the named pipe, TCP/IP and APPC (on one
# node and across two), and a new
# connection that leaves the keyboard with qvedit; the dialog's screenshots are kept
# under <build>/artifacts.
if(TARGET qvagent AND TARGET qvconn AND TARGET qvedit AND TARGET qvrexx AND TARGET qvappcd)
  qv_add_gtest(qvrexx_system_tests
    SOURCES rexx_desktop_test.cpp agent_on_desktop.cpp ${PROJECT_SOURCE_DIR}/tests/appc/test_node.cpp
    LIBS qv_test_regina qv_agent_core qv_appc_core qv_platform
    TIMEOUT 240)
  target_include_directories(qvrexx_system_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/appc)
  target_compile_definitions(qvrexx_system_tests PRIVATE
    QV_ARTIFACT_DIR="${CMAKE_BINARY_DIR}/artifacts"
    QV_SYSTEM_SCRIPTS="${CMAKE_CURRENT_SOURCE_DIR}/rexx_scripts")
  add_dependencies(qvrexx_system_tests qvagent qvconn qvedit qvrexx qvappcd qvappc)
endif()

# Editing a REXX program's file end to end: examples/edit_file.rexx under regina, the
# real qvagent, qvconn and qvedit on a private X display, xdotool as the user.
if(TARGET qvagent AND TARGET qvconn AND TARGET qvedit AND TARGET qvrexx AND TARGET qvappcd)
  qv_add_gtest(qvrexx_edit_system_tests
    SOURCES rexx_edit_desktop_test.cpp agent_on_desktop.cpp
    LIBS qv_test_regina qv_agent_core qv_appc_core qv_platform
    TIMEOUT 150)
  target_compile_definitions(qvrexx_edit_system_tests PRIVATE
    QV_ARTIFACT_DIR="${CMAKE_BINARY_DIR}/artifacts"
    QV_EXAMPLES="${PROJECT_SOURCE_DIR}/examples")
  add_dependencies(qvrexx_edit_system_tests qvagent qvconn qvedit qvrexx)
endif()
