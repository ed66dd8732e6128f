#pragma once
// The rules of the material browser, without widgets: which materials its list shows (the refresh, the
// condition search and the field search with pinyin initials), the lookups the documents use while a user
// types a material into a line, the layout each document kind wants, and the record a picked material
// becomes.
#include "basedata/materials/MaterialPanes.h"
#include "basedata/materials/MaterialTypes.h"
#include "basedata/materials/ResCache.h"

#include <QList>
#include <QString>
#include <QVector>
#include <functional>
#include <map>
#include <optional>

namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::materials {

// One row of the browser's list.
struct TResListRow {
    QString ID;
    QString ResNo;
    QString ResType;
    QString Name;
    QString Spec;
    QString Unt;
    QString Remark;
    double Price = 0;
};
using TResListRows = QVector<TResListRow>;

// The refresh and the field search list at most this many materials.
inline constexpr int kResListCap = 50;

// What a document kind does to the browser's layout.
struct TResLayout {
    bool setsColumns = false;  // kinds 1 to 11: the budget and purchase quantities are hidden
    bool stockVisible = false; // with setsColumns: the stock quantity column
    bool panelVisible = true;  // the side panel with the panes
    QList<TResPaneKind> undock;
    std::optional<TResPaneKind> show;
};
TResLayout LayoutForKind(int kind);

// The pane that lists the focused material for a document kind, among the panes held; none when the kind
// lists nothing. A project is needed by every pane but the supply pane.
std::optional<TResPaneKind> FocusPane(int kind, const std::map<TResPaneKind, TResHistoryPane *> &panes,
                                      bool hasProject);

// The field search's rule: a value matches an upper-cased text when it contains it; a NAME searched with a
// text of plain letters and digits matches when its pinyin initials begin with the text. A blank field or text
// admits every value.
bool MaterialMatches(const QString &field, const QString &value, const QString &upperText);

class TResInfoMan {
public:
    TResInfoMan();

    void SetDbOp(db::TIntfDbOp *dbOp);
    db::TIntfDbOp *DbOp() const { return m_dbOp; }
    TResCache &Cache() { return m_cache; }

    // The first materials in the order of their numbers: from the database (what was added or changed since the
    // cache was read included); without a connection from the cache, or the material table while the cache is
    // empty.
    TResListRows DefaultRows();
    // Mode 0: every material whose field contains the text (a bound LIKE, wildcards taken literally; a blank
    // field or text lists every material); mode 1: the field search over the cache (the table while the cache
    // is empty), at most kResListCap rows; a text that matches nothing there is looked for in the database (mode
    // 0). Rows come in the order of their numbers. False for any other mode or an unknown field: nothing to list.
    bool ListMaterials(int mode, const QString &field, const QString &text, TResListRows &rows);

    // The lookups of the documents; the record is cleared first, true when found.
    bool FindResRecByID(const QString &id, TResRec &rec);
    bool FindResRecByNo(const QString &resNo, TResRec &rec);
    bool FindResRec(const QString &resNo, const QString &name, const QString &spec, const QString &unit, TResRec &rec);

    // The record a material picked in the list becomes for a document of that kind: the material's own
    // values, and the batch and depot of the kind's pane when that pane shows this very material, with its price
    // where priceGiven says the pane may hand it out. False when the material is unknown.
    bool PickedRecord(const QString &id, int kind, const std::map<TResPaneKind, TResHistoryPane *> &panes,
                      const std::function<bool(TResPaneKind)> &priceGiven, TResRec &rec);

private:
    // A material row of the material table by a bound condition (NULL texts compare as empty ones).
    bool FindInTable(const QString &where, const QVariantList &params, TResRec &rec);
    void RowsOf(platform::TDataSet &ds, const QString &field, const QString &upperText, int cap, TResListRows &rows);

    db::TIntfDbOp *m_dbOp = nullptr;
    TResCache m_cache;
};

} // namespace senvara::materials
