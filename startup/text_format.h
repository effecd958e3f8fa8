// Formatting with a language text as the format. The texts come from the
// archive's configuration block, so a text whose conversions do not match
// the arguments the caller passes is shown as it stands instead of being
// handed to the formatter, which would read arguments that are not there.
#pragma once
#include <cstddef>

// The conversions of format in order, each as its length modifier and letter
// ("s", "lu", "u"), joined by '|': FormatConversionsMatch("%s: %lu", "s|lu").
// "%%" is no conversion. Flags, width and precision digits are allowed; a '*'
// width or precision never matches.
bool FormatConversionsMatch(const char* format, const char* conversions);

// FormatText with text as the format when its conversions are exactly
// conversions, else a bounded copy of text. Gives out.
char* FormatLanguageText(char* out, std::size_t capacity, const char* text,
                         const char* conversions, ...);
