/*
 * Runs the modal editor of a payment, and of a receipt when the kind differs: header fields, a
 * line grid and attachments. Grid rows are the working copy of the lines. Pickers, loads and
 * amount rules read them with Lines(), change the list and write it back with SetLines(), after
 * which the summary fields are recalculated. A cell typed by hand takes a shorter path through
 * OnEditChange, OnEdited and CellEdited. Before a save the base class hooks check header and body,
 * then StoreDocument hands the rows to the manager. Most commands depend on m_state, and browsing
 * blocks changes to the lines.
 */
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
const QString kMaterialPayment = pay_text::MaterialPayment;
// Both type texts are data as well as captions: CopyExtra stores the chosen text in RecType and
// ShowExtra finds the entry again by that text. Rewording one leaves records stored with the old
// text without a match in the combo box.
const QString kOtherPayment = QStringLiteral("其他付款");

// Shared with the stored-line loader of the payment list (its detail grid shows the same columns).
const QStringList &LineCaptions()
{
    // The order must match TPayListColumn, because BuildLinesPage uses the position in this list
    // as the column number. For example captions[6] is the amount paid now and tlPayListColThe is
    // 6. A caption inserted here needs an enum entry at the same place.
    static const QStringList captions = {
        QStringLiteral("ID"),           QStringLiteral("序号"),         QStringLiteral("对应单据"),
        QStringLiteral("单据总金额"),   QStringLiteral("已付金额"),     QStringLiteral("余额"),
        QStringLiteral("本次付款金额"), QStringLiteral("优惠金额"),     QStringLiteral("单据类型"),
        QStringLiteral("备注"),         QStringLiteral("LaborCostsID"), QStringLiteral("原始余额"),
        QStringLiteral("状态")};
    return captions;
}

// An absent amount becomes an invalid QVariant, so the cell stays blank instead of showing 0.
// CheckBody tells the two apart by the cell's text.
QVariant Amount(const std::optional<double> &v)
{
    return v ? QVariant(*v) : QVariant();
}

// Counterpart of Amount with three outcomes: a blank cell gives nullopt, a readable number gives
// its value, and text that cannot be read counts as 0. A blank cell therefore survives the round
// trip through LineOf and WriteLine as blank.
std::optional<double> ReadAmount(TdxTreeListNode *node, int column)
{
    const QString text = node->text(column).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return TPayAmounts::ReadNumber(text).value_or(0);
}

// The table must keep exactly five entries, as the constructor takes a reference to an array of
// five. The same table goes to the constructor and to Register, so the editor and its registration
// work from the same rights.
const TPayEditorRight kRights[] = {{"FK-1", "付款单-新增"},
                                   {"FK-2", "付款单-修改"},
                                   {"FK-3", "付款单-保存"},
                                   {"388", "付款单-审核"},
                                   {"389", "付款单-反审核"}};

} // namespace

// ---- the line sources the stock-in picker calls ------------------------------------------------------------------

TPayFormSources::TPayFormSources(TPayForm &form) : QObject(nullptr), m_form(form) {}

// Builds a line from the picked document and passes it on to AddPickedLine, which applies the
// duplicate and placement rules. A refusal without a message drops the document silently. The
// picker finds this method by name, so renaming it or changing its signature breaks the call
// without a compile error.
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
    : TPayForm(man, kind, QStringLiteral("新建付款单"), kTitle, kRights, parent)
{}

TPayForm::TPayForm(TPayRecMan &man, int kind, const QString &caption, const QString &title,
                   const TPayEditorRight (&rights)[5], QWidget *parent)
    : TPayRecEditor(man, kind, caption, title, rights, parent), m_sources(std::make_unique<TPayFormSources>(*this))
{
    setObjectName(QStringLiteral("TPayForm"));
    // The widgets must exist before the line sources are handed to the manager below, since a call
    // arriving through them reads edtUnt and tlPayList.
    Build();
    // SetManager: the editor's rows are what the stock-in picker fills.
    m_man.SetLineSources(m_sources.get());
}

TPayForm::~TPayForm()
{
    // The manager holds a plain pointer to an object this form owns, so it has to be withdrawn
    // before m_sources is destroyed. The comparison keeps the sources of another editor that
    // registered itself in the meantime.
    if (m_man.LineSources() == m_sources.get())
        m_man.SetLineSources(nullptr);
}

