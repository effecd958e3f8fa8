// The system libraries beyond kernel32, loaded by the stub itself on first
// use, so that its import table names kernel32 alone.
//
// A library the import table names is mapped before any code of ours runs,
// and the loader resolves its own imports against the executable's folder,
// which is a downloads folder full of other files; and an unattended run
// that shows no window would still pay for starting user32 and gdi32. So
// each library is loaded here by its full path in the system folder, with
// its dependencies searched there alone, the first time one of its
// functions is called.
//
// The code calls these functions as it calls any import, through the
// pointer the import library would have defined (__imp__Name@bytes); this
// file defines those pointers instead. Each starts at a five-byte thunk,
// a call: the address the call pushes tells which function was wanted.
// The thunks' common tail loads that function's library, fills the
// pointers of all its functions, and jumps to the one wanted; later
// calls go straight to the system. A function missing from the list below
// is a link error, since the stub links no import library but kernel32's.
#include <windows.h>

#include "ui/system_libraries.h"

namespace {

// One list: each library, then the functions taken from it with the bytes
// of their arguments (the stdcall decoration of the import's name). A
// library listed with no functions of its own is loaded before the next
// one. Those are the libraries that system libraries delay-load: wine's
// delay-load resolver (LdrResolveDelayLoadedAPI) searches the process's
// first search path, the executable's folder first, whatever the default
// search says; once the system copy is loaded, every later request finds
// that copy by its name. With the first window user32 starts the theme
// library, which delay-loads the drawing helper msimg32, and the input
// method library imm32, which delay-loads ole32 (CoRegisterInitializeSpy);
// shell32 delay-loads ole32 on its first call (SHGetMalloc, ShellExecuteExW,
// the folder browser).
#define SYSTEM_FUNCTIONS(LIBRARY, FUNCTION) \
    LIBRARY(msimg32)                        \
    LIBRARY(ole32)                          \
    LIBRARY(user32)                         \
    FUNCTION(BeginPaint, 8)                 \
    FUNCTION(CallWindowProcA, 20)           \
    FUNCTION(CheckDlgButton, 12)            \
    FUNCTION(DestroyIcon, 4)                \
    FUNCTION(DialogBoxParamW, 20)           \
    FUNCTION(DispatchMessageW, 4)           \
    FUNCTION(DrawEdge, 16)                  \
    FUNCTION(DrawTextW, 20)                 \
    FUNCTION(EnableWindow, 8)               \
    FUNCTION(EndDialog, 8)                  \
    FUNCTION(EndPaint, 8)                   \
    FUNCTION(FillRect, 12)                  \
    FUNCTION(GetClientRect, 8)              \
    FUNCTION(GetDC, 4)                      \
    FUNCTION(GetDesktopWindow, 0)           \
    FUNCTION(GetDlgItem, 8)                 \
    FUNCTION(GetDlgItemTextW, 16)           \
    FUNCTION(GetSysColor, 4)                \
    FUNCTION(GetSystemMetrics, 4)           \
    FUNCTION(GetWindow, 8)                  \
    FUNCTION(GetWindowLongA, 8)             \
    FUNCTION(GetWindowRect, 8)              \
    FUNCTION(InvalidateRect, 12)            \
    FUNCTION(IsDialogMessageW, 8)           \
    FUNCTION(IsDlgButtonChecked, 8)         \
    FUNCTION(LoadIconA, 8)                  \
    FUNCTION(MapDialogRect, 8)              \
    FUNCTION(MapWindowPoints, 16)           \
    FUNCTION(MessageBoxW, 16)               \
    FUNCTION(MsgWaitForMultipleObjects, 20) \
    FUNCTION(PeekMessageW, 20)              \
    FUNCTION(PostMessageA, 16)              \
    FUNCTION(PostQuitMessage, 4)            \
    FUNCTION(ReleaseDC, 8)                  \
    FUNCTION(SendDlgItemMessageA, 20)       \
    FUNCTION(SendMessageA, 16)              \
    FUNCTION(SendMessageW, 16)              \
    FUNCTION(SetRect, 20)                   \
    FUNCTION(SetRectEmpty, 4)               \
    FUNCTION(SetWindowLongA, 12)            \
    FUNCTION(SetWindowPos, 28)              \
    FUNCTION(SetWindowTextW, 8)             \
    FUNCTION(ShowWindow, 8)                 \
    FUNCTION(TranslateMessage, 4)           \
    FUNCTION(UpdateWindow, 4)               \
    LIBRARY(gdi32)                          \
    FUNCTION(BitBlt, 36)                    \
    FUNCTION(CreateCompatibleBitmap, 12)    \
    FUNCTION(CreateCompatibleDC, 4)         \
    FUNCTION(CreateRectRgn, 16)             \
    FUNCTION(CreateSolidBrush, 4)           \
    FUNCTION(DeleteDC, 4)                   \
    FUNCTION(DeleteObject, 4)               \
    FUNCTION(GetStockObject, 4)             \
    FUNCTION(SelectClipRgn, 8)              \
    FUNCTION(SelectObject, 8)               \
    FUNCTION(SetBkMode, 8)                  \
    FUNCTION(SetTextColor, 8)               \
    LIBRARY(ole32)                          \
    LIBRARY(shell32)                        \
    FUNCTION(SHBrowseForFolderW, 4)         \
    FUNCTION(SHGetFileInfoW, 20)            \
    FUNCTION(SHGetMalloc, 4)                \
    FUNCTION(SHGetPathFromIDListW, 8)       \
    FUNCTION(SHGetSpecialFolderLocation, 12) \
    FUNCTION(ShellExecuteExW, 4)            \
    FUNCTION(ShellExecuteW, 24)             \
    LIBRARY(ole32)                          \
    FUNCTION(OleInitialize, 4)              \
    LIBRARY(advapi32)                       \
    FUNCTION(RegCloseKey, 4)                \
    FUNCTION(RegOpenKeyExW, 20)             \
    FUNCTION(RegQueryValueExW, 24)

#define NOTHING(...)
#define ONE(...) +1
#define NAME_OF_LIBRARY(library) #library ".dll\0"
#define NAME_OF_FUNCTION(function, bytes) #function "\0"
#define SLOT(function, bytes) ".globl __imp__" #function "@" #bytes "\n__imp__" #function "@" #bytes ":\n\t.space 4\n"

constexpr unsigned FUNCTION_COUNT = 0 SYSTEM_FUNCTIONS(NOTHING, ONE);
constexpr unsigned THUNK_SIZE = 5;  // call rel32

// Libraries and functions in list order, each name ending with a zero, a
// second zero after the last. A name with a dot is a library.
constexpr char NAMES[] = SYSTEM_FUNCTIONS(NAME_OF_LIBRARY, NAME_OF_FUNCTION);

// The failure of a library or function that every Windows has: no window
// can say so, and the loader would have refused to start the program.
constexpr UINT MISSING_SYSTEM_FUNCTION_EXIT_CODE = 8;

}  // namespace

