// Files for the client's tests: temporary folders and whole-file reads and writes.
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
