// The CPI-C calls of libqvappc.so, with C linkage so that programs can load them by
// name at run time: every argument by reference, conversation ids of 8 bytes, names
// with their lengths, the return code last (values in return_codes.h). They work on
// this process's conversations with its own node (the runtime directory's).
// cmaccp accepts for the program named by the environment variable QUORVANE_APPC_TP.
// One call beyond CPI-C lets a server stop a thread that waits in cmaccp or cmrcv.
#pragma once
#include <cstdint>

extern "C" {

void cminit(uint8_t* conversationId, const uint8_t* symbolicDestination, int32_t* returnCode);
void cmspln(const uint8_t* conversationId, const uint8_t* partnerLuName, const int32_t* length, int32_t* returnCode);
void cmstpn(const uint8_t* conversationId, const uint8_t* tpName, const int32_t* length, int32_t* returnCode);
void cmsmn(const uint8_t* conversationId, const uint8_t* modeName, const int32_t* length, int32_t* returnCode);
void cmsct(const uint8_t* conversationId, const int32_t* conversationType, int32_t* returnCode);
void cmsst(const uint8_t* conversationId, const int32_t* sendType, int32_t* returnCode);
void cmsrt(const uint8_t* conversationId, const int32_t* receiveType, int32_t* returnCode);
void cmssl(const uint8_t* conversationId, const int32_t* syncLevel, int32_t* returnCode);
void cmsdt(const uint8_t* conversationId, const int32_t* deallocateType, int32_t* returnCode);
void cmallc(const uint8_t* conversationId, int32_t* returnCode);
void cmaccp(uint8_t* conversationId, int32_t* returnCode);
void cmptr(const uint8_t* conversationId, int32_t* returnCode);
void cmsend(const uint8_t* conversationId, const uint8_t* buffer, const int32_t* sendLength,
            int32_t* requestToSendReceived, int32_t* returnCode);
void cmrcv(const uint8_t* conversationId, uint8_t* buffer, const int32_t* requestedLength, int32_t* dataReceived,
           int32_t* receivedLength, int32_t* statusReceived, int32_t* requestToSendReceived, int32_t* returnCode);
void cmdeal(const uint8_t* conversationId, int32_t* returnCode);
void cmflus(const uint8_t* conversationId, int32_t* returnCode);

// From now on the calling thread's waits in cmaccp and cmrcv also end as soon as the
// descriptor `fd` becomes readable (a stop signal such as an eventfd; -1: none). Such a
// call returns CM_PRODUCT_SPECIFIC_ERROR: cmaccp without a conversation, cmrcv ending
// its conversation (the partner sees it end abnormally).
void qvappc_end_waits_with(int32_t fd);

}  // extern "C"
