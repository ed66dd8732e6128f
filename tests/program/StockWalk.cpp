/*
 * Drives the program's document windows from a table that holds, for a document kind, its tab, its
 * preparation, its header filler and the columns to type into. EnterDocument follows such a row
 * from a new document to a saved one and returns the document's number; StartedDocument stops once
 * the header is filled. The preparations in the table call Walk, EnterDocument and Approve again
 * for the documents that must exist first, so one row can pull in others. EnterDocument does not
 * run a row's preparation itself, so its caller has to do that beforehand. State passes between
 * the steps through the program's open tabs and its list of messages.
 */
#include "StockWalk.h"

#include "CountSteps.h"
#include "basedata/materials/MatManForm.h"
#include "basedata/materials/MaterialPanes.h"
#include "document/DocModuleForm.h"
#include "document/GroupModules.h"
#include "lease/LeaseForms.h"
#include "lease/LeasePicker.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "purchase/BudgetPlanForm.h"
#include "purchase/PurchaseContractForm.h"
#include "purchase/PurchasePlanForm.h"
#include "purchase/PurchaseRequisitionForm.h"
#include "sales/SaleForms.h"
#include "shell/AppBuilder.h"
#include "shell/BasicDataMan.h"
#include "stock/count/MatRegisterForm.h"
#include "stock/count/StockCountForm.h"
#include "stock/direct/DirectInOutForm.h"
#include "stock/in/MatStorageFrm.h"
#include "stock/out/OutLibForm.h"
#include "stock/transfer/AllocationMatForm.h"
#include "stock/transfer/LossMatForm.h"
#include "support/ProgramFixtureExtras.h"

#include <QAction>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <cctype>

using namespace senvara;

