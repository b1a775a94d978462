// The name of the file system that holds an open file, as the mount table names it
// ("ext4", "tmpfs", "overlay", ...): the stand-in for asking which file system driver
// serves a drive.
#pragma once
#include <string>

namespace qv::rexx {

// The type of the mount whose device is the file's device; "unknown" when no mount of
// this process's mount table has it.
std::string fileSystemName(int fd);

}  // namespace qv::rexx
