#pragma once
// The material cache: an in-memory copy of tbResource read from a material stream (the cache file), in
// identifier order, with the materials built from it on demand.
#include "platform/data/DataSet.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <unordered_map>

class QIODevice;

namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::materials {

class TResource;

// The rows of a material stream, parsed (possibly on a worker thread) and not yet in a cache.
struct TResCacheContent {
    std::unique_ptr<platform::TDataSet> DataSet;
    int HeaderCount = 0; // the count the stream's header announced
};

class TResMemTable {
public:
    TResMemTable();
    ~TResMemTable();
    TResMemTable(const TResMemTable &) = delete;
    TResMemTable &operator=(const TResMemTable &) = delete;

    // Outcome of parsing a material stream.
    enum class TParse { Ok, ForeignHeader, ReadError };
    // Parses a whole material stream into new content: every record or nothing. On a foreign header or a read
    // error (a stream that ends early or is damaged) content stays null and error tells why.
    // progress (when given) hears (records read, records announced) every few thousand records, on the
    // thread that parses.
    using TParseProgress = std::function<void(int read, int count)>;
    static TParse Parse(const QByteArray &bytes, std::unique_ptr<TResCacheContent> &content, QString *error = nullptr,
                        const TParseProgress &progress = {});
    // The record count of a material stream's header; 0 when the stream does not begin with the header text or
    // the header cannot be read.
    static int ReadCount(const QByteArray &bytes);
    static int ReadCount(QIODevice &stream);

    // Replaces the whole content by parsed content and forgets the materials built so far.
    void Adopt(std::unique_ptr<TResCacheContent> content);
    // Replaces the content by a material stream (read from the device's position to its end); false with the
    // content unchanged on a foreign header. A damaged stream raises util::EStreamError, and the content stays
    // as it was: the cache is never left with part of a file.
    bool LoadFromStream(QIODevice &stream);
    bool LoadFromBytes(const QByteArray &bytes);
    void Clear();

    // The cache rows (the material fields of DefineResourceFields without BSKKIND; sorted by ID); nullptr before
    // the first load.
    platform::TDataSet *DataSet() const { return m_dataSet.get(); }
    // True when the cache holds at least one row.
    bool HasRows() const;
    int Count() const;

    // The material of an identifier, built from its row on first request and kept (owned by the cache; the same
    // object for every later request); nullptr when no row has the identifier. Constant time.
    TResource *FindResource(const QString &id);

    // Kept for the owner (the cache issues no statement of its own).
    void SetDbOp(db::TIntfDbOp *dbOp) { m_dbOp = dbOp; }
    db::TIntfDbOp *DbOp() const { return m_dbOp; }

    // The field definitions of the cache rows (a new, inactive dataset).
    static void DefineFields(platform::TDataSet &ds);

private:
    std::unique_ptr<platform::TDataSet> m_dataSet;
    std::unordered_map<QString, std::unique_ptr<TResource>> m_materials;
    db::TIntfDbOp *m_dbOp = nullptr;
};

} // namespace senvara::materials
