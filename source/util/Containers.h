#pragma once
// Small containers used across the program:
//  TArrayList<T>    growable list of T*, optionally owning its items, negative indices count from the end;
//  TStrHashMap<T>   string -> T*, keys compared without regard to ASCII letter case, optionally owning;
//  TStrStrHashMap   string -> string, exact keys, a fixed number of buckets.
// Invalid indices and absent keys give nullptr / false / the empty text, never an error.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <utility>
#include <vector>

namespace senvara::util {

template <class T>
class TArrayList {
public:
    using Compare = std::function<double(T *, T *)>;

    explicit TArrayList(bool ownsObjects = false, int capacity = 0) : m_owns(ownsObjects)
    {
        m_capacity = capacity < 0 ? 0 : capacity;
        m_items.reserve(size_t(m_capacity));
    }
    ~TArrayList() { Clear(); }
    TArrayList(const TArrayList &) = delete;
    TArrayList &operator=(const TArrayList &) = delete;

    bool OwnsObjects() const { return m_owns; }
    int Count() const { return int(m_items.size()); }
    int Capacity() const { return m_capacity; }

    // False for nullptr, and with unique for an item already in the list.
    bool Add(T *item, bool unique = false)
    {
        if (!item || (unique && IndexOf(item) >= 0))
            return false;
        if (Count() == m_capacity)
            Grow();
        m_items.push_back(item);
        return true;
    }
    // -1 is the last item; nullptr outside the list.
    T *Get(int index) const
    {
        const int i = Resolve(index);
        return i < 0 ? nullptr : m_items[size_t(i)];
    }
    T *operator[](int index) const { return Get(index); }
    int IndexOf(const T *item) const
    {
        if (!item)
            return -1;
        for (size_t i = 0; i < m_items.size(); ++i)
            if (m_items[i] == item)
                return int(i);
        return -1;
    }
    // Removes the item at index (negative counts from the end), freeing it when the list owns its items.
    bool Delete(int index)
    {
        const int i = Resolve(index);
        if (i < 0)
            return false;
        T *item = m_items[size_t(i)];
        m_items.erase(m_items.begin() + i);
        if (m_owns)
            delete item;
        return true;
    }
    // Removes the item at index without freeing it and returns it (nullptr when out of range).
    T *Extract(int index)
    {
        const int i = Resolve(index);
        if (i < 0)
            return nullptr;
        T *item = m_items[size_t(i)];
        m_items.erase(m_items.begin() + i);
        return item;
    }
    // Frees owned items from the last to the first; count and capacity become 0.
    void Clear()
    {
        std::vector<T *> items;
        items.swap(m_items);
        m_capacity = 0;
        if (m_owns)
            for (auto it = items.rbegin(); it != items.rend(); ++it)
                delete *it;
    }
    // In-place quicksort (not stable); compare < 0 when the first item sorts before the second.
    void Sort(const Compare &compare)
    {
        if (Count() > 1 && compare)
            QuickSort(0, Count() - 1, compare);
    }

    typename std::vector<T *>::const_iterator begin() const { return m_items.begin(); }
    typename std::vector<T *>::const_iterator end() const { return m_items.end(); }

private:
    int Resolve(int index) const
    {
        const int i = index < 0 ? Count() + index : index;
        return (i < 0 || i >= Count()) ? -1 : i;
    }
    void Grow()
    {
        int delta = 4;
        if (m_capacity > 65536)
            delta = m_capacity / 8;
        else if (m_capacity > 64)
            delta = m_capacity / 4;
        else if (m_capacity > 8)
            delta = 16;
        m_capacity += delta;
        m_items.reserve(size_t(m_capacity));
    }
    void QuickSort(int left, int right, const Compare &compare)
    {
        while (left < right) {
            int i = left, j = right;
            T *pivot = m_items[size_t((left + right) / 2)];
            while (i <= j) {
                // Bounds guard a compare that is not a consistent order.
                while (i < right && compare(m_items[size_t(i)], pivot) < 0)
                    ++i;
                while (j > left && compare(m_items[size_t(j)], pivot) > 0)
                    --j;
                if (i <= j) {
                    std::swap(m_items[size_t(i)], m_items[size_t(j)]);
                    ++i;
                    --j;
                }
            }
            if (left < j)
                QuickSort(left, j, compare);
            left = i;
        }
    }