namespace programtest {

namespace {

void Type(QLineEdit *edit, const QString &text)
{
    TestProgram::TypeInto(edit, text);
}

// The picker's answer is registered before the press, because the press is what opens the picker.
// The header fillers below keep the same order; swapped, the picker would open with no answer
// waiting.
void Supplier(TestProgram &p, QAbstractButton *button)
{
    p.AnswerPicker(Seed::Supplier);
    TestProgram::Press(button);
}

// The stock the outgoing documents take: 10 t of rebar received from the supplier and approved.
void ReceivedRebar(TestProgram &p, TDocModule module)
{
    const WalkModule &in = Walk(module);
    EnterDocument(p, in, Seed::Rebar, QStringLiteral("10"));
    // EnterDocument leaves the saved document on its tab, so the form found there is the one to
    // approve. Opening another document between the two calls could approve the wrong one.
    Approve(p, p.TabForm(QString::fromUtf8(in.tab)));
}

// Takes 6 of the 10 received out again and approves that too, so a return has an approved outgoing
// document to refer to and 4 stay in stock. The outgoing kind is a parameter because a sale serves
// here as well as an issue.
void IssuedRebar(TestProgram &p, TDocModule inModule, TDocModule issueModule)
{
    ReceivedRebar(p, inModule);
    const WalkModule &issue = Walk(issueModule);
    EnterDocument(p, issue, Seed::Rebar, QStringLiteral("6"));
    Approve(p, p.TabForm(QString::fromUtf8(issue.tab)));
}

// The cast is used without a check, here and in the other header fillers: a table row must pair a
// filler with a tab whose form is of the filler's type.
void StockInHeader(TestProgram &p, QWidget *form)
{
    Supplier(p, qobject_cast<stockin::TMatStorageForm *>(form)->btnSupplier);
}

void OutHeader(TestProgram &p, QWidget *form)
{
    auto *f = qobject_cast<out::TOutLibForm *>(form);
    p.AnswerPicker(Seed::Employee);
    TestProgram::Press(f->btnMatStaff);
    // Some forms have no department button, hence the pointer test first. The department is asked
    // for only while its field is still empty after the employee was picked, so the answer is
    // registered only when the button is really going to be pressed.
    if (f->btnDepartment && f->edtDepartment->text().isEmpty()) {
        p.AnswerPicker(Seed::Department);
        TestProgram::Press(f->btnDepartment);
    }
    Type(f->edtRecName, QStringLiteral("一号楼钢筋"));
}

void TransferHeader(TestProgram &p, QWidget *form)
{
    auto *f = qobject_cast<transfer::TAllocationMatForm *>(form);
    Type(f->edtName, QStringLiteral("钢筋调拨"));
    p.AnswerProjectPicker(Seed::OtherProName);
    // One filler serves both transfer directions: the project button that is enabled is the one
    // for the other side, and the other project is picked there.
    TestProgram::Press((f->btnInProject->isEnabled() ? f->btnInProject : f->btnOutProject));
}

void LossHeader(TestProgram &p, QWidget *form)
{
    Type(qobject_cast<transfer::TLossMatForm *>(form)->edtName, QStringLiteral("钢筋损耗"));
}

void DirectHeader(TestProgram &p, QWidget *form)
{
    auto *f = qobject_cast<direct::TDirectInOutForm *>(form);
    Supplier(p, f->btnSupplier);
    p.AnswerPicker(Seed::Employee);
    TestProgram::Press(f->btnMatStaff);
    if (f->edtDepartment->text().isEmpty()) {
        p.AnswerPicker(Seed::Department);
        TestProgram::Press(f->btnDepartment);
    }
    Type(f->edtName, QStringLiteral("钢筋直进直出"));
}

// The person and the project are picked only when their fields are empty, while the depot is
// picked on each call. The project test comes after the depot, so it sees whatever the depot's
// choice has filled in. AnswerRow names the window that is to be answered, as two different ones
// open here.
void CountHeader(TestProgram &p, QWidget *form)
{
    auto *f = qobject_cast<count::TStockCountForm *>(form);
    if (f->edtCheckUser->text().isEmpty()) {
        p.AnswerPicker(Seed::Employee);
        TestProgram::Press(f->btnCheckUser);
    }
    p.AnswerRow(QStringLiteral("TLibManForm"), Seed::Depot);
    TestProgram::Press(f->btnLibNo);
    if (f->edtItemNo->text().isEmpty()) {
        p.AnswerRow(QStringLiteral("TItemInfoForm"), Seed::ProName);
        TestProgram::Press(f->btnItemNo);
    }
}

void RegisterHeader(TestProgram &p, QWidget *form)
{
    auto *f = qobject_cast<count::TMatRegisterForm *>(form);
    // The helper runs only when the project is empty, by the short circuit of the condition. A
    // failure is recorded without leaving the function, so the handler below is still filled.
    if (f->edtProNo->text().isEmpty() && !testenv::FillRegistrationPlace(p, f))
        ADD_FAILURE() << "the registration's project and depot were not taken";
    if (f->edtHandled->text().isEmpty()) {
        p.AnswerPicker(Seed::Employee);
        TestProgram::Press(f->btnHandled);
    }
}

// The program parameter stays unnamed because nothing is picked here, but it must remain: the
// table calls its header fillers with one common signature.
void BudgetHeader(TestProgram &, QWidget *form)
{
    Type(qobject_cast<purchase::TBudgetPlanForm *>(form)->edtPlanName, QStringLiteral("主体结构"));
}

void RequisitionHeader(TestProgram &, QWidget *form)
{
    Type(qobject_cast<purchase::TPurchaseRequisitionForm *>(form)->edtRecName, QStringLiteral("一号楼钢筋"));
}

void PurchasePlanHeader(TestProgram &, QWidget *form)
{
    Type(qobject_cast<purchase::TPurchasePlanForm *>(form)->edtPlanName, QStringLiteral("一月钢材"));
}

void ContractHeader(TestProgram &p, QWidget *form)
{
    auto *contract = qobject_cast<purchase::TPurchaseContractForm *>(form);
    Type(contract->edtRecName, QStringLiteral("钢材采购合同"));
    p.AnswerPicker(Seed::Supplier);
    TestProgram::Press(contract->btnSupplier);
}

// The seeded supplier as the lessor or lessee, the lease from 1 to 10 December: every lease document alike.
void LeaseHeader(TestProgram &p, QWidget *form)
{
    // The four lease rows name four different forms and share this filler, so it casts to their
    // common type.
    auto *f = qobject_cast<lease::TLeaseForm *>(form);
    p.AnswerPicker(Seed::Supplier);
    TestProgram::Press(f->btnSupplier);
    // Fixed dates make the lease period the same on each run, whatever today is: the two are nine
    // days apart, ten days when both ends count.
    TestProgram::PickDate(f->dtpBeginDate, QDate(2026, 12, 1));
    TestProgram::PickDate(f->dtpBackDate, QDate(2026, 12, 10));
}

// A lease return's lines: those of the newest lease document of the picker's page, double-clicked, the window
// closed.
std::function<bool(TestProgram &, QWidget *)> ImportedLeaseLines(const char *command, lease::TLeaseListForm::TPage page)
{
    // The command is captured as a bare pointer and read only when the table's function runs, so
    // it has to outlive the table; string literals do.
    return [command, page](TestProgram &p, QWidget *form) {
        bool handed = false;
        // The handler holds a reference to the local flag, so it may run only while the click
        // below is in progress. It is registered before that click for this reason, and because
        // the click opens the window.
        p.AnswerNext<lease::TLeaseListForm>([&p, &handed, page](lease::TLeaseListForm &f) {
            platform::TdxTreeList *documents = f.DocumentList(page);
            // The count is tested before the first item is touched, so an empty list leaves the
            // flag false. The window is closed in either case, which lets the click return.
            handed = documents->count() > 0 && TestProgram::DoubleClickNode(p.ViewOf(documents), documents->item(0));
            f.reject();
        });
        // The flag is read after the click has returned, since the operands are evaluated from
        // left to right. If the window never opened, the flag is still false and the import counts
        // as failed.
        return p.Click(form, QString::fromUtf8(command)) && handed;
    };
}

// A lease group document's header: its handler comes filled with the signed-in user, the rest is optional.
void NoHeader(TestProgram &, QWidget *) {}

// The seeded buyer and the document's name: a sale and a sales return alike.
void SaleHeader(TestProgram &p, QWidget *form)
{
    // The sales return row uses this filler too, so its form must also be a TMatSaleForm for the
    // cast to hold.
    auto *f = qobject_cast<sales::TMatSaleForm *>(form);
    p.AnswerPicker(Seed::Buyer);
    TestProgram::Press(f->btnBuy);
    Type(f->edtName, QStringLiteral("钢材外售"));
}

// The pane kinds are kept as plain integers so that -1 can stand in the same table column for no
// pane. EnterDocument turns a value back into the kind only after testing that it is not negative.
constexpr int kSupply = int(materials::TResPaneKind::Supply);
constexpr int kBatches = int(materials::TResPaneKind::BatchStock);
constexpr int kOutPrices = int(materials::TResPaneKind::OutLibPrice);
constexpr int kSalePrices = int(materials::TResPaneKind::SalePrice);

} // namespace

// The rows are filled by position, so a value inserted in the middle shifts the ones after it. A
// row that ends early leaves its extra cells and its own way of bringing lines empty;
// EnterDocument then picks the material in the ordinary way.
const QList<WalkModule> &WalkModules()
{
    using M = TDocModule;
    using document::kDepreciation, document::kLeaseOtherFee, document::kLeaseStop, document::kToolBorrow,
        document::kToolReturn;
    const auto none = [](TestProgram &) {};
    // Built once, on the first call, so references handed out by Walk stay valid. The preparations
    // look up other rows through Walk, which is fine because they run later; calling Walk while
    // the list is being built would enter its initialization again.
    static const QList<WalkModule> modules = {
        {"材料入库", M::StockIn, "TMatStorageForm", kSupply, none, StockInHeader, "数量", -1, true, ""},
        {"材料退货", M::ReturnToSupplier, "TMatStorageForm", kBatches,
         [](TestProgram &p) { ReceivedRebar(p, M::StockIn); }, StockInHeader, "数量", kBatches, true, ""},
        {"甲供材入库", M::PartyAStockIn, "TMatStorageForm", kSupply, none, StockInHeader, "数量", -1, true, ""},
        {"甲供材退货", M::PartyAReturn, "TMatStorageForm", kBatches,
         [](TestProgram &p) { ReceivedRebar(p, M::PartyAStockIn); }, StockInHeader, "数量", kBatches, true, ""},
        {"领料出库", M::Issue, "TCollarMatForm", kBatches, [](TestProgram &p) { ReceivedRebar(p, M::StockIn); },
         OutHeader, "领出数量", -1, true, ""},
        {"返料归库", M::ReturnToStore, "TReturnMatForm", kOutPrices,
         [](TestProgram &p) { IssuedRebar(p, M::StockIn, M::Issue); }, OutHeader, "返库数量", kOutPrices, true, ""},
        {"甲供材出库", M::PartyAIssue, "TCollarMatForm", kBatches,
         [](TestProgram &p) { ReceivedRebar(p, M::PartyAStockIn); }, OutHeader, "领出数量", -1, true, ""},
        {"甲供材返库", M::PartyAReturnToStore, "TReturnMatForm", kOutPrices,
         [](TestProgram &p) { IssuedRebar(p, M::PartyAStockIn, M::PartyAIssue); }, OutHeader, "返库数量", kOutPrices,
         true, ""},
        {"材料调拨出库", M::TransferOut, "TAllocationMatForm", kBatches,
         [](TestProgram &p) { ReceivedRebar(p, M::StockIn); }, TransferHeader, "数量", -1, true, ""},
        // a transfer-in entered here stands booked; it is approved only after its transfer-out
        {"材料调拨入库", M::TransferIn, "TAllocationMatForm", kBatches, none, TransferHeader, "数量", -1, true,
         "请先审核通过对应的调出单！"},
        {"材料损耗", M::Loss, "TLossMatForm", kBatches, [](TestProgram &p) { ReceivedRebar(p, M::StockIn); },
         LossHeader, "数量", -1, true, ""},
        {"直进直出", M::DirectInOut, "TDirectInOutForm", kSupply, none, DirectHeader, "数量", -1, true, ""},
        {"材料盘点单", M::StockCount, "TStockCountForm", -1, [](TestProgram &p) { ReceivedRebar(p, M::StockIn); },
         CountHeader, "实际数量", -1, true, ""},
        // a budget plan posts no stock; the browser beside its lines shows the material's supply records
        {"材料预算计划", M::BudgetPlan, "TBudgetPlanForm", kSupply, none, BudgetHeader, "数量", -1, true, ""},
        // a requisition asks for quantities only: its browser shows no panes beside the list
        {"申请采购", M::PurchaseRequisition, "TPurchaseRequisitionForm", -1, none, RequisitionHeader, "数量", -1, true,
         ""},
        // a purchase plan posts no stock either; its lines' browser shows the supply records as well
        {"材料采购计划", M::PurchasePlan, "TPurchasePlanForm", kSupply, none, PurchasePlanHeader, "计划数量", -1, true,
         ""},
        // a contract posts no stock either; its browser shows the supply records too
        {"材料采购合同", M::PurchaseContract, "TPurchaseContractForm", kSupply, none, ContractHeader, "数量", -1, true,
         ""},
        // an opening registration is not approved
        {"材料期初登记", M::OpeningRegistration, "TMatRegisterForm", -1, none, RegisterHeader, "数量", -1, false, ""},
        // a sale takes its lines out of the batches as an issue does; a return brings them back into the batch the
        // buyer bought, taken from the batch pane
        {"材料销售单", M::Sale, "TMatSaleForm", kBatches, [](TestProgram &p) { ReceivedRebar(p, M::StockIn); },
         SaleHeader, "数量", -1, true, ""},
        {"材料销售退货单", M::SalesReturn, "TMatSalesReturnForm", kSalePrices,
         [](TestProgram &p) { IssuedRebar(p, M::StockIn, M::Sale); }, SaleHeader, "数量", kSalePrices, true, ""},
        // the lease documents: a line needs its daily rent; a lease-out takes the batch from the batch pane, the
        // returns import the lines of a stored lease document
        {"材料租入", M::LeaseIn, "TLeaseInForm", kSupply, none, LeaseHeader, "数量", -1, true, "", {{"日租金", "2"}}},
        {"材料租出",
         M::LeaseOut,
         "TLeaseOutForm",
         kBatches,
         [](TestProgram &p) { ReceivedRebar(p, M::StockIn); },
         LeaseHeader,
         "数量",
         kBatches,
         true,
         "",
         {{"日租金", "3"}}},
        {"材料租入归还",
         M::LeaseInReturn,
         "TLeaseInBackForm",
         kBatches,
         [](TestProgram &p) {
             // The lease is saved but not approved: the return imports from stored leases. The
             // expectation turns an empty number, meaning the lease was not saved, into a failure
             // here and not only at the later import.
             EXPECT_FALSE(EnterDocument(p, Walk(M::LeaseIn), Seed::Rebar, QStringLiteral("10")).isEmpty());
         },
         LeaseHeader,
         "数量",
         -1,
         true,
         "",
         {},
         ImportedLeaseLines("导入租入单", lease::TLeaseListForm::pgLeaseIn)},
        {"材料租出归还",
         M::LeaseOutReturn,
         "TLeaseOutBackForm",
         kSupply,
         [](TestProgram &p) {
             // The order matters: the lease-out takes 6 from a batch, so the 10 must have been
             // received and approved first.
             ReceivedRebar(p, M::StockIn);
             EXPECT_FALSE(EnterDocument(p, Walk(M::LeaseOut), Seed::Rebar, QStringLiteral("6")).isEmpty());
         },
         LeaseHeader,
         "数量",
         -1,
         true,
         "",
         {},
         ImportedLeaseLines("导入租出单", lease::TLeaseListForm::pgLeaseOut)},
        // the lease group documents: the handler comes filled; a stop takes the picked material and the other fees
        // theirs through 材料指引 (with a repair price), a depreciation and a borrow take the batch from the batch
        // pane, a tool return loads the lines of the stored borrow (the fees and the return dock no browser)
        {"材料租赁报停", kLeaseStop, "TLeaseStopForm", kSupply, none, NoHeader, "数量", -1, true, ""},
        {"材料租赁其他费用",
         kLeaseOtherFee,
         "TLeaseOtherFeeForm",
         -1,
         none,
         NoHeader,
         "数量",
         -1,
         true,
         "",
         {{"维修单价", "12"}},
         [](TestProgram &p, QWidget *form) { return PickThroughGuide(p, form, Seed::Rebar); }},
        {"材料折旧单",
         kDepreciation,
         "TDepreciationForm",
         kBatches,
         [](TestProgram &p) { ReceivedRebar(p, M::StockIn); },
         NoHeader,
         "数量",
         kBatches,
         true,
         "",
         {{"折旧系数", "0.2"}}},
        {"工具借用单", kToolBorrow, "TMatBorrowForm", kBatches, [](TestProgram &p) { ReceivedRebar(p, M::StockIn); },
         NoHeader, "数量", kBatches, true, ""},
        {"工具归还单",
         kToolReturn,
         "TMatBackForm",
         -1,
         [](TestProgram &p) {
             // Two documents come before the return: the receipt gives the batch, and the borrow
             // of 3 taken from it gives the lines that the return loads.
             ReceivedRebar(p, M::StockIn);
             EXPECT_FALSE(EnterDocument(p, Walk(kToolBorrow), Seed::Rebar, QStringLiteral("3")).isEmpty());
         },
         NoHeader,
         "数量",
         -1,
         true,
         "",
         {},
         ImportedLeaseLines("加载借用材料", lease::TLeaseListForm::pgBorrow)},
    };
    return modules;
}

// Starts from the full list of rights and takes some out, so a right added to the program reaches
// the clerk without a change here. Only whole codes are removed: "a;279-1;b;" becomes "a;b;",
// while a code such as 279-10 would stay.
QString ClerkRights(TestProgram &p)
{
    QStringList codes = p.EveryRight().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    codes.removeAll(QStringLiteral("279-1"));
    // the stock-in's checks against budgets, requisitions, plans and contracts are given by the tests of them
    for (const char *check : {"258-1", "258-2", "258-3", "258-4", "258-5", "258-7", "258-8"})
        codes.removeAll(QString::fromLatin1(check));
    // Joining puts separators only between the codes, so the closing one is added to restore the
    // form the list had.
    return codes.join(QLatin1Char(';')) + QLatin1Char(';');
}

// Returns the first row of the kind. A kind without a row gets the first row of the table, the
// stock-in, because a reference has to be returned; a new kind therefore needs its row before it
// is used here.
const WalkModule &Walk(TDocModule module)
{
    for (const WalkModule &m : WalkModules())
        if (m.module == module)
            return m;
    return WalkModules().first();
}

// Leaves a new document with its header filled, without lines and unsaved, for tests that go on by
// themselves. The preparation runs before the tab is opened, since it opens and saves documents of
// its own. A null result has already been recorded as a failure.
document::TDocModuleForm *StartedDocument(TestProgram &p, const WalkModule &m)
{
    m.before(p);
    auto *form = p.OpenTab<document::TDocModuleForm>(QString::fromUtf8(m.tab));
    if (!form || !p.Click(form, QStringLiteral("新增单据"))) {
        ADD_FAILURE() << "no new document in " << m.tab;
        return nullptr;
    }
    m.header(p, form);
    return form;
}

std::string BackendAndModule(testenv::Backend backend, TDocModule module)
{
    // BackendName expects the parameter information of a test, so one is built around the backend;
    // the index 0 only fills its place.
    std::string name = testenv::BackendName(::testing::TestParamInfo<testenv::Backend>(backend, 0)) + "_" +
                       document::DocModuleRow(module).key;
    // Test names may hold only letters, digits and underscores, so other characters become
    // underscores: "a-b" turns into "a_b". The cast is needed because isalnum is undefined for
    // negative values, which a plain char can have.
    for (char &ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

// Returns the number of the saved document, or an empty string as soon as one step fails. The
// row's preparation is not run here, so stock or documents the kind builds on must already exist.
QString EnterDocument(TestProgram &p, const WalkModule &m, const QString &resNo, const QString &quantity,
                      const QString &price)
{
    // the clerk lets the save spread a line its batch cannot cover over the other batches
    p.Messages().AnswerWhenText(QStringLiteral("是 自动分解批次"), platform::mrYes);
    const QString tab = QString::fromUtf8(m.tab);
    if (!p.OpenTabWidget(tab))
        return QString();
    auto *form = qobject_cast<document::TDocModuleForm *>(p.TabForm(tab));
    if (!form) {
        ADD_FAILURE() << m.tab << " holds no document form";
        return QString();
    }
    if (!p.Click(form, QStringLiteral("新增单据")))
        return QString();
    m.header(p, form);
    // A row with its own way of bringing lines replaces the ordinary pick; the material number is
    // then used only to find the line below.
    if (m.bring ? !m.bring(p, form) : !p.Pick(form, resNo)) {
        ADD_FAILURE() << m.tab << ": no line of " << resNo.toStdString() << " came";
        return QString();
    }
    platform::TdxTreeList *lines = form->LineGrid();
    int row = -1;
    // The line is looked up by its material number, not taken as the first one, because an import
    // may bring lines of other materials too. The search ends at the first match, so of two lines
    // with the same material the upper one is filled.
    for (int i = 0; i < lines->count() && row < 0; ++i)
        if (TestProgram::Cell(lines, i, QStringLiteral("材料编号")) == resNo)
            row = i;
    if (row < 0) {
        ADD_FAILURE() << m.tab << ": the picked material " << resNo.toStdString() << " is on no line";
        return QString();
    }
    if (m.batchPane >= 0 && !p.PickInPane(form, materials::TResPaneKind(m.batchPane))) {
        ADD_FAILURE() << m.tab << ": the pane lists no batch to take";
        return QString();
    }
    const QString quantityColumn = QString::fromUtf8(m.quantityColumn);
    if (!p.TypeCell(lines, row, quantityColumn, quantity)) {
        ADD_FAILURE() << m.tab << ": the quantity cell did not open";
        return QString();
    }
    // An empty price leaves the cell as the line came.
    if (!price.isEmpty() && !p.TypeCell(lines, row, QStringLiteral("单价"), price, Qt::Key_Tab)) {
        ADD_FAILURE() << m.tab << ": the price cell did not open";
        return QString();
    }
    // Cells that only some kinds need, such as a daily rent of 2 for a lease-in, go into the same
    // line and before the save.
    for (const auto &[caption, text] : m.cells)
        if (!p.TypeCell(lines, row, QString::fromUtf8(caption), QString::fromUtf8(text), Qt::Key_Tab)) {
            ADD_FAILURE() << m.tab << ": the cell " << caption << " did not open";
            return QString();
        }
    // Messages pile up over the whole test, so the count is taken just before the save. With 3
    // messages so far, only those from the fourth on are looked at; otherwise the success message
    // of an earlier document could pass for this one's.
    const int before = p.Messages().Messages().size();
    // one click saves, also when the batches were spread on the way
    p.Click(form, QStringLiteral("保存单据"));
    const QStringList said = p.MessageTexts().mid(before);
    // The click's own result is not used. The save counts only when the program reported success
    // and the form has also left its editing state.
    if (!said.contains(QStringLiteral("保存成功！")) || form->EditStatus() != shell::esNone) {
        ADD_FAILURE() << m.tab << ": not saved; the program said: " << said.join(QLatin1Char('|')).toStdString();
        return QString();
    }
    return form->DocNo();
}

// Approval is judged by the command's caption, which reads 已审核 once it went through. A refusal
// gives false and records no failure, so a caller that expects a refusal can use this too.
bool Approve(TestProgram &p, QWidget *form)
{
    if (!p.Click(form, QStringLiteral("审核")))
        return false;
    auto *f = qobject_cast<document::TDocModuleForm *>(form);
    return f && f->Command(QStringLiteral("audit"))->text() == QStringLiteral("已审核");
}

// Selects the document in the form's own list by its number; false also when the form is not a
// document form.
bool ShowDocument(TestProgram &p, QWidget *form, const QString &number)
{
    auto *f = qobject_cast<document::TDocModuleForm *>(form);
    return f && TestProgram::ClickRow(p.ViewOf(f->DocumentGrid()), number);
}

bool PickThroughGuide(TestProgram &p, QWidget *form, const QString &resNo)
{
    if (!p.Click(form, QStringLiteral("材料指引")))
        return false;
    auto *library =
        qobject_cast<materials::TMatManForm *>(p.Builder().BasicDataMan()->Form(shell::TBasicFormId::MatManForm));
    // A library that exists but is not on screen counts as not opened, so a click that had no
    // effect is noticed.
    if (!library || !library->isVisible())
        return false;
    const bool picked = testenv::ClickRow(
        p, library->tlResource, testenv::RowWithText(library->tlResource, QStringLiteral("编号"), resNo), true);
    // Closed whether or not the row was found, so the window does not stay over the document for
    // the next step.
    library->close();
    return picked;
}

// The two ways take different materials, so a line shows by its number which way brought it.
const QList<MaterialPick> &BrowserAndGuidePicks()
{
    static const QList<MaterialPick> picks = {
        {"the browser", Seed::Rebar, [](TestProgram &p, QWidget *form) { return p.Pick(form, Seed::Rebar); }},
        {"材料指引", Seed::RoundBar,
         [](TestProgram &p, QWidget *form) { return PickThroughGuide(p, form, Seed::RoundBar); }},
    };
    return picks;
}

// Adds up all batches of the material in the project, so 4 in one and 6 in another give 10.
// Without any batch the sum would be null, and COALESCE makes it 0. The table is keyed by the
// internal id, hence the translation of the material number.
double BatchStock(TestProgram &p, const QString &proNo, const QString &resNo)
{
    return p
        .Value(QStringLiteral("SELECT COALESCE(SUM(QUANTITY),0) FROM tbBatchStock WHERE PRONO=? AND RESID=?"),
               {proNo, p.MaterialId(resNo)})
        .toDouble();
}

} // namespace programtest
