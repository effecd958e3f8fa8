// Threads on win32 with the calls every Windows since XP has: CreateThread,
// critical sections and semaphores (SRW locks and condition variables would
// end the stub's start on XP with a missing import).
#include <windows.h>

#include <cstdlib>

#include "extract/worker_threads.h"

// Wraps kernel threads, critical sections and semaphores in types the caller owns and hands back.
// A thread from StartThread keeps its handle until JoinThread, and locks and semaphores last until
// their Free function, which must come after their last use. Only the Free functions check for
// null, so a failed creation has to be caught by the caller.
struct ThreadLock {
    CRITICAL_SECTION section;
};

namespace {

// The pointer is the semaphore's HANDLE itself, so it must never be dereferenced.
HANDLE AsSemaphore(ThreadSemaphore* semaphore) { return reinterpret_cast<HANDLE>(semaphore); }

}  // namespace

bool StartThread(ThreadEntry entry, void* argument, ThreadHandle* thread) {
    static_assert(sizeof(DWORD) == sizeof(std::uint32_t), "a thread's result is a DWORD");
    HANDLE handle = CreateThread(nullptr, 0, reinterpret_cast<LPTHREAD_START_ROUTINE>(entry), argument, 0, nullptr);
    if (handle == nullptr) return false;
    *thread = reinterpret_cast<ThreadHandle>(handle);
    return true;
}

void JoinThread(ThreadHandle thread) {
    HANDLE handle = reinterpret_cast<HANDLE>(thread);
    WaitForSingleObject(handle, INFINITE);
    // The handle is gone after this, so a thread can be joined only once.
    CloseHandle(handle);
}

ThreadLock* NewThreadLock() {
    auto* lock = static_cast<ThreadLock*>(std::malloc(sizeof(ThreadLock)));
    if (lock != nullptr) InitializeCriticalSection(&lock->section);
    return lock;
}

void FreeThreadLock(ThreadLock* lock) {
    if (lock == nullptr) return;
    DeleteCriticalSection(&lock->section);
    std::free(lock);
}

void AcquireThreadLock(ThreadLock* lock) { EnterCriticalSection(&lock->section); }
void ReleaseThreadLock(ThreadLock* lock) { LeaveCriticalSection(&lock->section); }

ThreadSemaphore* NewThreadSemaphore() {
    // The count starts at 0, so a wait blocks until the first post.
    return reinterpret_cast<ThreadSemaphore*>(CreateSemaphoreA(nullptr, 0, 0x7FFFFFFF, nullptr));
}

void FreeThreadSemaphore(ThreadSemaphore* semaphore) {
    if (semaphore != nullptr) CloseHandle(AsSemaphore(semaphore));
}

void PostThreadSemaphore(ThreadSemaphore* semaphore) { ReleaseSemaphore(AsSemaphore(semaphore), 1, nullptr); }

bool WaitThreadSemaphore(ThreadSemaphore* semaphore, std::uint32_t milliseconds) {
    // False means a timeout or a failed wait; 0 milliseconds only polls.
    return WaitForSingleObject(AsSemaphore(semaphore), milliseconds) == WAIT_OBJECT_0;
}

std::uint32_t UsableProcessorCount() {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return 1;
    std::uint32_t count = 0;
    // Each step clears the lowest set bit: 1011 becomes 1010, 1000, then 0, which counts 3
    // processors.
    for (; process != 0; process &= process - 1) ++count;
    return count != 0 ? count : 1;
}

std::uint64_t PhysicalMemoryBytes() {
    MEMORYSTATUSEX status;
    // The call fails unless dwLength is set beforehand.
    status.dwLength = sizeof status;
    return GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
}
