// A bounded set of large receive buffers that sessions borrow while a data
// line streams in. Under Wine every receive is a round trip through the
// wineserver, so a data line taken in a few large receives costs far less
// than in many small ones; the bound keeps a thousand sessions within a
// 32-bit address space.
#pragma once

#include "linereader.h"

#include <cstddef>
#include <mutex>
#include <vector>

class ReceivePool {
public:
    ReceivePool(std::size_t count, std::size_t size) : count_(count), size_(size) {}
    ReceivePool(const ReceivePool&) = delete;
    ReceivePool& operator=(const ReceivePool&) = delete;

    // A buffer of the pool's size, made on first need; empty when all are lent.
    std::vector<char> borrow();
    // Takes a borrowed buffer back, at the pool's size again.
    void giveBack(std::vector<char>&& buffer);
    std::size_t lentCount();

private:
    std::mutex lock_;
    std::vector<std::vector<char>> free_;  // guarded by lock_
    std::size_t made_ = 0;                 // guarded by lock_
    std::size_t lent_ = 0;                 // guarded by lock_
    const std::size_t count_, size_;
};

// A pool buffer in a reader for as long as this lives, when one is free.
class PoolBufferLent {
public:
    PoolBufferLent(ReceivePool& pool, LineReader& reader)
        : pool_(pool), reader_(reader), buffer_(pool.borrow()), lent_(!buffer_.empty())
    {
        // From here on buffer_ holds the reader's own buffer, which may be empty.
        if (lent_)
            reader_.swapBuffer(buffer_);
    }
    ~PoolBufferLent()
    {
        if (!lent_)
            return;
        reader_.swapBuffer(buffer_);
        pool_.giveBack(std::move(buffer_));
    }
    PoolBufferLent(const PoolBufferLent&) = delete;
    PoolBufferLent& operator=(const PoolBufferLent&) = delete;

private:
    ReceivePool& pool_;
    LineReader& reader_;
    std::vector<char> buffer_;
    const bool lent_;
};
