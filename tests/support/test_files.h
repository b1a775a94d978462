// Files and descriptors in tests: whole-file reads and writes of bytes, reading a
// descriptor until its writer closes it, splitting output into lines, bytes as hex.
#pragma once
#include <string>
#include <vector>

namespace qvtest {

void writeFileBytes(const std::string& path, const std::string& bytes);
// The file's bytes; empty when it cannot be read.
std::string readFileBytes(const std::string& path);
// Everything `fd` delivers until the other side closes it; "<timeout>" is appended when
// nothing arrives for `idleMs`.
std::string readUntilClosed(int fd, int idleMs = 5000);
// Writes `bytes` to a file this process cannot write, and returns its path; empty when
// that cannot be arranged. Permissions do not stop the superuser, so under it the
// process first gives up its right to override them (for the rest of its life).
std::string makeUnwritableFile(const std::string& path, const std::string& bytes);
// Writes `bytes` to a file this process can neither read nor write (mode 0000), and
// returns its path; empty when that cannot be arranged. Under the superuser the process
// first gives up its rights to override permissions and to read any file (for the rest
// of its life).
std::string makeUnreadableFile(const std::string& path, const std::string& bytes);
// Makes the directory `path` (holding `fileName` with `bytes`) refuse new files, and
// returns the file's path; empty when that cannot be arranged (as above). The caller
// gives the directory its rights back (chmod 0755) so that it can be removed.
std::string makeFileInUnwritableDirectory(const std::string& path, const std::string& fileName,
                                          const std::string& bytes);
// The lines of a text, without their line ends.
std::vector<std::string> linesOf(const std::string& text);
// The bytes as lower-case hexadecimal digits, two per byte.
std::string bytesHex(const std::string& bytes);

}  // namespace qvtest