void TPayForm::Build()
{
    BuildHeader();
    pages = new QTabWidget(this);
    auto *linesPage = new QWidget(pages);
    BuildLinesPage(linesPage);
    pages->addTab(linesPage, QStringLiteral(" 单据明细 "));
    auto *filesPage = new QWidget(pages);
    BuildAttachments(filesPage);
    pages->addTab(filesPage, QStringLiteral(" 附件 "));
    MainLayout()->addWidget(pages, 1);
    resize(1100, 680);
}

void TPayForm::BuildHeader()
{
    QWidget *panel = HeaderPanel();
    QWidget *inv = PickerBox(edtInvoiceNo, btnInvoiceNo, "btnInvoiceNo");
    edtTotal->setToolTip(QStringLiteral("回车自动填写本次付款金额"));
    cbbPayType->addItems({QStringLiteral("现付"), QStringLiteral("拨付")});
    edtRate = new QLineEdit(panel);
    edtRate->setToolTip(QStringLiteral("回车按百分比自动填写付款金额"));
    cbbType = new QComboBox(panel);
    cbbType->setObjectName(QStringLiteral("cbbType"));
    // The entries are added before currentTextChanged is connected further down, so filling the
    // box does not run UpdateTypeDependants while the lines page and its buttons are still to be
    // built.
    cbbType->addItems({kMaterialPayment, kOtherPayment});
    edtDiscountTotal = new QLineEdit(panel);
    edtDiscountTotal->setToolTip(QStringLiteral("回车自动填写优惠金额"));
    edtDiscountRate = new QLineEdit(panel);
    edtDiscountRate->setToolTip(QStringLiteral("回车按百分比自动填写优惠金额"));
    edtChequeNo = new QLineEdit(panel);
    RefuseLetters({edtTotal, edtRate, edtDiscountTotal, edtDiscountRate});

    const bool payment = m_kind == prkPayment;
    Put(2, 0, payment ? QStringLiteral("本次付款总金额：") : QStringLiteral("本次收款总金额："), edtTotal);
    Put(2, 2, QStringLiteral("发 票 号："), inv);
    Put(2, 4, QStringLiteral("  结算方式："), cbbPayType);
    // a receipt has no percentage, payment type, discounts or cheque
    if (payment) {
        Put(3, 0, QStringLiteral("本次付款百分比："), edtRate);
        Put(3, 2, QStringLiteral("付款类型："), cbbType);
        Put(3, 4, QStringLiteral("优惠总金额："), edtDiscountTotal);
        Put(4, 0, QStringLiteral("优惠比例："), edtDiscountRate);
        Put(4, 2, QStringLiteral("支 票 号："), edtChequeNo);
    } else {
        // The fields a receipt does not use are created and only hidden. ClearExtra,
        // UpdateTypeDependants and the summary updates can then use them for either kind without
        // null checks.
        for (QWidget *w :
             std::initializer_list<QWidget *>{edtRate, cbbType, edtDiscountTotal, edtDiscountRate, edtChequeNo})
            w->hide();
    }
    // The argument is the first header row after those placed here: a payment fills rows 2 to 4
    // and passes 5, a receipt fills only row 2 and passes 3.
    FinishHeader(payment ? 5 : 3);

    connect(btnInvoiceNo, &QToolButton::clicked, this, Guarded([this] {
                QString no = edtInvoiceNo->text();
                if (m_man.Hub() && m_man.Hub()->SelectInvoice(no))
                    edtInvoiceNo->setText(no);
            }));
    // the hub's invoice search "发票信息查询" fills the number; a number may be typed as well
    btnInvoiceNo->setVisible(m_man.Hub() && m_man.Hub()->InvoiceMan());
    // This also fires when ShowExtra sets the type from a record, not only on a user's choice.
    // UpdateTypeDependants returns early while browsing, so displaying a record does not clear its
    // supplier.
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
        // In a dialog, Enter presses an auto-default button. Enter in the summary fields is what
        // starts the fill rules, so none of these buttons may react to it.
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
        // Columns 3 to 7, from the document total to the discount, are the money columns.
        // Inserting a column inside this range of the enum makes it a summed currency column as
        // well.
        const bool money = i >= tlPayListColPayTotal && i <= tlPayListColDiscount;
        auto *c = tlPayList->addColumn(captions[i], money ? TdxColumnKind::Currency : TdxColumnKind::Text);
        if (money) {
            c->setSummary(true);
            c->setDisplayFormat(QStringLiteral("0.00"));
        }
        // Hidden columns still carry data: the line's ID, LaborCostsID, the original balance and
        // the state are written by WriteLine and read back by LineOf, so they cannot be dropped
        // from the grid.
        if (i == tlPayListColID || i >= tlPayListColLaborCostsID)
            c->setVisible(false);
    }
    for (int i : {tlPayListColSEQ, tlPayListColPayTotal, tlPayListColPayable, tlPayListColUnpaid})
        tlPayList->column(i)->setReadOnly(true);
    tlPayList->setShowFooter(true);
    // Rows are addressed by position throughout: rule results, duplicate hits and the sequence
    // numbers all use the row index. Sorting on its own would separate those numbers from the
    // order the lines were placed in.
    tlPayList->setOption(aoAutoSort, false);
    tlPayList->OnCustomDrawCell = [](TdxTreeList *, TdxTreeListNode *node, int, TdxCellStyle &style) {
        if (!node || style.selected)
            return;
        // The red mark for state 1 takes precedence over the striping of every second row, and a
        // selected cell keeps the grid's own colours.
        if (node->text(tlPayListColState) == QStringLiteral("1"))
            style.background = QColor(255, 62, 62);
        else if (node->index() % 2 == 1)
            style.background = OddRowColor();
    };
    tlPayList->OnGetFooterCellText = [](TdxTreeList *grid, int column, QString &text) {
        text = QString::number(toolkit::SumColumn(grid, column), 'f', 2);
    };
    // Nothing can be typed while browsing, and the sequence number and the three document amounts
    // stay closed in every state. An advance line also refuses a discount, judged by its own
    // RecKind, so neighbouring rows may differ.
    tlPayList->OnEditing = [this](TdxTreeList *, TdxTreeListNode *node, int column, bool &allow) {
        if (m_state == pesBrowse || column == tlPayListColSEQ || column == tlPayListColPayTotal ||
            column == tlPayListColPayable || column == tlPayListColUnpaid)
            allow = false;
        else if (column == tlPayListColDiscount && node && PayKind::IsAdvance(node->text(tlPayListColRecKind)))
            allow = false;
    };
    // The flag records that the typed text differed from the cell's value at some moment of the
    // edit. CellEdited applies the amount rules only when it is set, so entering and leaving a
    // cell unchanged does not run them. Moving to another row clears it.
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

