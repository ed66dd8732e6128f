// Paying a supplier in advance in the running program: 财务管理 → 预付款单 (and the list's 新增预付款) open the
// advance editor with a new number; the amount is stored to the cent with all of it left, files are attached,
// it is printed, approved and taken back. What is left follows the payments that use the advance: an advance they
// used cannot be lowered below what they used, nor deleted from the list.
#include "DB/Engine/IntfDbOp.h"
#include "PaySteps.h"
#include "basedata/materials/ResPicture.h"
#include "finance/FinanceMan.h"
#include "finance/PayAdvancesForm.h"
#include "finance/PayRecForm.h"
#include "finance/PayRecMan.h"
#include "flow/AttachmentMan.h"
#include "flow/AuditTables.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "shell/AppBuilder.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace senvara;
using namespace senvara::finance;
using testenv::TestProgram;
using Seed = testenv::TestProgram::Seed;

namespace {

class AdvanceEditor : public testenv::ProgramFixture {
protected:
    TPayRecMan &Man() { return *dynamic_cast<TFinanceMan *>(app().Builder().FinanceHub())->PayRecMan(); }
    bool InNewAdvance(const std::function<void(TPayAdvancesForm &)> &fn, std::function<bool()> open = {})
    {
        if (!open)
            open = [this] { return app().RunMain(QStringLiteral("预付款单")); };
        return testenv::InEditor<TPayAdvancesForm>(app(), open, fn);
    }
    void FillHeader(TPayAdvancesForm &f)
    {
        app().AnswerProjectPicker(Seed::ProName);
        TestProgram::Press(f.btnProName);
        app().AnswerPicker(Seed::Supplier);
        TestProgram::Press(f.btnUnt);
        app().AnswerPicker(Seed::Employee);
        TestProgram::Press(f.btnManager);
    }
    double Stored(const QString &column, const QString &no)
    {
        return app()
            .Value(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM tbPayRec WHERE PAYRECNO=?"), {no})
            .toDouble();
    }
    // A payment of the seeded supplier that uses part of the advance.
    QString PaymentUsing(const QString &advance, double total, double used)
    {
        TPayRec *header = Man().NewDocument(prkPayment);
        EXPECT_NE(header, nullptr);
        if (!header)
            return {};
        header->ProNo = Seed::ProNo;
        header->SupplierID = app().SupplierId(Seed::Supplier);
        header->SupplierName = Seed::Supplier;
        header->Handled = Seed::Employee;
        header->RecType = QStringLiteral("材料付款");
        TPayLine line;
        line.RelationNo = advance;
        line.RelationRecKind = kind_text::Advance;
        line.PayTotal = -total;
        line.PaidRecv = -used;
        QList<TPayLine> lines{line};
        EXPECT_TRUE(Man().SaveDocument(*header, lines)) << Man().LastError().toStdString();
        return header->PayRecNo;
    }
    QStringList SaidSince(int n) const { return app().MessageTexts().mid(n); }
    // Alters the shown advance's amount and saves; what was said.
    QStringList SaveWithTotal(TPayAdvancesForm &f, const QString &total)
    {
        TestProgram::Press(f.btnAlter);
        TestProgram::TypeInto(f.edtTotal, total);
        const int said = app().MessageTexts().size();
        TestProgram::Press(f.btnSave);
        return SaidSince(said);
    }
};

TEST_P(AdvanceEditor, AnAdvanceIsStoredToTheCentWithItsFilesPrintedAndApproved)
{
    TestProgram &p = app();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // a scanned contract
    const QString source = dir.filePath(QStringLiteral("预付合同.png"));
    QImage scan(8, 8, QImage::Format_RGB32);
    scan.fill(Qt::darkBlue);
    ASSERT_TRUE(scan.save(source));
    QString no;
    ASSERT_TRUE(InNewAdvance([&](TPayAdvancesForm &f) {
        no = f.edtRecNo->text();
        EXPECT_TRUE(no.startsWith(QStringLiteral("YFK"))) << no.toStdString();
        EXPECT_EQ(f.pnlTitle->text(), QStringLiteral("预付款单"));
        EXPECT_EQ(f.cbbInvoiceKind->currentIndex(), -1);
        EXPECT_FALSE(f.btnAudit->isEnabled());
        // approval and files wait for the stored advance
        int said = p.MessageTexts().size();
        TestProgram::Press(f.btnUpLoad);
        EXPECT_EQ(SaidSince(said), QStringList{QStringLiteral("单据保存后，才能上传文件！")});

        // the open project comes preset in a field only its picker fills (the user cannot empty it)
        EXPECT_EQ(f.edtProName->text(), Seed::ProName);
        EXPECT_TRUE(f.edtProName->isReadOnly());
        FillHeader(f);
        TestProgram::TypeInto(f.edtTotal, QStringLiteral("1000.456"));
        // letters never reach the amount
        QTest::keyClicks(f.edtTotal, QStringLiteral("x"));
        EXPECT_EQ(f.edtTotal->text(), QStringLiteral("1000.456"));
        TestProgram::Choose(f.cbbInvoiceKind, QStringLiteral("专票"));
        TestProgram::Choose(f.cbbPayType, QStringLiteral("拨付"));
        said = p.MessageTexts().size();
        TestProgram::Press(f.btnSave);
        EXPECT_TRUE(SaidSince(said).contains(QStringLiteral("保存成功！"))) << SaidSince(said).join('|').toStdString();
        EXPECT_EQ(f.edtTotal->text(), QStringLiteral("1000.46"));
        EXPECT_EQ(f.edtMoney->text(), QStringLiteral("1000.46"));
        EXPECT_EQ(f.EditState(), pesBrowse);

        // a file attached to the stored advance, in the payments' folder
        p.Messages().QueueFile(source);
        TestProgram::Press(f.btnUpLoad);
        ASSERT_EQ(f.tlAttachmentList->count(), 1);
        const QString stored = f.tlAttachmentList->item(0)->text(0);
        EXPECT_TRUE(stored.contains(QStringLiteral("材料付款单/") + no + QStringLiteral("/预付合同.png")))
            << stored.toStdString();
        EXPECT_EQ(p.Value(QStringLiteral("SELECT FILELIST FROM tbPayRec WHERE PAYRECNO=?"), {no}).toString(), stored);
        // a double-click shows the stored file in the picture viewer, which the user closes
        QString shown;
        p.AnswerNext<materials::TResPictureForm>([&](materials::TResPictureForm &viewer) {
            shown = viewer.ShownFile();
            viewer.reject();
        });
        ASSERT_TRUE(TestProgram::DoubleClickNode(p.ViewOf(f.tlAttachmentList), f.tlAttachmentList->item(0)));
        EXPECT_EQ(shown, flow::TAttachmentMan::StoredFile(stored)) << p.DialogsSeen().join('|').toStdString();

        testenv::ExpectPrinted(p.PrintBy([&] { TestProgram::Press(f.btnPrint); }), QStringLiteral("预付款单.xml"),
                               {no, Seed::Supplier, Seed::Employee, QStringLiteral("1000.46")});

        TestProgram::Press(f.btnAudit);
        EXPECT_EQ(f.btnAudit->text(), QStringLiteral("已审核"));
        EXPECT_FALSE(f.btnAlter->isEnabled());
        // an advance has no line amounts to clear: taken back without a question
        said = p.MessageTexts().size();
        TestProgram::Press(f.btnReturnAudit);
        EXPECT_EQ(SaidSince(said), QStringList{QStringLiteral("返审成功！")});
        EXPECT_EQ(f.btnAudit->text(), QStringLiteral("审核"));
        EXPECT_TRUE(f.btnAlter->isEnabled());
        // taking back what was never sent says so, and clears an approval history left of an earlier round
        {
            auto history = db::TIoTable::Create<flow::TReceiptAuditInfoTable>(&p.Db(), QStringLiteral("1=0"));
            history->Open();
            auto *left = history->NewRecordAs<flow::TReceiptAuditInfo>();
            left->ModID = QStringLiteral("11900");
            left->RecNo = no;
            ASSERT_TRUE(left->Save());
        }
        const QString historyOf = QStringLiteral("SELECT COUNT(*) FROM tbReceiptAuditInfo WHERE RECNO=?");
        ASSERT_EQ(p.Value(historyOf, {no}).toInt(), 1);
        said = p.MessageTexts().size();
        TestProgram::Press(f.btnReturnAudit);
        EXPECT_EQ(SaidSince(said), QStringList{pay_text::NothingToUnaudit});
        EXPECT_EQ(p.Value(historyOf, {no}).toInt(), 0);
        // an advance another client deleted meanwhile (its row stands under another identifier for the checks
        // below) is not taken back, and the clerk is told
        ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("UPDATE tbPayRec SET ID='GONE' WHERE PAYRECNO=?"), {no}));
        said = p.MessageTexts().size();
        TestProgram::Press(f.btnReturnAudit);
        EXPECT_EQ(SaidSince(said), QStringList{pay_text::UnauditFailed});
        ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("UPDATE tbPayRec SET ID=? WHERE ID='GONE'"), {f.Record()->ID}));
    }));
    EXPECT_EQ(p.Value(QStringLiteral("SELECT KIND FROM tbPayRec WHERE PAYRECNO=?"), {no}).toInt(), 3);
    EXPECT_DOUBLE_EQ(Stored(QStringLiteral("TOTALAMOUNT"), no), 1000.46);
    EXPECT_DOUBLE_EQ(Stored(QStringLiteral("PAYAMOUNT"), no), 1000.46);
    EXPECT_EQ(p.Value(QStringLiteral("SELECT INVOICEKIND FROM tbPayRec WHERE PAYRECNO=?"), {no}).toString(),
              QStringLiteral("专票"));
    EXPECT_EQ(p.Value(QStringLiteral("SELECT PAYTYPE FROM tbPayRec WHERE PAYRECNO=?"), {no}).toString(),
              QStringLiteral("拨付"));
}