extern "C" {
extern void* functionSlots[FUNCTION_COUNT] asm("zelto_system_function_slots");
extern const unsigned char functionThunks[] asm("zelto_system_function_thunks");
void* ResolveSystemFunction(const unsigned char* afterThunk) asm("zelto_resolve_system_function");
}

// The pointers, in .bss so that they cost no room in the file
// (SetUpSystemLibraries points each at its thunk), and one thunk a pointer.
// The common tail calls ResolveSystemFunction with the address behind the
// thunk's call as its argument, drops that address and jumps where the
// function says. Two threads that resolve at once write the same values.
asm(".section .bss$zelto_system_functions,\"bw\"\n"
    ".balign 4\n"
    "zelto_system_function_slots:\n" SYSTEM_FUNCTIONS(NOTHING, SLOT)
    "zelto_system_function_slots_end:\n"
    ".section .text$zelto_system_functions,\"x\"\n"
    "zelto_system_function_thunks:\n"
    ".rept (zelto_system_function_slots_end - zelto_system_function_slots) / 4\n"
    "\tcall zelto_system_function_common\n"
    ".endr\n"
    "zelto_system_function_common:\n"
    "\tcall zelto_resolve_system_function\n"
    "\tpop %ecx\n"
    "\tjmp *%eax\n"
    ".text\n");

namespace {

const char* NextName(const char* name) {
    while (*name++ != '\0') {
    }
    return name;
}

bool IsLibraryName(const char* name) {
    for (; *name != '\0'; ++name)
        if (*name == '.') return true;
    return false;
}

// By full path in the system folder, its dependencies searched there alone.
// A system without that search (Windows 7 and older before their update)
// refuses the flag; the altered search then takes the dependencies from the
// library's own folder, the system folder, first.
HMODULE LoadSystemLibrary(const char* name) {
    wchar_t path[MAX_PATH + 16];
    UINT length = GetSystemDirectoryW(path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return nullptr;
    path[length++] = L'\\';
    while ((path[length++] = static_cast<unsigned char>(*name++)) != L'\0') {
    }
    HMODULE library = LoadLibraryExW(path, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (library == nullptr) library = LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    return library;
}

}  // namespace

void SetUpSystemLibraries() {
    const unsigned char* thunk = functionThunks;
    for (unsigned i = 0; i < FUNCTION_COUNT; ++i, thunk += THUNK_SIZE)
        functionSlots[i] = const_cast<unsigned char*>(thunk);
}

// Entered from a thunk; gives the address of the function it stands for.
// Finds the group (libraries, then their functions) that holds the wanted
// function, loads the group's libraries in order and fills the pointers of
// its functions from the last library loaded.
__attribute__((used, force_align_arg_pointer)) void* ResolveSystemFunction(const unsigned char* afterThunk) {
    unsigned wanted = static_cast<unsigned>(afterThunk - functionThunks) / THUNK_SIZE - 1;
    const char* group = NAMES;
    unsigned first = 0;
    unsigned index = 0;
    bool inFunctions = false;
    for (const char* name = NAMES; index <= wanted; name = NextName(name)) {
        if (!IsLibraryName(name)) {
            inFunctions = true;
            ++index;
        } else if (inFunctions) {
            group = name;
            first = index;
            inFunctions = false;
        }
    }
    HMODULE library = nullptr;
    index = first;
    for (const char* name = group; *name != '\0'; name = NextName(name)) {
        if (IsLibraryName(name)) {
            if (index > first) break;
            library = LoadSystemLibrary(name);
        } else {
            FARPROC function = library != nullptr ? GetProcAddress(library, name) : nullptr;
            if (function == nullptr) ExitProcess(MISSING_SYSTEM_FUNCTION_EXIT_CODE);
            functionSlots[index++] = reinterpret_cast<void*>(function);
        }
    }
    return functionSlots[wanted];
}
