# Many connections at once through the real qvagent to real qvconn processes
# (offscreen, no desktop needed): fifty TCP/IP clients with thousands of round trips
# each, and what the agent holds once they are gone. It runs alone: fifty sanitized
# programs would stretch the bounded waits of tests beside it.
if(TARGET qvagent AND TARGET qvconn AND TARGET qv_conn_test_harness)
  qv_add_gtest(connection_load_tests
    SOURCES connection_load_test.cpp
    LIBS qv_conn_test_harness qv_agent_test_support qv_agent_core qv_platform
    TIMEOUT 600
    RUN_SERIAL)
  add_dependencies(connection_load_tests qvagent qvconn)
endif()
