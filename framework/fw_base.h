// Small helpers that every part of both programs uses: rounding, number
// reading, bounded text copies, the standard message box and error numbers.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Rounds to the nearest integer, halves to the even neighbour.
long long roundHalfEven(double value);

// Reads a number from the start of a text: leading blanks are skipped, then
// an optional sign, digits and an optional fraction; reading stops at the
// first character that cannot continue the number. No number reads as 0.
double numberRead(std::string_view text);

// numberRead rounded half to even, held at the 64-bit limits instead of wrapping.
long long numberReadInt64(std::string_view text);

// numberReadInt64 held at the 32-bit limits.
int numberReadInt(std::string_view text);

// A 64-bit value held at the 32-bit limits.
int heldToInt(long long value);

std::string trimBlanks(std::string_view text);
std::string upperCase(std::string_view text);
// The parts between commas: n commas give n + 1 parts, an empty text one empty part.
std::vector<std::string> splitCommas(std::string_view text);

// Copies text into a fixed field of `capacity` bytes, cut to capacity - 1
// characters and always terminated.
void copyCut(char* dst, std::size_t capacity, std::string_view src);

// The programs' message box: OK only, task-modal, brought to the foreground
// and without an icon unless the flags say otherwise.
int msgBox(const std::string& text, const std::string& caption, UINT extraFlags = 0, HWND owner = nullptr);

// Error numbers shown for failed file and socket operations.
const char* errorText(int number);
int errorNumberFromSystem(DWORD systemCode);
int errorNumberFromSocket(int socketCode);
// "(53) File not found"
std::string errorNumberAndText(int number);
// The system's own text for one of its error codes, without its line end;
// "Error " and the code when the system has none.
std::string systemErrorText(DWORD systemCode);
