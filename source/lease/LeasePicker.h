#pragma once
// The lease document picker (TLeaseListForm): a modal window over the open project's stored lease-in, lease-out and
// tool-borrow documents. Each page lists the documents above and the focused document's lines below; a double-click
// on a document hands all its lines to the caller, a double-click on a line hands that line alone, and the window
// stays open so that several documents or lines can be handed over one after another. It reads the database only.
//
// What a lease line hands over (a TResRec): the material (identifier, number, name, specification, unit), the depot,
// the quantity the document still has out (what it leased less what its returns gave back, its lines taking what
// was given back in their order), the daily and the monthly rent, the repair and the compensation price, the batch,
// and the document's number (SourceNo) and lease date (InDate). A tool-borrow line hands the material, the depot,
// the quantity and the batch.
//
//   PickLeaseInLines   "导入租入单"   the lease-in page alone; with a lessor only that lessor's documents (its
//                                   identifier where it has one, else its name: LessorCondition)
//   PickLeaseOutLines  "导入租出单"   the lease-out page alone
//   PickLeaseLines     "租赁单据"     both lease pages with their tabs
//   PickBorrowLines    "工具借用单"   the tool-borrow page alone
#include "basedata/materials/MaterialTypes.h"

#include <QDialog>
#include <functional>

class QTabWidget;

namespace senvara::db {
class TIntfDbOp;
}
namespace senvara::platform {
class TdxTreeList;
class TdxTreeListNode;
} // namespace senvara::platform

namespace senvara::lease {

// Lines handed over: the window as sender, the records in grid order.
using TLeaseLinesPicked = std::function<void(QObject *sender, const materials::TResRecArray &records)>;

class TLeaseListForm : public QDialog {
    Q_OBJECT
public:
    enum TPage { pgLeaseIn, pgLeaseOut, pgBorrow };

    TLeaseListForm(db::TIntfDbOp &db, const QString &proNo, TLeaseLinesPicked picked, QWidget *parent = nullptr);

    // The documents of a page (the lessor's alone when a name is given on the lease-in page); the first one focused
    // and its lines shown.
    void LoadDocuments(TPage page, const QString &supplierId = QString(), const QString &supplierName = QString());
    // The page shown: alone (its tab hidden) or with the tabs of every page.
    void ShowPage(TPage page, bool tabs);
    // Hands over every line of the page's line grid, or its focused line.
    void HandLines(TPage page, bool focusedOnly);

    platform::TdxTreeList *DocumentList(TPage page) const { return m_docs[page]; }
    platform::TdxTreeList *LineGrid(TPage page) const { return m_lines[page]; }
    QTabWidget *Pages() const { return m_pages; }

private:
    void LoadLines(TPage page, platform::TdxTreeListNode *document);

    db::TIntfDbOp &m_db;
    QString m_proNo;
    TLeaseLinesPicked m_picked;
    QTabWidget *m_pages = nullptr;
    platform::TdxTreeList *m_docs[3] = {};
    platform::TdxTreeList *m_lines[3] = {};
};

// The four ways in (above); each shows the window modally with the project's documents. False when nothing can be
// read (no database or project) or no callback is given.
bool PickLeaseInLines(db::TIntfDbOp &db, const QString &proNo, const QString &supplierId, const QString &supplierName,
                      const TLeaseLinesPicked &picked);
bool PickLeaseOutLines(db::TIntfDbOp &db, const QString &proNo, const TLeaseLinesPicked &picked);
bool PickLeaseLines(db::TIntfDbOp &db, const QString &proNo, const TLeaseLinesPicked &picked);
bool PickBorrowLines(db::TIntfDbOp &db, const QString &proNo, const TLeaseLinesPicked &picked);

} // namespace senvara::lease
