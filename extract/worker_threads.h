// The few thread calls the parallel extraction stands on, behind a thin
// platform pair (worker_threads_win32.cpp, worker_threads_posix.cpp): start
// and join a thread, a lock, a counting semaphore whose wait may time out,
// and what the machine offers (processors this process may run on, physical
// memory). The stub cannot use std::thread: it carries no thread support of
// the C++ runtime. Every object is created by the platform layer and given
// back to it; null or false means it could not be made.
#pragma once
#include <cstdint>

struct ThreadLock;
struct ThreadSemaphore;
using ThreadHandle = std::uintptr_t;
// A thread's function; what it gives back is not used. On win32 it is
// called the way the system starts a thread, so it is handed over as it is.
#ifdef _WIN32
#define THREAD_ENTRY_CALL __stdcall
#else
#define THREAD_ENTRY_CALL
#endif
using ThreadEntry = std::uint32_t(THREAD_ENTRY_CALL*)(void* argument);

constexpr std::uint32_t WAIT_FOREVER = 0xFFFFFFFFu;

bool StartThread(ThreadEntry entry, void* argument, ThreadHandle* thread);
// Waits until the thread has returned and gives its handle back.
void JoinThread(ThreadHandle thread);

ThreadLock* NewThreadLock();
void FreeThreadLock(ThreadLock* lock);
void AcquireThreadLock(ThreadLock* lock);
void ReleaseThreadLock(ThreadLock* lock);

// Starts at 0.
ThreadSemaphore* NewThreadSemaphore();
void FreeThreadSemaphore(ThreadSemaphore* semaphore);
void PostThreadSemaphore(ThreadSemaphore* semaphore);
// False when milliseconds passed first (WAIT_FOREVER: never).
bool WaitThreadSemaphore(ThreadSemaphore* semaphore, std::uint32_t milliseconds);

// Processors this process may run on (its affinity), at least 1.
std::uint32_t UsableProcessorCount();
// The machine's physical memory in bytes; 0 when unknown.
std::uint64_t PhysicalMemoryBytes();
