// The agent's private window-message numbers (notifications to the main window and
// requests to the service thread) and the fixed texts it shows.
#pragma once
#include <cstdint>

namespace qv {

// Notifications posted to the main window.
inline constexpr uint32_t AGM_SERVICE_READY = 0x112D;
inline constexpr uint32_t AGM_SHOW_ERROR = 0x118F;
inline constexpr uint32_t AGM_STATUS_CHANGED = 0x1190;
inline constexpr uint32_t AGM_TCPIP_MISSING = 0x1191;
inline constexpr uint32_t AGM_APPC_MISSING = 0x1192;
// The APPC node could not be started: the text says why (shown as AGM_APPC_MISSING is).
inline constexpr uint32_t AGM_APPC_NODE_FAILED = 0x1193;

// Requests to the service thread.
inline constexpr uint32_t SVC_START_NPIPE = 0x1136;
inline constexpr uint32_t SVC_STOP_NPIPE = 0x1137;
inline constexpr uint32_t SVC_START_TCPIP = 0x1139;
inline constexpr uint32_t SVC_STOP_TCPIP = 0x113A;
inline constexpr uint32_t SVC_START_APPC = 0x113C;
inline constexpr uint32_t SVC_STOP_APPC = 0x113D;

// The agent's title (title bar and product information) and its version line.
inline constexpr char AGENT_TITLE[] = "Quorvane Workstation Agent";
inline constexpr char PRODUCT_TITLE[] = "Product Information";
inline constexpr char VERSION_LINE[] = "(QVAGENT version 1.0B Build 97057)";

// The message table (shown without a title).
inline constexpr char MSG_INIT_FAILED_TEXT[] = "Initialization failed.";                 // 1
inline constexpr char MSG_HELP_FAILED_TEXT[] = "Failed to display help panel.";          // 13
inline constexpr char MSG_SAVE_CONFIG_TEXT[] = "Save Current Configuration?";            // 26
inline constexpr char MSG_TCPIP_NOT_INSTALLED_TEXT[] = "TCP/IP Services are Not installed.";  // 28
inline constexpr char MSG_APPC_NOT_INSTALLED_TEXT[] = "APPC Services are Not installed.";     // 29

// Titled boxes.
inline constexpr char ERROR_BOX_TITLE[] = "Error/Debug Information";
inline constexpr char SERVICE_FAILURE_TITLE[] = "Communications Service Failure";
inline constexpr char TCPIP_MISSING_TEXT[] =
    "The TCP/IP Server could not be started.\nTCP/IP does Not appear to be Installed.";
inline constexpr char APPC_MISSING_TEXT[] = "The APPC Server could not be started.\nAPPC does Not appear to be Installed.";

// Listener failures shown in the "Error/Debug Information" box.
inline constexpr char TCPIP_BIND_FAILED_TEXT[] =
    "A TCP/IP error occurred trying to bind the Quorvane service port.\n"
    "Make sure that the Quorvane service port is not already in use.";
inline constexpr char TCPIP_LISTEN_FAILED_TEXT[] =
    "A TCP/IP error occurred trying to listen on the Quorvane socket.\n"
    "Make sure that the Quorvane port is properly bound.";

// APPC listener failures, formatted with the CPI-C return code.
inline constexpr char APPC_ACCEPT_FAILED_FORMAT[] =
    "An APPC error occurred trying to accept the Quorvane TP (RC=%d).\n"
    "Make sure that the Quorvane transaction program is properly defined to CM/2.";
inline constexpr char APPC_RECEIVE_FAILED_FORMAT[] = "An APPC error occurred while receiving data (RC=%d).";

// Tones: a listener ending on an error, a save, a stored window place.
inline constexpr int FAILURE_TONE_HZ = 60;
inline constexpr int SAVE_TONE_HZ = 900;
inline constexpr int LOCATION_TONE_HZ = 1800;
inline constexpr int TONE_MS = 100;

}  // namespace qv
