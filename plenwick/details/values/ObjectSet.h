// ObjectSet: a shared, copy-on-write, ordered set of object pointers for multiple selections.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <set>
#include <vector>

/// Pointers are ordered by value, each held once. Copies share one block until one of them
/// changes it; the last handle frees the block. The objects themselves are not owned.
template <class T> class ObjectSet
{
public:
    using Set = std::set<T*>;
    using const_iterator = typename Set::const_iterator;

    ObjectSet() : m_block(std::make_shared<Set>()) {}
    /// A set holding each pointer of the list once.
    explicit ObjectSet(const std::vector<T*>& objects)
        : m_block(std::make_shared<Set>(objects.begin(), objects.end()))
    {
    }
    ObjectSet(std::initializer_list<T*> objects) : m_block(std::make_shared<Set>(objects)) {}

    std::size_t GetCount() const { return m_block->size(); }
    bool IsEmpty() const { return m_block->empty(); }
    bool Contains(T* object) const { return m_block->count(object) != 0; }
    const_iterator begin() const { return m_block->cbegin(); }
    const_iterator end() const { return m_block->cend(); }

    /// False when the pointer was present already.
    bool Insert(T* object) { return Modify().insert(object).second; }
    /// False when the pointer was not present.
    bool Remove(T* object) { return Modify().erase(object) != 0; }
    void RemoveAll() { Modify().clear(); }

    /// Whether two handles share one block.
    bool SharesBlockWith(const ObjectSet& other) const { return m_block == other.m_block; }

    friend bool operator==(const ObjectSet& a, const ObjectSet& b) { return *a.m_block == *b.m_block; }

private:
    // A shared block is copied before the first change.
    Set& Modify()
    {
        if (m_block.use_count() > 1)
            m_block = std::make_shared<Set>(*m_block);
        return *m_block;
    }

    std::shared_ptr<Set> m_block;
};
