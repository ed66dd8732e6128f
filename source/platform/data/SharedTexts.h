#pragma once
// Equal texts of one fill share one string. A long list repeats the same few texts in a column many times (kinds,
// units, operators, projects, a document's number on each of its lines); handing out one shared copy costs a
// reference count where a copy per cell costs an allocation, and keeps the grid's memory to the distinct texts.
// A column of many different texts (numbers of documents, names of materials) is not worth looking up: past a
// few thousand distinct texts it gets a copy per cell, except when a text repeats the cell above it.
#include "platform/data/DataSet.h"

#include <QString>
#include <QStringView>
#include <unordered_set>
#include <vector>

namespace senvara::platform {

class TSharedTexts {
public:
    // The field's text (AsString), shared with equal texts of the same field handed out before.
    QString Text(const TField &field)
    {
        QStringView view;
        if (!field.TextView(view) || view.isEmpty())
            return field.AsString();
        const size_t slot = size_t(field.Index());
        if (slot >= m_fields.size())
            m_fields.resize(slot + 1);
        TFieldTexts &f = m_fields[slot];
        if (QStringView(f.last) == view)
            return f.last;
        if (f.manyDistinct) {
            f.last = view.toString();
        } else if (const auto it = f.texts.find(view); it != f.texts.end()) {
            f.last = *it;
        } else {
            f.last = *f.texts.insert(view.toString()).first;
            if (f.texts.size() > kMostDistinct) {
                f.manyDistinct = true;
                f.texts.clear();
            }
        }
        return f.last;
    }

private:
    static constexpr size_t kMostDistinct = 4096;
    struct THash {
        using is_transparent = void;
        size_t operator()(QStringView s) const noexcept { return qHash(s); }
    };
    struct TEqual {
        using is_transparent = void;
        bool operator()(QStringView a, QStringView b) const noexcept { return a == b; }
    };
    struct TFieldTexts {
        QString last; // the text handed out last
        std::unordered_set<QString, THash, TEqual> texts;
        bool manyDistinct = false;
    };
    std::vector<TFieldTexts> m_fields; // by field index
};

} // namespace senvara::platform
