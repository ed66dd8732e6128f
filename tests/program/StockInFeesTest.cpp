// A bought stock-in's fees in the running program: 复制新增 starts a copy without the fees but with every other
// field of the shown document, and a save never deletes or brings back a fee another client stored or removed
// while the document was on screen.
#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/IoTable.h"
#include "StockWalk.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "stock/in/InLibTable.h"
#include "stock/in/MatStorageFrm.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QTabWidget>

using namespace senvara;
using namespace programtest;

namespace {

class StockInFees : public testenv::ProgramFixture {
protected:
    // The stock-in tab with a saved document of 10 t rebar at 100 and the fee 运输 50 (the fee page shown).
    stockin::TMatStorageForm *DocumentWithFee()
    {
        m_number =
            EnterDocument(app(), Walk(TDocModule::StockIn), Seed::Rebar, QStringLiteral("10"), QStringLiteral("100"));
        auto *form = app().OpenTab<stockin::TMatStorageForm>(QStringLiteral("材料入库"));
        if (m_number.isEmpty() || !form || !app().Click(form, QStringLiteral("修改单据")))
            return nullptr;
        ShowFeePage(form);
        if (!app().Click(form, QStringLiteral("addfee")) ||
            !app().TypeCell(form->tlOtherFee, 0, QStringLiteral("费用名称"), QStringLiteral("运输"), Qt::Key_Tab) ||
            !app().TypeCell(form->tlOtherFee, 0, QStringLiteral("金额"), QStringLiteral("50"), Qt::Key_Tab) ||
            !Save(form))
            return nullptr;
        return form;
    }
    void ShowFeePage(stockin::TMatStorageForm *form)
    {
        QWidget *page = app().ViewOf(form->tlOtherFee)->parentWidget();
        for (QWidget *w = page; w; w = w->parentWidget())
            if (auto *tabs = qobject_cast<QTabWidget *>(w)) {
                for (int i = 0; i < tabs->count(); ++i)
                    if (tabs->widget(i)->isAncestorOf(page) || tabs->widget(i) == page)
                        TestProgram::Choose(tabs, i);
                break;
            }
    }
    // 保存单据; true when "保存成功！" came.
    bool Save(QWidget *form)
    {
        app().Messages().Clear();
        app().Click(form, QStringLiteral("保存单据"));
        return app().Messages().HasText(QStringLiteral("保存成功！"));
    }
    int FeeCount(const QString &number) const
    {
        return app().Value(QStringLiteral("SELECT COUNT(*) FROM tbInLibFee WHERE INLIBNO=?"), {number}).toInt();
    }
    double Total(const QString &number) const
    {
        return app().Value(QStringLiteral("SELECT TOTALMONEY FROM tbInLib WHERE INLIBNO=?"), {number}).toDouble();
    }
    std::string Texts() const { return app().MessageTexts().join('|').toStdString(); }

