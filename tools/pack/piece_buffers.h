// The ZIP writer's buffers. They grow without being zero-filled, so room
// that nothing writes into takes no memory, and the piece-sized ones (a
// piece read, a compressor's room, data handed to the writer) go round a
// pool shared by the workers and the writer instead of back to the heap:
// the heap keeps what one thread freed for that thread's next request,
// which summed over every worker held twice the pool's memory for the same
// work.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

// std::allocator, except that a resize leaves new elements uninitialised.
template <typename T>
struct UninitializedAllocator {
    using value_type = T;
    UninitializedAllocator() = default;
    template <typename U>
    UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return std::allocator<T>().allocate(n); }
    void deallocate(T* p, std::size_t n) noexcept { std::allocator<T>().deallocate(p, n); }
    template <typename U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    friend bool operator==(const UninitializedAllocator&, const UninitializedAllocator&) { return true; }
    friend bool operator!=(const UninitializedAllocator&, const UninitializedAllocator&) { return false; }
};

using PieceBytes = std::vector<std::uint8_t, UninitializedAllocator<std::uint8_t>>;

class PiecePool {
public:
    // Buffers of capacity bytes at least.
    explicit PiecePool(std::size_t capacity) : capacity_(capacity) {}
    // An empty buffer of the pool's capacity, a used one where there is one.
    PieceBytes Take();
    // Keeps a buffer of the pool's capacity for the next Take; frees others.
    void Give(PieceBytes buffer);
    std::size_t Capacity() const { return capacity_; }

private:
    std::size_t capacity_;
    std::mutex lock_;
    std::vector<PieceBytes> free_;
};

// What a worker hands on of a buffer it has filled: the buffer itself when
// it is at least half full (*buffer is left empty, to be refilled from the
// pool), else a copy of its bytes at their own size, so that small output
// waiting for the writer never holds a piece's room.
PieceBytes HandOn(PieceBytes* buffer);
