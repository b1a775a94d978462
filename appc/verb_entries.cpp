// The verb entries over this process's verb layer.
#include "verb_entries.h"

#include "appc/process_tables.h"

extern "C" {

void appc(uint8_t* vcb) { qv::appc::processVerbs().execute(vcb); }

void acssvc(uint8_t* vcb) { qv::appc::processVerbs().convert(vcb); }

uint32_t qvappc_lend(uint8_t* address, uint32_t size) { return qv::appc::processVerbs().lend(address, size); }

void qvappc_take_back(uint32_t handle) { qv::appc::processVerbs().takeBack(handle); }

}  // extern "C"
