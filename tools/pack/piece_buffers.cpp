/*
 * Lends out and takes back buffers under one lock, and decides whether a filled buffer travels
 * itself or as a smaller copy.
 */
#include "tools/pack/piece_buffers.h"

#include <cstring>

PieceBytes PiecePool::Take() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!free_.empty()) {
            PieceBytes buffer = std::move(free_.back());
            free_.pop_back();
            return buffer;
        }
    }
    // Allocated outside the lock, so other threads need not wait for the heap.
    PieceBytes buffer;
    buffer.reserve(capacity_);
    return buffer;
}

void PiecePool::Give(PieceBytes buffer) {
    if (buffer.capacity() < capacity_) return;
    buffer.clear();
    std::lock_guard<std::mutex> guard(lock_);
    free_.push_back(std::move(buffer));
}

PieceBytes HandOn(PieceBytes* buffer) {
    // With a capacity of 100, 50 bytes go on whole and 49 are copied.
    if (buffer->size() >= buffer->capacity() / 2) {
        PieceBytes whole;
        whole.swap(*buffer);
        return whole;
    }
    PieceBytes copy;
    copy.resize(buffer->size());
    if (!copy.empty()) std::memcpy(copy.data(), buffer->data(), copy.size());
    return copy;
}
