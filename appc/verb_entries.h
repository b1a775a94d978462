// The verb-control-block entries of libqvappc.so with C linkage, loadable by name:
// `appc` executes a program or conversation verb, `acssvc` the CONVERT verb (layouts
// and return codes in verb_layer.h). A far-pointer field of a VCB holds a handle that
// qvappc_lend gave for a buffer of the caller; qvappc_take_back ends the loan.
#pragma once
#include <cstdint>

extern "C" {

void appc(uint8_t* vcb);
void acssvc(uint8_t* vcb);
uint32_t qvappc_lend(uint8_t* address, uint32_t size);
void qvappc_take_back(uint32_t handle);

}  // extern "C"
