// Message codes of the wire protocol between a client and qvconn, the hand-off codes
// of the agent, and the bytes that structure payloads.
#pragma once
#include <cstdint>

namespace qv {

// Wire messages (code field of MessageHeader).
inline constexpr uint32_t MSG_OPEN = 0x04000001;
inline constexpr uint32_t MSG_EVENT = 0x04000003;
inline constexpr uint32_t MSG_CLOSE = 0x04000031;
inline constexpr uint32_t MSG_LOST = 0x04000032;  // never sent; a client queues it to itself
inline constexpr uint32_t MSG_CTL_CLEAR = 0x04000041;
inline constexpr uint32_t MSG_CTL_SET = 0x04000042;
inline constexpr uint32_t MSG_CTL_SELECT = 0x04000043;
inline constexpr uint32_t MSG_CTL_ENABLE = 0x04000045;
inline constexpr uint32_t MSG_DLG_BEGIN = 0x04000060;
inline constexpr uint32_t MSG_DLG_SHOW = 0x04000061;
inline constexpr uint32_t MSG_DLG_ITEM = 0x04000062;
inline constexpr uint32_t MSG_MENU_ADD = 0x04000066;
inline constexpr uint32_t MSG_MENU_DROP = 0x04000067;
inline constexpr uint32_t MSG_BUSY_ON = 0x04000068;
inline constexpr uint32_t MSG_BUSY_OFF = 0x04000069;
inline constexpr uint32_t MSG_MSGBOX = 0x04000071;
inline constexpr uint32_t MSG_MSGBOX_RESULT = 0x04000072;
inline constexpr uint32_t MSG_EDIT_START = 0x04000073;
inline constexpr uint32_t MSG_SAVE_BEGIN = 0x04000074;
inline constexpr uint32_t MSG_BROWSE_START = 0x04000075;
inline constexpr uint32_t MSG_EDIT_DATA = 0x04000076;
inline constexpr uint32_t MSG_EDIT_END = 0x04000077;
inline constexpr uint32_t MSG_SAVE_DATA = 0x04000078;
inline constexpr uint32_t MSG_EDIT_CLOSED = 0x04000079;
inline constexpr uint32_t MSG_EDIT_REQUEST = 0x0400007A;
inline constexpr uint32_t MSG_BROWSE_REQUEST = 0x0400007B;
inline constexpr uint32_t MSG_SAVE_END = 0x0400007C;
inline constexpr uint32_t MSG_SAVE_OK = 0x0400007D;
inline constexpr uint32_t MSG_SAVE_FAILED = 0x0400007E;

// Hand-off codes between the agent's listeners and a client, in the same header.
inline constexpr uint32_t HANDOFF_PIPE_REQUEST = 0x5001;
inline constexpr uint32_t HANDOFF_PIPE_FAILED = 0x5003;
inline constexpr uint32_t HANDOFF_PIPE_READY = 0x5004;
inline constexpr uint32_t HANDOFF_TCPIP_FAILED = 0x5013;
inline constexpr uint32_t HANDOFF_TCPIP_READY = 0x5014;
inline constexpr uint32_t HANDOFF_APPC_FAILED = 0x5023;
inline constexpr uint32_t HANDOFF_APPC_READY = 0x5024;

// Header flag: the records of this message are EBCDIC text.
inline constexpr uint16_t MSGF_EBCDIC = 0x0020;

// Payload structure: fields end with ITEM_SEPARATOR; an empty field is EMPTY_MARK alone.
inline constexpr uint8_t ITEM_SEPARATOR = 0xEF;
inline constexpr uint8_t EMPTY_MARK = 0xFF;

// Largest payload a TCP/IP or APPC receiver reads; a longer one is executed without payload.
inline constexpr uint32_t MAX_SOCKET_PAYLOAD = 32768;

// Editor's private save-result window messages (sent by qvconn to qvedit).
inline constexpr uint32_t SAVE_DONE = 0x1067;
inline constexpr uint32_t SAVE_FAILED = 0x1069;
inline constexpr uint32_t SAVE_CLOSE = 0x106A;

}  // namespace qv
