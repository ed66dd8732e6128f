/*
 * Lets tests create, show, alter and delete documents through the program's own document managers
 * without typing into the header fields of a form. Bind replaces a form's exchange hook: reading
 * still reaches the form, while a save takes its header from FillHeader, which uses the shared
 * m_docNo and m_date, so NewDocument and Alter set them before they save. SaveNew, ShowIn,
 * SaveAlteredIn and DeleteIn work on a manager handed to them and return its result, for tests
 * that expect a refusal. OtherClerk is a second manager with grids of its own, playing another
 * workstation. Receive brings in stock through a movement kind that exists for the tests alone and
 * is removed in TearDown.
 */
#include "DocCoreFixture.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/IoObject.h"
#include "DB/Engine/Transaction.h"
#include "ledger/MovementKinds.h"
#include "platform/core/MessagePresenter.h"
#include "platform/data/SqlDialect.h"
#include "platform/grid/TreeList.h"
#include "shell/AppBuilder.h"
#include "shell/DocForm.h"
#include "shell/DocumentMan.h"
#include "shell/ShellNumbers.h"
#include "shell/WorkspaceModule.h"

#include <QTabWidget>

using namespace senvara;
using namespace senvara::document;
using testenv::TestProgram;
using Seed = testenv::TestProgram::Seed;