    QString m_number;
};

// 复制新增: a new number, the lines as new lines, no fees and no attachments; the depot, the handler, the date and
// the rest of the header stay as the shown document has them. Saved, the copy has no fees and the original
// keeps its fee and its total.
// A fee's texts typed longer than their stored columns stop at the columns' widths, and the document saves on
// both backends (PostgreSQL refused the whole save with "保存费用失败！" before).
TEST_P(StockInFees, FeeTextsStopAtTheirColumnsWidths)
{
    stockin::TMatStorageForm *form = DocumentWithFee();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(app().Click(form, QStringLiteral("修改单据")));
    ShowFeePage(form);
    const QString longText(600, QChar(0x8d39)); // 费
    const struct {
        const char *caption;
        int width;
    } cells[] = {{"费用名称", 50}, {"单位", 50}, {"备注", 500}};
    for (const auto &c : cells) {
        SCOPED_TRACE(c.caption);
        ASSERT_TRUE(app().TypeCell(form->tlOtherFee, 0, QString::fromUtf8(c.caption), longText, Qt::Key_Tab));
        EXPECT_EQ(TestProgram::Cell(form->tlOtherFee, 0, QString::fromUtf8(c.caption)).size(), c.width);
    }
    ASSERT_TRUE(Save(form));
    EXPECT_EQ(app().Value(QStringLiteral("SELECT FEENAME FROM tbInLibFee WHERE INLIBNO=?"), {m_number}).toString(),
              longText.left(50));
    EXPECT_EQ(app().Value(QStringLiteral("SELECT REMARK FROM tbInLibFee WHERE INLIBNO=?"), {m_number}).toString(),
              longText.left(500));
}

TEST_P(StockInFees, CopyNewEmptiesTheFeesAndKeepsEveryOtherField)
{
    stockin::TMatStorageForm *form = DocumentWithFee();
    ASSERT_NE(form, nullptr) << Texts();
    // the document's depot and handler are not the ones a new document gets
    ASSERT_TRUE(app().Click(form, QStringLiteral("修改单据")));
    TestProgram::TypeInto(form->edtHandled, Seed::OtherEmployee);
    TestProgram::TypeInto(form->edtLibNo, Seed::OtherDepot);
    TestProgram::PickDate(form->dtpInDate, QDate(2026, 3, 2));
    ASSERT_TRUE(Save(form)) << Texts();
    const QString original = m_number;
    ASSERT_EQ(FeeCount(original), 1);
    ASSERT_DOUBLE_EQ(Total(original), 1050);

    ASSERT_TRUE(app().Click(form, QStringLiteral("复制新增")));
    EXPECT_EQ(form->EditStatus(), shell::esAdd);
    const QString copy = form->edtRecNo->text();
    EXPECT_NE(copy, original);
    EXPECT_EQ(form->edtOrgRecNo->text(), copy);
    EXPECT_EQ(form->tlOtherFee->count(), 0);
    EXPECT_EQ(form->edtHandled->text(), Seed::OtherEmployee);
    EXPECT_EQ(form->edtLibNo->text(), Seed::OtherDepot);
    EXPECT_EQ(form->dtpInDate->date(), QDate(2026, 3, 2));
    EXPECT_EQ(form->edtSupplier->text(), Seed::Supplier);
    ASSERT_EQ(form->LineGrid()->count(), 1);
    EXPECT_EQ(TestProgram::Cell(form->LineGrid(), 0, QStringLiteral("数量")).toDouble(), 10);

    ASSERT_TRUE(Save(form)) << Texts();
    EXPECT_EQ(FeeCount(copy), 0);
    EXPECT_DOUBLE_EQ(Total(copy), 1000);
    EXPECT_EQ(FeeCount(original), 1);
    EXPECT_DOUBLE_EQ(Total(original), 1050);
    const QList<QVariantList> header =
        app().Rows(QStringLiteral("SELECT HANDLED, LIBNO FROM tbInLib WHERE INLIBNO=?"), {copy});
    ASSERT_EQ(header.size(), 1);
    EXPECT_EQ(header[0][0].toString(), Seed::OtherEmployee);
    EXPECT_EQ(header[0][1].toString(), Seed::OtherDepot);
    EXPECT_EQ(app().Value(QStringLiteral("SELECT COUNT(*) FROM tbInLibDetail WHERE INLIBNO=?"), {original}).toInt(), 1);
    EXPECT_TRUE(app().LedgerConsistent());
}

// Another client (a connection of its own on the same database) changes the fees of the document this client
// shows: the save of this client's edit is refused with "单据已被他人修改，请刷新后查看！" and changes nothing --
// the other client's fee is neither deleted nor brought back. Shown again, the same edit saves, and the fee the
// other client added stays.
TEST_P(StockInFees, FeesAnotherClientChangedAreNeitherDeletedNorBroughtBack)
{
    stockin::TMatStorageForm *form = DocumentWithFee();
    ASSERT_NE(form, nullptr) << Texts();
    const QString number = m_number;

    db::TInstAdoOp other;
    QString error;
    ASSERT_TRUE(other.ConnectTo(app().Database().connectionString(), &error)) << error.toStdString();
    const auto otherAddsFee = [&] {
        auto fees = db::TIoTable::Create<stockin::TInLibFeeTable>(&other);
        ASSERT_TRUE(fees->Open(QStringLiteral("1=0")));
        auto *fee = fees->NewRecordAs<stockin::TInLibFee>();
        fee->InLibNo = number;
        fee->SEQ = 2;
        fee->FeeName = QStringLiteral("装卸");
        fee->Total = 30;
        ASSERT_TRUE(fee->Save());
    };
    const QString stale = QStringLiteral("单据已被他人修改，请刷新后查看！");

    // 1. the other client adds a fee; this one removes its own fee and saves
    otherAddsFee();
    ASSERT_TRUE(app().Click(form, QStringLiteral("修改单据")));
    ShowFeePage(form);
    ASSERT_EQ(form->tlOtherFee->count(), 1);
    ASSERT_TRUE(TestProgram::ClickRow(app().ViewOf(form->tlOtherFee), QStringLiteral("运输")));
    ASSERT_TRUE(app().Click(form, QStringLiteral("delfee")));
    EXPECT_FALSE(Save(form));
    EXPECT_TRUE(app().Messages().HasText(stale)) << Texts();
    EXPECT_EQ(FeeCount(number), 2);
    EXPECT_DOUBLE_EQ(Total(number), 1050);

    // the copy cannot be saved: the edit ends (what was typed stays in sight until the clerk leaves it) and 修改单据
    // starts from the document as stored, with both fees; removing the own fee now keeps the other's, and the total
    // counts it
    EXPECT_EQ(form->EditStatus(), shell::esNone);
    ASSERT_TRUE(app().Click(form, QStringLiteral("修改单据")));
    ShowFeePage(form);
    ASSERT_EQ(form->tlOtherFee->count(), 2);
    ASSERT_TRUE(TestProgram::ClickRow(app().ViewOf(form->tlOtherFee), QStringLiteral("运输")));
    ASSERT_TRUE(app().Click(form, QStringLiteral("delfee")));
    ASSERT_TRUE(Save(form)) << Texts();
    EXPECT_EQ(app().Value(QStringLiteral("SELECT FEENAME FROM tbInLibFee WHERE INLIBNO=?"), {number}).toString(),
              QStringLiteral("装卸"));
    EXPECT_DOUBLE_EQ(Total(number), 1030);

    // 2. the other client deletes the fee this client shows; this one changes its amount and saves: the fee is
    // not stored again
    ASSERT_TRUE(app().Click(form, QStringLiteral("修改单据")));
    ASSERT_TRUE(other.ExecSQL(QStringLiteral("DELETE FROM tbInLibFee WHERE INLIBNO=?"), {number}));
    ASSERT_TRUE(app().TypeCell(form->tlOtherFee, 0, QStringLiteral("金额"), QStringLiteral("35"), Qt::Key_Tab));
    EXPECT_FALSE(Save(form));
    EXPECT_TRUE(app().Messages().HasText(stale)) << Texts();
    EXPECT_EQ(FeeCount(number), 0);
    EXPECT_DOUBLE_EQ(Total(number), 1030);
    EXPECT_TRUE(app().LedgerConsistent());
}

INSTANTIATE_TEST_SUITE_P(Backends, StockInFees, testenv::AllBackends(), testenv::BackendName);

} // namespace