    std::vector<T *> m_items;
    int m_capacity = 0;
    bool m_owns = false;
};

// Key folding of TStrHashMap: ASCII letters only, other characters unchanged.
QString FoldAsciiCase(const QString &key);

template <class T>
class TStrHashMap {
public:
    explicit TStrHashMap(bool ownsValues = false, int capacity = 0) : m_owns(ownsValues)
    {
        if (capacity > 0)
            m_map.reserve(capacity);
    }
    ~TStrHashMap() { Clear(); }
    TStrHashMap(const TStrHashMap &) = delete;
    TStrHashMap &operator=(const TStrHashMap &) = delete;

    bool OwnsValues() const { return m_owns; }
    int Count() const { return int(m_map.size()); }

    // Adds or replaces; an owning map frees the value it replaces (unless it is the same object).
    void Put(const QString &key, T *value)
    {
        auto it = m_map.find(FoldAsciiCase(key));
        if (it == m_map.end()) {
            m_map.insert(FoldAsciiCase(key), Entry{key, value});
            return;
        }
        T *old = it->value;
        it->value = value;
        if (m_owns && old != value)
            delete old;
    }
    T *Get(const QString &key) const
    {
        auto it = m_map.constFind(FoldAsciiCase(key));
        return it == m_map.constEnd() ? nullptr : it->value;
    }
    T *TryGet(const QString &key, bool &found) const
    {
        auto it = m_map.constFind(FoldAsciiCase(key));
        found = it != m_map.constEnd();
        return found ? it->value : nullptr;
    }
    bool Contains(const QString &key) const { return m_map.contains(FoldAsciiCase(key)); }
    // Removes the pair. With freeValue an owning map frees the value and nullptr is returned; otherwise the
    // value survives and is returned.
    T *Remove(const QString &key, bool freeValue = true)
    {
        auto it = m_map.find(FoldAsciiCase(key));
        if (it == m_map.end())
            return nullptr;
        T *value = it->value;
        m_map.erase(it);
        if (m_owns && freeValue) {
            delete value;
            return nullptr;
        }
        return value;
    }
    void Clear()
    {
        QHash<QString, Entry> map;
        map.swap(m_map);
        if (m_owns)
            for (const Entry &e : std::as_const(map))
                delete e.value;
    }
    // The keys as they were first put, and the values (no particular order).
    QStringList Keys() const
    {
        QStringList out;
        for (const Entry &e : m_map)
            out << e.key;
        return out;
    }
    QList<T *> Values() const
    {
        QList<T *> out;
        for (const Entry &e : m_map)
            out << e.value;
        return out;
    }

private:
    struct Entry {
        QString key;
        T *value = nullptr;
    };
    QHash<QString, Entry> m_map;
    bool m_owns = false;
};

class TStrStrHashMap {
public:
    // A map needs at least one bucket; fewer are taken as one.
    explicit TStrStrHashMap(int bucketCount = 16);
    ~TStrStrHashMap() = default;

    int BucketCount() const { return int(m_buckets.size()); }
    int Count() const { return m_count; }
    // An empty key or value is not stored; an existing key (exact case) gets the new value.
    void Put(const QString &key, const QString &value);
    // The stored value, or the empty text.
    QString Get(const QString &key) const;
    bool Get(const QString &key, QString &value) const;
    void Clear();
    // All keys, bucket by bucket in insertion order within a bucket.
    QStringList Keys() const;

    static quint32 Hash(const QString &key);
    int BucketOf(const QString &key) const;

private:
    struct Entry {
        QString key;
        QString value;
    };
    std::vector<QVector<Entry>> m_buckets;
    int m_count = 0;
};

} // namespace senvara::util
