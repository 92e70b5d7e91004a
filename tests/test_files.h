// Files for the tests: temporary folders, whole-file reads and writes, and
// the header row that every client log begins with.
#pragma once

#include "inifile.h"

#include <windows.h>

#include <fstream>
#include <string>

// A folder of this test process under the temporary folder, with its trailing "\".
inline std::string testTempFolder(const std::string& name)
{
    char tmp[MAX_PATH];
    GetTempPathA(sizeof tmp, tmp);
    std::string dir = std::string(tmp) + name + "_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(dir.c_str(), nullptr);
    return dir + "\\";
}

inline void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

inline std::string readFile(const std::string& path)
{
    std::string s;
    fileReadAll(path, s);
    return s;
}

// Fills a small disk with one file for as long as the object lives, all but
// `leaveFree` bytes of it (in whole pages of the disk).
class FullDisk {
public:
    explicit FullDisk(const std::string& disk, DWORD leaveFree = 0)
        : path_(disk + (disk.back() == '\\' ? "" : "\\") + "fill.dat")
    {
        // The room to leave is taken first and given back at the end.
        const std::string spare = path_ + ".spare";
        if (leaveFree > 0) {
            HANDLE s =
                CreateFileA(spare.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            DWORD written = 0;
            const std::string room(leaveFree, 'r');
            if (s != INVALID_HANDLE_VALUE) {
                WriteFile(s, room.data(), leaveFree, &written, nullptr);
                CloseHandle(s);
            }
        }
        HANDLE f = CreateFileA(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (f == INVALID_HANDLE_VALUE) {
            DeleteFileA(spare.c_str());
            return;
        }
        // Big pieces first, then ever smaller ones for the last bytes.
        const std::string block(64 * 1024, 'x');
        for (DWORD piece = 64 * 1024; piece >= 1; piece /= 8) {
            DWORD written = 0;
            while (WriteFile(f, block.data(), piece, &written, nullptr) && written == piece)
                ;
        }
        CloseHandle(f);
        DeleteFileA(spare.c_str());
    }
    ~FullDisk() { DeleteFileA(path_.c_str()); }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    std::string path_;
};

inline const std::string kHeaderRow =
    "\"Date\",\"Time\",\"Computer\",\"IP Address\",\"MAC Address\",\"Folder Or Server IP\",\"Packet Size\","
    "\"# Packets\",\"# Streams\",\"RTT (TWL Server)\",\"Write Speed\",\"Units\",\"Read Speed\",\"Units\","
    "\"Write Time\",\"Read Time\",\"Status\",\"Notes\"\r\n";
