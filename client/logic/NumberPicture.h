// Numbers printed through the pictures that the result fields, the log and
// the printout use ("##,###.#######", "###,###,###", "####.00" ...).
#pragma once

#include <string>
#include <string_view>

// The picture of counts and byte sizes: the packet size, bytes and bits per second.
inline constexpr const char* kCountPicture = "###,###,###";

// A text picture: rounded to the picture's decimals, no blanks added, the
// integer part never cut. "#" prints only digits the number has (so 0.25
// begins ".25", and trailing zeros after the point are dropped), "0" always
// prints a digit, "," among the integer positions asks for thousands
// separators.
std::string pictureText(double value, std::string_view picture);

// A fixed picture: exactly the picture's decimals and thousands separators,
// right-aligned in the picture's width (callers remove the leading blanks).
std::string pictureFixed(double value, std::string_view picture);

// pictureFixed with the leading blanks removed.
std::string pictureFixedTrimmed(double value, std::string_view picture);
