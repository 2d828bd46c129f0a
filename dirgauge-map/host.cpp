#include "dirgauge-map/host.h"

#include <cerrno>
#include <cstring>

#include "platform/utf8.h"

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
// wide calls take UTF-16, whose units a wchar_t holds here.
std::wstring Wide(const std::string& text) {
  const std::u16string wide = dirgauge::utf8::Utf16FromUtf8(text);
  return {wide.begin(), wide.end()};
}
}  // namespace

void PrepareProcess() {}
bool IsTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }
void UseBinary(std::FILE* stream) { _setmode(_fileno(stream), _O_BINARY); }
std::FILE* OpenForReading(const std::string& path) { return _wfopen(Wide(path).c_str(), L"rb"); }
std::FILE* CreateNew(const std::string& path, const PathFacts* /*like*/) {
  const int fd = _wopen(Wide(path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
  return fd < 0 ? nullptr : _fdopen(fd, "wb");
}
namespace {
FileId IdOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return {info.dwVolumeSerialNumber, std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow};
}
// A symbolic link or a junction: a name that leads elsewhere. Other
// reparse points (a deduplicated or cloud file) are files in their place.
bool IsLink(const std::wstring& path) {
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(path.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
         (found.dwReserved0 == IO_REPARSE_TAG_SYMLINK || found.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT);
}
}  // namespace
PathFacts FactsOf(const std::string& path) {
  PathFacts facts;
  const std::wstring wide = Wide(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsLink(wide)) {
    facts.kind = PathKind::Link;
    return facts;
  }
  HANDLE handle = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return facts;
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    facts.kind = PathKind::Other;  // NUL, CON, a pipe
  } else if (GetFileInformationByHandle(handle, &info) == 0) {
    facts.kind = PathKind::Other;
  } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    facts.kind = PathKind::Directory;
  } else {
    facts.kind = PathKind::Regular;
    facts.id = IdOf(info);
  }
  CloseHandle(handle);
  return facts;
}
std::optional<FileId> RegularFileOf(std::FILE* stream) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  BY_HANDLE_FILE_INFORMATION info{};
  if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK ||
      GetFileInformationByHandle(handle, &info) == 0 || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return std::nullopt;
  return IdOf(info);
}
std::FILE* OpenExisting(const std::string& path) { return _wfopen(Wide(path).c_str(), L"wb"); }
std::optional<std::int64_t> ModifiedTime(std::FILE* stream) {
  struct _stat64 facts {};
  if (_fstat64(_fileno(stream), &facts) != 0 || (facts.st_mode & _S_IFMT) != _S_IFREG) return std::nullopt;
  return static_cast<std::int64_t>(facts.st_mtime);
}
namespace {
// ReplaceFile wants full paths (Wine refuses relative ones).
std::wstring FullPath(const std::string& path) {
  const std::wstring wide = Wide(path);
  const DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (length == 0) return wide;
  std::wstring full(length, L'\0');
  const DWORD used = GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
  if (used == 0 || used >= length) return wide;
  full.resize(used);
  return full;
}
}  // namespace
bool MoveIntoPlace(const std::string& from, const std::string& to, bool replacing) {
  // ReplaceFile gives the new file the replaced one's security (its
  // access list and owner) and attributes, as a rename would not.
  const std::wstring target = FullPath(to);
  const std::wstring source = FullPath(from);
  if (replacing &&
      ReplaceFileW(target.c_str(), source.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0)
    return true;
  if (replacing && GetLastError() != ERROR_FILE_NOT_FOUND) {  // gone meanwhile: nothing to keep
    errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
    return false;
  }
  if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != 0) return true;
  errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
  return false;
}
bool RemoveFile(const std::string& path) { return _wremove(Wide(path).c_str()) == 0; }
unsigned long ProcessId() { return static_cast<unsigned long>(_getpid()); }
#else
void PrepareProcess() { (void)std::signal(SIGXFSZ, SIG_IGN); }
bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }
void UseBinary(std::FILE*) {}
std::FILE* OpenForReading(const std::string& path) { return std::fopen(path.c_str(), "rb"); }
namespace {
FileId IdOf(const struct stat& facts) {
  return {static_cast<std::uint64_t>(facts.st_dev), static_cast<std::uint64_t>(facts.st_ino)};
}

std::FILE* StreamOf(int fd) {
  std::FILE* stream = fdopen(fd, "wb");
  if (stream == nullptr) close(fd);
  return stream;
}

// Only root may give a file away; anyone may give it a group they are in.
// Either failing leaves the caller's own, as a new file has. The mode comes
// after the owner, whose change may clear bits.
void TakeOwnerAndMode(int fd, const PathFacts& like) {
  const auto owner = static_cast<uid_t>(like.owner);
  const auto group = static_cast<gid_t>(like.group);
  if (fchown(fd, owner, group) != 0 && fchown(fd, static_cast<uid_t>(-1), group) != 0) {
    // the caller's group stays
  }
  if (fchmod(fd, static_cast<mode_t>(like.mode)) != 0) {
    // a file system without modes (FAT) keeps its own
  }
}
}  // namespace

PathFacts FactsOf(const std::string& path) {
  PathFacts facts;
  struct stat found {};
  if (lstat(path.c_str(), &found) != 0) return facts;
  if (S_ISLNK(found.st_mode)) {
    facts.kind = PathKind::Link;
  } else if (S_ISDIR(found.st_mode)) {
    facts.kind = PathKind::Directory;
  } else if (!S_ISREG(found.st_mode)) {
    facts.kind = PathKind::Other;
  } else {
    facts.kind = PathKind::Regular;
    facts.id = IdOf(found);
    // Permission bits only: set-user-ID, set-group-ID and sticky mean
    // nothing for a page or records.
    facts.mode = found.st_mode & 0777;
    facts.owner = static_cast<long>(found.st_uid);
    facts.group = static_cast<long>(found.st_gid);
  }
  return facts;
}

std::optional<FileId> RegularFileOf(std::FILE* stream) {
  struct stat facts {};
  if (fstat(fileno(stream), &facts) != 0 || !S_ISREG(facts.st_mode)) return std::nullopt;
  return IdOf(facts);
}

std::optional<std::int64_t> ModifiedTime(std::FILE* stream) {
  struct stat facts {};
  if (fstat(fileno(stream), &facts) != 0 || !S_ISREG(facts.st_mode)) return std::nullopt;
  return static_cast<std::int64_t>(facts.st_mtime);
}

std::FILE* CreateNew(const std::string& path, const PathFacts* like) {
  // In place of a file, owner-only until that file's mode is set, so that
  // the page of a private tree is never readable by more than that file.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, like != nullptr ? 0600 : 0666);
  if (fd < 0) return nullptr;
  if (like != nullptr) TakeOwnerAndMode(fd, *like);
  return StreamOf(fd);
}

std::FILE* OpenExisting(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat facts {};
  if (fstat(fd, &facts) != 0 || S_ISREG(facts.st_mode) || S_ISDIR(facts.st_mode)) {
    close(fd);
    errno = EEXIST;  // it changed under us: no longer a device or a FIFO
    return nullptr;
  }
  return StreamOf(fd);
}

bool MoveIntoPlace(const std::string& from, const std::string& to, bool /*replacing*/) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}
bool RemoveFile(const std::string& path) { return unlink(path.c_str()) == 0; }
unsigned long ProcessId() { return static_cast<unsigned long>(getpid()); }
#endif

std::string ErrorText(int error) { return std::strerror(error); }

}  // namespace dgmap::host