void TPayForm::Register()
{
    RegisterPayRecEditorForm<TPayForm>(prkPayment, kRights);
}

void TPayForm::Unregister()
{
    UnregisterPayRecEditor(prkPayment);
}

organisation::TRightsControlList *TPayForm::RightsCatalogue()
{
    return PayRecEditorRights(prkPayment);
}

TEditorKind TPayForm::EditorKind() const
{
    return m_kind == prkPayment ? TEditorKind::Payment : TEditorKind::Receipt;
}

// ---- what a payment adds to the editor's core --------------------------------------------------------------------

void TPayForm::EnableEditCommands(bool on)
{
    // btnPrint is left out because btnPrintClick decides by state itself and refuses with a
    // message during editing.
    for (QWidget *w : std::initializer_list<QWidget *>{edtInvoiceNo, btnAddRec, btnDelRec, btnRecList, btnAutoPay,
                                                       btnLoadRec, btnOtherFee, btnFeeProof, btnLaborCosts})
        w->setEnabled(on);
}

void TPayForm::StateApplied(int state)
{
    m_cellChanged = false;
    if (state == pesAdd) {
        btnOtherFee->setEnabled(false);
        btnFeeProof->setEnabled(false);
    }
    // This comes last and sets btnOtherFee and btnFeeProof again from the payment type, so outside
    // browsing the type has the final word on those two buttons.
    if (state != pesBrowse)
        UpdateTypeDependants();
}

void TPayForm::ClearExtra()
{
    for (QLineEdit *e : {edtRate, edtInvoiceNo, edtChequeNo, edtDiscountTotal, edtDiscountRate})
        e->clear();
}

