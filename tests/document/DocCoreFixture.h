#pragma once
// The document core over the rows of the module table, in the whole program (support/ProgramFixture.h): each
// module's form opened from the main window, its manager saving what the test puts in the form's line grid, with a
// header filled the same way for every module (number, date, project, and the few fields a module needs of its
// own, listed here by hand).
#include "document/DocModuleForm.h"
#include "document/DocModuleMan.h"
#include "platform/grid/TreeList.h"
#include "support/ProgramFixture.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

namespace doccoretest {

using senvara::document::TDocModule;

// A line of a document: material number, depot, batch, quantity, price.
struct Line {
    QString resNo;
    QString libNo;
    QString batchNo;
    double qty = 0;
    double price = 0;
};

// Another clerk's copy of a module's documents: a manager of the module made as the workspace makes it, on the same
// workspace and database, with a list and a line grid of its own (headless, laid out like the form's). It shows a
// document and saves, approves or deletes it the way that clerk's form does, with the header as it read it.
class OtherClerk {
public:
    OtherClerk(senvara::document::TDocModuleForm &form, TDocModule module);
    ~OtherClerk();
    senvara::document::TDocModuleMan &Man() const { return *m_man; }
    senvara::platform::TdxTreeList &Lines() { return m_lines; }
    // The list read and the document's row focused (its header read, its lines loaded); false when it is not listed.
    bool Show(const QString &docNo);
    // Shows the document, lets edit change its lines and saves it as altered; the result of the save.
    senvara::document::TDocResult Alter(const QString &docNo,
                                        const std::function<void(senvara::platform::TdxTreeList &lines,
                                                                 const senvara::document::TDocLineColumns &c)> &edit);

private:
    std::unique_ptr<senvara::document::TDocModuleMan> m_man;
    senvara::platform::TdxTreeList m_list, m_lines;
    TDocModule m_module;
};

// Registers the test receipts' movement kind "测试收货" with the ledger (Receive does; a client process of its own
// that posts against the same database does it too, so its postings see the receipts' batches).
void RegisterReceiptKind();

class DocCoreFixture : public testenv::ProgramFixture {
protected:
    void TearDown() override;

    // The module's form, its tab opened through the main window (nullptr and a failure when it has none).
    senvara::document::TDocModuleForm *Form(TDocModule module);
    senvara::document::TDocModuleMan *Man(TDocModule module);
    // Closes the module's tab as the user closes it (shown, then closed), unless it is the only one open (the last
    // tab closed closes the project): a test that goes through many modules leaves no tab behind for every later
    // rights change to reload.
    void CloseForm(TDocModule module);

    // Saves a new document of the module with these lines through its manager, as the form's save does once its
    // own checks passed; the number, empty when the save failed.
    QString NewDocument(TDocModule module, const QList<Line> &lines, const QDate &date = QDate(2026, 12, 12));
    // Shows a stored document in its form and lets edit change its lines (the form's grid, the module's column
    // positions), then saves the change; false when it could not be shown or the save failed.
    bool Alter(TDocModule module, const QString &docNo,
               const std::function<void(senvara::platform::TdxTreeList &lines,
                                        const senvara::document::TDocLineColumns &c)> &edit,
               const QDate &date = {});
    // Focuses the document's row in its form's list (the document shown); false when the list has none.
    bool Show(TDocModule module, const QString &docNo);
    // A new row of the document's lines with the line's values.
    void AddRow(TDocModule module, const Line &line);
    // Stock that needs no document of the modules under test: a receipt posted and stored as the test kind
    // "测试收货", which the ledger check replays like any other kind.
    void Receive(const Line &line);

    // A stored header of the module in the seeded project, without lines; its number ("" when it could not be
    // stored).
    static QString StoredHeader(const senvara::document::TDocModuleRow &row, senvara::document::TDocModuleMan &man);

    // The same through a manager bound to grids of the test's own (no form): a new document (the manager's number, the
    // rows filled, saved as new with the answers: its number, empty when it was not saved), a stored document shown
    // (its list read again and its row focused), an alteration of the shown document saved, a deletion.
    static QString SaveNew(senvara::document::TDocModuleMan *man, QString &docNo, const std::function<void()> &fillRows,
                           const senvara::document::TDocAnswers &answers, senvara::document::TDocResult *result);
    static bool ShowIn(senvara::document::TDocModuleMan *man, const QString &docNo);
    static senvara::document::TDocResult SaveAlteredIn(senvara::document::TDocModuleMan *man, const QString &docNo,
                                                       const std::function<void()> &edit,
                                                       const senvara::document::TDocAnswers &answers);
    static senvara::document::TDocResult DeleteIn(senvara::document::TDocModuleMan *man, const QString &docNo,
                                                  const senvara::document::TDocAnswers &answers);

    // The batch stock of the open project (0 when there is none).
    double Batch(const QString &libNo, const QString &resNo, const QString &batchNo);
    QString MaterialId(const QString &resNo) const { return app().MaterialId(resNo); }
    // The rights of the user: every right of the program without those named, and with those given.
    void SetRights(const QStringList &without, const QString &with);

private:
    void Bind(TDocModule module);
    void FillHeader(TDocModule module, senvara::db::TIoObject *header);
    void FillRow(TDocModule module, senvara::platform::TdxTreeListNode *row, const Line &line);

    QHash<int, std::function<bool(int, senvara::db::TIoObject *)>> m_formExchange;
    QString m_docNo;
    QDate m_date;
    bool m_receiptKind = false;
    int m_receipts = 0;
};

} // namespace doccoretest
