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
#include <unistd.h>

#include <csignal>
#endif

namespace dgmap::host {

#ifdef _WIN32
namespace {
// Paths arrive in UTF-8 (the program's manifest asks for it); the host's
// wide calls take UTF-16.
std::wstring Wide(const std::string& text) {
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
bool MoveIntoPlace(const std::string& from, const std::string& to) {
    return MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}
bool RemoveFile(const std::string& path) { return _wremove(Wide(path).c_str()) == 0; }
unsigned long ProcessId() { return static_cast<unsigned long>(_getpid()); }
#else
void PrepareProcess() { (void)std::signal(SIGXFSZ, SIG_IGN); }
bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }
void UseBinary(std::FILE*) {}
std::FILE* OpenForReading(const std::string& path) { return std::fopen(path.c_str(), "rb"); }
std::FILE* CreateNew(const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    std::FILE* stream = fdopen(fd, "wb");
    if (stream == nullptr) close(fd);
    return stream;
}
bool MoveIntoPlace(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }
bool RemoveFile(const std::string& path) { return unlink(path.c_str()) == 0; }
unsigned long ProcessId() { return static_cast<unsigned long>(getpid()); }
#endif

std::string ErrorText(int error) { return std::strerror(error); }

}  // namespace dgmap::host
