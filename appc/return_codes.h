// The return codes, limits and conversation characteristics of the APPC layer: what
// the node answers and what the CPI-C calls return. docs/appc.md explains each code.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qv::appc {

// Return codes of the CPI-C calls (the values CPI-C programs test for).
inline constexpr int32_t CM_OK = 0;
inline constexpr int32_t CM_ALLOCATE_FAILURE_RETRY = 2;      // the partner node does not answer
inline constexpr int32_t CM_SECURITY_NOT_VALID = 6;          // the allocating node is not a partner of the directory
inline constexpr int32_t CM_TPN_NOT_RECOGNIZED = 9;          // the partner has no such program defined
inline constexpr int32_t CM_DEALLOCATED_ABEND = 17;          // the partner program ended without deallocating
inline constexpr int32_t CM_DEALLOCATED_NORMAL = 18;         // the partner deallocated; the conversation is over
inline constexpr int32_t CM_PARAMETER_ERROR = 19;            // partner LU or mode not in the directory
inline constexpr int32_t CM_PRODUCT_SPECIFIC_ERROR = 20;     // no local node, or a bounded wait ran out
inline constexpr int32_t CM_PROGRAM_PARAMETER_CHECK = 24;    // bad argument: length, value, conversation id
inline constexpr int32_t CM_PROGRAM_STATE_CHECK = 25;        // the call is not allowed in the conversation's state
inline constexpr int32_t CM_RESOURCE_FAILURE_NO_RETRY = 26;  // the conversation's link or node was lost

// data_received of cmrcv.
inline constexpr int32_t CM_NO_DATA_RECEIVED = 0;
inline constexpr int32_t CM_COMPLETE_DATA_RECEIVED = 2;
inline constexpr int32_t CM_INCOMPLETE_DATA_RECEIVED = 3;

// status_received of cmrcv.
inline constexpr int32_t CM_NO_STATUS_RECEIVED = 0;
inline constexpr int32_t CM_SEND_RECEIVED = 1;

// Conversation characteristics the layer carries (the values the set calls accept).
inline constexpr int32_t CM_MAPPED_CONVERSATION = 1;
inline constexpr int32_t CM_BUFFER_DATA = 0;
inline constexpr int32_t CM_SEND_AND_FLUSH = 1;
inline constexpr int32_t CM_RECEIVE_AND_WAIT = 0;
inline constexpr int32_t CM_NONE = 0;  // synchronization level
inline constexpr int32_t CM_DEALLOCATE_SYNC_LEVEL = 0;
inline constexpr int32_t CM_DEALLOCATE_FLUSH = 1;

// Limits of names and records.
inline constexpr size_t MAX_RECORD = 32767;
inline constexpr size_t MAX_TP_NAME = 64;
inline constexpr size_t MAX_MODE_NAME = 8;
inline constexpr size_t MAX_LU_NAME = 17;
inline constexpr size_t CONVERSATION_ID_SIZE = 8;
inline constexpr size_t SYMBOLIC_DESTINATION_SIZE = 8;

}  // namespace qv::appc
