#pragma once
// Steps of the payment tests: the payment editor as 付款单 opens it, and a fee stored as the fee dialog stores it.
#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/IoTable.h"
#include "finance/FinanceMan.h"
#include "finance/PayForm.h"
#include "finance/PayRecMan.h"
#include "projectcost/OtherFeeStore.h"
#include "shell/AppBuilder.h"
#include "stock/in/InLibTable.h"
#include "support/ProgramFixture.h"

#include <QPushButton>
#include <QToolButton>
#include <functional>

namespace testenv {

// Runs fn in the editor of class Form that open brings up (closed afterwards); false when it did not open.
template <class Form>
bool InEditor(TestProgram &p, const std::function<bool()> &open, const std::function<void(Form &)> &fn)
{
    bool opened = false;
    p.AnswerNext<Form>([&](Form &f) {
        opened = true;
        fn(f);
        f.reject();
    });
    return open() && opened;
}

// Runs fn in the editor that 付款单 opens (closed afterwards); false when it did not open.
inline bool InNewPayment(TestProgram &p, const std::function<void(senvara::finance::TPayForm &)> &fn)
{
    return InEditor<senvara::finance::TPayForm>(
        p, [&] { return p.RunMain(QStringLiteral("付款单")); }, fn);
}

// The header of a payment (or an advance) as a clerk fills it: the seeded project, supplier (which loads a payment's
// documents of the supplier) and handler.
inline void FillPaymentHeader(TestProgram &p, senvara::finance::TPayRecEditor &f,
                              const QString &supplier = TestProgram::Seed::Supplier)
{
    p.AnswerProjectPicker(TestProgram::Seed::ProName);
    TestProgram::Press(f.btnProName);
    p.AnswerPicker(supplier);
    TestProgram::Press(f.btnUnt);
    p.AnswerPicker(TestProgram::Seed::Employee);
    TestProgram::Press(f.btnManager);
}

// The print read back: written on the template of that name, each part found in its text.
inline void ExpectPrinted(const PrintedPages &printed, const QString &templateName, const QStringList &parts)
{
    EXPECT_TRUE(printed.printed);
    EXPECT_TRUE(printed.templateFile.endsWith(templateName)) << printed.templateFile.toStdString();
    for (const QString &part : parts)
        EXPECT_TRUE(printed.text.contains(part)) << part.toStdString() << " missing in\n" << printed.text.toStdString();
}

// A fee of 运输费 to 顺达物流, handled by the seeded employee; its ID.
inline QString StoreTestFee(TestProgram &p, const QString &recNo, double total, const QString &proNo)
{
    senvara::projectcost::TOtherFee fee;
    fee.RecNo = recNo;
    fee.ProNo = proNo;
    fee.FeeName = QStringLiteral("运输费");
    fee.Kind = QStringLiteral("运费");
    fee.Payee = QStringLiteral("顺达物流");
    fee.Handled = TestProgram::Seed::Employee;
    fee.Total = total;
    EXPECT_TRUE(senvara::projectcost::StoreOtherFee(p.Db(), fee, nullptr).Ok);
    return fee.ID;
}

// A stock-in (kind 1) or return (kind 2) header from the supplier in the project, dated, as the stock-in module
// stores it; one material line of the rebar when quantity is given.
inline void StoreStockHeader(TestProgram &p, const QString &no, int kind, double total, const QString &supplier,
                             const QString &proNo, const QDate &date, double quantity = 0)
{
    using senvara::db::TIoTable;
    TIoTable::Create<senvara::stockin::TInLibTable>(&p.Db())->EnsureSchema();
    TIoTable::Create<senvara::stockin::TInLibDetailTable>(&p.Db())->EnsureSchema();
    EXPECT_TRUE(p.Db().ExecSQL(
        QStringLiteral("INSERT INTO tbInLib (ID,PRONO,INLIBNO,INLIBNAME,KIND,SUPPLIERSID,SUPPLIERSNAME,TOTALMONEY,"
                       "PAIDMONEY,INLIBDATE,HANDLED,DZFLAG) VALUES (?,?,?,?,?,?,?,?,0,?,?,1)"),
        {no, proNo, no, QStringLiteral("钢筋进场"), kind, p.SupplierId(supplier), supplier, total,
         senvara::db::TIntfDbOp::DateTimeParam(QDateTime(date, QTime(8, 0))), TestProgram::Seed::Employee}));
    if (quantity > 0) {
        EXPECT_TRUE(p.Db().ExecSQL(QStringLiteral("INSERT INTO tbInLibDetail (ID,INLIBNO,RESID,LIBNO,PRICE,QUANTITY,"
                                                  "DISCOUNT,BRAND,SEQ) VALUES (?,?,?,?,?,?,1,?,1)"),
                                   {QString(no + QStringLiteral("-1")), no, p.MaterialId(TestProgram::Seed::Rebar),
                                    TestProgram::Seed::Depot, total / quantity, quantity, QStringLiteral("沙钢")}));
    }
}

// A document of the kind (payment, advance ...) of the project and supplier with the lines, saved through the
// program's payment manager; its number.
inline QString SavePayDocument(TestProgram &p, int kind, QList<senvara::finance::TPayLine> lines,
                               const std::function<void(senvara::finance::TPayRec &)> &fill = {})
{
    using namespace senvara::finance;
    TPayRecMan &man = *dynamic_cast<TFinanceMan *>(p.Builder().FinanceHub())->PayRecMan();
    TPayRec *header = man.NewDocument(kind);
    EXPECT_NE(header, nullptr) << man.LastError().toStdString();
    if (!header)
        return {};
    header->ProNo = TestProgram::Seed::ProNo;
    header->SupplierID = p.SupplierId(TestProgram::Seed::Supplier);
    header->SupplierName = TestProgram::Seed::Supplier;
    header->Handled = TestProgram::Seed::Employee;
    if (fill)
        fill(*header);
    const QString no = header->PayRecNo;
    EXPECT_TRUE(man.SaveDocument(*header, lines)) << man.LastError().toStdString();
    return no;
}

inline senvara::finance::TPayLine PayLineOf(const QString &no, const QString &kind, double total, double amount,
                                            double discount = 0)
{
    senvara::finance::TPayLine l;
    l.RelationNo = no;
    l.RelationRecKind = kind;
    l.PayTotal = total;
    l.PaidRecv = amount;
    l.Discount = discount;
    return l;
}

} // namespace testenv
