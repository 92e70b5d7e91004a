// Settings-file (INI) helpers. Section and key names match without regard to
// case and with blanks trimmed, as the system's profile functions match them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

std::string iniRead(const std::string& file, const std::string& section, const std::string& key,
                    const std::string& defaultValue);
int iniWrite(const std::string& file, const std::string& section, const std::string& key, const std::string& value);
int iniDeleteKey(const std::string& file, const std::string& section, const std::string& key);
int iniDeleteSection(const std::string& file, const std::string& section);
std::string iniSectionNames(const std::string& file);
int iniSectionExists(const std::string& file, const std::string& section);
int iniKeyExists(const std::string& file, const std::string& section, const std::string& key);

// The same rules over a file's text.
std::string iniTextSectionNames(std::string_view text);
bool iniTextSectionExists(std::string_view text, std::string_view section);
bool iniTextKeyExists(std::string_view text, std::string_view section, std::string_view key);

bool fileExists(const std::string& path);
// The whole file; false when it cannot be opened or a read fails part-way
// (GetLastError then tells why). A file of more than `most` bytes is read
// only to most + 1 of them, so that the caller sees it is longer.
bool fileReadAll(const std::string& path, std::string& content, std::size_t most = SIZE_MAX);
// Opens a file for appending (creating it when missing) and closes it; false
// when it cannot be opened so.
bool fileAppendOpen(const std::string& path);
// The folder of a path, with its trailing "\"; "" for a bare name.
std::string fileFolderOf(const std::string& path);

// Where a program's settings file lives, the same for both programs: the file
// in the program's folder (ended by "\"); else the one in the per-user folder,
// appDataFolder + "\" + perUserFolder ("Kestrova\Tarnwell"); else a new empty
// file in the program's folder when one can be made there; else the per-user
// one, whose folders are made (the file is not). Only a path that is not a
// folder, holds no "?" or "*" and does not end with ":" counts as a file.
std::string iniFileLocate(const std::string& programFolder, const std::string& appDataFolder,
                          const std::string& perUserFolder, const std::string& fileName);
