/*
 * Implements one document form that serves both the material sale and the sales return, choosing
 * texts, columns, rights and commands by its module. The constructor builds the widgets, adds the
 * sale's attachment page and then sets the captions. ExchangeHeader carries the header between the
 * widgets and a TSale record, with the buyer's and real supplier's identifiers kept in members
 * beside their visible names. RunCommand passes user actions to the sale manager, the printing or
 * the attachments. The print code it sets selects the variables PrintVariables returns.
 */
#include "sales/SaleForms.h"

#include "DB/Engine/IntfDbOp.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "basedata/organisation/RightsControl.h"
#include "document/FigureRights.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "purchase/PurchaseAttachments.h"
#include "sales/SaleImportForm.h"
#include "sales/SaleMatMan.h"
#include "sales/SaleTables.h"
#include "shell/DocumentMan.h"
#include "shell/WorkspaceModule.h"
#include "stock/out/StockListCommand.h"
#include "toolkit/DocRoutines.h"
#include "toolkit/FieldLimits.h"
#include "toolkit/GridRows.h"

#include <QAction>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

using namespace senvara::platform;
using namespace senvara::document;

namespace senvara::sales {

namespace {

// What the sale and the sales return call their parts.
struct TSaleFormTexts {
    const char *formCaption;  // the header panel and the window
    const char *listTitle;    // above the document list
    const char *numberLabel;  // "销售单号*："
    const char *dateLabel;    // "销售日期*："
    const char *buyerLabel;   // "   买 商*："
    const char *handlerLabel; // "经 办 人*："
    const char *paidLabel;    // "已收金额："
    const char *owedLabel;    // "未收金额 ："
    const char *remarkLabel;  // "备     注："
    const char *numberVar;    // the number's print variable and list column ("销售单号")
    const char *dateVar;      // the date's print variable ("销售日期")
    const char *buyerHint;    // a save without a buyer
    const char *dateHint;     // a save without a date
};

// Both sets are filled by position, so their order must follow the fields of TSaleFormTexts. A
// module other than the return gets the sale's texts.
const TSaleFormTexts &TextsOf(TDocModule module)
{
    static const TSaleFormTexts sale{"材料销售单",  "材料销售单列表", "销售单号*：",     "销售日期*：", "   买 商*：",
                                     "经 办 人*：", "已收金额：",     "未收金额 ：",     "备     注：", "销售单号",
                                     "销售日期",    "请选择买家！",   "请选择销售时间! "};
    // the return's buyer hint names the supplier, as the paper return did
    static const TSaleFormTexts salesReturn{"材料销售退货",    "材料销售退货列表", "退货单号*：", "退货日期*：",
                                            "   买 家*：",     "经办人 *：",       "已退金额：",  "未退金额：",
                                            "备    注：",      "退货单号",         "退货日期",    "请选择供应商！",
                                            "请选择退货日期! "};
    return module == TDocModule::SalesReturn ? salesReturn : sale;
}

// The attachments of a sale: below the project's folder "材料销售" and the document's number.
const purchase::TAttachmentDocument kSaleFiles{"tbSale", "材料销售", "249-4"};

// Fixed notation with two decimals for the prints, so 12 becomes "12.00"; the amounts in the
// header show three.
QString Money(double value)
{
    return QString::number(value, 'f', 2);
}

} // namespace

// The module's row supplies both codes. RunCommand sets one of them for a print, and
// PrintVariables compares it with the three-part code.
TSalePrintCodes SalePrintCodes(TDocModule module)
{
    const TDocModuleRow &row = DocModuleRow(module);
    return {row.printA4, row.print3};
}

TMatSaleForm::TMatSaleForm(QWidget *parent) : TMatSaleForm(TDocModule::Sale, parent) {}

// The module reaches the base class first because the steps below ask IsReturn. While this
// constructor runs, virtual calls stop at TMatSaleForm's own overrides, so TMatSalesReturnForm
// could not change the build by overriding; its differences have to come from the module.
TMatSaleForm::TMatSaleForm(TDocModule module, QWidget *parent) : TDocModuleForm(module, parent)
{
    setObjectName(IsReturn() ? QStringLiteral("MatSalesReturnForm") : QStringLiteral("MatSaleForm"));
    BuildForm();
    BuildPages();
    // Captions come last, since they are written into the list panel and the document grid, which
    // must exist by then.
    ApplyTexts();
}

TMatSaleForm::~TMatSaleForm() = default;

// Adds no behaviour of its own: passing the return's module makes the shared class act as the
// return.
TMatSalesReturnForm::TMatSalesReturnForm(QWidget *parent) : TMatSaleForm(TDocModule::SalesReturn, parent) {}

bool TMatSaleForm::IsReturn() const
{
    return m_module == TDocModule::SalesReturn;
}

// Null when there is no manager or it is of another type, so callers have to check before use.
TSaleMatMan *TMatSaleForm::SaleManager() const
{
    return qobject_cast<TSaleMatMan *>(DocManager());
}

// The column positions differ in meaning between the two modules, so shared code asks here and
// does not take either set directly.
const TDocLineColumns &TMatSaleForm::Columns() const
{
    return IsReturn() ? SalesReturnLineColumns() : SaleLineColumns();
}

// Sums the fees saved under this number, not anything still being edited. A document without fees
// gives one row with a null sum, which reads as 0; a missing manager, database or number, or a
// failed query, gives 0 as well.
double TMatSaleForm::StoredFees() const
{
    const QString number = edtRecNo->text().trimmed();
    if (!DocManager() || !DocManager()->DbOp() || number.isEmpty())
        return 0;
    auto ds = DocManager()->DbOp()->OpenQuery(QStringLiteral("SELECT SUM(TOTAL) AS FEES FROM tbSaleFee WHERE RECNO=?"),
                                              {number});
    return ds && !ds->Eof() ? ds->Value(QStringLiteral("FEES")).toDouble() : 0;
}

void TMatSaleForm::ApplyTexts()
{
    const TSaleFormTexts &t = TextsOf(m_module);
    setWindowTitle(QString::fromUtf8(t.formCaption));
    if (auto *box = qobject_cast<QGroupBox *>(HeaderPanel()))
        box->setTitle(QString::fromUtf8(t.formCaption));
    // The title is taken as the first label found in the list panel, so a label placed before it
    // would receive the text instead.
    if (m_listPanel)
        if (QLabel *title = m_listPanel->findChild<QLabel *>())
            title->setText(QString::fromUtf8(t.listTitle));
    // Column 1 is the number column of the document list; its caption is the same text that names
    // the number in the prints.
    DocumentGrid()->column(1)->setCaption(QString::fromUtf8(t.numberVar));
}

// Starts from the standard set, takes out what the module lacks and then adds the sale's extras.
// An id added here also needs a branch in RunCommand, unless the base form handles it.
QList<TDocCommand> TMatSaleForm::Commands() const
{
    QList<TDocCommand> commands = StandardDocCommands();
    // neither copies a document; the return keeps no undo of removed lines
    commands.removeIf([this](const TDocCommand &c) {
        return QLatin1String(c.id) == QLatin1String("copynew") ||
               (IsReturn() && QLatin1String(c.id) == QLatin1String("undo"));
    });
    // The return stops here, without the stock list, imports, reconciliation marks, maintenance
    // and attachment commands.
    if (IsReturn())
        return commands;
    out::AddStockListCommand(commands);
    AddSaleImportCommands(commands); // 导入项目上入库单, 导入入库单 (SaleImportForm.h)
    commands << ReconcileMarkCommands() << MaintenanceCommands() << AttachmentCommands();
    return commands;
}

// Creates the fields first and then places them in three rows of label and field pairs. Fields of
// both modules are created in each case, so the other methods can use them without asking which
// module is shown.
void TMatSaleForm::BuildHeader(QGridLayout *g)
{
    const TSaleFormTexts &t = TextsOf(m_module);
    // Returns the label so that those hidden or shown later can be kept.
    auto label = [&](const char *text, int row, int col) {
        auto *l = new QLabel(QString::fromUtf8(text), HeaderPanel());
        g->addWidget(l, row, col);
        return l;
    };
    QWidget *p = HeaderPanel();
    edtRecNo = new QLineEdit(p);
    edtRecNo->setObjectName(QStringLiteral("edtRecNo"));
    edtOrgRecNo = new QLineEdit(p);
    edtName = new QLineEdit(p);
    dtpInDate = NewDateEdit();
    edtBuy = new QLineEdit(p);
    edtBuy->setReadOnly(true); // only the buyer picker fills it
    btnBuy = NewPickButton();
    edtHandled = new QLineEdit(p);
    btnHandled = NewPickButton();
    edtLibNo = new QLineEdit(p);
    btnLibNo = NewPickButton();
    edtRealSuppy = new QLineEdit(p);
    // The name can only come from the picker, which sets RealSuppID with it; typing would part the
    // name from its identifier.
    edtRealSuppy->setReadOnly(true);
    btnRealSuppy = NewPickButton();
    edtAmountPaid = new QLineEdit(p);
    edtAmountOwed = new QLineEdit(p);
    mmoRemark = new QPlainTextEdit(p);
    mmoRemark->setMaximumHeight(44);

    label(t.numberLabel, 0, 0);
    g->addWidget(edtRecNo, 0, 1);
    label("原始单号：", 0, 2);
    g->addWidget(edtOrgRecNo, 0, 3);
    label("单据名称*：", 0, 4);
    g->addWidget(edtName, 0, 5);
    label(t.dateLabel, 0, 6);
    g->addWidget(dtpInDate, 0, 7);
    label(t.buyerLabel, 1, 0);
    g->addWidget(FieldWithButton(edtBuy, btnBuy), 1, 1);
    label(t.handlerLabel, 1, 2);
    g->addWidget(FieldWithButton(edtHandled, btnHandled), 1, 3);
    label("仓库编号 ：", 1, 4);
    g->addWidget(FieldWithButton(edtLibNo, btnLibNo), 1, 5);
    // The label and the box are kept as members because SetRealSupplierState shows and hides them
    // as a pair.
    m_realSuppLabel = label("实际供应商：", 1, 6);
    m_realSuppBox = FieldWithButton(edtRealSuppy, btnRealSuppy);
    g->addWidget(m_realSuppBox, 1, 7);
    QLabel *paid = label(t.paidLabel, 2, 0);
    g->addWidget(edtAmountPaid, 2, 1);
    QLabel *owed = label(t.owedLabel, 2, 2);
    g->addWidget(edtAmountOwed, 2, 3);
    label(t.remarkLabel, 2, 4);
    // Spans one row and three columns, 5 to 7, which fills the rest of the last row.
    g->addWidget(mmoRemark, 2, 5, 1, 3);
    m_amountWidgets = {paid, edtAmountPaid, owed, edtAmountOwed};
    // a sale shows nothing of what was received (finance keeps it); a return shows what was refunded
    for (QWidget *w : m_amountWidgets)
        w->setVisible(IsReturn());
    // RealSuppID is still empty, so the real supplier starts hidden.
    SetRealSupplierState(false, false);

    // The pickers run through Guarded, as slots called by Qt must not let an exception escape into
    // its event loop.
    connect(btnBuy, &QToolButton::clicked, this, Guarded([this] { PickBuyer(); }));
    connect(btnRealSuppy, &QToolButton::clicked, this, Guarded([this] { PickRealSupplier(); }));
    ConnectHandlerPicker(btnHandled, edtHandled);
    ConnectDepotPicker(btnLibNo, edtLibNo);
    // typed texts fit their columns
    toolkit::LimitToColumns(TSale::staticMetaObject, {{edtOrgRecNo, QStringLiteral("OrgRecNo")},
                                                      {edtName, QStringLiteral("RecName")},
                                                      {edtHandled, QStringLiteral("Handled")},
                                                      {mmoRemark, QStringLiteral("Remark")},
                                                      {edtLibNo, QStringLiteral("LibNo")}});
}

// Adds the same 19 columns in the same order for both modules and only hides those a module does
// not use. Leaving one out would shift every later position away from the column tables.
void TMatSaleForm::BuildLineColumns(TdxTreeList *grid)
{
    // in the positions the managers address (SaleLineColumns, SalesReturnLineColumns): the sale prices a line from
    // its base price and ratio, the return keeps a discount instead
    using K = TdxColumnKind;
    // Returns the column so that a read-only mark can be chained to it.
    auto add = [grid](const char *name, const char *caption, K k = K::Text, bool visible = true) {
        TdxTreeListColumn *c = grid->addColumn(QString::fromUtf8(caption), k);
        c->setName(QString::fromLatin1(name));
        c->setVisible(visible);
        return c;
    };
    const bool sale = !IsReturn();
    // The hidden identifier and state columns carry each line's record data and keep their place
    // at the front.
    add("tlColMatInfoDetailID", "", K::Text, false);
    add("tlColMatInfoState", "State", K::Text, false);
    add("tlColMatInfoSeq", "序号")->setReadOnly(true);
    add("tlColMatInfoResID", "ResID", K::Text, false);
    add("tlColMatInfoResCode", "材料编号", K::Button);
    add("tlColMatInfoName", "材料名称");
    add("tlColMatInfoSpec", "规格");
    add("tlColMatInfoAUnit", "单位");
    add("tlColMatInfoResType", "材料类别");
    add("tlColMatInfoBrand", "品牌");
    add("tlColMatInfoLibNo", "仓库号", K::Button);
    // the sale's base price comes from the batch; the ratio, the price or the amount reprice the line
    add("tlColMatInfoOrgPrice", sale ? "原单价" : "原价", K::Currency, sale)->setReadOnly(sale);
    add("tlColMatInfoRatio", sale ? "调价比例" : "比例", K::Currency, sale);
    add("tlColMatInfoQty", "数量", K::Currency);
    add("tlColMatInfoPrice", "单价", K::Currency);
    add("tlColMatInfoDiscount", "折扣", K::Currency, !sale);
    // The sale lets the user type the amount and reprices the line from it; in the return the
    // amount is read-only.
    add("tlColMatInfoTotal", "金额", K::Currency)->setReadOnly(!sale);
    add("tlColMatInfoRemark", "备注");
    add("tlColMatInfoBatchNo", "批次编号");
    const TDocLineColumns &c = Columns();
    // Applies to every currency column, so the quantity, the ratio and the discount also show
    // three decimals.
    for (int i = 0; i < grid->columnCount(); ++i)
        if (grid->column(i)->isCurrency())
            grid->column(i)->setDecimalPlaces(3);
    grid->column(c.Amount)->setSummary(true);
    // The button in the material number starts the same guide command as the toolbar.
    grid->column(c.ResNo)->OnButtonClick = [this](TdxTreeList *, TdxTreeListNode *, int) {
        Run(QStringLiteral("guide"));
    };
    // The position is copied into the handler, which runs long after this method has returned.
    const int depot = c.LibNo;
    grid->column(depot)->OnButtonClick = [this, depot](TdxTreeList *, TdxTreeListNode *node, int) {
        GuardUi([&] { PickDepotIntoLine(depot, node); });
    };
}

// The return has no pages, so m_attachments stays null there and each later use tests it first.
void TMatSaleForm::BuildPages()
{
    if (IsReturn())
        return;
    SetLinePopup({{QStringLiteral("增加材料"), QStringLiteral("addline")},
                  {QStringLiteral("删除材料"), QStringLiteral("delline")}});
    m_attachments = new purchase::TPurchaseAttachments(this, kSaleFiles);
    // The page is built once here; ClearHeader and ExchangeHeader only change which files it
    // shows.
    m_attachments->BuildPage();
    ShowMaintenanceCommands();
}

// The base form reloads first, and the maintenance commands are then shown again on the result.
void TMatSaleForm::ReloadModule()
{
    TDocModuleForm::ReloadModule();
    ShowMaintenanceCommands();
}

// Rights are checked by their code, so the numbers must stay as they are. The sale uses group 192
// and the return 193: saving is 192-3 in one and 193-3 in the other.
void TMatSaleForm::RegisterRights(organisation::TRightsControlList &r)
{
    const QString group = IsReturn() ? QStringLiteral("193") : QStringLiteral("192");
    auto code = [&](int n) -> QString { return group + QLatin1Char('-') + QString::number(n); };
    auto none = static_cast<QObject *>(nullptr);
    r.AddRight(code(0), IsReturn() ? QStringLiteral("材料销售退货") : QStringLiteral("材料销售"), none,
               QStringLiteral("-1"));
    r.AddRight(code(1), QStringLiteral("新增"), Command(QStringLiteral("new")), QString());
    r.AddRight(code(2), QStringLiteral("修改"), Command(QStringLiteral("alter")), QString());
    r.AddRight(code(3), QStringLiteral("保存"), Command(QStringLiteral("save")), QString());
    r.AddRight(code(4), QStringLiteral("删除"), Command(QStringLiteral("delete")), QString());
    r.AddRight(code(6), QStringLiteral("打印"), Command(QStringLiteral("print4")), QString());
    // The same code as the line above: one right covers both papers, so neither can be granted
    // alone.
    r.AddRight(code(6), QStringLiteral("打印"), Command(QStringLiteral("print3")), QString());
    r.AddRight(code(7), QStringLiteral("批量打印"), none, QStringLiteral("0"));
    r.AddRight(code(8), QStringLiteral("审核"), Command(QStringLiteral("audit")), QStringLiteral("0"));
    r.AddRight(code(9), QStringLiteral("反审核"), Command(QStringLiteral("unaudit")), QStringLiteral("0"));
    r.AddRight(code(10), QStringLiteral("导出Excel"), Command(QStringLiteral("exportexcel")), QString());
    // Code 11 stands for a different right in each module: the audit control in the return, the
    // ban on a zero price in the sale.
    r.AddRight(code(11), IsReturn() ? QStringLiteral("审核控制") : QStringLiteral("单价不允许为0"), none, QString());
    const TDocLineColumns &c = Columns();
    // the price right hides the sale's base price (原单价: its batches' value) as well as the one it sells at (the
    // return's base price follows its price: RightsApplied)
    document::AddFigureRight(r, m_module, document::TFigure::Price, LineGrid(), c.Price);
    document::AddFigureRight(r, m_module, document::TFigure::Price, LineGrid(), c.BatchPrice);
    document::AddFigureRight(r, m_module, document::TFigure::Amount, LineGrid(), c.Amount);
    if (!IsReturn()) // the reconciliation marks of finance's figures, as on the stock-in
        AddReconcileMarkRights(r);
}

QString TMatSaleForm::DocNo() const
{
    return edtRecNo->text();
}

void TMatSaleForm::SetDocNo(const QString &number)
{
    edtRecNo->setText(number);
}

// The identifiers are cleared together with the names, otherwise the next document could be saved
// with the former buyer or supplier. The depot number is left standing; StartNewDocument replaces
// it when there is a project.
void TMatSaleForm::ClearHeader()
{
    for (QLineEdit *e : {edtRecNo, edtOrgRecNo, edtName, edtBuy, edtAmountPaid, edtAmountOwed, edtHandled})
        e->clear();
    mmoRemark->clear();
    dtpInDate->setDate(QDate::currentDate());
    BuyerID.clear();
    RealSuppID.clear();
    edtRealSuppy->clear();
    // Comes after RealSuppID is cleared, because a remaining identifier would keep the row
    // visible.
    SetRealSupplierState(false, false);
    // An empty file list empties the attachment page.
    if (m_attachments)
        m_attachments->Show(QString());
}

// Switches the editable fields with the document's state. The number, the buyer's name and the two
// amounts stay disabled in either case: they are filled by code, and the buyer is changed through
// its button.
void TMatSaleForm::EnableHeader(bool enabled)
{
    for (QWidget *w : std::initializer_list<QWidget *>{edtOrgRecNo, edtName, dtpInDate, btnBuy, edtHandled, btnHandled,
                                                       mmoRemark, edtLibNo, btnLibNo})
        w->setEnabled(enabled);
    for (QWidget *w : std::initializer_list<QWidget *>{edtRecNo, edtBuy, edtAmountPaid, edtAmountOwed})
        w->setEnabled(false);
    // Passing false for visible does not hide a supplier already chosen; it only avoids showing an
    // empty row.
    SetRealSupplierState(false, enabled);
}

// The row is shown when asked for or when a real supplier is set, so false hides it only while
// RealSuppID is blank. Example: after picking a buyer that is a project it is called with true and
// true and appears; after ClearHeader it is called with false and false and disappears.
void TMatSaleForm::SetRealSupplierState(bool visible, bool enabled)
{
    const bool shown = visible || !RealSuppID.trimmed().isEmpty();
    for (QWidget *w : {static_cast<QWidget *>(m_realSuppLabel), m_realSuppBox}) {
        w->setVisible(shown);
        w->setEnabled(enabled);
    }
}

// Leaves everything as it was when the picker returns no buyer.
void TMatSaleForm::PickBuyer()
{
    if (!Workspace())
        return;
    QObject *buyer = Workspace()->GetBasicService(shell::TBasicService::PickBuyer).value<QObject *>();
    if (!buyer)
        return;
    BuyerID = buyer->property("ID").toString();
    edtBuy->setText(buyer->property("CompanyName").toString());
    // a buyer that stands for a project received the goods from a real supplier the user may name
    const bool project = !buyer->property("ProNo").toString().trimmed().isEmpty();
    // In a sale, a supplier named for the former buyer does not carry over to the new one. The
    // return keeps it, and the row then stays visible but is disabled if the new buyer is no
    // project.
    if (!IsReturn()) {
        RealSuppID.clear();
        edtRealSuppy->clear();
    }
    SetRealSupplierState(project, project);
}

// Works on local texts first, so a cancelled choice changes neither the name nor the identifier.
void TMatSaleForm::PickRealSupplier()
{
    QString id, name;
    if (Workspace() && Workspace()->PickSupplier(id, name)) {
        edtRealSuppy->setText(name);
        RealSuppID = id;
    }
}

// The original number starts as the document's own number and may be overwritten. The depot comes
// from the project, if there is one, and the handler is the current user.
void TMatSaleForm::StartNewDocument(const QString &number)
{
    edtOrgRecNo->setText(number);
    if (DocManager()->Project())
        edtLibNo->setText(DocManager()->Project()->LibNo);
    edtHandled->setText(DocManager()->UserName());
}

void TMatSaleForm::RightsApplied()
{
    // the return's base price 原价 (hidden at first; the column dialog brings it back) is withheld, from the screen,
    // the prints and their data, with the price the line came back at
    if (!IsReturn())
        return;
    // An index below zero means that the column is absent from the set.
    const TSaleLineColumns &c = SalesReturnLineColumns();
    // Copies the state in both directions: the base price is withheld with the price and comes
    // back when the price does. It has to run after the rights have been applied to the price
    // column.
    if (c.OrgPrice >= 0 && c.Price >= 0)
        LineGrid()->column(c.OrgPrice)->setWithheld(LineGrid()->column(c.Price)->isWithheld());
}

// Total 100 and paid 30 show "30.000" and "70.000"; with more paid than the total, the second
// figure is negative.
void TMatSaleForm::ShowAmounts(double total, double paid)
{
    if (!IsReturn())
        return;
    edtAmountPaid->setText(QString::number(paid, 'f', 3));
    edtAmountOwed->setText(QString::number(total - paid, 'f', 3));
    // what is owed is the lines' amount less what was paid: withheld with the lines' figures
    if (LineFiguresWithheld()) {
        edtAmountPaid->clear();
        edtAmountOwed->clear();
    }
}

// Direction 0 stores the form into the record; another value loads the record into the form
// together with its files and lines. False means the record is not a TSale, and nothing was
// exchanged.
bool TMatSaleForm::ExchangeHeader(int direction, db::TIoObject *record)
{
    auto *h = qobject_cast<TSale *>(record);
    if (!h)
        return false;
    if (direction == 0) {
        // PAIDMONEY and DZFLAG are finance's: the form never writes them
        h->RecNo = edtRecNo->text().trimmed();
        h->OrgRecNo = edtOrgRecNo->text();
        h->RecName = edtName->text().trimmed();
        // Only the day is chosen in the form, so the stored time is midnight.
        h->SaleDate = QDateTime(dtpInDate->date(), QTime(0, 0));
        // A blank identifier does not overwrite the one the record holds.
        if (!BuyerID.trimmed().isEmpty())
            h->BuyerID = BuyerID;
        h->BuyerName = edtBuy->text();
        h->Handled = edtHandled->text().trimmed();
        h->Remark = mmoRemark->toPlainText().trimmed();
        h->LibNo = edtLibNo->text().trimmed();
        // Asks whether the box itself is hidden within the panel. Plain isVisible would also be
        // false while the window is not on screen, and the supplier would then not be stored.
        if (m_realSuppBox->isVisibleTo(HeaderPanel())) {
            h->RealSuppID = RealSuppID;
            h->RealSuppName = edtRealSuppy->text();
        }
        return true;
    }
    edtRecNo->setText(h->RecNo);
    edtOrgRecNo->setText(h->OrgRecNo);
    edtName->setText(h->RecName);
    // A record without a valid date shows today's date, as a new document does.
    dtpInDate->setDate(h->SaleDate.isValid() ? h->SaleDate.date() : QDate::currentDate());
    BuyerID = h->BuyerID;
    edtBuy->setText(h->BuyerName);
    edtHandled->setText(h->Handled);
    mmoRemark->setPlainText(h->Remark);
    edtLibNo->setText(h->LibNo);
    DocManager()->SetDefaultDepot(h->LibNo);
    RealSuppID = h->RealSuppID;
    // The stored name goes along with the identifier to the lookup and is used directly when there
    // is no workspace.
    edtRealSuppy->setText(Workspace() ? Workspace()->LookupSupplierName(h->RealSuppID, h->RealSuppName)
                                      : h->RealSuppName);
    // A loaded document shows its real supplier but locked; EnableHeader unlocks it for editing.
    SetRealSupplierState(!h->RealSuppID.trimmed().isEmpty(), false);
    ShowAmounts(h->TotalMoney, h->PaidMoney);
    if (m_attachments)
        m_attachments->Show(h->FileList);
    // The lines belong to the number, so they are loaded as part of showing the header.
    DocManager()->LoadLines(h->RecNo);
    return true;
}

// Stops at the first failed check, so the user gets one hint at a time.
bool TMatSaleForm::CheckDocument()
{
    // the header's fields; the lines' rules are the manager's save
    const TSaleFormTexts &t = TextsOf(m_module);
    if (edtRecNo->text().trimmed().isEmpty()) {
        HintBox(QStringLiteral("单据编号有误，请取消此单据重新增加！"));
        return false;
    }
    // a return is saved without a handler
    if (!IsReturn() && edtHandled->text().trimmed().isEmpty()) {
        HintBox(QStringLiteral("请输入经办人！"));
        return false;
    }
    // The buyer's field is read-only, so a text in it comes from the picker or from a loaded
    // record.
    if (edtBuy->text().trimmed().isEmpty()) {
        HintBox(QString::fromUtf8(t.buyerHint));
        return false;
    }
    if (!dtpInDate->date().isValid()) {
        HintBox(QString::fromUtf8(t.dateHint));
        return false;
    }
    return true;
}

bool TMatSaleForm::PrintNeedsApproval() const
{
    // the sale's A4 paper of an unapproved document is withheld from a holder of the stock-in's "审核控制"
    return !IsReturn() && DocManager() && DocManager()->HoldsRight(QStringLiteral("258-9"));
}

// Builds the name and value pairs for the paper being printed. The return, the A4 sale and the
// three-part sale share the first seven and then differ: the A4 sale gets no amount, fees or
// depot, while the return gets the amount but no fees or depot.
QList<QPair<QString, QString>> TMatSaleForm::PrintVariables()
{
    const TSaleFormTexts &t = TextsOf(m_module);
    auto *h = DocManager() ? qobject_cast<TSale *>(DocManager()->FocusedHeader()) : nullptr;
    // m_printCode is set only while RunCommand prints.
    const bool threePart = m_printCode == SalePrintCodes(m_module).threePart;
    // the A4 sale dates in figures, the three-part sale and the return's making date in words
    const QString figures = QStringLiteral("yyyy-MM-dd");
    const QString words = QStringLiteral("yyyy年MM月dd日");
    // Empty without a focused document or a valid making date. The return writes it in words on
    // both papers, the sale only on the three-part one.
    const QString made =
        h && h->OperatDate.isValid() ? h->OperatDate.toString(IsReturn() || threePart ? words : figures) : QString();
    const QString approval = toolkit::GetAuditInfoText(DocModuleRow(m_module).ApprovalId(), edtRecNo->text().trimmed(),
                                                       DocManager()->DbOp());
    // Summed from the lines in the grid, so it matches the lines on the form and not a stored
    // total.
    const QString amount = Money(toolkit::SumColumn(LineGrid(), Columns().Amount));
    QList<QPair<QString, QString>> project;
    // Added only for a project with a number; otherwise both variables are left out, not given as
    // empty.
    if (organisation::TProjectInfo *p = DocManager()->Project(); p && !p->ProNo.isEmpty())
        project = {{QStringLiteral("工程编号"), p->ProNo}, {QStringLiteral("工程名称"), p->Name}};
    QList<QPair<QString, QString>> v = {
        {QString::fromUtf8(t.numberVar), edtRecNo->text().trimmed()},
        {QStringLiteral("原始单号"), edtOrgRecNo->text().trimmed()},
        {QStringLiteral("单据名称"), edtName->text().trimmed()},
        {QStringLiteral("经办人"), edtHandled->text().trimmed()},
        {QString::fromUtf8(t.dateVar), dtpInDate->date().toString(threePart && !IsReturn() ? words : figures)},
        {IsReturn() ? QStringLiteral("供应商") : QStringLiteral("买家"), edtBuy->text().trimmed()},
        {QStringLiteral("备注"), mmoRemark->toPlainText().trimmed()}};
    if (IsReturn()) {
        v << QPair<QString, QString>{QStringLiteral("编制日期"), made}
          << QPair<QString, QString>{QStringLiteral("材料金额"), amount}
          << QPair<QString, QString>{QStringLiteral("制单员"), h ? h->OpUser.trimmed() : QString()}
          << QPair<QString, QString>{QStringLiteral("审批信息"), approval};
        return v + project;
    }
    if (!threePart) {
        v += project;
        v << QPair<QString, QString>{QStringLiteral("审批信息"), approval}
          << QPair<QString, QString>{QStringLiteral("编制日期"), made};
        return v;
    }
    // The paper shows the depot's name under this variable, looked up from the number in the
    // header.
    const QString depot = Workspace() ? Workspace()->DepotName(edtLibNo->text().trimmed()) : QString();
    v << QPair<QString, QString>{QStringLiteral("编制日期"), made}
      << QPair<QString, QString>{QStringLiteral("仓库号"), depot}
      << QPair<QString, QString>{QStringLiteral("材料金额"), amount}
      << QPair<QString, QString>{QStringLiteral("运杂费"), Money(StoredFees())}
      << QPair<QString, QString>{QStringLiteral("制单员"), h ? h->OpUser.trimmed() : QString()}
      << QPair<QString, QString>{QStringLiteral("审批信息"), approval};
    return v + project;
}

// True means the id was recognised here, even if the action itself did not succeed; false tells
// the caller it was not handled. Without a sale manager nothing is handled.
bool TMatSaleForm::RunCommand(const QString &id)
{
    TSaleMatMan *man = SaleManager();
    if (!man)
        return false;
    const TSalePrintCodes codes = SalePrintCodes(m_module);
    if (id == QLatin1String("print4") || id == QLatin1String("print3")) {
        const bool a4 = id == QLatin1String("print4");
        // Set before printing because PrintVariables reads it to choose its set, and reset
        // afterwards so that no later call takes it for a running print. Approval is asked only
        // for the A4 paper.
        m_printCode = a4 ? codes.a4 : codes.threePart;
        PrintDocument(m_printCode, a4 && PrintNeedsApproval());
        m_printCode = 0;
    } else if (out::IsStockListCommand(id)) {
        out::ShowStockList(man);
    } else if (RunSaleImportCommand(man, id, BuyerID, RealSuppID, this)) {
    } else if (id == QLatin1String("dzflag") || id == QLatin1String("canceldzflag")) {
        // One call serves both commands: dzflag sets the mark and canceldzflag takes it away.
        man->SetReconciled(id == QLatin1String("dzflag"));
        ShowAuditState();
    } else if (id == QLatin1String("clearaudit") || id == QLatin1String("batchaudit")) {
        // Clearing passes status 0 and batch approval 2 for the selected documents; the display is
        // refreshed only when the change succeeded.
        if (man->SetAuditStatusOfSelected(id == QLatin1String("clearaudit") ? 0 : 2))
            ShowAuditState();
    } else if (m_attachments && m_attachments->Run(id)) {
        return true;
    } else {
        return false;
    }
    return true;
}

// The names are the keys under which the forms are registered, so UnregisterSaleForms has to use
// the same ones. Each call of a factory creates a new form.
void RegisterSaleForms()
{
    shell::RegisterModuleForm(
        QStringLiteral("TMatSaleForm"),
        [](shell::TDocumentMan &) -> std::unique_ptr<shell::TModuleForm> { return std::make_unique<TMatSaleForm>(); });
    shell::RegisterModuleForm(QStringLiteral("TMatSalesReturnForm"),
                              [](shell::TDocumentMan &) -> std::unique_ptr<shell::TModuleForm> {
                                  return std::make_unique<TMatSalesReturnForm>();
                              });
}

void UnregisterSaleForms()
{
    shell::UnregisterModuleForm(QStringLiteral("TMatSaleForm"));
    shell::UnregisterModuleForm(QStringLiteral("TMatSalesReturnForm"));
}

} // namespace senvara::sales
