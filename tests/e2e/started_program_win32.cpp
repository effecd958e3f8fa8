// Test helper, built at test time for win32: the program an installer test
// packs and has the stub start. It reports which image ran and from which
// folder, sleeps, reports its end and returns the exit code asked for; on
// request it leaves a process behind that holds a file open after its own
// end, as a setup that starts a helper does. Reports are written whole
// (temporary file, then renamed), so a test never reads half a report.
//   started_program.exe temp                      prints the temporary folder
//   started_program.exe --report DIR [--sleep MS] [--exit N] [--hold FILE]
// --hold: a copy of this image in DIR opens FILE without sharing and keeps it
// until DIR\release.txt appears (at most two minutes), and writes
// DIR\holding.txt once it holds the file (this program waits for that) and
// DIR\released.txt when it has let go.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const DWORD POLL_MS = 20;
const DWORD HOLD_LIMIT_MS = 120000;
const DWORD READY_LIMIT_MS = 30000;

void WriteWhole(const std::string& path, const std::string& text) {
    std::string temp = path + ".tmp";
    HANDLE file = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
    MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

// Bounded poll for a file another process writes.
bool WaitForFile(const std::string& path, DWORD limit) {
    for (DWORD waited = 0; waited < limit; waited += POLL_MS) {
        if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
        Sleep(POLL_MS);
    }
    return false;
}

int Hold(const char* file, const std::string& report) {
    HANDLE held = CreateFileA(file, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    WriteWhole(report + "\\holding.txt", held != INVALID_HANDLE_VALUE ? "held\r\n" : "failed\r\n");
    WaitForFile(report + "\\release.txt", HOLD_LIMIT_MS);
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    WriteWhole(report + "\\released.txt", "released\r\n");
    return 0;
}

bool StartHolder(const char* file, const std::string& report) {
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::string copy = report + "\\holder.exe";
    if (!CopyFileA(self, copy.c_str(), FALSE)) return false;
    std::string line = "\"" + copy + "\" hold \"" + file + "\" \"" + report + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(copy.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return WaitForFile(report + "\\holding.txt", READY_LIMIT_MS);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "temp") == 0) {
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        std::printf("%s\n", temp);
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "hold") == 0) return Hold(argv[2], argv[3]);
    std::string report;
    DWORD sleep = 0;
    int exitCode = 0;
    const char* hold = nullptr;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--report") == 0) report = argv[i + 1];
        if (std::strcmp(argv[i], "--sleep") == 0) sleep = std::strtoul(argv[i + 1], nullptr, 10);
        if (std::strcmp(argv[i], "--exit") == 0) exitCode = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--hold") == 0) hold = argv[i + 1];
    }
    if (report.empty()) return 2;
    char image[MAX_PATH];
    char folder[MAX_PATH];
    GetModuleFileNameA(nullptr, image, sizeof image);
    GetCurrentDirectoryA(sizeof folder, folder);
    WriteWhole(report + "\\started.txt", std::string(image) + "\r\n" + folder + "\r\n");
    if (hold != nullptr && !StartHolder(hold, report)) return 3;
    Sleep(sleep);
    WriteWhole(report + "\\ended.txt", "ended\r\n");
    return exitCode;
}
