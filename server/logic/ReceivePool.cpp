/*
 * Lends large buffers under one mutex. A freed buffer is reused first, and new ones are made until
 * count_ exist; after that borrow returns an empty vector. giveBack restores the pool size and
 * keeps the buffer, but a buffer given back while none is lent is not kept.
 */
#include "ReceivePool.h"

std::vector<char> ReceivePool::borrow()
{
    std::lock_guard<std::mutex> hold(lock_);
    if (!free_.empty()) {
        std::vector<char> buffer = std::move(free_.back());
        free_.pop_back();
        ++lent_;
        return buffer;
    }
    if (made_ == count_)
        return {};
    ++made_;
    ++lent_;
    return std::vector<char>(size_);
}

void ReceivePool::giveBack(std::vector<char>&& buffer)
{
    std::lock_guard<std::mutex> hold(lock_);
    if (lent_ == 0)
        return;
    --lent_;
    buffer.resize(size_);
    free_.push_back(std::move(buffer));
}

std::size_t ReceivePool::lentCount()
{
    std::lock_guard<std::mutex> hold(lock_);
    return lent_;
}
