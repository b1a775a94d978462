// Loading the APPC client library (libqvappc.so) at run time, as the programs load
// their transport modules: its verb entries `appc` and `acssvc` and its CPI-C calls,
// each looked up under its lower-case name and then its upper-case one. The library is
// taken from $QUORVANE_APPC_LIBRARY when set, else from the folder of the program or
// library that asks (the build and install layouts keep them together), else by name.
#pragma once
#include <cstdint>
#include <string>

namespace qv::appc {

struct AppcEntries {
    // Verb-control-block entries and the loans of buffers their far pointers stand for.
    void (*appc)(uint8_t* vcb) = nullptr;
    void (*acssvc)(uint8_t* vcb) = nullptr;
    uint32_t (*lend)(uint8_t* address, uint32_t size) = nullptr;
    void (*takeBack)(uint32_t handle) = nullptr;

    // CPI-C calls.
    void (*cminit)(uint8_t*, const uint8_t*, int32_t*) = nullptr;
    void (*cmspln)(const uint8_t*, const uint8_t*, const int32_t*, int32_t*) = nullptr;
    void (*cmstpn)(const uint8_t*, const uint8_t*, const int32_t*, int32_t*) = nullptr;
    void (*cmsmn)(const uint8_t*, const uint8_t*, const int32_t*, int32_t*) = nullptr;
    void (*cmsct)(const uint8_t*, const int32_t*, int32_t*) = nullptr;
    void (*cmsst)(const uint8_t*, const int32_t*, int32_t*) = nullptr;
    void (*cmsrt)(const uint8_t*, const int32_t*, int32_t*) = nullptr;
    void (*cmssl)(const uint8_t*, const int32_t*, int32_t*) = nullptr;
    void (*cmsdt)(const uint8_t*, const int32_t*, int32_t*) = nullptr;
    void (*cmallc)(const uint8_t*, int32_t*) = nullptr;
    void (*cmaccp)(uint8_t*, int32_t*) = nullptr;
    void (*cmptr)(const uint8_t*, int32_t*) = nullptr;
    void (*cmsend)(const uint8_t*, const uint8_t*, const int32_t*, int32_t*, int32_t*) = nullptr;
    void (*cmrcv)(const uint8_t*, uint8_t*, const int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*) = nullptr;
    void (*cmdeal)(const uint8_t*, int32_t*) = nullptr;
    void (*cmflus)(const uint8_t*, int32_t*) = nullptr;
    // Beyond CPI-C: the descriptor that ends the calling thread's cmaccp and cmrcv waits.
    void (*endWaitsWith)(int32_t fd) = nullptr;

    // True when every verb entry was found (what the verb operations need).
    bool hasVerbs() const;
    // True when every CPI-C call was found.
    bool hasCpic() const;
};

// The loaded library; unloads it when it goes. Entries stay null when nothing loaded.
class AppcModule {
public:
    AppcModule() = default;
    ~AppcModule();
    AppcModule(AppcModule&& other) noexcept;
    AppcModule& operator=(AppcModule&& other) noexcept;
    AppcModule(const AppcModule&) = delete;
    AppcModule& operator=(const AppcModule&) = delete;

    // Loads the library; false (with the loader's reason in error()) when it cannot.
    bool load();
    bool loaded() const { return handle_ != nullptr; }
    const AppcEntries& entries() const { return entries_; }
    const std::string& error() const { return error_; }

private:
    void* handle_ = nullptr;
    AppcEntries entries_;
    std::string error_;
};

// Where load() looks first: $QUORVANE_APPC_LIBRARY, else libqvappc.so in the folder of
// the module holding this code; empty when neither applies (then the name alone).
std::string appcLibraryPath();

}  // namespace qv::appc
