#pragma once
// The cloud material library: the categories (TBRESINDEX) and materials (TBRESOURCE) of the cloud's database,
// kept like the local library (the same record, table and dialog classes, the same rules) and reached through
// the cloud's database operation, which the cloud door hands over at every opening of the window. What differs:
// the material list shows pages of PageSize() rows, and every change or deletion of a material is written to the
// cloud's change log tbResLog (state 0 changed, 1 deleted).
#include "basedata/materials/MatMan.h"

#include <QDateTime>
#include <functional>

namespace senvara::cloud {

// One row of the cloud's change log of materials.
class TResLog : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, ResID, ckString, 16) // the material
    SENVARA_COLUMN(int, State, ckInteger)        // 0 changed, 1 deleted
    SENVARA_COLUMN(QDateTime, OpDate, ckDateTime)
public:
    Q_INVOKABLE explicit TResLog(db::TIoTable *owner = nullptr) : db::TIoObject(owner) {}
};

class TResLogTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbResLog"); }
    const QMetaObject *RecordClass() const override { return &TResLog::staticMetaObject; }
};

class TYunMatMan : public materials::TMatMan {
    Q_OBJECT
public:
    explicit TYunMatMan(QObject *parent = nullptr);
    ~TYunMatMan() override;

    // ---- pages of the material list ----
    static constexpr int kDefaultPageSize = 1000;
    int PageSize() const { return m_pageSize; }
    void SetPageSize(int rows);
    // From 1; 0 while nothing is listed.
    int CurrentPage() const { return m_listed.isEmpty() ? 0 : m_page; }
    int PageCount() const;
    // The identifiers of the whole list the pages are cut from. The list keeps identifiers, not records: a
    // deletion or a reading again of the material table frees records, and a page is read from the table when
    // it is shown.
    const QStringList &ListedIDs() const { return m_listed; }
    // Shows page (clamped to the pages there are); OnPageLoaded tells the window. What the shown page became
    // first goes back into the list: rows deleted from it leave the list, rows added to it ("新增", "复制新增")
    // stay in it where they were shown.
    void GotoPage(int page);
    void FirstPage() { GotoPage(1); }
    void PriorPage() { GotoPage(m_page - 1); }
    void NextPage() { GotoPage(m_page + 1); }
    void LastPage() { GotoPage(PageCount()); }
    std::function<void(int page, int pageCount)> OnPageLoaded;

    void ShowMaterialRows(const QList<materials::TResource *> &materials) override;
    // "查找" of the cloud's window: the materials whose number ends with the text, or whose name, number,
    // specification, category or remark holds it (letters in either case); nothing for a blank text.
    void SearchCatalogue(const QString &text);
    static bool MatchesCatalogueSearch(const materials::TResource &material, const QString &text);
    void MaterialWritten(const materials::TResource &material, bool deleted) override;
    // A used material is neither disabled nor restored.
    bool RestoreChecksUsage() const override { return true; }

private:
    // The rows of the shown page back into the list (deleted rows out, added rows in); the page count follows.
    void TakeBackShownPage();
    void ShowPage(int page);

    QStringList m_listed;
    qsizetype m_shownFrom = 0;  // where the shown page starts in m_listed
    qsizetype m_shownCount = 0; // how many identifiers of m_listed the shown page holds
    int m_page = 1;
    int m_pageSize = kDefaultPageSize;
};

} // namespace senvara::cloud
