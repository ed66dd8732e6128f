#pragma once
// Shared set-up of the transfer and loss tests: the program started on a fresh database as the administrator,
// with the ledger and this library registered; two projects ("P1" prefix "A1" depot "L1", "P2" prefix "B1"
// depot "L3"); opening stock brought in by a small test document (its own movement kind, so the ledger check
// knows it); and a headless driver that binds the managers to grids of the test and saves, answers, approves
// and deletes documents the way the forms do.
#include "DB/Engine/IntfDbOp.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "shell/AppBuilder.h"
#include "shell/DocumentMan.h"
#include "shell/MainForm.h"
#include "stock/transfer/AllocationMatMan.h"
#include "stock/transfer/LossMatMan.h"
#include "support/TestEnv.h"

#include <QDate>
#include <QList>
#include <QString>
#include <memory>

namespace transfertest {

// One line of a document as the test gives it.
struct Line {
    QString resId;
    QString libNo;
    QString batchNo;
    double qty = 0;
    double price = 0;
};

class TransferEnv {
public:
    explicit TransferEnv(testenv::Backend backend);
    ~TransferEnv();
    bool ready() const { return m_ready; }
    const testenv::TestDatabase &Database() const { return m_db; }
    QString error() const { return m_error; }

    senvara::db::TIntfDbOp &Db() const;
    senvara::shell::TDocumentMan &Workspace() const { return *m_ws; }
    senvara::platform::TScriptedPresenter &Messages() { return m_messages.presenter(); }
    // The logged-in user's rights text (the administrator starts with the rights of every module).
    void SetRights(const QString &rights);

    // Opens the project (the open one is left without a question).
    void Open(const QString &proNo);
    // Opening stock of a material at a depot and batch of a project (a committed test document).
    void Opening(const QString &proNo, const QString &libNo, const QString &resId, const QString &batchNo, double qty,
                 double price = 5);

    senvara::transfer::TAllocationMatMan &Out();
    senvara::transfer::TAllocationMatMan &In();
    senvara::transfer::TLossMatMan &Loss();

    // ---- headless documents (on the open project) ----
    // A new transfer-out document to project toProNo, depot toLibNo; its number ("" when the save failed).
    QString NewTransfer(const QString &toProNo, const QString &toLibNo, const QList<Line> &lines,
                        const QDate &date = QDate(2026, 12, 10));
    // A new transfer-in document entered on its own (no out-document).
    QString NewStandaloneIn(const QList<Line> &lines, const QDate &date = QDate(2026, 12, 10));
    // A new loss document.
    QString NewLoss(const QList<Line> &lines, const QDate &date = QDate(2026, 12, 11));
    // The stored document shown and altered: its lines replaced by these (a line's identifier kept by
    // position), then saved. False when the save was refused or failed.
    bool Alter(senvara::document::TDocModuleMan &man, const QString &docNo, const QList<Line> &lines);
    // Focuses the document in the manager's list; false when it is not there.
    bool Focus(senvara::document::TDocModuleMan &man, const QString &docNo);
    // The receiver's answer to the in-document (focused in the in manager).
    bool Answer(const QString &inNo, senvara::transfer::TReceiveAnswer answer);
    // Deletion with the questions answered in order (after "确定删除？", which is answered Yes).
    bool Delete(senvara::document::TDocModuleMan &man, const QString &docNo, const QList<int> &answers = {});
    bool Audit(senvara::document::TDocModuleMan &man, const QString &docNo);
    bool Unaudit(senvara::document::TDocModuleMan &man, const QString &docNo);

    // ---- reading ----
    double BatchQty(const QString &proNo, const QString &libNo, const QString &resId, const QString &batchNo);
    double DepotQty(const QString &libNo, const QString &resId);
    double ProjectQty(const QString &proNo, const QString &libNo, const QString &resId);
    QVariant Value(const QString &sql, const QVariantList &params = {});
    // The in-document that names the out-document.
    QString InOf(const QString &outNo);
    bool LastMessageIs(const QString &text);

    // Binds a manager to grids of the test (the managers of this library are bound by Open).
    void Bind(senvara::document::TDocModuleMan &man);
    // A new document of the manager: fill writes the header fields (the number is written already); its number,
    // "" when the save failed.
    QString SaveNew(senvara::document::TDocModuleMan &man, const std::function<void(senvara::db::TIoObject *)> &fill,
                    const QList<Line> &lines);
    QString AppDir() const { return m_dir.path(); }

private:
    void FillLines(senvara::document::TDocModuleMan &man, const QList<Line> &lines, bool keepIds);

    senvara::platform::TScriptedPresenterScope m_messages;
    testenv::TestDatabase m_db;
    testenv::TempAppDir m_dir;
    std::unique_ptr<senvara::shell::TAppBuilder> m_builder;
    std::unique_ptr<senvara::shell::TMainForm> m_window;
    senvara::shell::TDocumentMan *m_ws = nullptr;
    bool m_ready = false;
    QString m_error;
    int m_openingSerial = 0;
    // the grids the managers are bound to (one pair per manager)
    struct Grids {
        senvara::platform::TdxTreeList list;
        senvara::platform::TdxTreeList lines;
    };
    std::map<const senvara::document::TDocModuleMan *, std::unique_ptr<Grids>> m_grids;
    std::function<void(senvara::db::TIoObject *)> m_fill; // what the exchange writes into a header
};

} // namespace transfertest
