// An older depot-to-depot transfer-in shown, altered and saved keeps the projects it names.
#include "StockWalk.h"
#include "platform/core/MessagePresenter.h"
#include "stock/transfer/AllocationMatForm.h"
#include "stock/transfer/AllocationTable.h"

#include <QPushButton>
#include <QRadioButton>

using namespace senvara;
using namespace programtest;

namespace {

// Enters a transfer-in, turns it into a depot-to-depot one by writing KIND straight to the table,
// then alters and saves it through the form and compares both project numbers with those first
// stored.
class TransferInAlter : public testenv::ProgramFixture {
};

TEST_P(TransferInAlter, AnOlderDepotToDepotDocumentKeepsItsProjects)
{
    TestProgram &p = app();
    const WalkModule &m = Walk(TDocModule::TransferIn);
    const QString number = EnterDocument(p, m, Seed::Rebar, QStringLiteral("5"));
    ASSERT_FALSE(number.isEmpty());
    // Queries afresh on each call, so one lambda serves before and after the save; no matching row
    // gives an empty list, which the size check catches.
    const auto projects = [&] {
        return p
            .Rows(QStringLiteral("SELECT OUTPROJECTNO, INPROJECTNO FROM tbAllocation WHERE ALLOCATIONNO=?"), {number})
            .value(0);
    };
    const QVariantList stored = projects();
    ASSERT_EQ(stored.size(), 2);
    // Two blank projects would let the final comparison pass with nothing kept.
    ASSERT_FALSE(stored[0].toString().trimmed().isEmpty());
    ASSERT_FALSE(stored[1].toString().trimmed().isEmpty());
    ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("UPDATE tbAllocation SET KIND=? WHERE ALLOCATIONNO=?"),
                               {int(transfer::TTransferKind::DepotToDepot), number}));
    auto *form = qobject_cast<transfer::TAllocationMatForm *>(p.TabForm(QString::fromUtf8(m.tab)));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(p.Click(form, QStringLiteral("刷新")));
    ASSERT_TRUE(ShowDocument(p, form, number));
    // Shows that the form loaded the changed KIND before the alter starts.
    EXPECT_TRUE(form->rbDepot->isChecked());
    ASSERT_TRUE(p.Click(form, QStringLiteral("修改单据")));
    ASSERT_EQ(form->EditStatus(), shell::esAlter);
    // Drops earlier messages, so the success text found below must come from this save.
    p.Messages().Clear();
    ASSERT_TRUE(p.Click(form, QStringLiteral("保存单据")));
    ASSERT_TRUE(p.Messages().HasText(QStringLiteral("保存成功！"))) << p.MessageTexts().join('|').toStdString();
    EXPECT_EQ(projects(), stored);
}

INSTANTIATE_TEST_SUITE_P(Backends, TransferInAlter, testenv::AllBackends(), testenv::BackendName);

} // namespace
