/*
 * Wraps the host calls for files, streams and the process in two versions, one for Windows and one
 * for POSIX, chosen at compile time. Paths come in as UTF-8 on Windows and are widened for each
 * call, while POSIX takes their bytes as they are. Failures come back as null, false or a
 * PathKind, never as an exception of the wrapper's own.
 */
#include "dirgauge-map/host.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#endif

namespace dgmap::host {

#ifdef _WIN32
namespace {
// Paths arrive in UTF-8 (the program's manifest asks for it); the host's
// wide calls take UTF-16.
std::wstring Wide(const std::string& text) {
    // The first call only measures. The length is passed explicitly, so no terminator is counted,
    // and empty text gives an empty string.
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}
}  // namespace

void PrepareProcess() {}
bool IsTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }
void UseBinary(std::FILE* stream) { _setmode(_fileno(stream), _O_BINARY); }
std::FILE* OpenForReading(const std::string& path) { return _wfopen(Wide(path).c_str(), L"rb"); }
std::FILE* CreateNew(const std::string& path) {
    const int fd = _wopen(Wide(path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    return fd < 0 ? nullptr : _fdopen(fd, "wb");
}
PathKind KindOf(const std::string& path) {
    const std::wstring wide = Wide(path);
    // Access 0 asks for the attributes only, and FILE_FLAG_BACKUP_SEMANTICS is what lets a folder
    // be opened at all.
    HANDLE handle = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return PathKind::Missing;
    const DWORD type = GetFileType(handle);
    CloseHandle(handle);
    if (type != FILE_TYPE_DISK) return PathKind::Other;  // NUL, CON, a pipe
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::Directory : PathKind::Regular;
}
std::FILE* OpenExisting(const std::string& path) { return _wfopen(Wide(path).c_str(), L"wb"); }
bool MoveIntoPlace(const std::string& from, const std::string& to) {
    // Without the flag the move would fail when the target exists. Copying is not allowed here, so
    // both paths must be on one volume.
    return MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}
bool RemoveFile(const std::string& path) { return _wremove(Wide(path).c_str()) == 0; }
unsigned long ProcessId() { return static_cast<unsigned long>(_getpid()); }
#else
// With the signal ignored, a write past the limit fails with EFBIG.
void PrepareProcess() { (void)std::signal(SIGXFSZ, SIG_IGN); }
bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }
void UseBinary(std::FILE*) {}
std::FILE* OpenForReading(const std::string& path) { return std::fopen(path.c_str(), "rb"); }
std::FILE* CreateNew(const std::string& path) {
    // O_EXCL makes the existence check and the creation one step, and also refuses a symbolic link
    // at that path. The umask narrows the 0666.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    std::FILE* stream = fdopen(fd, "wb");
    // The stream owns the descriptor only once fdopen succeeds.
    if (stream == nullptr) close(fd);
    return stream;
}
PathKind KindOf(const std::string& path) {
    struct stat facts {};
    // Links are followed, so a link to a folder is a Directory and a dangling one is Missing.
    if (stat(path.c_str(), &facts) != 0) return PathKind::Missing;
    if (S_ISREG(facts.st_mode)) return PathKind::Regular;
    return S_ISDIR(facts.st_mode) ? PathKind::Directory : PathKind::Other;
}
std::FILE* OpenExisting(const std::string& path) { return std::fopen(path.c_str(), "wb"); }
// Both paths must be on one file system, or rename fails.
bool MoveIntoPlace(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }
bool RemoveFile(const std::string& path) { return unlink(path.c_str()) == 0; }
unsigned long ProcessId() { return static_cast<unsigned long>(getpid()); }
#endif

std::string ErrorText(int error) { return std::strerror(error); }

}  // namespace dgmap::host
