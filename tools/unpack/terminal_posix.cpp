// Terminal queries and echo control through termios.
#ifndef _WIN32
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include "tools/unpack/terminal.h"

namespace {

// Filled by HideInputEcho before echo changes. At file scope because the signal handler receives
// nothing but the signal number.
struct termios savedMode;
struct sigaction savedInterrupt;

// An interrupt while echo is off must not leave the terminal silent.
void RestoreAndReraise(int signal) {
    tcsetattr(STDIN_FILENO, TCSANOW, &savedMode);
    // The earlier action must be back before the raise, or the signal would come straight to this
    // handler again.
    sigaction(SIGINT, &savedInterrupt, nullptr);
    raise(signal);
}

}  // namespace

bool InputIsTerminal() { return isatty(STDIN_FILENO) == 1; }
bool OutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

bool HideInputEcho() {
    if (tcgetattr(STDIN_FILENO, &savedMode) != 0) return false;
    struct termios quiet = savedMode;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    struct sigaction onInterrupt = {};
    onInterrupt.sa_handler = RestoreAndReraise;
    // Installed after savedMode is filled and before echo goes off, so an interrupt at any point
    // in between finds a mode to restore.
    sigaction(SIGINT, &onInterrupt, &savedInterrupt);
    if (tcsetattr(STDIN_FILENO, TCSANOW, &quiet) != 0) {
        sigaction(SIGINT, &savedInterrupt, nullptr);
        return false;
    }
    return true;
}

void RestoreInputEcho() {
    tcsetattr(STDIN_FILENO, TCSANOW, &savedMode);
    sigaction(SIGINT, &savedInterrupt, nullptr);
}
#endif
