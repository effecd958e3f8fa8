// Texts reach the stub in the ANSI code page, Windows-1252: the builder
// converts what it is given in UTF-8.
#pragma once
#include <string>

// Converts UTF-8 text into Windows-1252. Text that is not valid UTF-8 is
// taken as already being Windows-1252 and given back unchanged. False, with
// the offending character in *problem, when a character has no
// Windows-1252 form.
bool ToWindows1252(const std::string& text, std::string* out, std::string* problem);
