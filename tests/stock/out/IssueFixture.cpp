/*
 * Builds a running program for a test and drives it the way a user would. The constructor goes
 * through steps that need one another (start, project, materials and depots, forms) and sets
 * started only at the end, so a test must check ready() before using the rest. Stock enters either
 * through Receive, which writes a row and posts to the ledger itself, or through the real forms.
 * Whether a form saved is read from the messages that the scripted presenter recorded. Batch,
 * Depot and Count then read the tables directly, so they show what was stored and not what a form
 * displays.
 */
#include "IssueFixture.h"

#include "DB/Engine/IoObject.h"
#include "DB/Engine/Transaction.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "shell/ShellTestSupport.h"
#include "stock/in/MatStorageFrm.h"
#include "stock/in/StockInKinds.h"
#include "stock/in/StockInModule.h"
#include "ledger/LedgerModule.h"
#include "ledger/MovementKinds.h"
#include "stock/out/CollarMatMan.h"
#include "stock/out/IssueModule.h"
#include "stock/out/OutLibForm.h"
#include "support/MasterData.h"

#include <QDateEdit>
#include <QLineEdit>

using namespace senvara;
using namespace senvara::shell;
using senvara::document::TDocModule;

namespace issuetest {

namespace {

// One name joins three places: the registration, the lookup in Receive and the RecKind of the
// posted lines. They must stay equal, or the postings no longer belong to the registered kind.
const QString kReceiptKind = QStringLiteral("测试入库");

} // namespace

void RegisterReceiptKind()
{
    ledger::TMovementKind k;
    k.Name = kReceiptKind;
    k.Order = ledger::kind_order::StockIn;
    k.Tables = {QStringLiteral("tbTestReceipt")};
    k.Direction = TStockDirection::Add;
    // The reader presents stored receipts as movements. DOCDATE is renamed to OPDATE, and the
    // fields a receipt does not have are given as empty strings so the column list stays complete.
    k.Reader = [](const platform::TSqlDialect &) {
        return QStringLiteral("SELECT PRONO, LIBNO, RESID, BATCHNO, QUANTITY, PRICE, DOCDATE AS OPDATE, RECNO, "
                              "'' AS RECKIND, '' AS OPUSER, '' AS REMARK FROM tbTestReceipt");
    };
    ledger::RegisterMovementKind(k);
}

void UnregisterReceiptKind()
{
    ledger::UnregisterMovementKind(kReceiptKind);
}

namespace {

TFormId FormSlot(TDocModule module)
{
    return document::DocModuleRow(module).formSlot;
}

} // namespace

IssueEnv::IssueEnv(testenv::Backend backend) : db(backend)
{
    platform::SetAppDir(dir.path());
    messages = std::make_unique<platform::TScriptedPresenterScope>();
    // Leaving here means builder and ws stay null, so Db(), Man() and Form() must not be called.
    // The destructor copes, because resetting empty pointers does nothing.
    if (!db.ok())
        return;
    ledger::RegisterModule();
    stockin::RegisterModule();
    out::RegisterIssueModules();
    RegisterReceiptKind();
    builder = std::make_unique<TAppBuilder>();
    window = std::make_unique<TMainForm>(builder.get());
    if (!shelltest::StartAsAdministrator(*builder, db))
        return;
    window->SetBuilder(builder.get());
    ws = builder->Workspace();
    if (!ws)
        return;
    // This needs the connection of the started program, so it cannot move above the start. The
    // date column's type is asked from the dialect because the backends name it differently.
    Db().ExecSQL(QStringLiteral("CREATE TABLE IF NOT EXISTS tbTestReceipt (RECNO VARCHAR(50), PRONO VARCHAR(50), "
                                "LIBNO VARCHAR(50), RESID VARCHAR(16), BATCHNO VARCHAR(50), QUANTITY DOUBLE "
                                "PRECISION, PRICE DOUBLE PRECISION, DOCDATE ") +
                     Db().Dialect().ColumnType(platform::ckDateTime, 0) + QStringLiteral(")"),
                 true);
    // The project must be stored before OpenProject below. Its number A1 is the default of Receive
    // and is fixed in the query of Batch, so all three have to change together.
    projects = std::make_unique<organisation::TProjectInfoTable>(builder->DbOp());
    projects->Open();
    project = projects->NewRecordAs<organisation::TProjectInfo>();
    project->ProNo = QStringLiteral("A1");
    project->Name = QStringLiteral("一号楼");
    project->RecNo = QStringLiteral("A1");
    project->LibNo = QStringLiteral("01");
    project->ParentID = QStringLiteral("-1");
    if (!project->Save())
        return;
    testenv::StoreMaterials(Db(), {kM, kN});
    testenv::StoreDepots(Db(), {QStringLiteral("01"), QStringLiteral("02")});
    // The login was made as administrator, but from here on the program works with the clerk's
    // rights.
    SetRights(kClerkRights);
    if (!ws->OpenProject(TOpenRequester::ProjectList, project))
        return;
    // Form and Man cast to the expected class and give null for anything else, so an empty slot or
    // a wrong class ends the set-up here with started still false.
    for (TDocModule m :
         {TDocModule::Issue, TDocModule::PartyAIssue, TDocModule::ReturnToStore, TDocModule::PartyAReturnToStore})
        if (!Form(m) || !Man(m))
            return;
        else
            Form(m)->ReloadModule(); // the tables exist from here on
    for (TDocModule m :
         {TDocModule::StockIn, TDocModule::PartyAStockIn, TDocModule::ReturnToSupplier, TDocModule::PartyAReturn})
        if (!InForm(m))
            return;
        else
            InForm(m)->ReloadModule();
    started = true;
}

// The movement kinds are registered outside this object and would outlive it, so they are taken
// out by hand. The window was built on the builder and therefore goes first. The application
// directory is cleared while the temporary directory still exists, since members are destroyed
// after this body.
IssueEnv::~IssueEnv()
{
    UnregisterReceiptKind();
    stockin::UnregisterStockInMovementKinds();
    window.reset();
    builder.reset();
    platform::SetAppDir(QString());
}

db::TIntfDbOp &IssueEnv::Db() const
{
    return *builder->DbOp();
}

out::TCollarMatMan *IssueEnv::Man(TDocModule module) const
{
    return qobject_cast<out::TCollarMatMan *>(ws->Manager(document::DocModuleRow(module).managerSlot));
}

out::TOutLibForm *IssueEnv::Form(TDocModule module) const
{
    return qobject_cast<out::TOutLibForm *>(ws->Form(FormSlot(module)));
}

void IssueEnv::SetRights(const QString &rights)
{
    builder->User()->Permission = rights;
}

// Stores one receipt and posts it to the ledger. A failure is reported as a test failure and not
// returned, so the caller goes on.
void IssueEnv::Receive(const QString &resId, const QString &libNo, const QString &batchNo, double qty, double price,
                       const QString &proNo)
{
    // The counter gives both number and date: the first call makes TR0001 dated 2 December 2026,
    // the thirteenth TR0013 dated 14 December, the day the form documents carry. Later receipts
    // are dated after those documents.
    const QString recNo = QStringLiteral("TR%1").arg(++receipts, 4, 10, QLatin1Char('0'));
    const QDateTime date(QDate(2026, 12, 1).addDays(receipts), QTime(0, 0));
    // The result is dereferenced unchecked, so the receipt kind must still be registered.
    const ledger::TMovementKind kind = *ledger::FindMovementKind(kReceiptKind);
    // The row and its posting share one transaction. Otherwise a failed posting could leave a
    // receipt that a recalculation counts and the ledger does not.
    const bool ok = db::RunInTransaction(Db(), [&] {
        Db().ExecSQL(QStringLiteral("INSERT INTO tbTestReceipt (RECNO, PRONO, LIBNO, RESID, BATCHNO, QUANTITY, PRICE, "
                                    "DOCDATE) VALUES (?,?,?,?,?,?,?,?)"),
                     {recNo, proNo, libNo, resId, batchNo, qty, price, db::TIntfDbOp::DateTimeParam(date)});
        // The line is posted as a new one: the change equals the new quantity, and the same depot
        // stands as old and new, so nothing moves between depots.
        ledger::TMatInfoRec line;
        line.ResID = resId;
        line.QtyChange = qty;
        line.NewQty = qty;
        line.Price = price;
        line.OldLibNo = line.NewLibNo = libNo;
        line.BatchNo = batchNo;
        TResRunAccountInfo base;
        base.ProNo = proNo;
        base.RecNo = recNo;
        base.RecKind = kReceiptKind;
        base.OpDate = date;
        return ledger::PostLineChanges(Db(), kind, base, {line});
    });
    EXPECT_TRUE(ok) << "receipt " << recNo.toStdString();
}

// SUM over no rows is NULL, which becomes 0, so a batch that never existed reads the same as one
// used up.
double IssueEnv::Batch(const QString &resId, const QString &batchNo, const QString &libNo) const
{
    QString sql = QStringLiteral("SELECT SUM(QUANTITY) FROM tbBatchStock WHERE PRONO='A1' AND RESID=? AND BATCHNO=?");
    QVariantList params{resId, batchNo};
    if (!libNo.isEmpty()) {
        sql += QStringLiteral(" AND LIBNO=?");
        params << libNo;
    }
    return Db().QueryValue(sql, params).toDouble();
}

// Unlike Batch, this does not filter by project: it adds up the depot's stock of all projects.
double IssueEnv::Depot(const QString &resId, const QString &libNo) const
{
    return Db()
        .QueryValue(QStringLiteral("SELECT SUM(QUANTITY) FROM tbStock WHERE RESID=? AND LIBNO=?"), {resId, libNo})
        .toDouble();
}

void IssueEnv::NewDocument(TDocModule module)
{
    out::TOutLibForm *form = Form(module);
    form->ReloadModule();
    form->Run(QStringLiteral("new"));
    form->edtMatStaff->setText(QStringLiteral("王五"));
    form->edtDepartment->setText(QStringLiteral("一队"));
    form->edtRecName->setText(QStringLiteral("领料"));
    form->dtpDate->setDate(QDate(2026, 12, 14));
    // Any lines the form put in are removed, so the first AddLine gets sequence number 1.
    form->LineGrid()->clearNodes();
}

// Number and name are derived from the end of the identifier: RES0000000000001 gives NO-001 and
// 钢筋1. FillMaterialCells uses the same rule, so both must change together.
platform::TdxTreeListNode *IssueEnv::AddLine(TDocModule module, const QString &resId, const QString &libNo,
                                             const QString &batchNo, double qty, double price, double issued)
{
    out::TCollarMatMan *man = Man(module);
    const out::TOutLineColumns &c = man->OutColumns();
    platform::TdxTreeList *grid = Form(module)->LineGrid();
    platform::TdxTreeListNode *node = grid->add();
    node->setValue(c.Seq, QString::number(grid->count()));
    node->setValue(c.ResID, resId);
    node->setValue(c.ResNo, QString(QStringLiteral("NO-") + resId.right(3)));
    node->setValue(c.Name, QString(QStringLiteral("钢筋") + resId.right(1)));
    node->setValue(c.LibNo, libNo);
    node->setValue(c.BatchNo, batchNo);
    node->setValue(c.Qty, qty);
    node->setValue(c.Price, price);
    // A negative index means the module has no such column; the issued argument is then dropped.
    if (c.Issued >= 0)
        node->setValue(c.Issued, issued);
    return node;
}

bool IssueEnv::Save(TDocModule module)
{
    // queued answers stay for the save's questions
    const int before = int(messages->presenter().Messages().size());
    Form(module)->Run(QStringLiteral("save"));
    const QList<platform::TRecordedMessage> &all = messages->presenter().Messages();
    // Only messages added since the save began are looked at. An earlier success message would
    // otherwise make a refused save look stored.
    for (int i = before; i < all.size(); ++i)
        if (all[i].text() == QStringLiteral("保存成功！"))
            return true;
    return false;
}

QString IssueEnv::Document(TDocModule module, const QList<std::tuple<QString, QString, QString, double, double>> &lines)
{
    NewDocument(module);
    const bool issue = document::DocModuleRow(module).kind == 1;
    // Lines of a return get a huge issued quantity, so that cell does not limit what is returned.
    for (const auto &[res, lib, batch, qty, price] : lines)
        AddLine(module, res, lib, batch, qty, price, issue ? 0 : 1e9);
    // The number is taken while the new document is still in the form. It is returned even if the
    // save fails, with the failed expectation as the only sign.
    const QString number = Form(module)->DocNo();
    EXPECT_TRUE(Save(module)) << messages->presenter().Texts().join(QLatin1Char('|')).toStdString();
    return number;
}

stockin::TMatStorageForm *IssueEnv::InForm(TDocModule module) const
{
    return qobject_cast<stockin::TMatStorageForm *>(ws->Form(FormSlot(module)));
}

// Works like Document for the stock-in family, but a refused save is an ordinary outcome here: the
// edit is cancelled and an empty number returned, with no test failure.
QString IssueEnv::InDocument(TDocModule module, const QString &supplierId,
                             const QList<std::tuple<QString, QString, QString, double, double>> &lines)
{
    stockin::TMatStorageForm *form = InForm(module);
    form->ReloadModule();
    form->Run(QStringLiteral("new"));
    form->SupplierID = supplierId;
    form->edtSupplier->setText(QStringLiteral("单位") + supplierId);
    form->edtName->setText(QStringLiteral("入库"));
    form->dtpInDate->setDate(QDate(2026, 12, 14));
    platform::TdxTreeList *grid = form->LineGrid();
    grid->clearNodes();
    const document::TDocLineColumns &c = form->DocManager()->LineColumns();
    for (const auto &[res, lib, batch, qty, price] : lines) {
        platform::TdxTreeListNode *node = grid->add();
        node->setValue(c.Seq, QString::number(grid->count()));
        node->setValue(c.ResID, res);
        node->setValue(c.ResNo, QString(QStringLiteral("NO-") + res.right(3)));
        node->setValue(c.Name, QString(QStringLiteral("钢筋") + res.right(1)));
        node->setValue(c.LibNo, lib);
        // Batch and discount are written only where the module has the column, so a batch passed
        // for a module without one is ignored.
        if (c.BatchNo >= 0)
            node->setValue(c.BatchNo, batch);
        if (c.Discount >= 0)
            node->setValue(c.Discount, 1);
        node->setValue(c.Qty, qty);
        node->setValue(c.Price, price);
    }
    const QString number = form->DocNo();
    const int before = int(messages->presenter().Messages().size());
    form->Run(QStringLiteral("save"));
    const QList<platform::TRecordedMessage> &all = messages->presenter().Messages();
    for (int i = before; i < all.size(); ++i)
        if (all[i].text() == QStringLiteral("保存成功！"))
            return number;
    // Cancelling ends the edit, so the next document does not start on top of a half-filled one.
    form->Run(QStringLiteral("cancel"));
    return QString();
}

QString IssueEnv::BatchOf(const QString &inLibNo) const
{
    return Db().QueryValue(QStringLiteral("SELECT BATCHNO FROM tbInLib WHERE INLIBNO=?"), {inLibNo}).toString();
}

// Fills only empty cells, so values that came with the document are kept.
void IssueEnv::FillMaterialCells(TDocModule module)
{
    const out::TOutLineColumns &c = Man(module)->OutColumns();
    platform::TdxTreeList *grid = Form(module)->LineGrid();
    for (int i = 0; i < grid->count(); ++i) {
        platform::TdxTreeListNode *node = grid->item(i);
        const QString resId = node->text(c.ResID);
        if (node->text(c.ResNo).isEmpty())
            node->setValue(c.ResNo, QString(QStringLiteral("NO-") + resId.right(3)));
        if (node->text(c.Name).isEmpty())
            node->setValue(c.Name, QString(QStringLiteral("钢筋") + resId.right(1)));
    }
}

bool IssueEnv::Focus(TDocModule module, const QString &docNo)
{
    platform::TdxTreeList *list = Form(module)->DocumentGrid();
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text(1) == docNo) {
            // Focusing brings the document's lines into the grid, so the material cells can only
            // be filled afterwards.
            list->setFocusedNode(list->item(i));
            FillMaterialCells(module);
            return true;
        }
    return false;
}

// Table and condition are joined into the SQL as they are; values belong in params, in the order
// of their question marks.
int IssueEnv::Count(const QString &table, const QString &where, const QVariantList &params)
{
    return Db()
        .QueryValue(QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE ") + where, params)
        .toInt();
}

} // namespace issuetest
