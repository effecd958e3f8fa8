// The wine floor: how fast a win32 program can create and write a tree of
// files at all, with the calls the stub makes for them (CreateDirectoryW;
// CreateFileW new, WriteFile in 64 KiB pieces, SetFileTime, CloseHandle),
// from memory, on one thread or several. The tree is read from SOURCE first;
// that part is timed apart and printed, so that a race can take it off.
//
//     zelto_wine_floor.exe THREADS SOURCE DEST
//
// prints "load SECONDS" and "write SECONDS".
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr DWORD PIECE = 65536;

struct File {
    std::wstring relative;
    std::string data;
    FILETIME written;
};

std::vector<std::wstring> folders;  // relative, parents first
std::vector<File> files;
std::wstring destination;
volatile LONG nextFile = -1;

void Load(const std::wstring& root, const std::wstring& relative) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((root + relative + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            folders.push_back(relative + name);
            Load(root, relative + name + L"\\");
            continue;
        }
        File file{relative + name, std::string(), found.ftLastWriteTime};
        HANDLE in = CreateFileW((root + file.relative).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr);
        file.data.resize(found.nFileSizeLow);
        DWORD read = 0;
        if (in != INVALID_HANDLE_VALUE) {
            ReadFile(in, &file.data[0], found.nFileSizeLow, &read, nullptr);
            CloseHandle(in);
        }
        files.push_back(file);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

DWORD WINAPI Writer(void*) {
    for (;;) {
        const LONG index = InterlockedIncrement(&nextFile);
        if (index >= static_cast<LONG>(files.size())) return 0;
        const File& file = files[index];
        HANDLE out = CreateFileW((destination + file.relative).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                 CREATE_NEW, FILE_ATTRIBUTE_ARCHIVE, nullptr);
        if (out == INVALID_HANDLE_VALUE) std::exit(3);
        for (std::size_t at = 0; at < file.data.size(); at += PIECE) {
            DWORD piece = static_cast<DWORD>(file.data.size() - at < PIECE ? file.data.size() - at : PIECE);
            DWORD written = 0;
            if (!WriteFile(out, file.data.data() + at, piece, &written, nullptr) || written != piece) std::exit(4);
        }
        SetFileTime(out, &file.written, &file.written, &file.written);
        CloseHandle(out);
    }
}

double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to, const LARGE_INTEGER& frequency) {
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: zelto_wine_floor THREADS SOURCE DEST\n");
        return 2;
    }
    const int threads = _wtoi(argv[1]);
    std::wstring source = argv[2];
    destination = argv[3];
    if (source.back() != L'\\') source += L'\\';
    if (destination.back() != L'\\') destination += L'\\';
    LARGE_INTEGER frequency, start, loaded, done;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    Load(source, L"");
    QueryPerformanceCounter(&loaded);
    CreateDirectoryW(destination.c_str(), nullptr);
    for (const std::wstring& folder : folders) CreateDirectoryW((destination + folder).c_str(), nullptr);
    std::vector<HANDLE> running;
    for (int i = 1; i < threads; ++i) running.push_back(CreateThread(nullptr, 0, Writer, nullptr, 0, nullptr));
    Writer(nullptr);
    if (!running.empty())
        WaitForMultipleObjects(static_cast<DWORD>(running.size()), running.data(), TRUE, INFINITE);
    QueryPerformanceCounter(&done);
    std::printf("load %.4f\nwrite %.4f\n", Seconds(start, loaded, frequency), Seconds(loaded, done, frequency));
    return 0;
}
