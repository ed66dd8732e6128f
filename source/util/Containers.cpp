/*
 * Implements the key folding of the case-insensitive map and a string map with a bucket count
 * fixed at construction. Put and Get pick a bucket from the key's hash and scan it in order, so
 * lookups slow down as buckets fill.
 */
#include "util/Containers.h"

#include <cmath>

namespace senvara::util {

QString FoldAsciiCase(const QString &key)
{
    QString out = key;
    for (QChar &c : out)
        if (c.unicode() >= 'A' && c.unicode() <= 'Z')
            c = QChar(c.unicode() + 32);
    return out;
}

TStrStrHashMap::TStrStrHashMap(int bucketCount) : m_buckets(size_t(bucketCount < 1 ? 1 : bucketCount)) {}

quint32 TStrStrHashMap::Hash(const QString &key)
{
    quint32 h = 0;
    // Each step rotates left by 2 bits and mixes in one UTF-8 byte: "AB" gives 65, then 260 xor 66
    // = 326. The cast stops bytes above 127 from being sign-extended.
    for (char b : key.toUtf8())
        h = ((h << 2) | (h >> 30)) ^ quint32(static_cast<unsigned char>(b));
    return h;
}

int TStrStrHashMap::BucketOf(const QString &key) const
{
    // The fraction of the product selects the bucket: hash 65 gives 40.172, and 0.172 * 16 falls
    // in bucket 2.
    const long double x = std::fabs(static_cast<long double>(Hash(key)) * 0.6180339887L);
    const long double frac = x - std::floor(x);
    const int b = int(frac * static_cast<long double>(m_buckets.size()));
    return std::min(b, int(m_buckets.size()) - 1);
}

void TStrStrHashMap::Put(const QString &key, const QString &value)
{
    // An empty value does not erase an existing entry; the old value stays.
    if (key.isEmpty() || value.isEmpty())
        return;
    auto &bucket = m_buckets[size_t(BucketOf(key))];
    for (Entry &e : bucket)
        if (e.key == key) {
            e.value = value;
            return;
        }
    bucket.append(Entry{key, value});
    ++m_count;
}

bool TStrStrHashMap::Get(const QString &key, QString &value) const
{
    value.clear();
    if (key.isEmpty())
        return false;
    for (const Entry &e : m_buckets[size_t(BucketOf(key))])
        if (e.key == key) {
            value = e.value;
            return true;
        }
    return false;
}

QString TStrStrHashMap::Get(const QString &key) const
{
    QString v;
    Get(key, v);
    return v;
}

void TStrStrHashMap::Clear()
{
    for (auto &b : m_buckets)
        b.clear();
    m_count = 0;
}

QStringList TStrStrHashMap::Keys() const
{
    QStringList out;
    for (const auto &b : m_buckets)
        for (const Entry &e : b)
            out << e.key;
    return out;
}

} // namespace senvara::util
