#pragma once
// Steps of the payment tests: the payment editor as 付款单 opens it, and a fee stored as the fee dialog stores it.
#include "finance/PayForm.h"
#include "projectcost/OtherFeeStore.h"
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

// The header as a clerk fills it: the seeded project, supplier (which loads the supplier's documents) and handler.
inline void FillPaymentHeader(TestProgram &p, senvara::finance::TPayForm &f)
{
    p.AnswerProjectPicker(TestProgram::Seed::ProName);
    f.btnProName->click();
    p.AnswerPicker(TestProgram::Seed::Supplier);
    f.btnUnt->click();
    p.AnswerPicker(TestProgram::Seed::Employee);
    f.btnManager->click();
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
    EXPECT_TRUE(senvara::projectcost::StoreOtherFee(p.Db(), fee, true).Ok);
    return fee.ID;
}

} // namespace testenv
