#include "finance/PayForm.h"

#include "DB/Engine/IntfDbOp.h"
#include "basedata/organisation/ItemInfoMan.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "finance/FinanceForms.h"
#include "finance/FinanceMan.h"
#include "finance/PayRecForm.h"
#include "finance/PayRecMan.h"
#include "finance/PayRecTables.h"
#include "finance/ProofRecList.h"
#include "flow/AttachmentMan.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/ModalRunner.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "shell/AppBuilder.h"
#include "shell/DocumentMan.h"
#include "toolkit/DocRoutines.h"
#include "toolkit/GridRows.h"
#include "toolkit/GridSetup.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

using namespace senvara::platform;

namespace senvara::finance {

namespace {

const QString kTitle = QStringLiteral("付款单");
const QString kMaterialPayment = QStringLiteral("材料付款");
const QString kOtherPayment = QStringLiteral("其他付款");

// Shared with the stored-line loader of the payment list (its detail grid shows the same columns).
const QStringList &LineCaptions()
{
    static const QStringList captions = {
        QStringLiteral("ID"),           QStringLiteral("序号"),         QStringLiteral("对应单据"),
        QStringLiteral("单据总金额"),   QStringLiteral("已付金额"),     QStringLiteral("余额"),
        QStringLiteral("本次付款金额"), QStringLiteral("优惠金额"),     QStringLiteral("单据类型"),
        QStringLiteral("备注"),         QStringLiteral("LaborCostsID"), QStringLiteral("原始余额"),
        QStringLiteral("状态")};
    return captions;
}

QVariant Amount(const std::optional<double> &v)
{
    return v ? QVariant(*v) : QVariant();
}

std::optional<double> ReadAmount(TdxTreeListNode *node, int column)
{
    const QString text = node->text(column).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return TPayAmounts::ReadNumber(text).value_or(0);
}

// Letters are not typed into the summary fields.
class TNoLetters : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const QString t = static_cast<QKeyEvent *>(event)->text();
            if (t.size() == 1 && ((t[0] >= QLatin1Char('A') && t[0] <= QLatin1Char('Z')) ||
                                  (t[0] >= QLatin1Char('a') && t[0] <= QLatin1Char('z'))))
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

// The editor's rights as the rights editor lists them (the editor itself lives only while it is open).
std::unique_ptr<organisation::TRightsControlList> &EditorRightsCatalogue()
{
    static std::unique_ptr<organisation::TRightsControlList> list;
    return list;
}

struct TRightRow {
    const char *code;
    const char *name;
};
const TRightRow kRights[] = {{"FK-1", "付款单-新增"},
                             {"FK-2", "付款单-修改"},
                             {"FK-3", "付款单-保存"},
                             {"388", "付款单-审核"},
                             {"389", "付款单-反审核"}};

} // namespace

// ---- the line sources the stock-in picker calls ------------------------------------------------------------------

TPayFormSources::TPayFormSources(TPayForm &form) : QObject(nullptr), m_form(form) {}

void TPayFormSources::AddInLib(QObject *document)
{
    if (!document || !m_form.tlPayList)
        return;
    TPayLineValues line;
    const auto r =
        TPayLineSources::FromStockIn(m_form.Manager().DbOp(), document, m_form.EditorKind(), m_form.RightsText(), line);
    if (!r.Ok) {
        if (!r.Message.isEmpty())
            HintBox(r.Message);
        return;
    }
    m_form.AddPickedLine(line);
}

QString TPayFormSources::GetFormInfo()
{
    return m_form.GetSupplierText();
}

double TPayFormSources::CalcPayRecInfo(const QString &docNo)
{
    return TPayLineSources::PaidOnDocument(m_form.Manager().DbOp(), docNo);
}

// ---- the form --------------------------------------------------------------------------------------------------

TPayForm::TPayForm(TPayRecMan &man, int kind, QWidget *parent)
    : QDialog(parent), m_man(man), m_kind(kind), m_sources(std::make_unique<TPayFormSources>(*this))
{
    setObjectName(QStringLiteral("TPayForm"));
    setWindowTitle(QStringLiteral("新建付款单"));
    auto *layout = new QVBoxLayout(this);
    pnlTitle = new QLabel(kTitle, this);
    pnlTitle->setObjectName(QStringLiteral("pnlTitle"));
    pnlTitle->setAlignment(Qt::AlignCenter);
    QFont f = pnlTitle->font();
    f.setPointSize(f.pointSize() + 6);
    f.setBold(true);
    pnlTitle->setFont(f);
    pnlTitle->setAutoFillBackground(true);
    QPalette pal = pnlTitle->palette();
    pal.setColor(QPalette::Window, OddRowColor());
    pnlTitle->setPalette(pal);
    layout->addWidget(pnlTitle);

    auto *header = new QWidget(this);
    BuildHeader(header);
    layout->addWidget(header);

    auto *buttons = new QHBoxLayout;
    btnAdd = new QPushButton(QStringLiteral("新增"), this);
    btnAlter = new QPushButton(QStringLiteral("修改"), this);
    btnSave = new QPushButton(QStringLiteral("保存"), this);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnAudit = new QPushButton(QStringLiteral("审核"), this);
    btnReturnAudit = new QPushButton(QStringLiteral("返审核"), this);
    buttons->addStretch(1);
    const char *names[] = {"btnAdd", "btnAlter", "btnSave", "btnCancel", "btnAudit", "btnReturnAudit"};
    int n = 0;
    for (QPushButton *b : {btnAdd, btnAlter, btnSave, btnCancel, btnAudit, btnReturnAudit}) {
        b->setObjectName(QString::fromLatin1(names[n++]));
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    pages = new QTabWidget(this);
    auto *linesPage = new QWidget(pages);
    BuildLinesPage(linesPage);
    pages->addTab(linesPage, QStringLiteral(" 单据明细 "));
    auto *filesPage = new QWidget(pages);
    BuildAttachmentPage(filesPage);
    pages->addTab(filesPage, QStringLiteral(" 附件 "));
    layout->addWidget(pages, 1);
    resize(1100, 680);

    connect(btnAdd, &QPushButton::clicked, this, Guarded([this] { btnAddClick(); }));
    connect(btnAlter, &QPushButton::clicked, this, Guarded([this] { btnAlterClick(); }));
    connect(btnSave, &QPushButton::clicked, this, Guarded([this] { btnSaveClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, Guarded([this] { btnCancelClick(); }));
    connect(btnAudit, &QPushButton::clicked, this, Guarded([this] { btnAuditClick(); }));
    connect(btnReturnAudit, &QPushButton::clicked, this, Guarded([this] { btnReturnAuditClick(); }));
    SetupRights();
    // SetManager: the editor's rows are what the stock-in picker fills.
    m_man.SetLineSources(m_sources.get());
}

TPayForm::~TPayForm()
{
    if (m_man.LineSources() == m_sources.get())
        m_man.SetLineSources(nullptr);
}

void TPayForm::BuildHeader(QWidget *panel)
{
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, OddRowColor());
    panel->setPalette(pal);
    auto *g = new QGridLayout(panel);
    auto picker = [panel](QLineEdit *&edit, QToolButton *&button) {
        edit = new QLineEdit(panel);
        button = new QToolButton(panel);
        button->setText(QStringLiteral("…"));
        auto *box = new QWidget(panel);
        auto *h = new QHBoxLayout(box);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(1);
        h->addWidget(edit, 1);
        h->addWidget(button);
        return box;
    };
    auto label = [panel](const QString &text, bool mandatory = false) {
        auto *l = new QLabel(text, panel);
        if (mandatory)
            l->setStyleSheet(QStringLiteral("color: red;"));
        return l;
    };
    QWidget *pro = picker(edtProName, btnProName);
    QWidget *unt = picker(edtUnt, btnUnt);
    QWidget *man = picker(edtManager, btnManager);
    QWidget *inv = picker(edtInvoiceNo, btnInvoiceNo);
    btnProName->setObjectName(QStringLiteral("btnProName"));
    btnUnt->setObjectName(QStringLiteral("btnUnt"));
    btnManager->setObjectName(QStringLiteral("btnManager"));
    btnInvoiceNo->setObjectName(QStringLiteral("btnInvoiceNo"));
    edtProName->setReadOnly(true);
    edtManager->setReadOnly(true);
    edtRecNo = new QLineEdit(panel);
    edtRecNo->setEnabled(false);
    dtpDate = new QDateEdit(QDate::currentDate(), panel);
    dtpDate->setCalendarPopup(true);
    dtpDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    mmoRemark = new QPlainTextEdit(panel);
    mmoRemark->setMaximumHeight(48);
    CmbKind = new QComboBox(panel);
    CmbKind->addItems({QString(), QStringLiteral("现金"), QStringLiteral("支票"), QStringLiteral("汇款")});
    edtTotal = new QLineEdit(panel);
    edtTotal->setToolTip(QStringLiteral("回车自动填写本次付款金额"));
    cbbPayType = new QComboBox(panel);
    cbbPayType->addItems({QStringLiteral("现付"), QStringLiteral("拨付")});
    edtRate = new QLineEdit(panel);
    edtRate->setToolTip(QStringLiteral("回车按百分比自动填写付款金额"));
    cbbType = new QComboBox(panel);
    cbbType->setObjectName(QStringLiteral("cbbType"));
    cbbType->addItems({kMaterialPayment, kOtherPayment});
    edtDiscountTotal = new QLineEdit(panel);
    edtDiscountTotal->setToolTip(QStringLiteral("回车自动填写优惠金额"));
    edtDiscountRate = new QLineEdit(panel);
    edtDiscountRate->setToolTip(QStringLiteral("回车按百分比自动填写优惠金额"));
    edtChequeNo = new QLineEdit(panel);
    auto *noLetters = new TNoLetters(this);
    for (QLineEdit *e : {edtTotal, edtRate, edtDiscountTotal, edtDiscountRate})
        e->installEventFilter(noLetters);

    QList<QLabel *> labels;
    auto put = [&](int row, int col, QLabel *l, QWidget *w, int span = 1) {
        labels << l;
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        g->addWidget(l, row, col);
        g->addWidget(w, row, col + 1, 1, span);
        m_headerFields << l << w;
    };
    put(0, 0, label(QStringLiteral("项目名称："), true), pro);
    put(0, 2, label(QStringLiteral("往来单位："), true), unt);
    put(0, 4, label(QStringLiteral("经 办 人："), true), man);
    g->addWidget(new QLabel(QStringLiteral("单据编号："), panel), 1, 0, Qt::AlignRight);
    g->addWidget(edtRecNo, 1, 1);
    put(1, 2, label(QStringLiteral("发生日期：")), dtpDate);
    put(1, 4, label(QStringLiteral("付款方式：")), CmbKind);
    put(2, 0, label(QStringLiteral("本次付款总金额：")), edtTotal);
    put(2, 2, label(QStringLiteral("发 票 号：")), inv);
    put(2, 4, label(QStringLiteral("  结算方式：")), cbbPayType);
    put(3, 0, label(QStringLiteral("本次付款百分比：")), edtRate);
    put(3, 2, label(QStringLiteral("付款类型：")), cbbType);
    put(3, 4, label(QStringLiteral("优惠总金额：")), edtDiscountTotal);
    put(4, 0, label(QStringLiteral("优惠比例：")), edtDiscountRate);
    put(4, 2, label(QStringLiteral("支 票 号：")), edtChequeNo);
    put(5, 0, label(QStringLiteral("说    明：")), mmoRemark, 5);
    for (int c : {1, 3, 5})
        g->setColumnStretch(c, 1);

    // A picked project or supplier loads the supplier's open documents of the project.
    const auto pickAndLoad = [this](bool (TFinanceMan::*pick)(QString &, QString &), QString &id, QLineEdit *edit) {
        QString picked, name;
        if (m_man.Hub() && (m_man.Hub()->*pick)(picked, name)) {
            id = picked;
            edit->setText(name);
            btnLoadRecClick();
        }
    };
    connect(btnProName, &QToolButton::clicked, this,
            Guarded([this, pickAndLoad] { pickAndLoad(&TFinanceMan::PickProject, ProjectNo, edtProName); }));
    connect(btnUnt, &QToolButton::clicked, this,
            Guarded([this, pickAndLoad] { pickAndLoad(&TFinanceMan::PickSupplier, SupplierID, edtUnt); }));
    connect(btnManager, &QToolButton::clicked, this, Guarded([this] {
                QString id, name;
                if (m_man.Hub() && m_man.Hub()->PickEmployee(id, name))
                    edtManager->setText(name);
            }));
    connect(btnInvoiceNo, &QToolButton::clicked, this, Guarded([this] {
                QString no = edtInvoiceNo->text();
                if (m_man.Hub() && m_man.Hub()->SelectInvoice(no))
                    edtInvoiceNo->setText(no);
            }));
    // The invoice search comes with the invoice module; until it is part of the program the number is typed and
    // the picker is not offered.
    btnInvoiceNo->setVisible(false);
    connect(cbbType, &QComboBox::currentTextChanged, this, Guarded([this] { UpdateTypeDependants(); }));
    connect(edtTotal, &QLineEdit::returnPressed, this, Guarded([this] { TotalEntered(); }));
    connect(edtRate, &QLineEdit::returnPressed, this, Guarded([this] { RateEntered(); }));
    connect(edtDiscountTotal, &QLineEdit::returnPressed, this, Guarded([this] { DiscountTotalEntered(); }));
    connect(edtDiscountRate, &QLineEdit::returnPressed, this, Guarded([this] { DiscountRateEntered(); }));
}

void TPayForm::BuildLinesPage(QWidget *page)
{
    auto *v = new QVBoxLayout(page);
    auto *bar = new QHBoxLayout;
    auto button = [&](QPushButton *&b, const QString &caption, const char *name) {
        b = new QPushButton(caption, page);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        bar->addWidget(b);
    };
    button(btnAddRec, QStringLiteral("增加行"), "btnAddRec");
    button(btnDelRec, QStringLiteral("删除行"), "btnDelRec");
    button(btnLoadRec, QStringLiteral("加载业务单据"), "btnLoadRec");
    button(btnRecList, QStringLiteral("查找单据"), "btnRecList");
    button(btnLaborCosts, QStringLiteral("人工费条目"), "btnLaborCosts");
    button(btnOtherFee, QStringLiteral("其他费用"), "btnOtherFee");
    button(btnFeeProof, QStringLiteral("费用凭证"), "btnFeeProof");
    button(btnAutoPay, QStringLiteral("自动填写付款金额"), "btnAutoPay");
    button(btnPrint, QStringLiteral("打印"), "btnPrint");
    bar->addStretch(1);
    v->addLayout(bar);

    tlPayList = new TdxTreeList(page);
    tlPayList->setObjectName(QStringLiteral("tlPayList"));
    const QStringList &captions = LineCaptions();
    for (int i = 0; i < captions.size(); ++i) {
        const bool money = i >= tlPayListColPayTotal && i <= tlPayListColDiscount;
        auto *c = tlPayList->addColumn(captions[i], money ? TdxColumnKind::Currency : TdxColumnKind::Text);
        if (money) {
            c->setSummary(true);
            c->setDisplayFormat(QStringLiteral("0.00"));
        }
        if (i == tlPayListColID || i >= tlPayListColLaborCostsID)
            c->setVisible(false);
    }
    for (int i : {tlPayListColSEQ, tlPayListColPayTotal, tlPayListColPayable, tlPayListColUnpaid})
        tlPayList->column(i)->setReadOnly(true);
    tlPayList->setShowFooter(true);
    tlPayList->setOption(aoAutoSort, false);
    tlPayList->OnCustomDrawCell = [](TdxTreeList *, TdxTreeListNode *node, int, TdxCellStyle &style) {
        if (!node || style.selected)
            return;
        if (node->text(tlPayListColState) == QStringLiteral("1"))
            style.background = QColor(255, 62, 62);
        else if (node->index() % 2 == 1)
            style.background = OddRowColor();
    };
    tlPayList->OnGetFooterCellText = [](TdxTreeList *grid, int column, QString &text) {
        text = QString::number(toolkit::SumColumn(grid, column), 'f', 2);
    };
    tlPayList->OnEditing = [this](TdxTreeList *, TdxTreeListNode *node, int column, bool &allow) {
        if (m_state == pesBrowse || column == tlPayListColSEQ || column == tlPayListColPayTotal ||
            column == tlPayListColPayable || column == tlPayListColUnpaid)
            allow = false;
        else if (column == tlPayListColDiscount && node && PayKind::IsAdvance(node->text(tlPayListColRecKind)))
            allow = false;
    };
    tlPayList->OnEditChange = [this](TdxTreeList *, TdxTreeListNode *node, int column, const QString &text) {
        if (node && (column == tlPayListColThe || column == tlPayListColDiscount) && text != node->text(column))
            m_cellChanged = true;
    };
    tlPayList->OnChangeNode = [this](TdxTreeList *, TdxTreeListNode *, TdxTreeListNode *) { m_cellChanged = false; };
    tlPayList->OnEdited = [this](TdxTreeList *, TdxTreeListNode *node, int column) {
        GuardUi([&] { CellEdited(node, column); });
    };
    v->addWidget(new TdxTreeListView(tlPayList, page), 1);

    connect(btnAddRec, &QPushButton::clicked, this, Guarded([this] { btnAddRecClick(); }));
    connect(btnDelRec, &QPushButton::clicked, this, Guarded([this] { btnDelRecClick(); }));
    connect(btnLoadRec, &QPushButton::clicked, this, Guarded([this] { btnLoadRecClick(); }));
    connect(btnRecList, &QPushButton::clicked, this, Guarded([this] { btnRecListClick(); }));
    connect(btnLaborCosts, &QPushButton::clicked, this, Guarded([this] { btnLaborCostsClick(); }));
    connect(btnOtherFee, &QPushButton::clicked, this, Guarded([this] { btnOtherFeeClick(); }));
    connect(btnFeeProof, &QPushButton::clicked, this, Guarded([this] { btnFeeProofClick(); }));
    connect(btnAutoPay, &QPushButton::clicked, this, Guarded([this] { btnAutoPayClick(); }));
    connect(btnPrint, &QPushButton::clicked, this, Guarded([this] { btnPrintClick(); }));
}

void TPayForm::BuildAttachmentPage(QWidget *page)
{
    auto *v = new QVBoxLayout(page);
    auto *bar = new QHBoxLayout;
    btnUpLoad = new QPushButton(QStringLiteral("上传"), page);
    btnDownLoad = new QPushButton(QStringLiteral("下载"), page);
    btnDel = new QPushButton(QStringLiteral("删除"), page);
    btnUpLoad->setObjectName(QStringLiteral("btnUpLoad"));
    btnDownLoad->setObjectName(QStringLiteral("btnDownLoad"));
    btnDel->setObjectName(QStringLiteral("btnDel"));
    for (QPushButton *b : {btnUpLoad, btnDownLoad, btnDel}) {
        b->setAutoDefault(false);
        bar->addWidget(b);
    }
    ResBar = new QProgressBar(page);
    ResBar->setTextVisible(false);
    bar->addWidget(ResBar, 1);
    v->addLayout(bar);
    tlAttachmentList = new TdxTreeList(page);
    tlAttachmentList->addColumn(QStringLiteral("文件名称"));
    tlAttachmentList->setOption(aoEditing, false);
    v->addWidget(new TdxTreeListView(tlAttachmentList, page), 1);
    connect(btnUpLoad, &QPushButton::clicked, this, Guarded([this] { btnUpLoadClick(); }));
    connect(btnDownLoad, &QPushButton::clicked, this, Guarded([this] { btnDownLoadClick(); }));
    connect(btnDel, &QPushButton::clicked, this, Guarded([this] { btnDelClick(); }));
}

void TPayForm::SetupRights()
{
    QPushButton *controls[] = {btnAdd, btnAlter, btnSave, btnAudit, btnReturnAudit};
    for (int i = 0; i < 5; ++i)
        m_rights.AddRight(QString::fromUtf8(kRights[i].code), QString::fromUtf8(kRights[i].name), controls[i],
                          QString());
}

void TPayForm::Register()
{
    auto &catalogue = EditorRightsCatalogue();
    if (!catalogue) {
        catalogue = std::make_unique<organisation::TRightsControlList>();
        for (const auto &r : kRights)
            catalogue->AddRight(QString::fromUtf8(r.code), QString::fromUtf8(r.name), static_cast<QObject *>(nullptr),
                                QString());
    }
    RegisterPayEditor(prkPayment,
                      [](TPayRecMan &man, int mode, TPayRec *record) { ShowPayForm(man, prkPayment, mode, record); });
}

void TPayForm::Unregister()
{
    UnregisterPayEditor(prkPayment);
    EditorRightsCatalogue().reset();
}

organisation::TRightsControlList *TPayForm::RightsCatalogue()
{
    return EditorRightsCatalogue().get();
}

QString TPayForm::RightsText() const
{
    // The logged-in user's rights as they are now (they change with a new login or the role editor).
    organisation::TSysUser *user = m_man.Hub() ? m_man.Hub()->User() : nullptr;
    return user ? user->Permission : m_man.Rights();
}

TEditorKind TPayForm::EditorKind() const
{
    return m_kind == prkPayment ? TEditorKind::Payment : TEditorKind::Receipt;
}

QString TPayForm::ProjectName(const QString &proNo) const
{
    shell::TDocumentMan *ws = m_man.Hub() ? m_man.Hub()->Builder().Workspace() : nullptr;
    organisation::TProjectInfo *project =
        ws && ws->ProjectManager() ? ws->ProjectManager()->FindProjectByNo(proNo) : nullptr;
    return project ? project->Name : QString();
}

QString TPayForm::Caption() const
{
    return pnlTitle->text();
}

bool TPayForm::ShowPayForm(TPayRecMan &man, int kind, int mode, TPayRec *record)
{
    TPayForm form(man, kind);
    form.m_record = record;
    form.SetEditState(mode);
    form.m_rights.ApplyRights(form.RightsText());
    if (record) {
        if (record->Audit == praApproved) {
            form.btnAlter->setEnabled(false);
            form.btnAudit->setText(QStringLiteral("已审核"));
        } else if (record->Audit == praInApproval || record->Audit == praReturned) {
            form.btnAudit->setText(QStringLiteral("审核中"));
        }
    }
    if (mode != pesAdd && record) {
        form.ShowDocument(record);
        form.ShowLines();
        form.UpdatePercentageText();
    } else if (organisation::RightsTag(form.btnAdd) == 1) {
        form.btnAddClick();
    } else {
        form.btnCancel->setEnabled(false);
        form.SetHeaderEnabled(false);
    }
    RunModal(form);
    return false;
}

void TPayForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    ShowAuditState();
}

void TPayForm::done(int result)
{
    // Leaving the window while adding gives the reserved number back.
    if (m_state == pesAdd)
        ReleaseReservedNumber();
    QDialog::done(result);
}

void TPayForm::SetHeaderEnabled(bool on)
{
    for (QWidget *w : m_headerFields)
        w->setEnabled(on);
    for (QWidget *w : std::initializer_list<QWidget *>{btnProName, btnUnt, btnManager, btnAddRec, btnDelRec, btnRecList,
                                                       btnAutoPay, btnLoadRec, btnOtherFee, btnFeeProof, btnLaborCosts})
        w->setEnabled(on);
    edtRecNo->setEnabled(false);
}

void TPayForm::SetEditState(int state)
{
    m_state = state;
    m_cellChanged = false;
    auto allowed = [](QWidget *w, bool on) { w->setEnabled(on && organisation::RightsAllowEnabling(w)); };
    switch (state) {
    case pesAdd:
        SetHeaderEnabled(true);
        dtpDate->setDate(QDate::currentDate());
        allowed(btnAdd, false);
        allowed(btnAlter, false);
        allowed(btnSave, true);
        btnCancel->setEnabled(true);
        btnOtherFee->setEnabled(false);
        btnFeeProof->setEnabled(false);
        break;
    case pesAlter:
        SetHeaderEnabled(true);
        allowed(btnAdd, false);
        allowed(btnAlter, false);
        allowed(btnSave, true);
        btnCancel->setEnabled(true);
        break;
    default:
        m_state = pesBrowse;
        SetHeaderEnabled(false);
        allowed(btnAdd, true);
        allowed(btnAlter, m_record != nullptr);
        allowed(btnSave, false);
        btnCancel->setEnabled(false);
        break;
    }
    if (state != pesBrowse)
        UpdateTypeDependants();
    btnAudit->setText(QStringLiteral("审核"));
    btnReturnAudit->setText(QStringLiteral("返审核"));
    allowed(btnAudit, m_state == pesBrowse);
    allowed(btnReturnAudit, m_state == pesBrowse);
    if (m_record) {
        if (m_record->Audit == praApproved)
            btnAudit->setText(QStringLiteral("已审核"));
        else if (m_record->Audit == praInApproval || m_record->Audit == praReturned)
            btnAudit->setText(QStringLiteral("审核中"));
    }
}

void TPayForm::ShowAuditState()
{
    if (!m_record)
        return;
    if (organisation::RightsTag(btnAlter) == 1)
        btnAlter->setEnabled(m_state == pesBrowse && m_record->Audit != praInApproval &&
                             m_record->Audit != praApproved);
    btnAudit->setText(m_record->Audit == praInApproval ? QStringLiteral("审核中")
                      : m_record->Audit == praApproved ? QStringLiteral("已审核")
                                                       : QStringLiteral("审核"));
}

void TPayForm::UpdateTypeDependants()
{
    const bool other = cbbType->currentText() == kOtherPayment;
    if (m_state == pesBrowse)
        return;
    btnUnt->setEnabled(!other);
    if (other) {
        edtUnt->clear();
        SupplierID.clear();
    }
    btnLoadRec->setEnabled(btnUnt->isEnabled());
    btnRecList->setEnabled(btnUnt->isEnabled());
    btnOtherFee->setEnabled(!btnUnt->isEnabled());
    btnFeeProof->setEnabled(btnOtherFee->isEnabled());
}

void TPayForm::ShowDocument(TPayRec *record)
{
    m_record = record;
    if (!record)
        return;
    ProjectNo = record->ProNo;
    edtProName->setText(ProjectName(record->ProNo));
    edtRecNo->setText(record->PayRecNo);
    SupplierID = record->SupplierID;
    const QString name = m_man.GetSupplierName(record->SupplierID);
    edtUnt->setText(name.isEmpty() ? record->SupplierName : name);
    if (record->PayDate.isValid())
        dtpDate->setDate(record->PayDate.date());
    edtManager->setText(record->Handled);
    CmbKind->setCurrentText(record->PayRecType);
    edtInvoiceNo->setText(record->InvoiceNo);
    cbbPayType->setCurrentText(record->PayType);
    cbbType->setCurrentIndex(cbbType->findText(record->RecType));
    mmoRemark->setPlainText(QString(record->Remark).replace(QLatin1Char(','), QLatin1Char('\n')));
    tlAttachmentList->clearNodes();
    for (const QString &path : QString(record->FileList).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        tlAttachmentList->add()->setText(0, path.trimmed());
}

void TPayForm::ShowLines()
{
    TPayLines lines;
    if (m_record) {
        for (const TPayLine &stored : m_man.LinesOf(m_record->PayRecNo))
            lines << TPayLineValues::FromStored(stored);
    }
    SetLines(lines);
}

// ---- rows ------------------------------------------------------------------------------------------------------

TPayLineValues TPayForm::LineOf(TdxTreeListNode *node) const
{
    TPayLineValues line;
    if (!node)
        return line;
    line.ID = node->text(tlPayListColID);
    line.Seq = node->text(tlPayListColSEQ).toInt();
    line.RelationNo = node->text(tlPayListColRelationNo);
    line.PayTotal = node->number(tlPayListColPayTotal);
    line.Payable = node->number(tlPayListColPayable);
    line.Unpaid = node->number(tlPayListColUnpaid);
    line.The = ReadAmount(node, tlPayListColThe);
    line.Discount = ReadAmount(node, tlPayListColDiscount);
    line.RecKind = node->text(tlPayListColRecKind);
    line.Remark = node->text(tlPayListColRemark);
    line.LaborCostsID = node->text(tlPayListColLaborCostsID);
    line.OrgUnpaid = node->number(tlPayListColOrgUnpaid);
    line.State = node->text(tlPayListColState);
    const QVariantList stored = node->data().toList();
    if (stored.size() == 2) {
        line.Stored = true;
        line.StoredPaid = stored[0].toDouble();
        line.StoredDiscount = stored[1].toDouble();
    }
    return line;
}

void TPayForm::WriteLine(TdxTreeListNode *node, const TPayLineValues &line)
{
    if (!node)
        return;
    node->setValue(tlPayListColID, line.ID);
    node->setValue(tlPayListColSEQ, line.Seq > 0 ? QVariant(line.Seq) : QVariant(node->index() + 1));
    node->setValue(tlPayListColRelationNo, line.RelationNo);
    node->setValue(tlPayListColPayTotal, line.PayTotal);
    node->setValue(tlPayListColPayable, line.Payable);
    node->setValue(tlPayListColUnpaid, line.Unpaid);
    node->setValue(tlPayListColThe, Amount(line.The));
    node->setValue(tlPayListColDiscount, Amount(line.Discount));
    node->setValue(tlPayListColRecKind, line.RecKind);
    node->setValue(tlPayListColRemark, line.Remark);
    node->setValue(tlPayListColLaborCostsID, line.LaborCostsID);
    node->setValue(tlPayListColOrgUnpaid, line.OrgUnpaid);
    node->setValue(tlPayListColState, line.State);
    node->setData(line.Stored ? QVariant(QVariantList{line.StoredPaid, line.StoredDiscount}) : QVariant());
}

TPayLines TPayForm::Lines() const
{
    TPayLines lines;
    for (int i = 0; i < tlPayList->count(); ++i)
        lines << LineOf(tlPayList->item(i));
    return lines;
}

void TPayForm::SetLines(const TPayLines &lines)
{
    const int focused = tlPayList->focusedNode() ? tlPayList->focusedNode()->index() : -1;
    tlPayList->beginUpdate();
    tlPayList->clearNodes();
    for (const auto &line : lines)
        WriteLine(tlPayList->add(), line);
    tlPayList->endUpdate();
    if (focused >= 0 && tlPayList->item(focused))
        tlPayList->setFocusedNode(tlPayList->item(focused));
    tlPayList->refresh();
}

void TPayForm::RenumberRows()
{
    for (int i = 0; i < tlPayList->count(); ++i)
        tlPayList->item(i)->setValue(tlPayListColSEQ, i + 1);
}

void TPayForm::FocusRow(int row)
{
    if (auto *node = tlPayList->item(row)) {
        tlPayList->setFocusedNode(node);
        tlPayList->makeNodeVisible(node);
    }
}

bool TPayForm::AddPickedLine(const TPayLineValues &line)
{
    tlPayList->postEditor();
    TPayLines lines = Lines();
    const int dup = TPayLineSources::FindDuplicate(lines, line);
    if (dup >= 0) {
        HintBox(TPayLineSources::DuplicateText(lines[dup], line.RecKind == kind_text::Labour));
        FocusRow(dup);
        return false;
    }
    const int focused = tlPayList->focusedNode() ? tlPayList->focusedNode()->index() : -1;
    const int row = TPayLineSources::Place(lines, focused, line);
    SetLines(lines);
    FocusRow(row);
    UpdatePercentageText();
    return true;
}

// ---- typing ----------------------------------------------------------------------------------------------------

void TPayForm::CellEdited(TdxTreeListNode *node, int column)
{
    if (node && m_cellChanged && (column == tlPayListColThe || column == tlPayListColDiscount)) {
        TPayLineValues line = LineOf(node);
        const double typed = TPayAmounts::ReadNumber(node->text(column)).value_or(0);
        const auto r =
            column == tlPayListColThe ? TPayAmounts::EnterAmount(line, typed) : TPayAmounts::EnterDiscount(line, typed);
        WriteLine(node, line);
        m_cellChanged = false;
        if (!r.Ok) {
            HintBox(r.Message);
            UpdatePercentageText();
            return;
        }
        if (column == tlPayListColDiscount)
            UpdateDiscountTexts();
    }
    m_cellChanged = false;
    UpdatePercentageText();
    tlPayList->refresh();
}

void TPayForm::UpdatePercentageText()
{
    const TPayLines lines = Lines();
    edtTotal->setText(TPayAmounts::FullText(TPayAmounts::SumThe(lines)));
    edtRate->setText(TPayAmounts::PercentageText(lines, m_state == pesBrowse));
}

void TPayForm::UpdateDiscountTexts()
{
    const TPayLines lines = Lines();
    edtDiscountTotal->setText(TPayAmounts::FullText(TPayAmounts::SumDiscount(lines)));
    edtDiscountRate->setText(TPayAmounts::DiscountRateText(lines));
}

bool TPayForm::ApplyToLines(const std::function<TAmountResult(TPayLines &)> &rule)
{
    tlPayList->postEditor();
    TPayLines lines = Lines();
    const TAmountResult r = rule(lines);
    // a fill that stops at a line keeps what it filled before it
    SetLines(lines);
    if (!r.Ok) {
        FocusRow(r.Row);
        HintBox(r.Message);
    }
    return r.Ok;
}

bool TPayForm::ApplyPercentage(QLineEdit *field, TAmountResult (*fill)(TPayLines &, double))
{
    const auto percent = TPayAmounts::ReadNumber(field->text());
    if (!percent) {
        HintBox(TPayAmounts::NotANumber());
        return false;
    }
    return ApplyToLines([&](TPayLines &lines) { return fill(lines, *percent); });
}

void TPayForm::TotalEntered()
{
    ApplyToLines([this](TPayLines &lines) {
        TPayAmounts::DistributeTotal(lines, TPayAmounts::ReadNumber(edtTotal->text()).value_or(0));
        return TAmountResult{};
    });
    UpdatePercentageText();
}

void TPayForm::RateEntered()
{
    if (ApplyPercentage(edtRate, &TPayAmounts::FillByPercentage))
        edtTotal->setText(TPayAmounts::FullText(TPayAmounts::SumThe(Lines())));
}

void TPayForm::DiscountTotalEntered()
{
    if (ApplyToLines([this](TPayLines &lines) {
            return TPayAmounts::DistributeDiscount(lines,
                                                   TPayAmounts::ReadNumber(edtDiscountTotal->text()).value_or(0));
        }))
        UpdateDiscountTexts();
}

void TPayForm::DiscountRateEntered()
{
    if (ApplyPercentage(edtDiscountRate, &TPayAmounts::DiscountByPercentage))
        edtDiscountTotal->setText(TPayAmounts::FullText(TPayAmounts::SumDiscount(Lines())));
}

void TPayForm::btnAutoPayClick()
{
    TPayLines lines = Lines();
    const double total = TPayAmounts::FillAll(lines);
    SetLines(lines);
    edtTotal->setText(QString::number(total, 'f', 2));
}

// ---- commands ---------------------------------------------------------------------------------------------------

void TPayForm::ClearHeader()
{
    for (QLineEdit *e : {edtRecNo, edtProName, edtUnt, edtManager, edtTotal, edtRate, edtInvoiceNo, edtChequeNo,
                         edtDiscountTotal, edtDiscountRate})
        e->clear();
    CmbKind->setCurrentIndex(0);
    mmoRemark->clear();
    cbbPayType->setCurrentIndex(0);
    tlAttachmentList->clearNodes();
}

void TPayForm::btnAddClick()
{
    ClearHeader();
    SetLines({});
    SetEditState(pesAdd);
    m_draft = m_man.NewDocument(m_kind);
    if (!m_draft) {
        // no number could be reserved: the manager has said why
        SetEditState(pesBrowse);
        return;
    }
    m_reservedNo = m_draft->PayRecNo;
    edtRecNo->setText(m_reservedNo);
}

void TPayForm::btnAlterClick()
{
    if (!m_record)
        return;
    SetEditState(pesAlter);
}

void TPayForm::ReleaseReservedNumber()
{
    if (!m_reservedNo.isEmpty())
        m_man.ReleaseNumber(m_reservedNo);
    m_reservedNo.clear();
    if (m_draft && m_draft->Owner())
        m_draft->Owner()->Uncache(m_draft);
    m_draft = nullptr;
}

void TPayForm::btnCancelClick()
{
    if (m_state == pesAdd) {
        ReleaseReservedNumber();
        ClearHeader();
        SetLines({});
    }
    if (m_record) {
        ShowDocument(m_record);
        ShowLines();
    }
    SetEditState(pesBrowse);
    if (m_record)
        UpdatePercentageText();
}

void TPayForm::btnSaveClick()
{
    SaveDocument();
}

QString TPayForm::GetSupplierText() const
{
    return edtUnt->text();
}

bool TPayForm::CheckLineAmounts()
{
    const TLineCheck check = TPayAmounts::CheckLines(Lines());
    for (int row : check.ZeroRows)
        FocusRow(row);
    if (check.AllZero) {
        HintBox(TPayAmounts::ZeroAmounts());
        return false;
    }
    if (!check.ZeroRows.isEmpty()) {
        if (AskBox(TPayAmounts::RemoveZeroRows()) != mrYes)
            return false;
        QList<TdxTreeListNode *> nodes;
        for (int row : check.ZeroRows)
            nodes << tlPayList->item(row);
        tlPayList->deleteNodes(nodes);
        RenumberRows();
    }
    if (check.DiscountFaultRow >= 0) {
        HintBox(TPayAmounts::DiscountNeedsSettled());
        return false;
    }
    if (check.OverPaymentRow >= 0) {
        HintBox(TPayAmounts::BeyondUnpaid());
        return false;
    }
    return true;
}

bool TPayForm::SaveDocument()
{
    if (edtProName->text().trimmed().isEmpty() || ProjectNo.isEmpty()) {
        HintBox(QStringLiteral("请选择项目！"));
        return false;
    }
    if (cbbType->currentText().trimmed().isEmpty()) {
        HintBox(QStringLiteral("请选择付款类型！"));
        return false;
    }
    if (cbbType->currentText() == kMaterialPayment && (edtUnt->text().trimmed().isEmpty() || SupplierID.isEmpty())) {
        HintBox(QStringLiteral("请选择往来单位！"));
        return false;
    }
    if (edtManager->text().trimmed().isEmpty()) {
        HintBox(QStringLiteral("请选择经办人！"));
        return false;
    }
    tlPayList->postEditor();
    tlPayList->runPendingEdits();
    for (int i = 0; i < tlPayList->count(); ++i)
        if (tlPayList->item(i)->text(tlPayListColThe).trimmed().isEmpty()) {
            FocusRow(i);
            HintBox(QStringLiteral("请填写付款明细中的本次付款金额！"));
            return false;
        }
    if (!CheckLineAmounts())
        return false;

    btnSave->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct TRestoreCursor {
        ~TRestoreCursor() { QApplication::restoreOverrideCursor(); }
    } restore;
    TPayRec *header = m_record;
    QString logText;
    if (m_state == pesAdd) {
        header = m_draft;
        logText = QStringLiteral("新增：") + Caption();
    } else {
        logText = QStringLiteral("修改：") + Caption();
    }
    if (!header) {
        HintBox(QStringLiteral("保存失败！"));
        return false;
    }
    // The header's values.
    header->ProNo = ProjectNo;
    header->PayRecNo = edtRecNo->text();
    header->SupplierID = SupplierID;
    header->SupplierName = edtUnt->text();
    header->PayDate = dtpDate->date().startOfDay();
    header->Handled = edtManager->text();
    header->PayRecType = CmbKind->currentText();
    header->Kind = m_kind;
    header->Remark = mmoRemark->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts).join(QLatin1Char(','));
    header->InvoiceNo = edtInvoiceNo->text().trimmed();
    header->PayType = cbbPayType->currentText().trimmed();
    header->RecType = cbbType->currentText().trimmed();
    QStringList files;
    for (int i = 0; i < tlAttachmentList->count(); ++i)
        files << tlAttachmentList->item(i)->text(0);
    header->FileList = files.join(QLatin1Char('\n'));
    // The lines with a paid document.
    QList<TPayLine> lines;
    for (const TPayLineValues &row : Lines())
        if (!row.RelationNo.trimmed().isEmpty())
            lines << row.ToStored();
    if (!m_man.SaveDocument(*header, lines)) {
        // the manager has said why; still editing: the user may correct and save again.
        btnSave->setEnabled(true);
        return false;
    }
    m_record = header;
    m_draft = nullptr;
    m_reservedNo.clear();
    m_man.WriteLog(header->PayRecNo, logText);
    ShowLines();
    SetEditState(pesBrowse);
    UpdatePercentageText();
    ShowAuditState();
    HintBox(QStringLiteral("保存成功！"));
    return true;
}

void TPayForm::btnAuditClick()
{
    if (!m_record)
        return;
    const bool wasApproved = m_record->Audit == praApproved;
    QList<int> zero;
    for (int i = 0; i < tlPayList->count(); ++i)
        if (TPayAmounts::ReadNumber(tlPayList->item(i)->text(tlPayListColThe)).value_or(0) == 0)
            zero << i;
    for (int row : zero)
        FocusRow(row);
    if (!zero.isEmpty() || tlPayList->count() == 0) {
        HintBox(TPayAmounts::ZeroAmounts());
        return;
    }
    m_record->PayType = cbbPayType->currentText().trimmed();
    if (!m_man.SubmitForAudit(*m_record)) {
        // the manager or the approval flow has said why
        ShowAuditState();
        return;
    }
    if (!wasApproved) {
        if (m_record->Audit == praApproved) {
            btnAlter->setEnabled(false);
            btnAudit->setText(QStringLiteral("已审核"));
        } else if (m_record->Audit == praInApproval || m_record->Audit == praReturned) {
            btnAudit->setText(QStringLiteral("审核中"));
        }
    }
    ShowAuditState();
}

void TPayForm::btnReturnAuditClick()
{
    if (!m_record)
        return;
    btnReturnAudit->setEnabled(false);
    const bool ok = m_man.UnAudit(*m_record);
    btnReturnAudit->setEnabled(organisation::RightsAllowEnabling(btnReturnAudit));
    if (!ok)
        return; // the manager has said why (or the question was answered No)
    ShowLines();
    edtTotal->setText(QStringLiteral("0"));
    edtRate->setText(QStringLiteral("0"));
    btnAudit->setText(QStringLiteral("审核"));
    HintBox(QStringLiteral("返审成功！"));
    btnAlter->setEnabled(organisation::RightsAllowEnabling(btnAlter));
}

void TPayForm::btnAddRecClick()
{
    auto *node = tlPayList->add();
    node->setValue(tlPayListColSEQ, node->index() + 1);
    tlPayList->setFocusedNode(node);
}

void TPayForm::btnDelRecClick()
{
    auto *node = tlPayList->focusedNode();
    if (!node)
        return;
    // A stored line leaves with the next save (the manager deletes the stored lines no row names).
    tlPayList->deleteNode(node);
    RenumberRows();
    if (m_state == pesAlter && m_record)
        m_man.WriteLog(m_record->PayRecNo, QStringLiteral("修改：删除") + Caption() + QStringLiteral("明细"));
    UpdatePercentageText();
}

void TPayForm::btnLoadRecClick()
{
    if (m_state == pesBrowse)
        return;
    const TPayLines lines =
        TPayLineSources::LoadBusinessDocuments(m_man.DbOp(), ProjectNo, SupplierID, EditorKind(), RightsText());
    SetLines(lines);
    toolkit::PrepareTreeList(tlPayList);
    UpdatePercentageText();
}

void TPayForm::btnRecListClick()
{
    tlPayList->postEditor();
    if (m_man.Hub())
        m_man.Hub()->ShowStockInPicker();
}

void TPayForm::btnLaborCostsClick()
{
    // a payment shown, not edited, takes no line (it would be printed with the stored ones)
    if (m_state == pesBrowse)
        return;
    tlPayList->postEditor();
    if (!m_man.Hub())
        return;
    m_man.Hub()->ShowLaborCostsList([this](QObject *picked, QObject *) {
        if (picked)
            AddPickedLine(TPayLineSources::FromLabourItem(picked));
    });
}

void TPayForm::btnOtherFeeClick()
{
    if (m_state == pesBrowse)
        return;
    if (!m_man.Hub())
        return;
    m_man.Hub()->ShowOtherFeePicker([this](QObject *picked, QObject *) {
        if (!picked)
            return;
        const TPayLineValues line = TPayLineSources::FromOtherFee(picked);
        if (TPayLineSources::FindDuplicate(Lines(), line) < 0 && TPayLineSources::NothingLeft(line) &&
            AskBox(TPayLineSources::AlreadyPaidFee()) != mrYes)
            return;
        if (AddPickedLine(line))
            edtUnt->setText(picked->property("Payee").toString());
    });
}

void TPayForm::btnFeeProofClick()
{
    if (m_state == pesBrowse || !m_man.Hub())
        return;
    // the voucher list as a picker; a voucher comes with what the stored payment lines paid of it
    PickProofRec(*m_man.Hub(), [this](const TProofRec &voucher) {
        const TPayLineValues line = TPayLineSources::FromVoucher(m_man.DbOp(), voucher.RecNo);
        if (line.RelationNo.isEmpty())
            return;
        if (TPayLineSources::FindDuplicate(Lines(), line) < 0 && TPayLineSources::NothingLeft(line) &&
            AskBox(TPayLineSources::AlreadyPaidFee()) != mrYes)
            return;
        if (AddPickedLine(line))
            edtUnt->setText(voucher.Unt);
    }, this);
}

void TPayForm::btnPrintClick()
{
    if (m_state == pesAdd || m_state == pesAlter) {
        HintBox(QStringLiteral("编辑状态不能打印！"));
        return;
    }
    if (tlPayList->count() == 0) {
        HintBox(QStringLiteral("没有明细数据，不予打印！"));
        return;
    }
    const QString no = edtRecNo->text().trimmed();
    const QString audit = toolkit::GetAuditInfoText(PayRecApproval(m_kind).ModId, no, &m_man.DbOp());
    QList<QPair<QString, QString>> fields = {
        {QStringLiteral("单据编号"), no},
        {QStringLiteral("项目名称"), edtProName->text().trimmed()},
        {QStringLiteral("往来单位"), edtUnt->text().trimmed()},
        {QStringLiteral("付款日期"), dtpDate->date().toString(QStringLiteral("yyyy-MM-dd"))},
        {QStringLiteral("付款方式"), CmbKind->currentText().trimmed()},
        {QStringLiteral("付款人"), QString()},
        {QStringLiteral("本次付款总金额"), edtTotal->text().trimmed()},
        {QStringLiteral("经办人"), edtManager->text().trimmed()},
        {QStringLiteral("审批信息"), audit}};
    // the supplier's bank details and the remark, under the names the payment list's print sends them
    if (m_record)
        fields.append(PayRecPrintTexts(m_man, *m_record));
    if (!m_man.Hub() || !PrintPayRecReport(*m_man.Hub(), 101, fields, tlPayList))
        return;
    m_man.WriteLog(no, QStringLiteral("打印：") + Caption());
}

// ---- attachments -------------------------------------------------------------------------------------------------

bool TPayForm::StoreFileList()
{
    QStringList files;
    for (int i = 0; i < tlAttachmentList->count(); ++i)
        files << tlAttachmentList->item(i)->text(0);
    // only the list is stored: attachments go with approved documents too (the manager says why it failed)
    return m_record && m_man.StoreFileList(*m_record, files);
}

void TPayForm::btnUpLoadClick()
{
    if (m_state == pesAdd || m_state == pesAlter) {
        HintBox(QStringLiteral("单据保存后，才能上传文件！"));
        return;
    }
    if (!m_record) {
        HintBox(QStringLiteral("请选中一张单据，再上传文件！"));
        return;
    }
    QString subPath = QStringLiteral("材料付款单\\") + QString(m_record->PayRecNo).trimmed() + QStringLiteral("\\");
    if (!flow::UploadAttachment(subPath, &m_man.DbOp(), ResBar))
        return;
    // a file uploaded again under its name replaced the stored one: it keeps its row
    for (int i = 0; i < tlAttachmentList->count(); ++i)
        if (tlAttachmentList->item(i)->text(0) == subPath)
            return;
    TdxTreeListNode *node = tlAttachmentList->add();
    node->setText(0, subPath);
    if (StoreFileList())
        return;
    // the document does not name the file: neither the row nor the copied file stays
    tlAttachmentList->deleteNode(node);
    flow::TAttachmentMan(&m_man.DbOp()).RemoveStoredFile(subPath);
}

void TPayForm::btnDownLoadClick()
{
    if (auto *node = tlAttachmentList->focusedNode())
        flow::DownloadAttachment(node->text(0), &m_man.DbOp(), ResBar);
}

void TPayForm::btnDelClick()
{
    if (m_state == pesAdd || m_state == pesAlter) {
        HintBox(QStringLiteral("单据保存后，才能删除文件！"));
        return;
    }
    auto *node = tlAttachmentList->focusedNode();
    if (!node) {
        HintBox(QStringLiteral("请选择一行再删除!"));
        return;
    }
    if (!m_record) {
        HintBox(QStringLiteral("请选中一个付款单!"));
        return;
    }
    const QString path = node->text(0);
    try {
        if (!flow::DeleteAttachment(path, &m_man.DbOp(), ResBar))
            return;
    } catch (const std::exception &) {
        return;
    }
    tlAttachmentList->deleteNode(node);
    m_man.WriteLog(m_record->PayRecNo, QStringLiteral("删除附件:") + path);
    // the file is gone: a list that could not be stored is read again as the document keeps it
    if (!StoreFileList())
        ShowDocument(m_record);
}

} // namespace senvara::finance
