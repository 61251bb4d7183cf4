// Whole files read and written through one owner of the file handle. Paths are UTF-16; the
// callers convert from GBK.
#pragma once
#include <windows.h>

#include <cstddef>
#include <limits>
#include <string>

#include "win/OwnedHandle.h"

namespace jc {

// Opens path for reading; others may read and write it meanwhile (a log being appended).
OwnedHandle OpenForReading(const std::wstring& path);

// Reads the file at path into bytes, stopping after limit bytes. False, with bytes empty, when
// it cannot be opened or a read fails.
bool ReadWholeFile(const std::wstring& path, std::string& bytes,
                   size_t limit = std::numeric_limits<size_t>::max());

// Writes bytes to the open file; false when the system took fewer.
bool WriteAll(HANDLE file, const std::string& bytes);

}  // namespace jc
