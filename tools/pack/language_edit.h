// Changing one text of a language text, such as the main dialog's caption
// for --title, without a whole language file of its own.
#pragma once
#include <string>

// A --title fit to stand as that text: at most 255 bytes, no control
// characters, and no '%' but in "%s" (the executable's file name), since the
// text serves as a format. Gives the empty text, or the problem.
std::string TitleProblem(const std::string& title);

// The language text with the value of key number of its "data" section
// replaced (quoted, so that blanks at its ends are kept).
std::string ReplaceLanguageText(const std::string& text, int number, const std::string& value);
