// The current row of every list is drawn in the selection colour; only a document line short of stock stays red
// while it is the current line (LineEntryTest types such a line).
#include "basedata/organisation/SuppliersMan.h"
#include "basedata/organisation/SuppliersManForm.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "shell/AppBuilder.h"
#include "shell/BasicDataMan.h"
#include "stock/in/MatStorageFrm.h"
#include "support/GridPaint.h"
#include "support/ProgramFixture.h"
#include "support/ProgramFixtureExtras.h"

using namespace senvara;
using testenv::ProgramFixture;
using testenv::TestProgram;
using Seed = testenv::TestProgram::Seed;

namespace {

class SelectionColour : public ProgramFixture {
protected:
    // The row as the user sees it once clicked: drawn in the selection colour, never in red.
    void ExpectSelectionColour(platform::TdxTreeList *grid, int row, const char *what)
    {
        ASSERT_GE(row, 0) << what;
        ASSERT_TRUE(testenv::ClickRow(app(), grid, row)) << what;
        platform::TdxTreeListView *view = app().ViewOf(grid);
        ASSERT_NE(view, nullptr) << what;
        int column = 0; // the first column shown
        while (column < grid->columnCount() && view->cellRect(grid->item(row), column).isEmpty())
            ++column;
        const QColor fill = testenv::CellFill(*view, grid->item(row), column);
        EXPECT_TRUE(testenv::IsSelectionColour(*view, fill)) << what << ": " << fill.name().toStdString();
        EXPECT_FALSE(testenv::IsRed(fill)) << what;
    }
};

// A disabled supplier is listed red in the supplier window; clicked, it is the current row like any other. The
// stock-in's document list shows its current document in the selection colour too.
TEST_P(SelectionColour, FlaggedAndDocumentRowsAreDrawnInTheSelectionColour)
{
    TestProgram &p = app();
    p.Db().ExecSQL(QStringLiteral("UPDATE tbSuppliers SET DISABLE=1 WHERE COMPANYNAME=?"), {Seed::OtherSupplier});
    ASSERT_TRUE(p.RunMain(QStringLiteral("供应商")));
    auto *suppliers = qobject_cast<organisation::TSuppliersManForm *>(
        p.Builder().BasicDataMan()->Form(shell::TBasicFormId::SuppliersManForm));
    ASSERT_NE(suppliers, nullptr);
    // the supplier list read again after the supplier was disabled (by another tool)
    ASSERT_TRUE(suppliers->SuppliersMan()->OpenCompanyTable());
    suppliers->FormShow();
    const int disabled = testenv::RowWithText(suppliers->tlCompany, QStringLiteral("单位名称"), Seed::OtherSupplier);
    ASSERT_GE(disabled, 0);
    EXPECT_TRUE(suppliers->tlCompany->item(disabled)->isFlagged());
    ExpectSelectionColour(suppliers->tlCompany, disabled, "a disabled supplier");
    suppliers->close();

    const QString number = testenv::EnterStockIn(p, Seed::Rebar, QStringLiteral("2"));
    ASSERT_FALSE(number.isEmpty());
    auto *stockIn = qobject_cast<stockin::TMatStorageForm *>(p.TabForm(QStringLiteral("材料入库")));
    ASSERT_NE(stockIn, nullptr);
    platform::TdxTreeList *documents = stockIn->DocumentGrid();
    int row = -1;
    for (int i = 0; i < documents->count() && row < 0; ++i)
        for (int c = 0; c < documents->columnCount(); ++c)
            if (documents->item(i)->text(c) == number)
                row = i;
    ExpectSelectionColour(documents, row, "a document of the list");
}

INSTANTIATE_TEST_SUITE_P(Backends, SelectionColour, testenv::AllBackends(), testenv::BackendName);

} // namespace
