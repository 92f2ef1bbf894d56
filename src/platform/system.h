// Files, time, text conversion and the rest of the system services.
//
// Paths use the platform's separator "/". The executable's path is its real
// location; the temporary directory is private to the process (mode 0700,
// created on first use under $TMPDIR or /tmp, removed at exit) and is
// reported with its final separator. While the process lives it holds a lock
// on the directory's ".lock"; making one removes the user's other such
// directories whose lock nobody holds (runs that were killed).
#pragma once

#include <cstdio>

#include "platform/types.h"

namespace hh {

constexpr WCHAR PATH_SEPARATOR = u'/';

// Module path and files.
DWORD GetModuleFileNameW(HMODULE module, WCHAR* buffer, DWORD capacity);  // null: the executable
DWORD GetTempPathW(DWORD capacity, WCHAR* buffer);
BOOL DeleteFileW(const WCHAR* path);
// The C library's stream opened by a UTF-16 path; mode as for fopen ("rb", "wb", "r").
std::FILE* OpenFileW(const WCHAR* path, const char* mode);
// The stream of a regular file only ("rb" and the like): a FIFO, a device or
// a folder under that name is refused (errno EINVAL) without waiting on it.
std::FILE* OpenRegularFileW(const WCHAR* path, const char* mode);
// A regular file opened for reading and writing in place (a symbolic link is
// followed to its target): a descriptor, or -1 (errno EINVAL for anything
// but a regular file). Write and flush return 0 or the system's error number
// (EACCES, ENOSPC, EIO, ...).
int OpenFileInPlaceW(const WCHAR* path);
int WriteFileAt(int file, const void* data, std::size_t size, long long offset);
// Reads up to size bytes at offset: the count read, or -1.
long long ReadFileAt(int file, void* data, std::size_t size, long long offset);
// An exclusive lock on the open file, shared with every process that locks
// the same file, waited for; 0 or the error number. Unlocked by UnlockFile or
// by closing the descriptor.
int LockFile(int file);
void UnlockFile(int file);
// A folder opened to be locked with LockFile: the lock stays on the folder
// whatever is renamed or replaced inside it. -1 on failure; CloseFile ends it.
int OpenFolderW(const WCHAR* path);
// Whether path (a symbolic link followed) names the very file that is open,
// not one that replaced it or none after it was deleted.
BOOL IsFileAtPathW(int file, const WCHAR* path);
// The open file's size, -1 on failure.
long long OpenFileSize(int file);
// Which file a descriptor or a path (a symbolic link followed) names, and
// its size then: one look at the file, where IsFileAtPathW takes two.
struct FileIdentity {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    long long size = -1;
    bool SameFile(const FileIdentity& other) const {
        return device == other.device && inode == other.inode;
    }
};
BOOL OpenFileIdentity(int file, FileIdentity* out);
BOOL FileIdentityW(const WCHAR* path, FileIdentity* out);
// Writes a new file whole: the bytes go into a file of a unique name beside
// path, are flushed to the disk and then renamed over path, so that path
// names the old file or the complete new one, never a part. False with
// errno set on failure; the temporary file is gone then.
BOOL WriteNewFileW(const WCHAR* path, const void* data, std::size_t size);
int FlushFileData(int file);  // the file's data to the disk (fdatasync)
void CloseFile(int file);
// The size of the file (a symbolic link followed), -1 when there is none.
long long FileSizeW(const WCHAR* path);
// Cuts an open stream's file to length bytes, after flushing what it buffers.
BOOL TruncateStream(std::FILE* stream, long long length);
// Renames a file over another one atomically (same directory).
BOOL ReplaceFileW(const WCHAR* from, const WCHAR* to);
// The learner's folder for a program's own data: $XDG_DATA_HOME/NAME/ (an
// absolute $XDG_DATA_HOME only), else $HOME/.local/share/NAME/, with its
// final separator. With create, missing folders are made (mode 0700). 0
// when there is no usable base, the path does not fit or cannot be made.
DWORD GetUserDataPathW(const WCHAR* folderName, BOOL create, DWORD capacity, WCHAR* buffer);
// Whether this process may create and replace files in the directory.
BOOL IsDirectoryWritableW(const WCHAR* path);
// Whether path names an existing regular file.
BOOL FileExistsW(const WCHAR* path);
// Whether path names an existing regular file this process may write.
BOOL IsFileWritableW(const WCHAR* path);
// Line read of wide text, one byte per character: stops after a line feed or
// after capacity - 1 characters, always adds a terminating zero; null at the
// end of the file before any character.
WCHAR* ReadLineW(WCHAR* buffer, int capacity, std::FILE* stream);

// Conversions.
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* text, int length, WCHAR* out,
                        int capacity);  // length -1: zero-terminated; capacity 0: count only
int WideCharToMultiByte(UINT codePage, DWORD flags, const WCHAR* text, int length, char* out,
                        int capacity);
int WideToInt(const WCHAR* text);  // leading blanks, sign, digits; 0 without digits
// Formatted printing of wide text: %s (const WCHAR*), %d, %u, %02d style widths
// with zero padding, %%. Always zero-terminates; returns the length written.
int FormatW(WCHAR* buffer, std::size_t capacity, const WCHAR* format, ...);
std::size_t WideLength(const WCHAR* text);

// Time. Both come from one platform clock: the real clock normally, a
// virtual one in replay mode.
struct SystemTime {
    WORD year;
    WORD month;
    WORD dayOfWeek;
    WORD day;
    WORD hour;
    WORD minute;
    WORD second;
    WORD milliseconds;
};
struct FileTime {
    DWORD low;
    DWORD high;
};
void GetLocalTime(SystemTime* out);
BOOL SystemTimeToFileTime(const SystemTime* time, FileTime* out);  // 100 ns units since 1601
std::int64_t GetCalendarTime();  // seconds since 1970, as the C library's time gives them
DWORD GetTickCount();

// Memory.
struct MemoryStatus {
    DWORD length;
    DWORD memoryLoad;
    std::size_t totalPhys;
    std::size_t availPhys;
    std::size_t totalPageFile;
    std::size_t availPageFile;
    std::size_t totalVirtual;
    std::size_t availVirtual;
};
void GlobalMemoryStatus(MemoryStatus* out);

// Components loaded by name: "NAME.dll" is the shared module NAME.so beside
// the executable. A missing module or entry point yields null.
HMODULE LoadLibraryW(const WCHAR* name);
void* GetProcAddressW(HMODULE module, const char* name);
BOOL FreeLibrary(HMODULE module);

}  // namespace hh
