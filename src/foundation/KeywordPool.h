#pragma once

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <vector>

// Storage for a keyword list's Keyword objects: blocks of one size cut in order from large
// chunks, so keywords made one after another sit side by side and a walk over the list
// reads memory in order instead of jumping across the heap. A freed block serves the next
// keyword; once every block is free again, cutting restarts at the first chunk, so a list
// that is cleared and filled anew is laid out in order again. Keywords are shared beyond
// their list: the pool ends when its owners and its last block are gone, whichever is later.
class KeywordPool
{
public:
    // A counted reference held by a list (copies share the pool).
    class Ref
    {
    public:
        Ref();
        Ref(const Ref& other);
        Ref& operator=(const Ref& other);
        ~Ref();
        KeywordPool* get() const { return m_pool; }

    private:
        KeywordPool* m_pool;
    };

    void* allocate(std::size_t bytes);
    void deallocate(void* p, std::size_t bytes);

private:
    KeywordPool() = default;
    ~KeywordPool();
    void addOwner();
    void releaseOwner();

    // Chunks grow from a few blocks, so a small list takes little memory.
    static std::size_t blocksIn(std::size_t chunk)
    {
        return std::size_t(8) << std::min<std::size_t>(chunk, 5);
    }
    static constexpr std::size_t kAlign = alignof(std::max_align_t);

    struct FreeBlock
    {
        FreeBlock* next;
    };

    std::mutex m_mutex;
    std::size_t m_owners = 0;
    std::size_t m_live = 0;
    std::size_t m_blockSize = 0; // set by the first request; others go to the heap
    std::vector<std::byte*> m_chunks;
    std::size_t m_chunk = 0; // chunk being cut
    std::size_t m_used = 0;  // blocks cut from it
    FreeBlock* m_free = nullptr;
};

// The allocator that std::allocate_shared uses to put a Keyword (and its counts) in a pool.
template <typename T> class KeywordPoolAllocator
{
public:
    using value_type = T;

    explicit KeywordPoolAllocator(KeywordPool* pool) : m_pool(pool) {}
    template <typename U> KeywordPoolAllocator(const KeywordPoolAllocator<U>& other) : m_pool(other.pool()) {}
    T* allocate(std::size_t n) { return static_cast<T*>(m_pool->allocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) { m_pool->deallocate(p, n * sizeof(T)); }
    KeywordPool* pool() const { return m_pool; }
    template <typename U> bool operator==(const KeywordPoolAllocator<U>& other) const
    {
        return m_pool == other.pool();
    }

private:
    KeywordPool* m_pool;
};