void TPayForm::ShowExtra(const TPayRec &record)
{
    edtInvoiceNo->setText(record.InvoiceNo);
    // findText gives -1 for a type that is not in the list, which leaves the box without a
    // selection. CheckHeader then refuses to save a payment until a type is chosen.
    cbbType->setCurrentIndex(cbbType->findText(record.RecType));
}

void TPayForm::ReloadBody()
{
    ShowLines();
}

void TPayForm::ClearBody()
{
    SetLines({});
}

void TPayForm::RefreshSummary()
{
    UpdatePercentageText();
}

void TPayForm::Picked()
{
    // Loading replaces all rows of the grid, so a pick reported by the base class also discards
    // lines that were added or typed before it.
    btnLoadRecClick();
}

// Splits the line commands by payment type. With a supplier, business documents can be loaded or
// searched; with the other type the supplier is cleared and the fee and voucher pickers open up
// instead. Those pickers later put a payee's name into edtUnt without setting SupplierID, which
// CheckHeader accepts for this type.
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
    // The node's data marks a line that came from the store: a list of exactly two numbers, the
    // stored paid amount first and the stored discount second. Any other content means a new line.
    // WriteLine writes the same pair in the same order, so both must change together.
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
    // A line without a sequence number takes its position, so the third row (index 2) gets 3. The
    // node must already be in the grid for its index to be right, which is why SetLines passes the
    // result of add().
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
    // The focus is remembered as a row number because clearNodes destroys the node itself. If the
    // new list is too short to have that row, the focus is not restored here.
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

