// The builder refuses a language text the stub would reject at start-up.
#pragma once
#include <string>

// The problem with a language text (UTF-8, as the block holds it) as one clear
// sentence, or the empty text when the stub will load it. Warnings that do
// not stop the build (texts the stub will cut) go to *warnings, one a line.
std::string LanguageTextProblem(const std::string& text, std::string* warnings);
