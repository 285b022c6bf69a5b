/*
 * Hands out equal-sized blocks for one keyword list from a growing set of chunks, reusing freed
 * blocks first, and counts both owners (Refs) and live blocks; whichever count reaches zero last
 * deletes the pool.
 */
#include "foundation/KeywordPool.h"

#include <algorithm>
#include <new>

KeywordPool::Ref::Ref() : m_pool(new KeywordPool)
{
    m_pool->addOwner();
}

KeywordPool::Ref::Ref(const Ref& other) : m_pool(other.m_pool)
{
    m_pool->addOwner();
}

KeywordPool::Ref& KeywordPool::Ref::operator=(const Ref& other)
{
    if (other.m_pool != m_pool) {
        other.m_pool->addOwner();
        m_pool->releaseOwner();
        m_pool = other.m_pool;
    }
    return *this;
}

KeywordPool::Ref::~Ref()
{
    m_pool->releaseOwner();
}

KeywordPool::~KeywordPool()
{
    // Chunks are released with the aligned form of delete they were taken with.
    for (std::byte* chunk : m_chunks)
        ::operator delete(chunk, std::align_val_t(kAlign));
}

void KeywordPool::addOwner()
{
    const std::lock_guard lock(m_mutex);
    ++m_owners;
}

void KeywordPool::releaseOwner()
{
    bool last = false;
    {
        const std::lock_guard lock(m_mutex);
        last = --m_owners == 0 && m_live == 0;
    }
    // The pool deletes itself only after the lock is gone, since its mutex is one of its own
    // members.
    if (last)
        delete this;
}

void* KeywordPool::allocate(std::size_t bytes)
{
    const std::lock_guard lock(m_mutex);
    if (m_blockSize == 0)
        m_blockSize = (std::max(bytes, sizeof(FreeBlock)) + kAlign - 1) / kAlign * kAlign;
    void* p = nullptr;
    if (bytes > m_blockSize) {
        p = ::operator new(bytes);
    } else if (m_free) {
        p = m_free;
        m_free = m_free->next;
    } else {
        // Chunks kept from before a restart are cut again before any new one is made; chunk sizes
        // run 8, 16, 32, 64, 128, then 256 blocks.
        if (m_chunk < m_chunks.size() && m_used == blocksIn(m_chunk)) {
            ++m_chunk;
            m_used = 0;
        }
        if (m_chunk == m_chunks.size()) {
            const std::size_t bytes = m_blockSize * blocksIn(m_chunk);
            m_chunks.push_back(static_cast<std::byte*>(::operator new(bytes, std::align_val_t(kAlign))));
        }
        p = m_chunks[m_chunk] + m_used++ * m_blockSize;
    }
    ++m_live;
    return p;
}

void KeywordPool::deallocate(void* p, std::size_t bytes)
{
    bool last = false;
    {
        const std::lock_guard lock(m_mutex);
        if (bytes > m_blockSize) {
            ::operator delete(p);
        } else {
            auto* block = static_cast<FreeBlock*>(p);
            block->next = m_free;
            m_free = block;
        }
        if (--m_live == 0) {
            if (m_owners == 0) {
                last = true;
            } else {
                // All free: cut in order from the start again.
                m_free = nullptr;
                m_chunk = 0;
                m_used = 0;
            }
        }
    }
    if (last)
        delete this;
}
