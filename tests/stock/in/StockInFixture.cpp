/*
 * Gives each test a running stock-in workspace on headless grids, with short calls to write, save,
 * show and measure documents. SetUp registers the manager factories, starts the program, stores
 * master data, opens the project and then binds the managers to their grids. The fields docNo,
 * docDate and supplier take the place of a header form: the exchange callbacks copy them into the
 * record or fill them from it. A typical test runs NewDocument, Save and Show, then reads the
 * result with Stock or JournalRows.
 */
#include "StockInFixture.h"

#include "platform/core/MessagePresenter.h"
#include "shell/WorkspaceModule.h"
#include "stock/in/StockInKinds.h"
#include "ledger/LedgerModule.h"
#include "support/MasterData.h"
#include "toolkit/DocRoutines.h"

using namespace senvara;
using namespace senvara::shell;
using senvara::platform::TdxTreeListNode;

namespace stockintest {

// The fixtures declare this scope before their builder, so the ledger is registered before the
// program is constructed and leaves after it is destroyed.
LedgerScope::LedgerScope()
{
    ledger::RegisterModule();
    stockin::RegisterStockInMovementKinds();
}

// Undoes the constructor in reverse: the movement kinds go first, while the ledger module is still
// registered.
LedgerScope::~LedgerScope()
{
    stockin::UnregisterStockInMovementKinds();
    ledger::UnregisterModule();
}

// The new table moves into the caller's pointer, replacing any table held there, and so lives on
// after this call.
organisation::TProjectInfo *StoreProjectP1(db::TIntfDbOp *db,
                                           std::unique_ptr<organisation::TProjectInfoTable> &projects)
{
    projects = std::make_unique<organisation::TProjectInfoTable>(db);
    projects->Open();
    auto *p = projects->NewRecordAs<organisation::TProjectInfo>();
    p->ProNo = QStringLiteral("P1");
    p->Name = QStringLiteral("一号楼");
    p->RecNo = QStringLiteral("A1");
    p->LibNo = QStringLiteral("D1");
    p->ParentID = QStringLiteral("-1");
    return p->Save() ? p : nullptr;
}

void StockInTest::SetUp()
{
    SENVARA_REQUIRE_DB(database);
    // Both factories make the same manager class; the document module passed to it separates
    // stock-in from return to supplier. They are registered before the start so that they are in
    // place whenever the workspace asks for a manager.
    RegisterWorkspaceManager(TManagerId::MatStorage, [](TDocumentMan &w) -> std::unique_ptr<TWorkspaceManager> {
        return std::make_unique<stockin::TMatStorageMan>(w, document::TDocModule::StockIn);
    });
    RegisterWorkspaceManager(TManagerId::MatsReturn, [](TDocumentMan &w) -> std::unique_ptr<TWorkspaceManager> {
        return std::make_unique<stockin::TMatStorageMan>(w, document::TDocModule::ReturnToSupplier);
    });
    ASSERT_TRUE(shelltest::StartAsAdministrator(builder, database));
    window.SetBuilder(&builder);
    ws = builder.Workspace();
    ASSERT_NE(ws, nullptr);
    organisation::TProjectInfo *p = StoreProjectP1(builder.DbOp(), projects);
    ASSERT_TRUE(p);
    // what the tests' lines name
    testenv::StoreMaterials(db(), {QStringLiteral("R1"), QStringLiteral("R2"), QStringLiteral("R3"),
                                   QStringLiteral("R4"), QStringLiteral("R7"), QStringLiteral("R9"),
                                   QStringLiteral("M1"), QStringLiteral("M2"), QStringLiteral("M3")});
    testenv::StoreDepots(db(), {QStringLiteral("D1"), QStringLiteral("D2"), QStringLiteral("D3")});
    ASSERT_TRUE(ws->OpenProject(TOpenRequester::Workspace, p));
    man = dynamic_cast<stockin::TMatStorageMan *>(ws->Manager(TManagerId::MatStorage));
    ASSERT_NE(man, nullptr);
    // The order fixes the column numbers: 单据编号 becomes column 1, which Show searches.
    for (const char *c : {"状态", "单据编号", "单据名称", "日期", "备注", "原始单号"})
        docs.addColumn(QString::fromUtf8(c));
    stockin::TMatStorageMan::DefineLineColumns(&lines, 1);
    stockin::TMatStorageMan::DefineFeeColumns(&fees);
    man->BindDocumentGrid(&docs);
    man->BindDetailGrid(&lines);
    man->BindFeeGrid(&fees);
    // Direction 0 writes the test's fields into the record; any other direction reads the record
    // back and loads its lines and fees by document number. The date is stored as midnight, and
    // date() drops the time again on the way back.
    man->OnExchange = [this](int direction, db::TIoObject *record) {
        auto *h = qobject_cast<stockin::TInLib *>(record);
        if (direction == 0) {
            h->InLibNo = docNo;
            h->InLibDate = QDateTime(docDate, QTime(0, 0));
            h->SuppliersName = supplier;
            h->Handled = QStringLiteral("张三");
        } else {
            docNo = h->InLibNo;
            docDate = h->InLibDate.date();
            man->LoadLines(h->InLibNo);
            man->LoadFees(h->InLibNo);
        }
        return true;
    };
    // Comes after the grids and the exchange are set, since loading fills the list through them.
    man->OpenDocumentTable();
    man->OpenDetailTable();
    man->LoadDocuments();

    // The return manager gets no fee grid, and its tables are not opened here. Its exchange shares
    // docNo and supplier with the stock-in manager, so showing a document in one changes the
    // number the other would write next.
    returns = dynamic_cast<stockin::TMatStorageMan *>(ws->Manager(TManagerId::MatsReturn));
    ASSERT_NE(returns, nullptr);
    for (const char *c : {"状态", "单据编号", "单据名称", "日期", "备注", "原始单号"})
        returnDocs.addColumn(QString::fromUtf8(c));
    stockin::TMatStorageMan::DefineLineColumns(&returnLines, 2);
    returns->BindDocumentGrid(&returnDocs);
    returns->BindDetailGrid(&returnLines);
    returns->OnExchange = [this](int direction, db::TIoObject *record) {
        auto *h = qobject_cast<stockin::TInLib *>(record);
        if (direction == 0) {
            h->InLibNo = docNo;
            h->InLibDate = QDateTime(docDate, QTime(0, 0));
            h->SuppliersName = supplier;
        } else {
            docNo = h->InLibNo;
            returns->LoadLines(h->InLibNo);
        }
        return true;
    };
}

void StockInTest::TearDown()
{
    UnregisterWorkspaceManager(TManagerId::MatStorage);
    UnregisterWorkspaceManager(TManagerId::MatsReturn);
}

// Derives the texts from the material id: R1 gives "R1", "R1-NO" and "材料R1" in columns 1 to 3.
// Depot, quantity and price go to columns 8, 9 and 10, the last two as numbers.
TdxTreeListNode *StockInTest::AddRow(const Line &l)
{
    TdxTreeListNode *n = man->AddLine();
    n->setText(1, l.resId);
    n->setText(2, l.resId + QStringLiteral("-NO"));
    n->setText(3, QStringLiteral("材料") + l.resId);
    n->setText(8, l.libNo);
    n->setValue(9, l.qty);
    n->setValue(10, l.price);
    return n;
}

// Reserves the number and fills the grids; the document itself is stored by a following
// Save(esAdd). Fees start empty, so a test adds its own before saving.
QString StockInTest::NewDocument(const QList<Line> &rows, const QDate &date)
{
    man->SetEditStatus(esAdd);
    lines.clearNodes();
    fees.clearNodes();
    QString number;
    EXPECT_TRUE(man->NewDocumentNumber(number));
    docNo = number;
    docDate = date;
    for (const Line &l : rows)
        AddRow(l);
    return number;
}

// The status returns to esNone after a successful save; a refused one leaves the edit mode on, so
// the test can correct the rows and save again.
bool StockInTest::Save(TEditStatus mode)
{
    man->SetEditStatus(mode);
    const bool ok = man->SaveDocument(mode);
    if (ok)
        man->SetEditStatus(esNone);
    return ok;
}

void StockInTest::Show(const QString &number)
{
    for (int i = 0; i < docs.count(); ++i)
        if (docs.item(i)->text(1) == number) {
            // Focusing the row that already has the focus changes nothing, so the handler is
            // called directly to load the document again, for example after a save.
            if (docs.focusedNode() == docs.item(i))
                man->DocumentNodeChanged(nullptr, docs.item(i));
            else
                docs.setFocusedNode(docs.item(i));
            return;
        }
    ADD_FAILURE() << "no list row " << number.toStdString();
}

// A null batch sums over all batches, while an empty but non-null string still filters on BATCHNO.
// With no matching rows SUM yields NULL, which reads as 0.
double StockInTest::Stock(const QString &libNo, const QString &resId, const QString &batch)
{
    QString sql = QStringLiteral("SELECT SUM(QUANTITY) FROM tbBatchStock WHERE LIBNO=? AND RESID=?");
    QVariantList params{libNo, resId};
    if (!batch.isNull()) {
        sql += QStringLiteral(" AND BATCHNO=?");
        params << batch;
    }
    return Value(sql, params).toDouble();
}

} // namespace stockintest

namespace stockintest {

// Null and empty both count the whole journal here, unlike the batch argument of Stock.
int StockInTest::JournalRows(const QString &recNo)
{
    if (recNo.isEmpty())
        return Value(QStringLiteral("SELECT COUNT(*) FROM tbStockRunAccount")).toInt();
    return Value(QStringLiteral("SELECT COUNT(*) FROM tbStockRunAccount WHERE RECNO=?"), {recNo}).toInt();
}

} // namespace stockintest