// Shared end of all pickers. The open cell is posted first so that Lines() includes what is being
// typed. A duplicate changes nothing and puts the focus on the existing row. Otherwise Place puts
// the line into the list relative to the focused row (-1 for none) and returns the row where it
// ended up.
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
    // Only the two amount columns run a rule, and only after a real change; an edit of the remark,
    // for example, goes straight to the refresh at the end.
    if (node && m_cellChanged && (column == tlPayListColThe || column == tlPayListColDiscount)) {
        TPayLineValues line = LineOf(node);
        const double typed = TPayAmounts::ReadNumber(node->text(column)).value_or(0);
        const auto r = EnterCell(line, column, typed);
        // The line is written back even when the rule refuses the value, so the row shows whatever
        // EnterCell left in it. The flag is cleared right after, so a repeated OnEdited for this
        // cell does not apply the rule twice.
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

// Overwrites the total and the percentage with values derived from the rows. Handlers that must
// keep the user's typed percentage, such as RateEntered, set edtTotal directly instead of calling
// this.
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

// The rule works on a copy of the rows, and SetLines rebuilds the grid from it. Focusing the
// refused row has to come after that, because the rebuild deletes the earlier nodes. The result
// tells the caller whether the summary fields may be refreshed.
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

// The percentage is read before any row is touched, so text that is not a number leaves the grid
// as it was. The fill rule comes as a function pointer, letting the payment and discount
// percentages share this path.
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
    // The total is summed again from the rows, so the field ends up showing what was actually
    // distributed, which may differ from what was typed.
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

QString TPayForm::KindWords(QString text) const
{
    // a receipt's lines are received
    if (m_kind == prkReceipt)
        text.replace(QStringLiteral("付款"), QStringLiteral("收款"));
    return text;
}

// Any column other than the amount is treated as a discount. CellEdited lets only those two
// columns through, and a new caller has to do the same.
TAmountResult TPayForm::EnterCell(TPayLineValues &line, int column, double typed)
{
    return column == tlPayListColThe ? TPayAmounts::EnterAmount(line, typed) : TPayAmounts::EnterDiscount(line, typed);
}

// ---- commands ---------------------------------------------------------------------------------------------------

bool TPayForm::CheckLineAmounts()
{
    // The check is a snapshot of the rows before any deletion. If all amounts are zero the save
    // stops; if only some are, the user may have those rows removed; then come the discount and
    // overpayment findings. Declining the removal keeps the rows and stops the save.
    const TLineCheck check = TPayAmounts::CheckLines(Lines());
    for (int row : check.ZeroRows)
        FocusRow(row);
    if (check.AllZero) {
        HintBox(KindWords(TPayAmounts::ZeroAmounts()));
        return false;
    }
    if (!check.ZeroRows.isEmpty()) {
        if (AskBox(KindWords(TPayAmounts::RemoveZeroRows())) != mrYes)
            return false;
        QList<TdxTreeListNode *> nodes;
        // The nodes are collected before anything is deleted, since each deletion shifts the rows
        // below it. With zero rows 2 and 4, removing 2 first would turn the old row 4 into row 3.
        for (int row : check.ZeroRows)
            nodes << tlPayList->item(row);
        tlPayList->deleteNodes(nodes);
        RenumberRows();
    }
    // From here on only the sign of the reported rows is used. Their numbers date from before the
    // deletion above and may now point to a different row.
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

bool TPayForm::CheckHeader()
{
    if (!Require(edtProName->text(), ProjectNo, pay_text::NoProject))
        return false;
    if (m_kind == prkPayment) {
        if (cbbType->currentText().trimmed().isEmpty()) {
            HintBox(pay_text::NoPaymentType);
            return false;
        }
        // A supplier is required for a material payment and for every receipt, but not for the
        // other payment type, whose supplier UpdateTypeDependants clears.
        if (cbbType->currentText() == kMaterialPayment && !Require(edtUnt->text(), SupplierID, pay_text::NoParty))
            return false;
    } else if (!Require(edtUnt->text(), SupplierID, pay_text::NoParty)) {
        return false;
    }
    // The handler has no separate key in this form, so the name is passed both as the text and as
    // the key.
    return Require(edtManager->text(), edtManager->text(), pay_text::NoHandler);
}

bool TPayForm::CheckBody()
{
    tlPayList->postEditor();
    // Edits still waiting must be carried out before the rows are read; otherwise the checks and
    // the save would use amounts that have not yet passed through the amount rules.
    tlPayList->runPendingEdits();
    // rows naming no document (an empty row left by 增加行) are not stored and not checked; the documents a
    // supplier's pick brought in and nothing was typed for (no amount, no discount) are not paid now: they are
    // left out once any line is paid (with none paid the save says so)
    QList<TdxTreeListNode *> unpaid;
    int documents = 0;
    for (int i = 0; i < tlPayList->count(); ++i) {
        TdxTreeListNode *node = tlPayList->item(i);
        if (node->text(tlPayListColRelationNo).trimmed().isEmpty())
            continue;
        ++documents;
        if (node->text(tlPayListColThe).trimmed().isEmpty() && node->text(tlPayListColDiscount).trimmed().isEmpty())
            unpaid << node;
    }
    // With 5 documents of which 2 are untouched, 2 < 5 removes those two. With all 5 untouched
    // nothing is removed, and a payment is then refused by the check below. A typed 0 is not
    // blank, so such a row stays.
    if (!unpaid.isEmpty() && unpaid.size() < documents) {
        tlPayList->deleteNodes(unpaid);
        RenumberRows();
    }
    // a payment's documents each need the amount paid now (the manager refuses a line without one as well)
    if (m_kind == prkPayment) {
        QList<int> empty;
        for (int i = 0; i < tlPayList->count(); ++i) {
            TdxTreeListNode *node = tlPayList->item(i);
            // This catches a line that has only a discount: it was not untouched, so it survived
            // the removal above, yet it has no amount. Row numbers are gathered after that removal
            // and are therefore current. A typed 0 passes here and is left to CheckLineAmounts.
            if (!node->text(tlPayListColRelationNo).trimmed().isEmpty() &&
                node->text(tlPayListColThe).trimmed().isEmpty())
                empty << i;
        }
        for (int row : empty)
            FocusRow(row);
        if (!empty.isEmpty()) {
            HintBox(pay_text::NoPaidAmount);
            return false;
        }
    }
    return CheckLineAmounts();
}

void TPayForm::CopyExtra(TPayRec &header)
{
    header.InvoiceNo = edtInvoiceNo->text().trimmed();
    if (m_kind == prkPayment)
        header.RecType = cbbType->currentText().trimmed();
}

bool TPayForm::StoreDocument(TPayRec &header)
{
    // the lines with a paid document
    QList<TPayLine> lines;
    for (const TPayLineValues &row : Lines())
        if (!row.RelationNo.trimmed().isEmpty())
            lines << row.ToStored();
    return m_man.SaveDocument(header, lines);
}

bool TPayForm::CheckBeforeAudit()
{
    // a receipt goes with its lines as they stand; a payment needs an amount on every line
    if (m_kind == prkReceipt)
        return true;
    // A blank or unreadable amount counts as zero here, and rows without a document are not
    // exempt, unlike in CheckBody. An empty grid is refused with the same message.
    QList<int> zero;
    for (int i = 0; i < tlPayList->count(); ++i)
        if (TPayAmounts::ReadNumber(tlPayList->item(i)->text(tlPayListColThe)).value_or(0) == 0)
            zero << i;
    for (int row : zero)
        FocusRow(row);
    if (!zero.isEmpty() || tlPayList->count() == 0) {
        HintBox(KindWords(TPayAmounts::ZeroAmounts()));
        return false;
    }
    return true;
}

void TPayForm::AfterUnaudit()
{
    // ShowLines fetches the lines from the manager again but does not touch the summary fields, so
    // the total and the percentage are set separately.
    ShowLines();
    edtTotal->setText(QStringLiteral("0"));
    edtRate->setText(QStringLiteral("0"));
}

QString TPayForm::GetSupplierText() const
{
    return edtUnt->text();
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
    // Deletions are logged only while an existing document is being altered, because the entry is
    // filed under the number held in m_record.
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
    // The loaded documents replace the whole grid rather than being added to it, so rows picked by
    // hand are gone after this command.
    SetLines(lines);
    toolkit::PrepareTreeList(tlPayList);
    UpdatePercentageText();
}

void TPayForm::btnRecListClick()
{
    tlPayList->postEditor();
    // The picker delivers its choice later through TPayFormSources::AddInLib, so nothing is added
    // to the grid at this point.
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
        // The duplicate test comes first so that a fee already in the grid is not asked about;
        // AddPickedLine refuses it with its own message. The question appears only for a new line
        // with nothing left to pay.
        if (TPayLineSources::FindDuplicate(Lines(), line) < 0 && TPayLineSources::NothingLeft(line) &&
            AskBox(TPayLineSources::AlreadyPaidFee()) != mrYes)
            return;
        // The payee is taken over only once the line is in the grid, so a refused fee leaves the
        // name as it was. Each accepted fee replaces the name set by the previous one.
        if (AddPickedLine(line))
            edtUnt->setText(picked->property("Payee").toString());
    });
}

