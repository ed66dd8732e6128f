/*
 * Drives the program's sale and sales-return managers without their forms. SetUp gives each
 * manager a document list and a line grid owned by the fixture, and an exchange callback that
 * stands in for the form's header fields. New and Alter put lines into the grid and start a save
 * through the base fixture; the callback supplies the header from m_docNo, m_date and m_buyerId,
 * so these must be right before a save starts. TearDown detaches everything from the managers
 * again.
 */
#include "SaleFixture.h"

#include "DB/Engine/IoObject.h"
#include "platform/grid/TreeList.h"
#include "shell/DocumentMan.h"

using namespace senvara;
using namespace senvara::sales;
using Seed = testenv::TestProgram::Seed;

namespace salestest {

namespace {

// Index into m_list and m_lines. Whatever is not Sale falls into slot 1, so a third module would
// share the return's grids.
int Slot(TDocModule module)
{
    return module == TDocModule::Sale ? 0 : 1;
}

// The captions of the modules' line grid, in its positions (SaleLineColumns).
const char *const kLineCaptions[] = {"ID",   "State",    "序号", "ResID",  "材料编号", "材料名称", "规格",
                                     "单位", "材料类别", "品牌", "仓库号", "原单价",   "调价比例", "数量",
                                     "单价", "折扣",     "金额", "备注",   "批次编号"};

} // namespace

void SaleFixture::SetUp()
{
    DocCoreFixture::SetUp();
    // A fatal assertion in the base SetUp ends only that function, so its outcome is checked here
    // before app() is used.
    if (HasFatalFailure() || IsSkipped())
        return;
    m_buyerId = BuyerId();
    for (TDocModule module : {TDocModule::Sale, TDocModule::SalesReturn}) {
        const int s = Slot(module);
        m_list[s] = std::make_unique<platform::TdxTreeList>();
        for (const char *caption : {"状态", "单据编号", "单据名称", "日期", "备注", "原始单号"})
            m_list[s]->addColumn(QString::fromUtf8(caption));
        m_lines[s] = std::make_unique<platform::TdxTreeList>();
        for (const char *caption : kLineCaptions)
            m_lines[s]->addColumn(QString::fromUtf8(caption));
        TSaleMatMan *man = Sales(module);
        ASSERT_NE(man, nullptr);
        man->OpenDocumentTable();
        man->OpenDetailTable();
        man->BindDocumentGrid(m_list[s].get());
        man->BindDetailGrid(m_lines[s].get());
        man->SetDefaultDepot(Seed::Depot);
        // Direction 1 goes from record to screen and loads the record's lines; other directions
        // fill the record's header from the fixture. A record that is no TSale gives false.
        man->OnExchange = [this, man](int direction, db::TIoObject *record) {
            auto *h = qobject_cast<TSale *>(record);
            if (!h)
                return false;
            if (direction == 1) {
                man->LoadLines(h->RecNo);
                return true;
            }
            // With no number set, the record keeps the one it has.
            if (!m_docNo.isEmpty())
                h->RecNo = m_docNo;
            h->SaleDate = m_date.startOfDay();
            h->RecName = QStringLiteral("测试单据");
            h->Handled = Seed::Employee;
            h->BuyerID = m_buyerId;
            h->BuyerName = Seed::Buyer;
            return true;
        };
    }
}

// Runs even when SetUp stopped early, hence the null check. The callback captures this and the
// grids die with the fixture, so the managers must let go of both.
void SaleFixture::TearDown()
{
    for (TDocModule module : {TDocModule::Sale, TDocModule::SalesReturn})
        if (TSaleMatMan *man = Sales(module)) {
            man->BindDocumentGrid(nullptr);
            man->BindDetailGrid(nullptr);
            man->OnExchange = nullptr;
        }
    DocCoreFixture::TearDown();
}

// Null when the slot holds no TSaleMatMan; SetUp asserts this once and the helpers below rely on
// it.
TSaleMatMan *SaleFixture::Sales(TDocModule module) const
{
    return qobject_cast<TSaleMatMan *>(app().Workspace().Manager(document::DocModuleRow(module).managerSlot));
}

platform::TdxTreeList &SaleFixture::Lines(TDocModule module) const
{
    return *m_lines[Slot(module)];
}

QString SaleFixture::BuyerId() const
{
    return app().SupplierId(Seed::Buyer);
}

void SaleFixture::FillSaleRow(TDocModule module, platform::TdxTreeListNode *row, const Line &line)
{
    const TSaleLineColumns &c = Sales(module)->SaleColumns();
    row->setValue(c.ResID, MaterialId(line.resNo));
    row->setValue(c.ResNo, line.resNo);
    row->setValue(c.Name, line.resNo);
    row->setValue(c.LibNo, line.libNo);
    row->setValue(c.BatchNo, line.batchNo);
    row->setValue(c.Qty, line.qty);
    row->setValue(c.Price, line.price);
    // For a price of 4500 a sale line gets base price 4500 at ratio 100, a return line discount 1,
    // so both agree with the Price cell.
    if (module == TDocModule::Sale) {
        row->setValue(c.OrgPrice, line.price);
        row->setValue(c.Ratio, 100);
    } else {
        row->setValue(c.Discount, 1);
    }
}

QString SaleFixture::New(TDocModule module, const QList<Line> &lines, const TDocAnswers &answers, TDocResult *result,
                         const QString &buyerId)
{
    TSaleMatMan *man = Sales(module);
    // The callback reads m_buyerId during the save, so another buyer is swapped in for this call
    // only and put back even after a refusal.
    const QString keptBuyer = m_buyerId;
    if (!buyerId.isEmpty())
        m_buyerId = buyerId;
    const QString number = SaveNew(
        man, m_docNo,
        [&] {
            for (const Line &l : lines)
                FillSaleRow(module, man->AddLine(), l);
        },
        answers, result);
    m_buyerId = keptBuyer;
    return number;
}

bool SaleFixture::Show(TDocModule module, const QString &docNo)
{
    return ShowIn(Sales(module), docNo);
}

TDocResult SaleFixture::Alter(TDocModule module, const QString &docNo,
                              const std::function<void(platform::TdxTreeList &, const TSaleLineColumns &)> &edit,
                              const TDocAnswers &answers)
{
    // The callback writes m_docNo into the record, so a number left from another document would
    // otherwise replace this one's.
    m_docNo = docNo;
    TSaleMatMan *man = Sales(module);
    return SaveAlteredIn(
        man, docNo, [&] { edit(Lines(module), man->SaleColumns()); }, answers);
}

TDocResult SaleFixture::Delete(TDocModule module, const QString &docNo, const TDocAnswers &answers)
{
    return DeleteIn(Sales(module), docNo, answers);
}

} // namespace salestest