// An advance of 1,000 of which a payment uses 400: what is left is recomputed from the payment's line whatever the
// amount becomes; below what was used it is refused and the editor keeps editing; the list cannot delete it.
TEST_P(AdvanceEditor, WhatIsLeftFollowsThePaymentsThatUseIt)
{
    TestProgram &p = app();
    auto *list = p.OpenTab<TPayRecForm>(QStringLiteral("收付款单列表"));
    ASSERT_NE(list, nullptr);
    QString no;
    ASSERT_TRUE(InNewAdvance(
        [&](TPayAdvancesForm &f) {
            FillHeader(f);
            TestProgram::TypeInto(f.edtTotal, QStringLiteral("1000"));
            TestProgram::Press(f.btnSave);
            no = f.edtRecNo->text();
            ASSERT_DOUBLE_EQ(Stored(QStringLiteral("PAYAMOUNT"), no), 1000);
            ASSERT_FALSE(PaymentUsing(no, 1000, 400).isEmpty());
            // the left amount shown is what the stored lines leave, not what the editor held
            struct TCase {
                const char *total;
                bool saved;
                double total_, left;
            };
            for (const TCase &c : {TCase{"1200", true, 1200, 800}, TCase{"400", true, 400, 0},
                                   TCase{"300", false, 400, 0}, TCase{"1000.004", true, 1000, 600}}) {
                SCOPED_TRACE(c.total);
                const QStringList said = SaveWithTotal(f, QString::fromLatin1(c.total));
                EXPECT_EQ(said.contains(QStringLiteral("保存成功！")), c.saved) << said.join('|').toStdString();
                if (!c.saved) {
                    EXPECT_TRUE(said.contains(pay_text::AdvanceBelowUsed)) << said.join('|').toStdString();
                    EXPECT_EQ(f.EditState(), pesAlter);
                    EXPECT_TRUE(f.btnSave->isEnabled());
                    TestProgram::Press(f.btnCancel);
                } else {
                    EXPECT_EQ(f.edtMoney->text(), QString::number(c.left, 'f', 2));
                }
                EXPECT_DOUBLE_EQ(Stored(QStringLiteral("TOTALAMOUNT"), no), c.total_);
                EXPECT_DOUBLE_EQ(Stored(QStringLiteral("PAYAMOUNT"), no), c.left);
            }
            // while editing there is no approval
            TestProgram::Press(f.btnAlter);
            EXPECT_FALSE(f.btnAudit->isEnabled());
            TestProgram::Press(f.btnCancel);
            EXPECT_TRUE(f.btnAudit->isEnabled());
        },
        [&] { return p.Click(list, QStringLiteral("新增预付款")); }));

    // the list: the advance is used, so it stays
    ASSERT_TRUE(p.Click(list, QStringLiteral("查询")));
    ASSERT_TRUE(TestProgram::ClickRow(list->PayRecView(), no));
    p.Messages().QueueButton(platform::mrYes);
    const int said = p.MessageTexts().size();
    ASSERT_TRUE(p.Click(list, QStringLiteral("删除单据")));
    EXPECT_TRUE(SaidSince(said).contains(pay_text::AdvanceInUse)) << SaidSince(said).join('|').toStdString();
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbPayRec WHERE PAYRECNO=?"), {no}).toInt(), 1);
    EXPECT_DOUBLE_EQ(Stored(QStringLiteral("PAYAMOUNT"), no), 600);
}

INSTANTIATE_TEST_SUITE_P(Backends, AdvanceEditor, testenv::AllBackends(), testenv::BackendName);

} // namespace
