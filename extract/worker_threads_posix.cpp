// Threads on posix: pthreads, a mutex, and an unnamed semaphore whose wait
// takes an absolute deadline on the real-time clock.
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <unistd.h>

#include "extract/worker_threads.h"

struct ThreadLock {
    pthread_mutex_t mutex;
};

struct ThreadSemaphore {
    sem_t semaphore;
};

namespace {

// Carries both values through the one pointer that pthread_create hands on. It lives on the heap
// because StartThread may return before the new thread has read it.
struct ThreadStart {
    ThreadEntry entry;
    void* argument;
};

void* RunThread(void* start) {
    // Copied first, so the block is already freed while the entry runs, however long that takes.
    ThreadStart copy = *static_cast<ThreadStart*>(start);
    std::free(start);
    copy.entry(copy.argument);  // its result is not used
    return nullptr;
}

constexpr long NANOSECONDS_PER_SECOND = 1000000000L;

}  // namespace

bool StartThread(ThreadEntry entry, void* argument, ThreadHandle* thread) {
    auto* start = static_cast<ThreadStart*>(std::malloc(sizeof(ThreadStart)));
    if (start == nullptr) return false;
    *start = ThreadStart{entry, argument};
    pthread_t handle;
    // Once this succeeds the new thread owns start and frees it; on failure no thread will, so it
    // is freed here.
    if (pthread_create(&handle, nullptr, RunThread, start) != 0) {
        std::free(start);
        return false;
    }
    *thread = static_cast<ThreadHandle>(handle);
    return true;
}

void JoinThread(ThreadHandle thread) { pthread_join(static_cast<pthread_t>(thread), nullptr); }

ThreadLock* NewThreadLock() {
    auto* lock = static_cast<ThreadLock*>(std::malloc(sizeof(ThreadLock)));
    if (lock != nullptr && pthread_mutex_init(&lock->mutex, nullptr) != 0) {
        std::free(lock);
        return nullptr;
    }
    return lock;
}

void FreeThreadLock(ThreadLock* lock) {
    if (lock == nullptr) return;
    pthread_mutex_destroy(&lock->mutex);
    std::free(lock);
}

void AcquireThreadLock(ThreadLock* lock) { pthread_mutex_lock(&lock->mutex); }
void ReleaseThreadLock(ThreadLock* lock) { pthread_mutex_unlock(&lock->mutex); }

ThreadSemaphore* NewThreadSemaphore() {
    auto* semaphore = static_cast<ThreadSemaphore*>(std::malloc(sizeof(ThreadSemaphore)));
    // The first 0 keeps the semaphore within this process, the second is its count: a wait blocks
    // until the first post.
    if (semaphore != nullptr && sem_init(&semaphore->semaphore, 0, 0) != 0) {
        std::free(semaphore);
        return nullptr;
    }
    return semaphore;
}

void FreeThreadSemaphore(ThreadSemaphore* semaphore) {
    if (semaphore == nullptr) return;
    sem_destroy(&semaphore->semaphore);
    std::free(semaphore);
}

void PostThreadSemaphore(ThreadSemaphore* semaphore) { sem_post(&semaphore->semaphore); }

bool WaitThreadSemaphore(ThreadSemaphore* semaphore, std::uint32_t milliseconds) {
    int status;
    if (milliseconds == WAIT_FOREVER) {
        // A signal handler can end the wait without a post having come, so EINTR waits again.
        do status = sem_wait(&semaphore->semaphore);
        while (status != 0 && errno == EINTR);
        return status == 0;
    }
    timespec deadline;
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += static_cast<time_t>(milliseconds / 1000);
    deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    // sem_timedwait rejects a nanosecond part of a full second or more. 15 ms added at 990,000,000
    // ns gives 1,005,000,000, which becomes one second more and 5,000,000 ns. One carry is enough,
    // as both parts are below a second.
    if (deadline.tv_nsec >= NANOSECONDS_PER_SECOND) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= NANOSECONDS_PER_SECOND;
    }
    // The deadline is absolute, so waiting again after a signal does not lengthen the timeout.
    do status = sem_timedwait(&semaphore->semaphore, &deadline);
    while (status != 0 && errno == EINTR);
    return status == 0;
}

std::uint32_t UsableProcessorCount() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<std::uint32_t>(count);
    }
    // Counts online processors without regard to affinity, so it serves only when the mask cannot
    // be read.
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<std::uint32_t>(online) : 1;
}

std::uint64_t PhysicalMemoryBytes() {
    long pages = sysconf(_SC_PHYS_PAGES);
    long size = sysconf(_SC_PAGE_SIZE);
    // With 0, ExtractionWorkerCount leaves out the quarter-of-memory bound and keeps
    // WORKER_MEMORY_LIMIT.
    if (pages <= 0 || size <= 0) return 0;
    // Widened before multiplying: 1,048,576 pages of 4,096 bytes are 2^32, too much for a 32-bit
    // long.
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(size);
}
