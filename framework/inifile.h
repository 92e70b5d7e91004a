// Settings-file (INI) helpers. Section and key names match without regard to
// case and with blanks trimmed, as the system's profile functions match them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A value of any length, read as the profile functions read it: blanks around
// it dropped, then one pair of matching quotes around it. The default comes
// back as given.
std::string iniRead(const std::string& file, const std::string& section, const std::string& key,
                    const std::string& defaultValue);
// Every write changes a whole copy of the file and puts it in the file's
// place only once the copy is written in full, so that a full disk or a
// failed write leaves the file as it was; the result is 0 then.
int iniWrite(const std::string& file, const std::string& section, const std::string& key, const std::string& value);
int iniDeleteKey(const std::string& file, const std::string& section, const std::string& key);
int iniDeleteSection(const std::string& file, const std::string& section);

// One key to set, or to delete when it has no value.
struct IniChange {
    std::string section;
    std::string key;
    std::optional<std::string> value;
};
// The changes in order, in one replacement of the file; 0 when it could not
// be written.
int iniWriteAll(const std::string& file, const std::vector<IniChange>& changes);
// The file's text as `change` makes it, in one replacement of the file. A
// file that is not there counts as empty; one that cannot be read stops the
// write and is left as it is. 0 when the file was not written (GetLastError
// then tells why).
int iniRewrite(const std::string& file, const std::function<std::string(std::string)>& change);
std::string iniSectionNames(const std::string& file);
int iniSectionExists(const std::string& file, const std::string& section);
int iniKeyExists(const std::string& file, const std::string& section, const std::string& key);

// The same rules over a file's text.
std::string iniTextRead(std::string_view text, std::string_view section, std::string_view key,
                        const std::string& defaultValue);
// The text with the key set (added at the end of its section, or in a new
// section after the text's last line that is not blank) or, without a
// value, deleted. The value is written on one line, each line break in it
// as a blank, and without blanks around it; one that reading would change
// (held in a pair of quotes) is written in one more pair, so that it reads
// back as it was.
std::string iniTextChange(std::string_view text, const IniChange& change);
std::string iniTextDeleteSection(std::string_view text, std::string_view section);
std::string iniTextSectionNames(std::string_view text);
bool iniTextSectionExists(std::string_view text, std::string_view section);
bool iniTextKeyExists(std::string_view text, std::string_view section, std::string_view key);

bool fileExists(const std::string& path);
// Writes the content to a copy beside the file and then puts the copy in the
// file's place; false, with the file untouched, when the file could not take
// a write in place (held, or a part of it locked, by another program) or the
// copy cannot be written in full (GetLastError then tells why).
bool fileReplaceWhole(const std::string& path, const std::string& content);
// The whole file; false when it cannot be opened or a read fails part-way
// (GetLastError then tells why). A file of more than `most` bytes is read
// only to most + 1 of them, so that the caller sees it is longer.
bool fileReadAll(const std::string& path, std::string& content, std::size_t most = SIZE_MAX);
// Opens a file for appending (creating it when missing) and closes it; false
// when it cannot be opened so.
bool fileAppendOpen(const std::string& path);
// Writes the text at the end of a file open for reading and writing, all of
// it or none: a text that does not go in whole (a full disk) is taken out
// again, so that the next one does not join its torn half. A file whose last
// line has no line break gets one before the text, in the same write.
// 0, or the system's error code.
DWORD fileAppendWhole(HANDLE f, std::string_view text);
// Opens the file at path (created when missing) for reading and writing,
// shared with nobody, so that no other program writes it meanwhile. While
// another program holds the file, the open is tried again for up to
// heldWaitMs, with `between` (when set) called in each pause. On failure,
// INVALID_HANDLE_VALUE and the system's error code in *error.
HANDLE fileOpenHeld(const std::string& path, DWORD heldWaitMs, void (*between)(), DWORD* error);
// fileAppendWhole for the file at path, opened by fileOpenHeld, so that the
// texts of two writers never interleave.
DWORD fileAppendWholeTo(const std::string& path, std::string_view text, DWORD heldWaitMs = 0,
                        void (*between)() = nullptr);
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
