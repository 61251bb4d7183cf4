/*
 * Reads and writes files in bounded pieces, looping because one system call may move fewer bytes
 * than asked.
 */
#include "win/FileBytes.h"

#include <algorithm>

namespace jc {

OwnedHandle OpenForReading(const std::wstring& path) {
    return OwnedHandle::FromFile(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool ReadWholeFile(const std::wstring& path, std::string& bytes, size_t limit) {
    bytes.clear();
    const OwnedHandle file = OpenForReading(path);
    if (!file) return false;
    char buf[64 * 1024];
    while (bytes.size() < limit) {
        // Never asks for more than the limit leaves: with a limit of 100000 the requests can be
        // 65536, then 34464.
        const DWORD want = static_cast<DWORD>(std::min<size_t>(sizeof buf, limit - bytes.size()));
        DWORD got = 0;
        if (!ReadFile(file.Get(), buf, want, &got, nullptr)) {
            bytes.clear();
            return false;
        }
        if (got == 0) break;
        bytes.append(buf, got);
    }
    return true;
}

bool WriteAll(HANDLE file, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // Pieces of at most 1 MiB keep the count within a DWORD. A write of 0 bytes counts as
        // failure, since the loop would otherwise never advance.
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1 << 20));
        DWORD wrote = 0;
        if (!WriteFile(file, bytes.data() + done, chunk, &wrote, nullptr) || wrote == 0) return false;
        done += wrote;
    }
    return true;
}

}  // namespace jc
