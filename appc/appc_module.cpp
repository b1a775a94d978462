// Finding libqvappc.so and its entries with dlopen and dlsym.
#include "appc_module.h"

#include <dlfcn.h>
#include <link.h>
#include <climits>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <utility>

namespace qv::appc {

namespace {

// When no path is found, this bare name goes to dlopen, which then searches the loader's usual
// places.
constexpr char LIBRARY_NAME[] = "libqvappc.so";

// Tries the name as given and then upper-cased, so "cminit" is tried and then "CMINIT". Returns
// null when neither exists.
void* lookUp(void* handle, const char* name) {
    if (void* entry = dlsym(handle, name)) return entry;
    std::string upper(name);
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    return dlsym(handle, upper.c_str());
}

// A null result stays null, so an entry the library lacks remains a null function pointer.
template <typename Entry>
void bind(void* handle, Entry& entry, const char* name) {
    entry = reinterpret_cast<Entry>(lookUp(handle, name));
}

// The file of the program or library holding this code. The main program's entry in
// the loader's list has no name (and its argv[0] need not be a path), so it is taken
// from /proc.
std::string fileOfThisModule() {
    Dl_info info{};
    link_map* module = nullptr;
    // dladdr1 with RTLD_DL_LINKMAP yields the link_map of the object that contains
    // appcLibraryPath, which is the module holding this code. A zero return means the address
    // belongs to no loaded object, and the result is then empty.
    if (dladdr1(reinterpret_cast<void*>(&appcLibraryPath), &info, reinterpret_cast<void**>(&module), RTLD_DL_LINKMAP) == 0)
        return {};
    if (module != nullptr && module->l_name != nullptr && module->l_name[0] != '\0') return module->l_name;
    char path[PATH_MAX];
    // readlink adds no terminating NUL, so its returned length builds the string. A failure (-1)
    // or a zero length gives an empty string.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, size_t(length)) : std::string();
}

std::string folderOfThisModule() {
    const std::string file = fileOfThisModule();
    // A path such as "/a/b/prog" gives "/a/b", and a path with no slash gives an empty string.
    const size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash);
}

}  // namespace

bool AppcEntries::hasVerbs() const { return appc && acssvc && lend && takeBack; }

bool AppcEntries::hasCpic() const {
    return cminit && cmspln && cmstpn && cmsmn && cmsct && cmsst && cmsrt && cmssl && cmsdt && cmallc && cmaccp &&
           cmptr && cmsend && cmrcv && cmdeal && cmflus;
}

std::string appcLibraryPath() {
    // A non-empty environment value is returned without checking that the file exists, and dlopen
    // reports any failure.
    if (const char* chosen = std::getenv("QUORVANE_APPC_LIBRARY"); chosen != nullptr && *chosen != '\0') return chosen;
    const std::string folder = folderOfThisModule();
    if (folder.empty()) return {};
    const std::string beside = folder + "/" + LIBRARY_NAME;
    // Only a readable file beside the module is returned. Otherwise the result is empty and load
    // falls back to the bare name.
    return access(beside.c_str(), R_OK) == 0 ? beside : std::string();
}

AppcModule::~AppcModule() {
    if (handle_ != nullptr) dlclose(handle_);
}

// The source is left with a null handle and null entries, so its destructor does not dlclose and
// it reports not loaded.
AppcModule::AppcModule(AppcModule&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), entries_(std::exchange(other.entries_, {})),
      error_(std::move(other.error_)) {}

AppcModule& AppcModule::operator=(AppcModule&& other) noexcept {
    if (this != &other) {
        // The current library is closed before the other's handle is taken, so assigning over a
        // loaded module keeps no stray handle.
        if (handle_ != nullptr) dlclose(handle_);
        handle_ = std::exchange(other.handle_, nullptr);
        entries_ = std::exchange(other.entries_, {});
        error_ = std::move(other.error_);
    }
    return *this;
}

bool AppcModule::load() {
    // Calling this again after a success returns true without reloading, and error_ is left
    // untouched.
    if (handle_ != nullptr) return true;
    const std::string path = appcLibraryPath();
    // RTLD_NOW resolves the library's own symbols at load time, so a missing dependency fails here
    // rather than at the first call. RTLD_LOCAL keeps its symbols out of global lookup.
    handle_ = dlopen(path.empty() ? LIBRARY_NAME : path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* reason = dlerror();
        error_ = reason != nullptr ? reason : "cannot load " + std::string(LIBRARY_NAME);
        return false;
    }
    AppcEntries& e = entries_;
    // Loading succeeds even when some entries are missing, so callers check hasVerbs or hasCpic
    // before use.
    bind(handle_, e.appc, "appc");
    bind(handle_, e.acssvc, "acssvc");
    bind(handle_, e.lend, "qvappc_lend");
    bind(handle_, e.takeBack, "qvappc_take_back");
    bind(handle_, e.cminit, "cminit");
    bind(handle_, e.cmspln, "cmspln");
    bind(handle_, e.cmstpn, "cmstpn");
    bind(handle_, e.cmsmn, "cmsmn");
    bind(handle_, e.cmsct, "cmsct");
    bind(handle_, e.cmsst, "cmsst");
    bind(handle_, e.cmsrt, "cmsrt");
    bind(handle_, e.cmssl, "cmssl");
    bind(handle_, e.cmsdt, "cmsdt");
    bind(handle_, e.cmallc, "cmallc");
    bind(handle_, e.cmaccp, "cmaccp");
    bind(handle_, e.cmptr, "cmptr");
    bind(handle_, e.cmsend, "cmsend");
    bind(handle_, e.cmrcv, "cmrcv");
    bind(handle_, e.cmdeal, "cmdeal");
    bind(handle_, e.cmflus, "cmflus");
    bind(handle_, e.endWaitsWith, "qvappc_end_waits_with");
    return true;
}

}  // namespace qv::appc