QList<QPair<QString, QString>> TPayForm::KindPrintTexts() const
{
    return {{QStringLiteral("付款日期"), dtpDate->date().toString(QStringLiteral("yyyy-MM-dd"))},
            {QStringLiteral("付款方式"), CmbKind->currentText().trimmed()},
            {QStringLiteral("付款人"), QString()},
            {QStringLiteral("本次付款总金额"), edtTotal->text().trimmed()}};
}

void TPayForm::btnFeeProofClick()
{
    if (m_state == pesBrowse || !m_man.Hub())
        return;
    // the voucher list as a picker; a voucher comes with what the stored payment lines paid of it
    PickProofRec(
        *m_man.Hub(),
        [this](const TProofRec &voucher) {
            const TPayLineValues line = TPayLineSources::FromVoucher(m_man.DbOp(), voucher.RecNo);
            // A line without a document number means there is nothing to pay for this voucher, and
            // the pick is ignored without a message.
            if (line.RelationNo.isEmpty())
                return;
            if (TPayLineSources::FindDuplicate(Lines(), line) < 0 && TPayLineSources::NothingLeft(line) &&
                AskBox(TPayLineSources::AlreadyPaidFee()) != mrYes)
                return;
            if (AddPickedLine(line))
                edtUnt->setText(voucher.Unt);
        },
        this);
}

void TPayForm::btnPrintClick()
{
    // Printing is refused while adding or altering, so unsaved rows do not reach paper. The log
    // entry is written only after PrintPayRecReport reports success.
    if (m_state == pesAdd || m_state == pesAlter) {
        HintBox(QStringLiteral("编辑状态不能打印！"));
        return;
    }
    if (tlPayList->count() == 0) {
        HintBox(QStringLiteral("没有明细数据，不予打印！"));
        return;
    }
    const QList<QPair<QString, QString>> fields = PrintTexts(KindPrintTexts());
    if (!m_man.Hub() || !PrintPayRecReport(*m_man.Hub(), PrintCode(), fields, tlPayList))
        return;
    m_man.WriteLog(edtRecNo->text().trimmed(), QStringLiteral("打印：") + Caption());
}

} // namespace senvara::finance
