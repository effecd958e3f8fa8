// The terminal takes UTF-8 as it is; the arguments already are.
#include <unistd.h>

#include "tools/console/console_text.h"

void WriteTerminalText(std::FILE* stream, const char* text) { std::fputs(text, stream); }

void ArgumentsInUtf8(int*, char***) {}

bool StreamIsTerminal(std::FILE* stream) { return isatty(fileno(stream)) == 1; }

void ClearTerminalLine(std::FILE* stream) { std::fputs("\r\033[K", stream); }