namespace doccoretest {

namespace {

// The key under which the kind is registered, found, posted and unregistered; these must agree.
const QString kReceiptKind = QStringLiteral("测试收货");

// The fields a module's header needs of its own beside number, date and project (column, value).
QList<QPair<QString, QVariant>> HeaderExtras(TestProgram &app, TDocModule module)
{
    // A module without a case gets an empty list, and FillHeader then adds nothing. The parties
    // are given as ID and name together, so both columns of the header name the same one.
    switch (module) {
    case TDocModule::StockIn:
    case TDocModule::ReturnToSupplier:
    case TDocModule::PartyAStockIn:
    case TDocModule::PartyAReturn:
        return {{QStringLiteral("SUPPLIERSID"), app.SupplierId(Seed::Supplier)},
                {QStringLiteral("SUPPLIERSNAME"), Seed::Supplier}};
    case TDocModule::TransferOut:
        return {{QStringLiteral("KIND"), 2},
                {QStringLiteral("OUTPROJECTNO"), Seed::ProNo},
                {QStringLiteral("INPROJECTNO"), Seed::OtherProNo},
                {QStringLiteral("OUTLIBNO"), Seed::Depot},
                {QStringLiteral("INLIBNO"), Seed::OtherDepot}};
    case TDocModule::StockCount:
        return {{QStringLiteral("LIBNO"), Seed::Depot}, {QStringLiteral("WORKERS"), Seed::Employee}};
    case TDocModule::OpeningRegistration: return {{QStringLiteral("LIBNO"), Seed::Depot}};
    case TDocModule::Sale:
    case TDocModule::SalesReturn:
        return {{QStringLiteral("BUYERID"), app.SupplierId(Seed::Buyer)}, {QStringLiteral("BUYERNAME"), Seed::Buyer}};
    default: return {};
    }
}

} // namespace

// Builds a fresh manager from the factory registered for the module, on the same workspace and
// project as the form's. It shares no grid with the form, so the two can hold different states of
// one document.
OtherClerk::OtherClerk(TDocModuleForm &form, TDocModule module) : m_module(module)
{
    const TDocModuleRow &row = DocModuleRow(module);
    std::unique_ptr<shell::TWorkspaceManager> made =
        shell::RegisteredWorkspaceManager(row.managerSlot)(form.DocManager()->Workspace());
    m_man.reset(qobject_cast<TDocModuleMan *>(made.release()));
    // The manager registered in this slot is not a document manager; m_man stays null, and Show
    // and Alter report that the document is not there.
    if (!m_man)
        return;
    m_man->SetProject(form.DocManager()->Project());
    // the grids laid out as the form's, so the module's columns and their decimal places are where it expects them
    const auto copyColumns = [](platform::TdxTreeList &from, platform::TdxTreeList &to) {
        for (int i = 0; i < from.columnCount(); ++i) {
            platform::TdxTreeListColumn *c = from.column(i);
            to.addColumn(c->caption(), c->kind(), c->name())->setDecimalPlaces(c->decimalPlaces());
        }
    };
    // The columns must be in place before the grids are bound below, in the same order as in the
    // form.
    copyColumns(*form.DocumentGrid(), m_list);
    copyColumns(*form.LineGrid(), m_lines);
    m_man->BindDocumentGrid(&m_list);
    m_man->BindDetailGrid(&m_lines);
    // the header is saved as this clerk read it; showing it loads its lines
    m_man->OnExchange = [this, docNo = row.DocNoColumn()](int direction, db::TIoObject *header) {
        // Direction 1 shows a header and loads its lines. On a save the header is left as it is,
        // so a document that someone else changed in between is saved with this clerk's older
        // values.
        if (direction == 1)
            m_man->LoadLines(header->Value(docNo).toString());
        return true;
    };
}

OtherClerk::~OtherClerk() = default;

// Reads the documents again on every call and puts the focus on the one asked for. False means no
// manager, no such document, or a manager that did not take the focus over.
bool OtherClerk::Show(const QString &docNo)
{
    if (!m_man)
        return false;
    m_man->OpenDocumentTable();
    m_man->OpenDetailTable();
    m_man->LoadDocuments();
    const QString column = DocModuleRow(m_module).DocNoColumn();
    for (int i = 0; i < m_list.count(); ++i) {
        auto *header = qobject_cast<db::TIoObject *>(m_list.item(i)->record());
        if (header && header->Value(column).toString() == docNo) {
            m_list.setFocusedNode(m_list.item(i));
            // Setting the focus normally brings the document up. Where the manager still names
            // another one, it is told of the node directly, so that header and lines are loaded
            // before anyone edits them.
            if (m_man->FocusedDocNo() != docNo)
                m_man->DocumentNodeChanged(nullptr, m_list.item(i));
            return m_man->FocusedDocNo() == docNo;
        }
    }
    return false;
}

// Shows the document, lets the caller edit its lines and saves, as a clerk at another workstation
// would. A document that is not listed gives a refusal, and edit is not called.
TDocResult OtherClerk::Alter(const QString &docNo,
                             const std::function<void(platform::TdxTreeList &, const TDocLineColumns &)> &edit)
{
    if (!Show(docNo))
        return TDocResult::Refuse(QStringLiteral("not listed"));
    m_man->SetEditStatus(shell::esAlter);
    edit(m_lines, m_man->LineColumns());
    TDocResult r;
    TDocAnswers answers;
    // the questions of the save answered Yes, as a clerk who means to save does
    for (int round = 0; round < 8; ++round) {
        // Each question is answered and the save tried again with all answers so far: two
        // questions take three calls. The limit of eight keeps a question that comes back from
        // looping for ever; the caller then receives that question as the result.
        r = m_man->Save(shell::esAlter, answers);
        if (r.kind != TDocResult::Kind::Question)
            break;
        answers.Set(r.id, true);
    }
    // Reset whatever the outcome, so a refused save does not leave the manager in edit mode.
    m_man->SetEditStatus(shell::esNone);
    return r;
}

// Makes the test table a source of stock movements that add to the stock. Receive calls it once
// per test, before the first receipt.
void RegisterReceiptKind()
{
    ledger::TMovementKind k;
    k.Name = kReceiptKind;
    k.Order = ledger::kind_order::Opening;
    k.Tables = {QStringLiteral("tbDocTestReceipt")};
    k.Direction = shell::TStockDirection::Add;
    // The reader returns the columns under the names the other movement kinds use, so DOCDATE is
    // renamed and columns the test table lacks are given as empty text. The statement is the same
    // for each dialect, hence the unused parameter.
    k.Reader = [](const platform::TSqlDialect &) {
        return QStringLiteral("SELECT PRONO, LIBNO, RESID, BATCHNO, QUANTITY, PRICE, DOCDATE AS OPDATE, RECNO, "
                              "'' AS RECKIND, '' AS OPUSER, '' AS REMARK FROM tbDocTestReceipt");
    };
    ledger::RegisterMovementKind(k);
}

void DocCoreFixture::TearDown()
{
    // The kind is registered outside the program object, so it would still be there for the next
    // test; it goes first, while the program is up. Tests that received nothing have nothing to
    // remove.
    if (m_receiptKind)
        ledger::UnregisterMovementKind(kReceiptKind);
    testenv::ProgramFixture::TearDown();
}

// Returns the module's form and opens its tab if needed, or null if that fails. Tests should come
// through here, because this is where the exchange hook is put in.
TDocModuleForm *DocCoreFixture::Form(TDocModule module)
{
    const QString title = QString::fromUtf8(DocModuleRow(module).tabTitle);
    auto *form = qobject_cast<TDocModuleForm *>(app().TabForm(title));
    if (!form) {
        if (!app().OpenTabWidget(title))
            return nullptr;
        form = qobject_cast<TDocModuleForm *>(app().TabForm(title));
    }
    // Bound once per form. A second Bind would store the fixture's own hook as the form's, and
    // showing a document would then call itself without end.
    if (form && !m_formExchange.contains(int(module)))
        Bind(module);
    return form;
}

// Closes the module's tab so that the next Form opens a new one. If it is the last tab, nothing is
// closed and the form stays bound.
void DocCoreFixture::CloseForm(TDocModule module)
{
    const QString title = QString::fromUtf8(DocModuleRow(module).tabTitle);
    shell::TDocForm *host = app().Builder().TabHost();
    ASSERT_NE(host, nullptr);
    QTabWidget *pages = host->PageControl();
    if (pages->count() <= 1)
        return; // the last tab closed would close the project with it
    for (int i = 0; i < pages->count(); ++i) {
        if (pages->tabText(i) == title) {
            ASSERT_TRUE(testenv::TestProgram::Choose(pages, i)) << title.toStdString();
        }
    }
    testenv::TestProgram::ProcessEvents();
    // CloseActivePage closes whichever page is in front, so the wrong one would go if the choice
    // of the tab had not taken effect.
    ASSERT_EQ(host->GetActiveTitle(), title);
    ASSERT_TRUE(host->CloseActivePage()) << title.toStdString();
    testenv::TestProgram::ProcessEvents();
    // Forgotten together with the form; otherwise Form would take the next one for bound and its
    // saves would read the form's header fields.
    m_formExchange.remove(int(module));
}

TDocModuleMan *DocCoreFixture::Man(TDocModule module)
{
    TDocModuleForm *form = Form(module);
    return form ? form->DocManager() : nullptr;
}

// The module's tab must be open, as the form is used here without a check; Form sees to that.
void DocCoreFixture::Bind(TDocModule module)
{
    TDocModuleMan *man =
        qobject_cast<TDocModuleForm *>(app().TabForm(QString::fromUtf8(DocModuleRow(module).tabTitle)))->DocManager();
    // The form shows what is read; what is saved comes from the test instead of the form's header fields.
    m_formExchange.insert(int(module), man->OnExchange);
    // Direction 0 is a save: the header is filled by the fixture and the form is not asked. Any
    // other direction goes on to the form's own hook.
    man->OnExchange = [this, module](int direction, db::TIoObject *header) {
        if (direction == 0) {
            FillHeader(module, header);
            return true;
        }
        // Remembers the number of the document just shown, so that a save which sets no number of
        // its own keeps it.
        m_docNo = header->Value(DocModuleRow(module).DocNoColumn()).toString();
        return m_formExchange.value(int(module))(direction, header);
    };
}

// Writes the header of the document being saved. Project and persons are filled in where they are
// empty, so an altered document keeps its own; number, valid date and the module's extra fields
// are written each time.
void DocCoreFixture::FillHeader(TDocModule module, db::TIoObject *header)
{
    const TDocModuleRow &row = DocModuleRow(module);
    header->SetValue(row.DocNoColumn(), m_docNo);
    if (m_date.isValid())
        header->SetValue(row.DateColumn(), m_date.startOfDay());
    if (header->Value(QStringLiteral("PRONO")).toString().isEmpty())
        header->SetValue(QStringLiteral("PRONO"), Seed::ProNo);
    // a handler and a receiving clerk, where the module's header has them: the form's own check asks for them when
    // the document is saved through the form
    for (const QString &person : {QStringLiteral("HANDLED"), QStringLiteral("MATSTAFF")})
        if (header->Value(person).toString().isEmpty())
            header->SetValue(person, Seed::Employee);
    for (const auto &[column, value] : HeaderExtras(app(), module))
        header->SetValue(column, value);
}

// Fills one line by the column positions of the module. A module without batches or discount has a
// negative position there, which must not be written to. The material's number also serves as its
// name.
void DocCoreFixture::FillRow(TDocModule module, platform::TdxTreeListNode *row, const Line &line)
{
    const TDocLineColumns &c = Man(module)->LineColumns();
    row->setValue(c.ResID, MaterialId(line.resNo));
    row->setValue(c.ResNo, line.resNo);
    row->setValue(c.Name, line.resNo);
    row->setValue(c.LibNo, line.libNo);
    if (c.BatchNo >= 0)
        row->setValue(c.BatchNo, line.batchNo);
    row->setValue(c.Qty, line.qty);
    row->setValue(c.Price, line.price);
    if (c.Discount >= 0)
        row->setValue(c.Discount, 1.0);
}

void DocCoreFixture::AddRow(TDocModule module, const Line &line)
{
    FillRow(module, Man(module)->AddLine(), line);
}

// Adds a document with the given lines and returns its number, or an empty text. A failed save
// also fails the test, so a test that expects a refusal uses SaveNew and looks at the result.
QString DocCoreFixture::NewDocument(TDocModule module, const QList<Line> &lines, const QDate &date)
{
    TDocModuleForm *form = Form(module);
    TDocModuleMan *man = form ? form->DocManager() : nullptr;
    if (!man)
        return {};
    QString number;
    if (!man->NewDocumentNumber(number))
        return {};
    // Set before the save, which calls FillHeader through the hook. The date is taken over even
    // when invalid; FillHeader then leaves the header's date alone.
    m_docNo = number;
    m_date = date;
    // The grid may still show the lines of another document, which would be saved as lines of the
    // new one.
    form->LineGrid()->clearNodes();
    man->SetEditStatus(shell::esAdd);
    for (const Line &l : lines)
        AddRow(module, l);
    const bool saved = man->SaveDocument(shell::esAdd);
    man->SetEditStatus(shell::esNone);
    if (!saved)
        ADD_FAILURE() << DocModuleRow(module).key << ": " << man->LastSaveError().toStdString();
    return saved ? number : QString();
}

// Reloads the module and focuses the document, so that what is shown comes from the database and
// not from an earlier state of the form.
bool DocCoreFixture::Show(TDocModule module, const QString &docNo)
{
    TDocModuleForm *form = Form(module);
    if (!form)
        return false;
    form->ReloadModule();
    platform::TdxTreeList *list = form->DocumentGrid();
    for (int i = 0; i < list->count(); ++i) {
        auto *header = qobject_cast<db::TIoObject *>(list->item(i)->record());
        if (header && header->Value(DocModuleRow(module).DocNoColumn()).toString() == docNo) {
            // Focusing the row that already has the focus is no change, so the manager is told
            // directly; otherwise the change of focus loads the document.
            if (list->focusedNode() == list->item(i))
                form->DocManager()->DocumentNodeChanged(nullptr, list->item(i));
            else
                list->setFocusedNode(list->item(i));
            // Finding the row is not enough: the manager must also hold this document, as the next
            // save or deletion acts on what it holds.
            return form->DocManager()->FocusedDocNo() == docNo;
        }
    }
    return false;
}

bool DocCoreFixture::Alter(TDocModule module, const QString &docNo,
                           const std::function<void(platform::TdxTreeList &, const TDocLineColumns &)> &edit,
                           const QDate &date)
{
    if (!Show(module, docNo))
        return false;
    TDocModuleMan *man = Man(module);
    m_docNo = docNo;
    // Without a date the one used last stays in force: after a NewDocument dated 5 December, an
    // Alter without a date saves 5 December again.
    if (date.isValid())
        m_date = date;
    man->SetEditStatus(shell::esAlter);
    edit(*Form(module)->LineGrid(), man->LineColumns());
    const bool saved = man->SaveDocument(shell::esAlter);
    man->SetEditStatus(shell::esNone);
    if (!saved)
        ADD_FAILURE() << DocModuleRow(module).key << ": " << man->LastSaveError().toStdString();
    return saved;
}

// Puts a quantity into a depot without any document module, so tests can issue or transfer stock
// that is really there. Each call is a receipt of its own.
void DocCoreFixture::Receive(const Line &line)
{
    db::TIntfDbOp &db = app().Db();
    if (!m_receiptKind) {
        RegisterReceiptKind();
        m_receiptKind = true;
        // The kind is registered anew in each test, but the table may still exist in the database,
        // hence IF NOT EXISTS. The type of the date column is asked of the dialect because it
        // differs between databases.
        db.ExecSQL(QStringLiteral("CREATE TABLE IF NOT EXISTS tbDocTestReceipt (RECNO VARCHAR(50), PRONO VARCHAR(50), "
                                  "LIBNO VARCHAR(50), RESID VARCHAR(16), BATCHNO VARCHAR(50), QUANTITY DOUBLE "
                                  "PRECISION, PRICE DOUBLE PRECISION, DOCDATE ") +
                   db.Dialect().ColumnType(platform::ckDateTime, 0) + QStringLiteral(")"));
    }
    // The counter is padded to four digits: the first receipt is SH0001, the twelfth SH0012.
    const QString recNo = QStringLiteral("SH%1").arg(++m_receipts, 4, 10, QLatin1Char('0'));
    const QDateTime date(QDate(2026, 12, 1), QTime(0, 0));
    const ledger::TMovementKind kind = *ledger::FindMovementKind(kReceiptKind);
    // The row of the table and the posting to the ledger belong to one transaction, so a receipt
    // is not left in one without the other.
    const bool ok = db::RunInTransaction(db, [&] {
        db.ExecSQL(QStringLiteral("INSERT INTO tbDocTestReceipt (RECNO, PRONO, LIBNO, RESID, BATCHNO, QUANTITY, PRICE, "
                                  "DOCDATE) VALUES (?,?,?,?,?,?,?,?)"),
                   {recNo, Seed::ProNo, line.libNo, MaterialId(line.resNo), line.batchNo, line.qty, line.price,
                    db::TIntfDbOp::DateTimeParam(date)});
        ledger::TMatInfoRec l;
        l.ResID = MaterialId(line.resNo);
        // A new line has no earlier quantity, so change and new quantity are equal: receiving 10
        // posts a change of 10 and a quantity of 10. For the same reason old and new depot are
        // one.
        l.QtyChange = line.qty;
        l.NewQty = line.qty;
        l.Price = line.price;
        l.OldLibNo = l.NewLibNo = line.libNo;
        l.BatchNo = line.batchNo;
        shell::TResRunAccountInfo base;
        base.ProNo = Seed::ProNo;
        base.RecNo = recNo;
        base.RecKind = kReceiptKind;
        base.OpDate = date;
        return ledger::PostLineChanges(db, kind, base, {l});
    });
    EXPECT_TRUE(ok) << "receipt " << recNo.toStdString();
}

// Stores a header without lines directly through the header table, past the manager's save.
// Returns its number, or an empty text if there is no table or number or the record is not saved.
QString DocCoreFixture::StoredHeader(const TDocModuleRow &row, TDocModuleMan &man)
{
    QString docNo;
    db::TIoDataTable *headers = man.HeaderTable();
    if (!headers || !man.NewDocumentNumber(docNo))
        return {};
    db::TIoObject *h = headers->NewRecord(db::NewObjectID());
    h->SetValue(row.DocNoColumn(), docNo);
    h->SetValue(QStringLiteral("PRONO"), Seed::ProNo);
    h->SetValue(row.DateColumn(), QDate(2026, 12, 12).startOfDay());
    // An empty column name marks a module whose header has no kind.
    if (*row.kindColumn)
        h->SetValue(QString::fromLatin1(row.kindColumn), row.kind);
    if (row.partyA)
        h->SetValue(QStringLiteral("PARTYAMAT"), 1);
    return h->Save() ? docNo : QString();
}

// Saves a new document through the given manager and hands the outcome back without failing the
// test. Questions are not answered in a loop here: one not covered by answers counts as not done.
QString DocCoreFixture::SaveNew(TDocModuleMan *man, QString &docNo, const std::function<void()> &fillRows,
                                const TDocAnswers &answers, TDocResult *result)
{
    QString number;
    if (!man || !man->NewDocumentNumber(number))
        return {};
    // Written before the rows are filled and saved, so a hook of the caller's that reads this
    // variable already finds the new number.
    docNo = number;
    man->DetailGrid()->clearNodes();
    man->SetEditStatus(shell::esAdd);
    fillRows();
    const TDocResult r = man->Save(shell::esAdd, answers);
    man->SetEditStatus(shell::esNone);
    if (result)
        *result = r;
    if (!r.IsDone()) {
        // A number that led to no document is given back, so it does not stay taken.
        man->ReleaseNumber(number);
        return {};
    }
    return number;
}

// As Show, for a manager that may have no form: the documents are loaded through the manager
// itself and not by reloading a module's form.
bool DocCoreFixture::ShowIn(TDocModuleMan *man, const QString &docNo)
{
    man->LoadDocuments();
    platform::TdxTreeList *list = man->DocumentGrid();
    for (int i = 0; i < list->count(); ++i) {
        auto *header = qobject_cast<db::TIoObject *>(list->item(i)->record());
        if (header && header->Value(man->Module().DocNoColumn()).toString() == docNo) {
            if (list->focusedNode() == list->item(i))
                man->DocumentNodeChanged(nullptr, list->item(i));
            else
                list->setFocusedNode(list->item(i));
            return man->FocusedDocNo() == docNo;
        }
    }
    return false;
}

TDocResult DocCoreFixture::SaveAlteredIn(TDocModuleMan *man, const QString &docNo, const std::function<void()> &edit,
                                         const TDocAnswers &answers)
{
    // The text tells a document that could not be shown from one whose save failed.
    if (!ShowIn(man, docNo))
        return TDocResult::Fail(QStringLiteral("not shown"));
    man->SetEditStatus(shell::esAlter);
    edit();
    const TDocResult r = man->Save(shell::esAlter, answers);
    man->SetEditStatus(shell::esNone);
    return r;
}

// The manager deletes the document in focus, so it has to be shown first; without that another one
// could go.
TDocResult DocCoreFixture::DeleteIn(TDocModuleMan *man, const QString &docNo, const TDocAnswers &answers)
{
    if (!ShowIn(man, docNo))
        return TDocResult::Fail(QStringLiteral("not shown"));
    return man->Delete(answers);
}

// The quantity of one batch in the project the fixture works in. SUM over no rows gives NULL,
// which COALESCE turns into 0, so a batch that does not exist reads as empty.
double DocCoreFixture::Batch(const QString &libNo, const QString &resNo, const QString &batchNo)
{
    return app()
        .Value(QStringLiteral("SELECT COALESCE(SUM(QUANTITY),0) FROM tbBatchStock WHERE PRONO=? AND LIBNO=? AND "
                              "RESID=? AND BATCHNO=?"),
               {Seed::ProNo, libNo, MaterialId(resNo), batchNo})
        .toDouble();
}

void DocCoreFixture::SetRights(const QStringList &without, const QString &with)
{
    app().SetRights(app().EveryRightBut(without, with));
}

} // namespace doccoretest
