/*
 * Runs the entry form for stock-in documents and, through the module it is given, for variants
 * such as returns and owner-supplied material. The constructor builds header, lines and pages for
 * the plain stock-in, then ApplyVariant relabels and hides what a variant lacks. ExchangeHeader
 * carries data both ways between the widgets and a TInLib record, and on the way to the screen
 * also has the manager load lines and fees. RunCommand sends command ids to the manager or to
 * local methods. Rights can withhold the price and amount columns, but a self-bought document
 * shows them regardless.
 */
#include "stock/in/MatStorageFrm.h"

#include "basedata/materials/ResPicture.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "basedata/organisation/RightsControl.h"
#include "document/FigureRights.h"
#include "flow/AttachmentMan.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "shell/DocumentMan.h"
#include "stock/in/InLibTable.h"
#include "stock/in/MatStorageMan.h"
#include "stock/in/StockInVariants.h"
#include "stock/out/StockListCommand.h"
#include "toolkit/DocRoutines.h"
#include "toolkit/FieldLimits.h"
#include "toolkit/GridRows.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

using namespace senvara::platform;
using namespace senvara::document;
using senvara::shell::TEditStatus;

namespace senvara::stockin {

namespace {
// the fee page's 单价 and 金额 (TMatStorageMan::DefineFeeColumns)
constexpr int kFeePrice = 6, kFeeAmount = 7;
} // namespace

TMatStorageForm::TMatStorageForm(QWidget *parent) : TMatStorageForm(TDocModule::StockIn, parent) {}

TMatStorageForm::TMatStorageForm(TDocModule module, QWidget *parent) : TDocModuleForm(module, parent)
{
    // These steps run here and not in the base constructor, where the overrides of this class
    // could not be reached yet. BuildPages asks for commands and ApplyVariant walks the header
    // labels, so both come after BuildForm.
    setObjectName(QStringLiteral("MatStorageForm"));
    BuildForm();
    BuildPages();
    ApplyVariant();
}

void TMatStorageForm::ApplyVariant()
{
    const TStockInVariant *v = StockInVariant(m_module);
    // The plain stock-in has no variant row and keeps the captions it was built with.
    if (!v)
        return;
    setWindowTitle(QString::fromUtf8(v->formCaption));
    if (auto *box = qobject_cast<QGroupBox *>(HeaderPanel()))
        box->setTitle(QString::fromUtf8(v->formCaption));
    if (m_listPanel)
        if (QLabel *title = m_listPanel->findChild<QLabel *>())
            title->setText(QString::fromUtf8(v->listTitle));
    const bool isReturn = DocModuleRow(m_module).kind == 2;
    // Keys are the captions exactly as BuildHeader writes them, spaces and colons included;
    // changing one there without changing it here leaves the label as it was on the variants.
    const QHash<QString, QString> captions = {
        {QStringLiteral("入库单号*："), QString::fromUtf8(v->numberLabel)},
        {QStringLiteral("入库日期*："), QString::fromUtf8(v->dateLabel)},
        {QStringLiteral("供 应 商*："), QString::fromUtf8(v->supplierLabel)},
        {QStringLiteral("已付金额："), isReturn ? QStringLiteral("已收金额：") : QStringLiteral("已付金额：")},
        {QStringLiteral("未付金额 ："), isReturn ? QStringLiteral("未收金额：") : QStringLiteral("未付金额 ：")}};
    // no purchase contract, plan, invoice number or self-purchase on the twins (and no amounts where they
    // have none): those fields and their labels go
    const QStringList hidden = {QStringLiteral("采购合同："), QStringLiteral("采购计划 ："),
                                QStringLiteral("发 票 号：")};
    // The edits and buttons are listed here and their labels are found by caption, so a labelled
    // field to hide needs an entry in both lists.
    QList<QWidget *> gone = {edtContractNo, edtPlanNo, edtInvoiceNo, btnInvoiceNo, ckbZGCL};
    if (!v->amounts)
        gone << edtAmountPaid << edtAmountOwed;
    for (QLabel *label : HeaderPanel()->findChildren<QLabel *>()) {
        // The caption is copied before it is replaced, so the amount test below still sees the
        // text from BuildHeader.
        const QString text = label->text();
        if (captions.contains(text))
            label->setText(captions.value(text));
        if (hidden.contains(text) ||
            (!v->amounts && (text == QStringLiteral("已付金额：") || text == QStringLiteral("未付金额 ："))))
            label->hide();
    }
    for (QWidget *w : gone)
        if (w) {
            w->hide();
            // A field built with FieldWithButton sits in a holder, and hiding the holder removes
            // its button as well: edtPlanNo takes btnPlanNo with it. The amount fields sit
            // directly in the panel, which must stay visible.
            if (w->parentWidget() && w->parentWidget() != HeaderPanel())
                w->parentWidget()->hide(); // the edit-and-button holder
        }
    // no fee page and no attachment page
    for (int i = Pages()->count() - 1; i >= 1; --i)
        Pages()->setTabVisible(i, false);
}

TMatStorageForm::~TMatStorageForm() = default;

TMatStorageMan *TMatStorageForm::StockInManager() const
{
    // Null while no manager is set and when the manager is of another class.
    return qobject_cast<TMatStorageMan *>(DocManager());
}

QList<TDocCommand> TMatStorageForm::Commands() const
{
    using P = TDocCommandPlace;
    using S = TDocCommandState;
    QList<TDocCommand> commands = StandardDocCommands();
    if (StockInVariant(m_module)) {
        // the twins: the common commands (no copy-new on the returns), no price adjustment, reconciliation
        // marks, fees or attachments of their own
        const bool isReturn = DocModuleRow(m_module).kind == 2;
        // The ids are compared as QLatin1String because they are plain char pointers, and
        // comparing those directly would compare addresses.
        commands.removeIf([isReturn](const TDocCommand &c) {
            return QLatin1String(c.id) == QLatin1String("undo") ||
                   (isReturn && QLatin1String(c.id) == QLatin1String("copynew"));
        });
        // The fee commands are defined here too, although the fee page is hidden, because
        // BuildPages puts them on its toolbar whatever the module.
        commands << TDocCommand{"addfee", "增加行", "", P::Hidden, S::Edit}
                 << TDocCommand{"delfee", "删除行", "", P::Hidden, S::Edit} << AttachmentCommands()
                 << MaintenanceCommands();
        // A return to supplier picks its lines from the project's stock as well (the owner-supplied one does not),
        // or from the stock-ins, each line on its batch; the owner-supplied stock-in copies purchase plans.
        if (m_module == TDocModule::ReturnToSupplier) {
            // 单据收款 shows what finance has received for the document so far (it takes no money itself)
            commands << TDocCommand{"receivemoney", "单据收款", "", P::Header, S::BrowseOnDoc};
            out::AddStockListCommand(commands);
            AddImportCommands(commands, {{"import5", "导入入库单", "", P::LineToolbar, S::Edit}});
        } else if (m_module == TDocModule::PartyAStockIn) {
            AddImportCommands(commands, {{"import2", "导入采购计划材料", "LOADPURCHASEPLAN", P::LineToolbar, S::Edit}});
        }
        return commands;
    }
    // The plain stock-in can take its lines from four sources; these imports belong to the editing
    // state, whereas the price adjustment belongs to browsing.
    AddImportCommands(commands, {{"import2", "导入采购计划材料", "LOADPURCHASEPLAN", P::LineToolbar, S::Edit},
                                 {"import4", "导入采购合同材料", "", P::LineToolbar, S::Edit},
                                 {"import3", "导入申请采购单", "", P::LineToolbar, S::Edit},
                                 {"import5", "导入入库单", "", P::LineToolbar, S::Edit}});
    commands << TDocCommand{"adjustprice", "调价", "", P::LineToolbar, S::Browse} << ReconcileMarkCommands()
             << TDocCommand{"print1", "批量", "", P::ListPopup, S::BrowseOnDoc} << MaintenanceCommands()
             << TDocCommand{"addfee", "增加行", "", P::Hidden, S::Edit}
             << TDocCommand{"delfee", "删除行", "", P::Hidden, S::Edit} << AttachmentCommands();
    return commands;
}

void TMatStorageForm::BuildHeader(QGridLayout *g)
{
    auto label = [&](const char *text, int row, int col) {
        g->addWidget(new QLabel(QString::fromUtf8(text), HeaderPanel()), row, col);
    };
    QWidget *p = HeaderPanel();
    edtRecNo = new QLineEdit(p);
    edtRecNo->setObjectName(QStringLiteral("edtRecNo"));
    edtOrgRecNo = new QLineEdit(p);
    edtName = new QLineEdit(p);
    dtpInDate = NewDateEdit();
    edtSupplier = new QLineEdit(p);
    btnSupplier = NewPickButton();
    edtHandled = new QLineEdit(p);
    btnHandled = NewPickButton();
    edtAmountPaid = new QLineEdit(p);
    edtAmountOwed = new QLineEdit(p);
    mmoRemark = new QPlainTextEdit(p);
    mmoRemark->setMaximumHeight(44);
    edtLibNo = new QLineEdit(p);
    btnLibNo = NewPickButton();
    edtContractNo = new QLineEdit(p);
    btnContractNo = NewPickButton();
    edtPlanNo = new QLineEdit(p);
    btnPlanNo = NewPickButton();
    edtInvoiceNo = new QLineEdit(p);
    btnInvoiceNo = NewPickButton();
    cbbInvoiceKind = new QComboBox(p);
    // The first entry is the default that ClearHeader returns to by index, so it has to stay in
    // front.
    cbbInvoiceKind->addItems({QStringLiteral("无"), QStringLiteral("普票"), QStringLiteral("专票")});
    ckbZGCL = new QCheckBox(QStringLiteral("自购材料"), p);

    label("入库单号*：", 0, 0);
    g->addWidget(edtRecNo, 0, 1);
    label("原始单号：", 0, 2);
    g->addWidget(edtOrgRecNo, 0, 3);
    label("单据名称*：", 0, 4);
    g->addWidget(edtName, 0, 5);
    label("入库日期*：", 0, 6);
    g->addWidget(dtpInDate, 0, 7);
    label("供 应 商*：", 1, 0);
    g->addWidget(FieldWithButton(edtSupplier, btnSupplier), 1, 1);
    label("经 办 人*：", 1, 2);
    g->addWidget(FieldWithButton(edtHandled, btnHandled), 1, 3);
    label("仓库编号 ：", 1, 4);
    g->addWidget(FieldWithButton(edtLibNo, btnLibNo), 1, 5);
    label("已付金额：", 1, 6);
    g->addWidget(edtAmountPaid, 1, 7);
    label("采购合同：", 2, 0);
    g->addWidget(FieldWithButton(edtContractNo, btnContractNo), 2, 1);
    label("采购计划 ：", 2, 2);
    g->addWidget(FieldWithButton(edtPlanNo, btnPlanNo), 2, 3);
    label("发 票 号：", 2, 4);
    g->addWidget(FieldWithButton(edtInvoiceNo, btnInvoiceNo), 2, 5);
    label("未付金额 ：", 2, 6);
    g->addWidget(edtAmountOwed, 2, 7);
    label("发票类型 ：", 3, 0);
    g->addWidget(cbbInvoiceKind, 3, 1);
    g->addWidget(ckbZGCL, 3, 2);
    label("备     注：", 3, 4);
    g->addWidget(mmoRemark, 3, 5, 1, 3);

    connect(btnSupplier, &QToolButton::clicked, this, Guarded([this] {
                QString id, name;
                if (StockInManager() && Workspace()->PickSupplier(id, name)) {
                    // Id and name are set together: the id links the supplier, the name is what
                    // the header shows and stores beside it.
                    SupplierID = id;
                    edtSupplier->setText(name);
                }
            }));
    connect(btnPlanNo, &QToolButton::clicked, this, Guarded([this] {
                QString number;
                if (Workspace() && Workspace()->PickPurchasePlanNo(2, number))
                    edtPlanNo->setText(number);
            }));
    ConnectHandlerPicker(btnHandled, edtHandled);
    ConnectDepotPicker(btnLibNo, edtLibNo);
    connect(btnContractNo, &QToolButton::clicked, this, Guarded([this] {
                // The picker is given the current number as its start value, unlike the plan and
                // invoice pickers.
                QString number = edtContractNo->text();
                if (Workspace() && Workspace()->PickPurchaseContractNo(number))
                    edtContractNo->setText(number);
            }));
    connect(btnInvoiceNo, &QToolButton::clicked, this, Guarded([this] {
                QString number;
                if (Workspace() && Workspace()->PickInvoiceNo(number))
                    edtInvoiceNo->setText(number);
            }));
    // The clicked signal does not fire for setChecked. With toggled, the setChecked calls of
    // ClearHeader and ExchangeHeader would run ZGCLClicked as well, which can zero the prices
    // while a document is edited.
    connect(ckbZGCL, &QCheckBox::clicked, this, Guarded([this] { ZGCLClicked(); }));
    // typed texts fit their columns
    toolkit::LimitToColumns(TInLib::staticMetaObject, {{edtOrgRecNo, QStringLiteral("OriginalNo")},
                                                       {edtName, QStringLiteral("InLibName")},
                                                       {edtHandled, QStringLiteral("Handled")},
                                                       {mmoRemark, QStringLiteral("Remark")},
                                                       {edtContractNo, QStringLiteral("ContractNo")},
                                                       {edtPlanNo, QStringLiteral("PlanNo")},
                                                       {edtInvoiceNo, QStringLiteral("InvoiceNo")},
                                                       {edtLibNo, QStringLiteral("LibNo")},
                                                       {cbbInvoiceKind, QStringLiteral("InvoiceKind")}});
}

void TMatStorageForm::BuildLineColumns(TdxTreeList *grid)
{
    // The column layout depends on the document kind, but the two button columns, 2 and 8, are
    // used for both. The depot column's index is passed on so that the choice lands in that
    // column.
    TMatStorageMan::DefineLineColumns(grid, DocModuleRow(m_module).kind);
    grid->column(2)->OnButtonClick = [this](TdxTreeList *, TdxTreeListNode *, int) { Run(QStringLiteral("guide")); };
    grid->column(8)->OnButtonClick = [this](TdxTreeList *, TdxTreeListNode *node, int) {
        GuardUi([&] { PickDepotIntoLine(8, node); });
    };
}

void TMatStorageForm::BuildPages()
{
    // fees
    auto *feePage = new QWidget(Pages());
    auto *feeLayout = new QVBoxLayout(feePage);
    feeLayout->setContentsMargins(0, 0, 0, 0);
    auto *feeBar = new QToolBar(feePage);
    // These commands must exist already; they are hidden in the command list, so this toolbar is
    // where they show.
    feeBar->addAction(Command(QStringLiteral("addfee")));
    feeBar->addAction(Command(QStringLiteral("delfee")));
    feeLayout->addWidget(feeBar);
    tlOtherFee = new TdxTreeList(this);
    tlOtherFee->setObjectName(QStringLiteral("tlOtherFee"));
    TMatStorageMan::DefineFeeColumns(tlOtherFee);
    tlOtherFee->setShowFooter(true);
    tlOtherFee->setOption(aoEditing, true);
    // the fees are the document's figures as its lines are (the print's 运杂费 is an amount of it): their 单价 and
    // 金额 are withheld by the document's own price and amount rights, on the page, its footer and its export
    document::AddFigureRight(*Rights(), m_module, document::TFigure::Price, tlOtherFee, kFeePrice);
    document::AddFigureRight(*Rights(), m_module, document::TFigure::Amount, tlOtherFee, kFeeAmount);
    feeLayout->addWidget(new TdxTreeListView(tlOtherFee, feePage), 1);
    // This page gets index 1, after the lines page at 0, and the page-change handler below relies
    // on that.
    Pages()->addTab(feePage, QStringLiteral(" 其他费用"));
    // attachments
    auto *filePage = new QWidget(Pages());
    auto *fileLayout = new QVBoxLayout(filePage);
    fileLayout->setContentsMargins(0, 0, 0, 0);
    auto *fileBar = new QToolBar(filePage);
    for (const char *id : {"upload", "download", "delfile"})
        fileBar->addAction(Command(QString::fromLatin1(id)));
    fileLayout->addWidget(fileBar);
    tlAttachmentList = new TdxTreeList(this);
    tlAttachmentList->setObjectName(QStringLiteral("tlAttachmentList"));
    tlAttachmentList->addColumn(QStringLiteral("文件名称"));
    fileLayout->addWidget(new TdxTreeListView(tlAttachmentList, filePage), 1);
    tlAttachmentList->OnDblClick = [this](TdxTreeList *list) {
        GuardUi([&] {
            // the picture viewer, for holders of "249-4"
            TdxTreeListNode *row = list->focusedNode();
            if (!row || !DocManager() || !DocManager()->HoldsRight(QStringLiteral("249-4")))
                return;
            // StoredFile turns the listed path into a file that can be opened; an empty result
            // ends the double-click without a message.
            const QString file = flow::TAttachmentMan::StoredFile(row->text(0));
            if (file.isEmpty())
                return;
            materials::TResPictureForm viewer(this);
            viewer.setWindowTitle(QStringLiteral("材料图片浏览"));
            viewer.ShowPictureFile(file);
        });
    };
    // Hidden at first; the upload, download and delete calls receive it to show their progress.
    ResBar = new QProgressBar(filePage);
    ResBar->setVisible(false);
    fileLayout->addWidget(ResBar);
    Pages()->addTab(filePage, QStringLiteral(" 附件 "));
    connect(Pages(), &QTabWidget::currentChanged, this, [this](int index) {
        GuardUi([&] {
            // The fee kinds offered in column 3 are read each time the page is opened during an
            // edit, so kinds stored since the last visit are included.
            if (index == 1 && EditStatus() != shell::esNone && StockInManager())
                tlOtherFee->column(3)->setItems(StockInManager()->StoredFeeKinds());
        });
    });
    ShowMaintenanceCommands();
}

void TMatStorageForm::ReloadModule()
{
    // The reload of the base class comes first; the maintenance commands are then set up again as
    // at the end of BuildPages.
    document::TDocModuleForm::ReloadModule();
    ShowMaintenanceCommands();
}

void TMatStorageForm::SetManager(shell::TWorkspaceManager *manager)
{
    // The base has to take the manager first, as StockInManager reads it from there.
    TDocModuleForm::SetManager(manager);
    TMatStorageMan *man = StockInManager();
    if (!man)
        return;
    man->BindFeeGrid(tlOtherFee);
}

void TMatStorageForm::RegisterRights(organisation::TRightsControlList &r)
{
    if (const TStockInVariant *v = StockInVariant(m_module)) {
        const TDocLineColumns columns; // the price column is the same on both kinds, the amount moves
        // Returns have their amount at 13, other kinds where TDocLineColumns puts it by default.
        // Binding the wrong column would withhold another figure and leave the amount visible.
        const int amount = DocModuleRow(m_module).kind == 2 ? 13 : columns.Amount;
        for (const TStockInRight &right : v->rights) {
            // A target is one of four things: price or amount for a grid column, empty for a right
            // that controls no widget, or else the id of the command it switches.
            const QString target = QString::fromLatin1(right.target);
            if (target == QLatin1String("price"))
                document::AddFigureRight(r, m_module, document::TFigure::Price, LineGrid(), columns.Price);
            else if (target == QLatin1String("amount"))
                document::AddFigureRight(r, m_module, document::TFigure::Amount, LineGrid(), amount);
            else
                r.AddRight(QString::fromUtf8(right.code), QString::fromUtf8(right.name),
                           target.isEmpty() ? static_cast<QObject *>(nullptr) : Command(target),
                           QString::fromUtf8(right.mark));
        }
        return;
    }
    r.AddRight(QStringLiteral("250"), QStringLiteral("材料入库"), static_cast<QObject *>(nullptr),
               QStringLiteral("-1"));
    // One code may cover several commands: 251 governs both new and copy-new, 256 both print
    // commands.
    r.AddRight(QStringLiteral("251"), QStringLiteral("新增"), Command(QStringLiteral("new")), QString());
    r.AddRight(QStringLiteral("251"), QStringLiteral("复制新增"), Command(QStringLiteral("copynew")), QString());
    r.AddRight(QStringLiteral("252"), QStringLiteral("修改"), Command(QStringLiteral("alter")), QString());
    r.AddRight(QStringLiteral("253"), QStringLiteral("保存"), Command(QStringLiteral("save")), QString());
    r.AddRight(QStringLiteral("254"), QStringLiteral("删除"), Command(QStringLiteral("delete")), QString());
    r.AddRight(QStringLiteral("255"), QStringLiteral("自购材料勾选"), ckbZGCL, QStringLiteral("0"));
    r.AddRight(QStringLiteral("256"), QStringLiteral("打印"), Command(QStringLiteral("print4")), QString());
    r.AddRight(QStringLiteral("256"), QStringLiteral("打印"), Command(QStringLiteral("print3")), QString());
    // the list popup's 批量 prints the focused document's data report: shown to holders of the batch-print right
    r.AddRight(QStringLiteral("256-1"), QStringLiteral("批量打印"), Command(QStringLiteral("print1")),
               QStringLiteral("0"));
    r.AddRight(QStringLiteral("257"), QStringLiteral("审核"), Command(QStringLiteral("audit")), QStringLiteral("0"));
    r.AddRight(QStringLiteral("2571"), QStringLiteral("反审核"), Command(QStringLiteral("unaudit")),
               QStringLiteral("0"));
    r.AddRight(QStringLiteral("258"), QStringLiteral("导出Excel"), Command(QStringLiteral("exportexcel")), QString());
    // These rights are attached to no widget; code that depends on one asks for it by number, as
    // PrintNeedsApproval does with 258-9.
    const QList<QPair<const char *, const char *>> own = {
        {"258-1", "超预算数量检查"},     {"258-2", "超预算单价检查"},     {"258-3", "超申请数量检查"},
        {"258-4", "超采购计划数量检查"}, {"258-5", "超采购计划单价检查"}, {"258-7", "超采购合同数量检查"},
        {"258-8", "超采购合同单价检查"}, {"258-6", "强制控制"},           {"258-9", "审核控制"},
        {"259-0", "材料明细重复"},       {"259-1", "单价不允许为0"}};
    for (const auto &o : own)
        r.AddRight(QString::fromLatin1(o.first), QString::fromUtf8(o.second), static_cast<QObject *>(nullptr),
                   QString());
    // 10 and 12 are the same columns ShowPriceColumns opens for a self-bought document, so the two
    // places must change together.
    document::AddFigureRight(r, m_module, document::TFigure::Price, LineGrid(), 10);
    document::AddFigureRight(r, m_module, document::TFigure::Amount, LineGrid(), 12);
    AddReconcileMarkRights(r);
    r.AddRight(QStringLiteral("2594"), QStringLiteral("已参与付款不允许修改"), static_cast<QObject *>(nullptr),
               QString());
    r.AddRight(QStringLiteral("2595"), QStringLiteral("调价"), Command(QStringLiteral("adjustprice")),
               QStringLiteral("0"));
}

QString TMatStorageForm::DocNo() const
{
    return edtRecNo->text();
}

void TMatStorageForm::SetDocNo(const QString &number)
{
    edtRecNo->setText(number);
}

void TMatStorageForm::ClearHeader()
{
    // The depot field is not among these: a new document gets it from StartNewDocument and a
    // stored one from ExchangeHeader.
    for (QLineEdit *e : {edtRecNo, edtOrgRecNo, edtName, edtSupplier, edtAmountPaid, edtAmountOwed, edtHandled,
                         edtContractNo, edtPlanNo, edtInvoiceNo})
        e->clear();
    mmoRemark->clear();
    ckbZGCL->setChecked(false);
    cbbInvoiceKind->setCurrentIndex(0);
    dtpInDate->setDate(QDate::currentDate());
    // The page grids are made in BuildPages, later than the header, so they are tested before use.
    if (tlOtherFee)
        tlOtherFee->clearNodes();
    if (tlAttachmentList)
        tlAttachmentList->clearNodes();
}

void TMatStorageForm::EnableHeader(bool enabled)
{
    for (QWidget *w : std::initializer_list<QWidget *>{
             edtOrgRecNo, edtName, dtpInDate, btnSupplier, edtHandled, btnHandled, mmoRemark, edtLibNo, btnLibNo,
             edtContractNo, btnContractNo, edtPlanNo, btnPlanNo, edtInvoiceNo, btnInvoiceNo, cbbInvoiceKind, ckbZGCL})
        if (w)
            w->setEnabled(enabled);
    // These stay locked during an edit too: the number comes through SetDocNo, the amounts are
    // computed, and the supplier is changed by its button so that its id follows the name.
    for (QWidget *w : {static_cast<QWidget *>(edtRecNo), static_cast<QWidget *>(edtSupplier),
                       static_cast<QWidget *>(edtAmountPaid), static_cast<QWidget *>(edtAmountOwed)})
        if (w)
            w->setEnabled(false);
}

void TMatStorageForm::StartNewDocument(const QString &number)
{
    // a copied document starts without the fees of the one it was copied from
    tlOtherFee->clearNodes();
    // The original number starts as the number handed in and can be typed over.
    edtOrgRecNo->setText(number);
    // Attachments belong to the record of the copied document and are not carried over.
    ShowAttachmentList(QString());
    // a copy keeps the depot and the handler of the document it copies
    if (CopyingDocument())
        return;
    // For a document that is not a copy the depot comes from the project, and without a project
    // the field keeps its text.
    if (DocManager()->Project())
        edtLibNo->setText(DocManager()->Project()->LibNo);
    edtHandled->setText(DocManager()->UserName());
}

QString TMatStorageForm::AttachmentListText() const
{
    // One path per line is the format of FileList, and ShowAttachmentList splits it the same way.
    // Two rows a.pdf and b.jpg give "a.pdf", a line break and "b.jpg".
    QStringList paths;
    for (int i = 0; i < tlAttachmentList->count(); ++i)
        paths << tlAttachmentList->item(i)->text(0);
    return paths.join(QLatin1Char('\n'));
}

void TMatStorageForm::ShowAttachmentList(const QString &text)
{
    tlAttachmentList->clearNodes();
    // Empty parts are skipped, so an empty text leaves no blank row.
    for (const QString &path : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        tlAttachmentList->add()->setText(0, path.trimmed());
}

void TMatStorageForm::ShowPaidAmounts(const TInLib *h)
{
    // Without a record the focused document is used, as after a price adjustment.
    if (!h)
        h = StockInManager() ? StockInManager()->FocusedDocument() : nullptr;
    if (!h)
        return;
    // to the cent (the shortest form of six digits would drop it from 22174.11)
    edtAmountPaid->setText(QString::number(h->PaidMoney, 'f', 2));
    const double owed = h->TotalMoney - h->PaidMoney;
    // A rest below one cent is rounding noise and shows as 0: 100 less 99.995 gives 0. An overpaid
    // document keeps its sign, so 100 less 120 shows -20.00.
    edtAmountOwed->setText(std::fabs(owed) < 0.01 ? QStringLiteral("0") : QString::number(owed, 'f', 2));
    // what is owed is the lines' amount less what was paid: withheld with the lines' figures
    if (LineFiguresWithheld()) {
        edtAmountPaid->clear();
        edtAmountOwed->clear();
    }
}

bool TMatStorageForm::ExchangeHeader(int direction, db::TIoObject *record)
{
    auto *h = qobject_cast<TInLib *>(record);
    if (!h)
        return false;
    // Direction 0 copies the form into the record for a save; any other value fills the form from
    // the record. A record of another class is refused above with nothing changed.
    if (direction == 0) {
        h->InLibNo = edtRecNo->text();
        h->OriginalNo = edtOrgRecNo->text();
        h->InLibName = edtName->text();
        // The time part is fixed at midnight, so the stored date depends on the day alone.
        h->InLibDate = QDateTime(dtpInDate->date(), QTime(0, 0));
        // With no supplier id at hand the id already in the record is kept.
        if (!SupplierID.trimmed().isEmpty())
            h->SuppliersID = SupplierID;
        h->SuppliersName = edtSupplier->text();
        h->Handled = edtHandled->text().trimmed();
        // Owner-supplied is taken from the module's row, not from a widget, so a document keeps to
        // the variant it was entered in.
        h->SetPartyAMat(DocModuleRow(m_module).partyA);
        h->Remark = mmoRemark->toPlainText();
        h->ContractNo = edtContractNo->text().trimmed();
        h->PlanNo = edtPlanNo->text().trimmed();
        h->InvoiceNo = edtInvoiceNo->text().trimmed();
        h->LibNo = edtLibNo->text().trimmed();
        h->SetZGCL(ckbZGCL->isChecked());
        h->FileList = AttachmentListText();
        h->InvoiceKind = cbbInvoiceKind->currentText().trimmed();
        return true;
    }
    edtRecNo->setText(h->InLibNo);
    edtOrgRecNo->setText(h->OriginalNo);
    edtName->setText(h->InLibName);
    dtpInDate->setDate(h->InLibDate.isValid() ? h->InLibDate.date() : QDate::currentDate());
    SupplierID = h->SuppliersID;
    // The supplier's current name wins; the name stored with the document is shown when the
    // look-up finds none.
    QString name = Workspace() ? Workspace()->LookupSupplierName(h->SuppliersID, QString()) : QString();
    edtSupplier->setText(name.isEmpty() ? h->SuppliersName : name);
    edtHandled->setText(h->Handled);
    mmoRemark->setPlainText(h->Remark);
    edtLibNo->setText(h->LibNo);
    // Set before LoadLines, so the manager has this document's depot from the start.
    DocManager()->SetDefaultDepot(h->LibNo);
    edtContractNo->setText(h->ContractNo);
    edtPlanNo->setText(h->PlanNo);
    edtInvoiceNo->setText(h->InvoiceNo);
    // An unknown invoice kind gives index -1, which leaves the box without a selection.
    cbbInvoiceKind->setCurrentIndex(cbbInvoiceKind->findText(h->InvoiceKind));
    ckbZGCL->setChecked(h->IsZGCL());
    // a document that is not self-bought shows its prices as the rights have them, whatever the self-bought one
    // shown before it (DocumentSaved) showed
    if (!h->IsZGCL() && EditStatus() == shell::esNone && DocManager()->CurrentUser())
        TDocModuleForm::Rights()->ApplyRights(DocManager()->UserRights(), true);
    ShowAttachmentList(h->FileList);
    // The record is passed on so that the amounts are this document's, whatever row is focused.
    ShowPaidAmounts(h);
    DocManager()->LoadLines(h->InLibNo);
    if (StockInManager())
        StockInManager()->LoadFees(h->InLibNo);
    return true;
}

bool TMatStorageForm::PrintNeedsApproval() const
{
    // Only the plain stock-in is tied to the approval right; the variants return false whatever
    // the user holds.
    return m_module == TDocModule::StockIn && DocManager() && DocManager()->HoldsRight(QStringLiteral("258-9"));
}

QList<QPair<QString, QString>> TMatStorageForm::PrintVariables()
{
    // May be null when no document is focused; the two values taken from it are then printed
    // empty.
    TInLib *h = StockInManager()->FocusedDocument();
    const QString dateFormat = QStringLiteral("yyyy年MM月dd日");
    QList<QPair<QString, QString>> v = {
        {QStringLiteral("入库单号"), edtRecNo->text().trimmed()},
        {QStringLiteral("原始单号"), edtOrgRecNo->text().trimmed()},
        {QStringLiteral("单据名称"), edtName->text().trimmed()},
        {QStringLiteral("经办人"), edtHandled->text().trimmed()},
        {QStringLiteral("入库日期"), dtpInDate->date().toString(dateFormat)},
        {QStringLiteral("供应商"), edtSupplier->text().trimmed()},
        {QStringLiteral("备注"), mmoRemark->toPlainText().trimmed()},
        {QStringLiteral("发票号"), edtInvoiceNo->text().trimmed()},
        {QStringLiteral("编制日期"), h && h->OperatDate.isValid() ? h->OperatDate.toString(dateFormat) : QString()},
        {QStringLiteral("仓库号"), edtLibNo->text().trimmed()},
        {QStringLiteral("仓库名"), Workspace() ? Workspace()->DepotName(edtLibNo->text().trimmed()) : QString()},
        {QStringLiteral("材料金额"),
         QString::number(toolkit::SumColumn(LineGrid(), StockInManager()->LineColumns().Amount), 'f', 2)},
        {QStringLiteral("运杂费"), QString::number(toolkit::SumColumn(tlOtherFee, 7), 'f', 2)},
        {QStringLiteral("制单员"), h ? h->OpUser.trimmed() : QString()},
        {QStringLiteral("审批信息"), toolkit::GetAuditInfoText(DocModuleRow(m_module).ApprovalId(),
                                                               edtRecNo->text().trimmed(), DocManager()->DbOp())}};
    if (const TStockInVariant *variant = StockInVariant(m_module)) {
        // Entries 0 and 4 are replaced by position, so the number has to stay first and the date
        // fifth in the list above.
        v[0].first = QString::fromUtf8(variant->numberVar);
        v[4] = {QString::fromUtf8(variant->dateVar),
                dtpInDate->date().toString(QString::fromUtf8(variant->dateFormat))};
    }
    if (organisation::TProjectInfo *p = DocManager()->Project(); p && !p->ProNo.isEmpty()) {
        v << QPair<QString, QString>{QStringLiteral("工程编号"), p->ProNo}
          << QPair<QString, QString>{QStringLiteral("工程名称"), p->Name};
    }
    return v;
}

void TMatStorageForm::ShowPriceColumns()
{
    // a self-bought document's prices are the clerk's own: shown whatever the rights withhold, while it is entered
    // and once saved (the rights withhold them again when the next document that is not self-bought is shown)
    for (const int c : {10, 12}) {
        // Both settings are needed: one lifts the withholding of the figures, the other makes the
        // column visible.
        LineGrid()->column(c)->setWithheld(false);
        LineGrid()->column(c)->setVisible(true);
    }
    // and so are its fees
    for (const int c : {kFeePrice, kFeeAmount}) {
        tlOtherFee->column(c)->setWithheld(false);
        tlOtherFee->column(c)->setVisible(true);
    }
}

void TMatStorageForm::DocumentSaved()
{
    if (ckbZGCL->isChecked())
        ShowPriceColumns();
}

void TMatStorageForm::ZGCLClicked()
{
    if (ckbZGCL->isChecked()) {
        ShowPriceColumns();
        // Only an edit loses its figures: a line of 5 at 20 drops to price 0 and amount 0 and
        // keeps its quantity, and the price is entered anew. While browsing, ticking changes just
        // what is visible.
        if (EditStatus() != shell::esNone)
            for (int i = 0; i < LineGrid()->count(); ++i) {
                LineGrid()->item(i)->setValue(10, 0);
                LineGrid()->item(i)->setValue(12, 0);
            }
    } else if (DocManager() && DocManager()->CurrentUser()) {
        // Unticking restores no zeroed price; it only puts the rights back in force.
        TDocModuleForm::Rights()->ApplyRights(DocManager()->UserRights(), true);
    }
}

void TMatStorageForm::UploadFile()
{
    // The path list is stored on the saved document, so an unsaved one has nothing to attach to.
    if (EditStatus() != shell::esNone) {
        HintBox(QStringLiteral("单据保存后，才能上传文件！"));
        return;
    }
    TInLib *h = StockInManager()->FocusedDocument();
    if (!h) {
        HintBox(QStringLiteral("请选中一张单据，再上传文件！"));
        return;
    }
    // The folder is made of project and document: project P01 and document RK7 give
    // "P01/材料入库/RK7/".
    QString subPath =
        DocManager()->ProjectNo() + QStringLiteral("/材料入库/") + h->InLibNo.trimmed() + QLatin1Char('/');
    if (!flow::UploadAttachment(subPath, DocManager()->DbOp(), ResBar))
        return;
    tlAttachmentList->add()->setText(0, subPath);
    // Runs after the transfer has succeeded, so a cancelled or failed one leaves the stored list
    // unchanged.
    if (!StockInManager()->SaveFileList(AttachmentListText()))
        HintBox(QStringLiteral("保存文件列表失败！"));
}

void TMatStorageForm::DeleteFile()
{
    if (EditStatus() != shell::esNone) {
        HintBox(QStringLiteral("单据保存后，才能删除文件！"));
        return;
    }
    TdxTreeListNode *row = tlAttachmentList->focusedNode();
    if (!row) {
        HintBox(QStringLiteral("请选择一行再删除!"));
        return;
    }
    // Copied out of the node, because the node is deleted before the log entry needs the path.
    const QString path = row->text(0);
    if (!flow::DeleteAttachment(path, DocManager()->DbOp(), ResBar))
        return;
    // The row goes only once the file has been deleted; after a failure it stays and can be tried
    // again.
    tlAttachmentList->deleteNode(row);
    DocManager()->WriteLog(QStringLiteral("删除附件:") + path);
    if (StockInManager()->FocusedDocument() && !StockInManager()->SaveFileList(AttachmentListText()))
        HintBox(QStringLiteral("保存文件列表失败！"));
}

void TMatStorageForm::AdjustPrice()
{
    if (EditStatus() != shell::esNone) {
        HintBox(QStringLiteral("编辑状态，不允许修改！"));
        return;
    }
    TMatStorageMan *man = StockInManager();
    if (!man->FocusedDocument()) {
        HintBox(QStringLiteral("请在左边列表,选中一行,再操作！"));
        return;
    }
    // The focused line must carry a record, not merely be a row on the screen, as the adjustment
    // concerns the batch of that line.
    if (!LineGrid()->focusedNode() || !LineGrid()->focusedNode()->record()) {
        HintBox(QStringLiteral("请选中一行材料 再操作！"));
        return;
    }
    if (man->IsPaid(man->FocusedDocument()->InLibNo)) {
        HintBox(QStringLiteral("此单已参与付款，不允许调价！"));
        return;
    }
    if (AskBox(QStringLiteral("本操作将替换用到此批次材料的所有单价(建议先备份数据)，是否继续？")) != mrYes)
        return;
    QString text;
    // Cancelling leaves at once. Text is accepted once it parses as a number with a decimal point:
    // 12.5 passes, while 12,5 and an empty entry ask again. The loop is capped at 100 rounds.
    for (int round = 0; round < 100; ++round) {
        if (!InputBox(QStringLiteral("修改价格"), QStringLiteral("入库单价"), text))
            return;
        bool ok = false;
        // Only the check counts here; the text itself is what AdjustBatchPrice receives.
        text.trimmed().toDouble(&ok);
        if (ok)
            break;
        HintBox(QStringLiteral("请输入数值！"));
        text.clear();
    }
    // Empty here means that the hundredth entry failed as well, as each failure clears the text.
    if (!text.isEmpty())
        man->AdjustBatchPrice(text);
    ShowPaidAmounts();
}

bool TMatStorageForm::RunCommand(const QString &id)
{
    TMatStorageMan *man = StockInManager();
    if (!man)
        return false;
    if (out::IsStockListCommand(id))
        out::ShowStockList(man);
    else if (id == QLatin1String("adjustprice"))
        AdjustPrice();
    else if (id == QLatin1String("receivemoney")) {
        // The focused document is shown again through the change handler, with no previous node,
        // before the action is logged.
        if (TdxTreeListNode *node = DocumentGrid()->focusedNode())
            man->DocumentNodeChanged(nullptr, node);
        man->WriteLog(QStringLiteral("单据收款"));
    } else if (id == QLatin1String("dzflag"))
        man->SetReconciled(true);
    else if (id == QLatin1String("canceldzflag"))
        man->SetReconciled(false);
    else if (id == QLatin1String("print1"))
        PrintStoredDocument(shell::TDataReport::InLib);
    else if (id == QLatin1String("clearaudit") || id == QLatin1String("batchaudit")) {
        // 0 puts the documents back to waiting and 2 marks them approved, as in TInLib's
        // AuditStatus; the state display is refreshed only if the manager reports success.
        if (man->SetAuditStatusOfSelected(id == QLatin1String("clearaudit") ? 0 : 2))
            ShowAuditState();
    } else if (id == QLatin1String("addfee"))
        man->AddFeeLine();
    else if (id == QLatin1String("delfee"))
        man->DeleteFeeLines();
    else if (id == QLatin1String("upload"))
        UploadFile();
    else if (id == QLatin1String("download")) {
        if (TdxTreeListNode *row = tlAttachmentList->focusedNode())
            flow::DownloadAttachment(row->text(0), man->DbOp(), ResBar);
    } else if (id == QLatin1String("delfile"))
        DeleteFile();
    else
        return false;
    // These three can change what the open document shows, yet their branches above do not refresh
    // the state themselves.
    if (id == QLatin1String("dzflag") || id == QLatin1String("canceldzflag") || id == QLatin1String("adjustprice"))
        ShowAuditState();
    return true;
}

} // namespace senvara::stockin
