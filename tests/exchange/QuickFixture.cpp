/*
 * Drives a quick-entry sheet the way its form would, so that tests can type rows, save, generate
 * and remove without a window. QuickSheet owns two grids and a manager bound to them; QuickFixture
 * builds one per test on the running program. StartSheet fills the row grid through AddRow, Save
 * stores it, and Generate and Remove then run on the sheet shown. Both append the questions put to
 * them to one list, which only the tests clear.
 */
#include "QuickFixture.h"

#include "DB/Engine/IoTable.h"
#include "DB/Engine/RecNo.h"
#include "document/DocModuleMan.h"
#include "exchange/QuickRows.h"
#include "shell/DocumentMan.h"

using namespace senvara;
using namespace senvara::exchange;
using senvara::platform::TdxTreeListNode;

namespace quicktest {

QuickSheet::QuickSheet(testenv::TestProgram &program) : m_program(program)
{
    m_man = std::make_unique<TQuickDataMan>(&program.Workspace());
    TQuickDataMan::DefineSheetColumns(&m_sheets);
    DefineQuickRowColumns(&m_rows);
    m_man->BindSheetList(&m_sheets);
    m_man->BindRows(&m_rows);
    m_man->Reload();
    // the tables the tests count in, there before anything is generated
    db::EnsureRecNoTable(program.Db());
    for (shell::TManagerId id :
         {shell::TManagerId::MatStorage, shell::TManagerId::CollarMat, shell::TManagerId::DirectInOut})
        if (auto *man = qobject_cast<document::TDocModuleMan *>(program.Workspace().Manager(id))) {
            man->CreateHeaderTable()->EnsureSchema();
            man->CreateLineTable()->EnsureSchema();
        }
}

// Members go in reverse order of declaration, so the manager is destroyed before the grids it is
// bound to.
QuickSheet::~QuickSheet() = default;

TdxTreeListNode *QuickSheet::AddRow(const SheetRow &r)
{
    TdxTreeListNode *node = m_man->AddRow();
    node->setValue(qcZJZCD, r.kinds.contains(QLatin1Char('Z')));
    // "Z" ticks all three kinds, while "RC" ticks stock-in and issue and leaves the direct one
    // off.
    node->setValue(qcRKD, r.kinds.contains(QLatin1Char('R')) || r.kinds.contains(QLatin1Char('Z')));
    node->setValue(qcCKD, r.kinds.contains(QLatin1Char('C')) || r.kinds.contains(QLatin1Char('Z')));
    node->setValue(qcDate, r.date);
    node->setValue(qcOrgRecNo, r.orgNo);
    node->setValue(qcSupplier, r.supplier);
    node->setValue(qcSupplierID, r.supplier.isEmpty() ? QString() : m_program.SupplierId(r.supplier));
    node->setValue(qcLLR, r.llr);
    node->setValue(qcHandled, r.handled);
    node->setValue(qcLibNo, r.libNo);
    node->setValue(qcResNo, r.resNo);
    node->setValue(qcResID, r.resNo.isEmpty() ? QString() : m_program.MaterialId(r.resNo));
    // the name the material browser fills in with the number
    node->setValue(
        qcResName,
        r.resNo.isEmpty()
            ? QString()
            : m_program.Value(QStringLiteral("SELECT NAME FROM TBRESOURCE WHERE RESNO=?"), {r.resNo}).toString());
    node->setValue(qcQty, r.qty);
    node->setValue(qcPrice, r.price);
    // Runs after quantity and price are in the node, since the amount comes from them.
    RecalcQuickAmount(node);
    return node;
}

void QuickSheet::StartSheet(const QList<SheetRow> &rows)
{
    m_man->NewSheet(QStringLiteral("录入员"));
    m_man->Header.ProNo = Seed::ProNo;
    m_man->Header.ProName = Seed::ProName;
    m_man->Header.RecName = QStringLiteral("三月进出");
    m_rows.clearNodes();
    for (const SheetRow &r : rows)
        AddRow(r);
}

document::TDocResult QuickSheet::Save()
{
    return m_man->SaveSheet();
}

document::TDocResult QuickSheet::SaveSheet(const QList<SheetRow> &rows)
{
    StartSheet(rows);
    return Save();
}

TQuickRunResult QuickSheet::Generate(bool yes, int cancelAt)
{
    TQuickRunHooks hooks;
    // Returning false stops the run: cancelAt 1 in the cancel test leaves one group done, and the
    // default -1 lets a run go through.
    hooks.Progress = [cancelAt](int position, int) { return position != cancelAt; };
    hooks.Ask = [this, yes](const QString &question) {
        asked << question;
        return yes;
    };
    return m_man->Generate(hooks);
}

TQuickRunResult QuickSheet::Remove(bool yes)
{
    TQuickRunHooks hooks;
    hooks.Ask = [this, yes](const QString &question) {
        asked << question;
        return yes;
    };
    return m_man->RemoveGenerated(hooks);
}

double QuickSheet::Stock(const QString &resNo)
{
    // COALESCE turns the NULL sum of a material without batch rows into 0. Stock of a sheet saved
    // for another project is not counted.
    return m_program
        .Value(QStringLiteral("SELECT COALESCE(SUM(QUANTITY),0) FROM tbBatchStock WHERE PRONO=? AND RESID=?"),
               {Seed::ProNo, m_program.MaterialId(resNo)})
        .toDouble();
}

void QuickFixture::SetUp()
{
    testenv::ProgramFixture::SetUp();
    // A fatal failure or skip in the base SetUp only returns from that function, so it is checked
    // here before app() is used.
    if (HasFatalFailure() || IsSkipped())
        return;
    m_sheet = std::make_unique<QuickSheet>(app());
}

void QuickFixture::TearDown()
{
    // The sheet holds a reference to the program, so it goes before the base class tears down.
    m_sheet.reset();
    testenv::ProgramFixture::TearDown();
}

} // namespace quicktest
