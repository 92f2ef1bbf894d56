// Path helpers shared by every subsystem.
#pragma once

#include <memory>
#include <string>

#include "platform/types.h"

// A new heap copy of a zero-terminated wide string.
std::unique_ptr<hh::WCHAR[]> DuplicateString(const hh::WCHAR* text);
// A new heap copy of a path, cut right after its last separator ("/"), so a
// file name can be appended directly.
std::unique_ptr<hh::WCHAR[]> DirectoryOf(const hh::WCHAR* path);
// The path of the file name in the platform's temporary directory, or empty
// when the platform gives no usable directory (none, or one too long).
std::u16string TempFilePath(const hh::WCHAR* name);
// The path of the file name beside the executable, or empty when the
// executable's path cannot be read in full.
std::u16string ProgramFilePath(const hh::WCHAR* name);

// The file an install puts beside the program to mark its folder as the
// system's, not the learner's.
inline constexpr const hh::WCHAR* INSTALLED_MARKER = u"installed";
// The learner's data folder's own name.
inline constexpr const hh::WCHAR* DATA_FOLDER_NAME = u"vireskalen";

// Whether the program runs from an installed folder: one the install marked
// (INSTALLED_MARKER beside the executable) or one this user cannot write.
bool ProgramFolderIsInstalled();
// The learner's data folder ($XDG_DATA_HOME/vireskalen/, by default
// ~/.local/share/vireskalen/) with its final separator; with create it is
// made when missing. Empty when it cannot be had.
std::u16string LearnerDataFolder(bool create);
// Where the learner's own files live: beside the executable when a
// statistics file there can be written or the program's folder is the
// learner's (a portable copy), else in the learner's data folder, made on
// first use (named even when it cannot be made). Empty when there is no
// data folder to name.
std::u16string LearnerFilePath(const hh::WCHAR* name);
// The container the program reads: beside the executable, except that an
// installed program prefers one in the learner's data folder when there is
// one there. Empty when the executable's path cannot be read.
std::u16string ContainerFilePath();
