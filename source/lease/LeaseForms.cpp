/*
 * Builds the four lease document forms (lease in, lease out and their returns) from one class,
 * with the header, fee page and approval helpers kept in TLeaseFormBase for other forms to share.
 * The TDocModule value decides what differs: the module row tells whether fees are kept, and
 * TextsOf gives labels and print names. The form holds the header fields, while lines, fees and
 * period belong to the TLeaseMan behind SetManager; PeriodChanged passes date and calculation
 * changes on to it. m_showing is set while the form fills its own fields, so that their change
 * signals do not recount the lines.
 */
#include "lease/LeaseForms.h"

#include "DB/Engine/IntfDbOp.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "basedata/organisation/RightsControl.h"
#include "lease/LeaseGroupForms.h"
#include "lease/LeaseMan.h"
#include "lease/LeasePicker.h"
#include "lease/LeaseTables.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "shell/DocumentMan.h"
#include "shell/WorkspaceModule.h"
#include "toolkit/DocRoutines.h"
#include "toolkit/FieldLimits.h"
#include "toolkit/GridDecimal.h"
#include "toolkit/GridRows.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace senvara::platform;
using namespace senvara::document;

namespace senvara::lease {

namespace {

// What each lease document calls its parts.
struct TLeaseFormTexts {
    // The tables in TextsOf fill these fields by position, so a field added or moved here has to
    // be carried through all four tables. A text that does not apply is "", not null, because the
    // code reads its first character to find out.
    const char *numberLabel; // "租入单号*："
    const char *partyLabel;  // "租赁单位*："
    const char *beginLabel;  // "租入日期*："
    const char *backLabel;   // "归还日期*："
    const char *paidLabel; // "押金：" (lease in and out: typed), "已付金额：" / "已收金额：" (returns: shown)
    const char *owedLabel;  // "未付金额：" / "未收金额：" (returns); "" for none
    bool beginRed, backRed; // the dates' labels drawn red (the dates always hold a date)
    const char *numberVar;  // the print variables of the number, the party, the lease date, the amounts
    const char *partyVar;
    const char *beginVar;
    const char *paidVar;
    const char *owedVar;
    // When false, edtName still exists but is hidden, and saving leaves the record's RecName as it
    // was.
    bool showsName; // "单据名称：" shown and stored
};

// A module without a case of its own gets the lease-in texts. The tables are static, so the
// returned reference stays valid.
const TLeaseFormTexts &TextsOf(TDocModule module)
{
    // clang-format off
    static const TLeaseFormTexts leaseIn{"租入单号*：", "租赁单位*：", "租入日期*：", "归还日期*：", "押金：", "",
                                         true, true, "租入单号", "租赁单位", "租入日期", "押金", "", true};
    static const TLeaseFormTexts inReturn{"归还单号*：", "租赁单位*：", "租入日期：", "归还日期*：", "已付金额：",
                                          "未付金额：", false, true, "归还单号", "租赁单位", "租入日期", "已付金额",
                                          "未付金额", true};
    static const TLeaseFormTexts leaseOut{"租出单号*：", "往来单位*：", "租赁日期：", "归还日期：", "押金：", "",
                                          true, true, "租出单号", "往来单位", "租赁日期", "押金", "", false};
    static const TLeaseFormTexts outReturn{"租出单号*：", "往来单位*：", "租出日期*：", "归还日期：", "已收金额：",
                                           "未收金额：", true, false, "租出单号", "往来单位", "租出日期", "已收金额",
                                           "未收金额", false};
    // clang-format on
    switch (module) {
    case TDocModule::LeaseInReturn: return inReturn;
    case TDocModule::LeaseOut: return leaseOut;
    case TDocModule::LeaseOutReturn: return outReturn;
    default: return leaseIn;
    }
}

// Three decimals, the same precision to which ExchangeHeader rounds the deposit: 12.5 is shown as
// "12.500".
QString Figure(double value)
{
    return QString::number(value, 'f', 3);
}

} // namespace

TLeaseForm::TLeaseForm(TDocModule module, QWidget *parent) : TLeaseFormBase(module, parent)
{
    const QString caption = DocModuleRow(module).ModuleCaption();
    // The object name is the form class without its first letter: "TLeaseInForm" gives
    // "LeaseInForm".
    setObjectName(QString::fromLatin1(DocModuleRow(module).formClass).mid(1));
    BuildForm();
    // The fee page hangs on Pages() and takes its buttons from Command(), so it is added after
    // BuildForm has run.
    if (KeepsFees())
        BuildFeePage(false);
    setWindowTitle(caption);
}

TLeaseForm::~TLeaseForm() = default;

// These constructors only name the module; labels, commands, fees and rights follow from it in
// TLeaseForm.
TLeaseInForm::TLeaseInForm(QWidget *parent) : TLeaseForm(TDocModule::LeaseIn, parent) {}
TLeaseInBackForm::TLeaseInBackForm(QWidget *parent) : TLeaseForm(TDocModule::LeaseInReturn, parent) {}
TLeaseOutForm::TLeaseOutForm(QWidget *parent) : TLeaseForm(TDocModule::LeaseOut, parent) {}
TLeaseOutBackForm::TLeaseOutBackForm(QWidget *parent) : TLeaseForm(TDocModule::LeaseOutReturn, parent) {}

void TLeaseForm::SetManager(shell::TWorkspaceManager *manager)
{
    // The base call comes first because LeaseManager reads the manager it stores. m_feeGrid is
    // null on forms that keep no fees, and then nothing is bound.
    TDocModuleForm::SetManager(manager);
    if (TLeaseMan *man = LeaseManager(); man && m_feeGrid)
        man->BindFeeGrid(m_feeGrid);
}

// Null while no manager is set or when it is of another class, so callers test the result before
// using it.
TLeaseMan *TLeaseForm::LeaseManager() const
{
    return qobject_cast<TLeaseMan *>(DocManager());
}

bool TLeaseForm::KeepsFees() const
{
    return DocModuleRow(m_module).hasFees;
}

bool TLeaseForm::IsReturn() const
{
    return IsModule(TDocModule::LeaseInReturn) || IsModule(TDocModule::LeaseOutReturn);
}

QList<TDocCommand> TLeaseForm::Commands() const
{
    using P = TDocCommandPlace;
    using S = TDocCommandState;
    QList<TDocCommand> commands = StandardDocCommands();
    // a lease document is not copied (its lines are leased, or come from the lease documents), nor are its lines
    // merged: each keeps its own rent, value and source
    commands.removeIf([](const TDocCommand &c) {
        return QLatin1String(c.id) == QLatin1String("copynew") || QLatin1String(c.id) == QLatin1String("merge");
    });
    if (IsModule(TDocModule::LeaseInReturn))
        AddImportCommands(commands, {{"importlease", "导入租入单", "", P::LineToolbar, S::Edit}});
    if (IsModule(TDocModule::LeaseOutReturn))
        AddImportCommands(commands, {{"importlease", "导入租出单", "", P::LineToolbar, S::Edit}});
    // Hidden keeps these two off the form's usual bars; BuildFeePage puts their actions on the fee
    // page's own toolbar.
    if (KeepsFees())
        commands << TDocCommand{"addfee", "增加行", "", P::Hidden, S::Edit}
                 << TDocCommand{"delfee", "删除行", "", P::Hidden, S::Edit};
    return commands;
}

void TLeaseForm::BuildListColumns(TdxTreeList *grid)
{
    grid->addColumn(QStringLiteral("状态"))->setVisible(false);
    grid->addColumn(QStringLiteral("单号"));
    grid->addColumn(QStringLiteral("单据名称"));
    grid->addColumn(QStringLiteral("日期"));
}

void TLeaseForm::BuildHeader(QGridLayout *g)
{
    const TLeaseFormTexts &t = TextsOf(m_module);
    QWidget *p = HeaderPanel();
    auto label = [&](const char *text, int row, int col, bool mandatory = false) {
        return HeaderLabel(g, text, row, col, mandatory);
    };
    // All the controls are created for each module and only hidden where the module has no use for
    // them, so the other methods can read and fill them without testing for null. In the layout a
    // label sits in an even column and its field in the next one.
    MakeNumberControls();
    edtSupplier = new QLineEdit(p);
    edtSupplier->setObjectName(QStringLiteral("edtSupplier"));
    btnSupplier = NewPickButton();
    btnSupplier->setObjectName(QStringLiteral("btnSupplier"));
    MakeHandlerControls();
    dtpBeginDate = NewDateEdit();
    dtpBeginDate->setObjectName(QStringLiteral("dtpBeginDate"));
    dtpBackDate = NewDateEdit();
    dtpBackDate->setObjectName(QStringLiteral("dtpBackDate"));
    cbbCalcKind = new QComboBox(p);
    cbbCalcKind->setObjectName(QStringLiteral("cbbCalcKind"));
    cbbCalcKind->addItems(CalcKindNames());
    edtAmountPaid = new QLineEdit(p);
    edtAmountPaid->setObjectName(QStringLiteral("edtAmountPaid"));
    edtAmountOwed = new QLineEdit(p);
    edtAmountOwed->setObjectName(QStringLiteral("edtAmountOwed"));

    label(t.numberLabel, 0, 0, true);
    g->addWidget(edtRecNo, 0, 1);
    label("原始单号：", 0, 2);
    g->addWidget(edtOrgRecNo, 0, 3);
    QLabel *name = label("单据名称：", 0, 4);
    g->addWidget(edtName, 0, 5);
    name->setVisible(t.showsName);
    edtName->setVisible(t.showsName);
    label(t.partyLabel, 0, 6, true);
    g->addWidget(FieldWithButton(edtSupplier, btnSupplier), 0, 7);
    label("经 办 人*：", 1, 0, true);
    g->addWidget(FieldWithButton(edtHandled, btnHandled), 1, 1);
    label(t.beginLabel, 1, 2, t.beginRed);
    g->addWidget(dtpBeginDate, 1, 3);
    label(t.backLabel, 1, 4, t.backRed);
    g->addWidget(dtpBackDate, 1, 5);
    label("计算方式：", 1, 6);
    g->addWidget(cbbCalcKind, 1, 7);
    label(t.paidLabel, 2, 0);
    g->addWidget(edtAmountPaid, 2, 1);
    QLabel *owed = label(*t.owedLabel ? t.owedLabel : "", 2, 2);
    g->addWidget(edtAmountOwed, 2, 3);
    owed->setVisible(*t.owedLabel != 0);
    edtAmountOwed->setVisible(*t.owedLabel != 0);

    // The textEdited signal connected below comes from typing only, not from setText. A supplier
    // set by PickSupplier or by loading a record therefore keeps its SupplierID, while a typed
    // change clears it.
    connect(btnSupplier, &QToolButton::clicked, this, Guarded([this] { PickSupplier(); }));
    // a name typed is no supplier picked
    connect(edtSupplier, &QLineEdit::textEdited, this, [this] { SupplierID.clear(); });
    ConnectHandlerPicker(btnHandled, edtHandled);
    // the lines' days follow the period, except on a lease-out return, which counts them when it imports them
    const bool recounts = !IsModule(TDocModule::LeaseOutReturn);
    // Both signals also come when code sets a new value, which is why the methods that fill the
    // header set m_showing first. They do not come when the value stays the same, so those methods
    // call PeriodChanged themselves afterwards.
    for (QDateEdit *d : {dtpBeginDate, dtpBackDate})
        connect(d, &QDateEdit::dateChanged, this, Guarded([this, recounts] { PeriodChanged(recounts); }));
    connect(cbbCalcKind, &QComboBox::currentIndexChanged, this, Guarded([this, recounts] { PeriodChanged(recounts); }));
    // typed texts fit their columns
    toolkit::LimitToColumns(TLease::staticMetaObject, {{edtOrgRecNo, QStringLiteral("OrgRecNo")},
                                                       {edtName, QStringLiteral("RecName")},
                                                       {edtSupplier, QStringLiteral("SuppliersName")},
                                                       {edtHandled, QStringLiteral("Handled")}});
}

void TLeaseForm::BuildLineColumns(TdxTreeList *grid)
{
    // The columns have to exist before the button handlers below can be attached to them.
    TLeaseMan::DefineLineColumns(grid, m_module);
    const TLeaseLineColumns &c = LeaseLineColumns();
    grid->column(c.ResNo)->OnButtonClick = [this](TdxTreeList *, TdxTreeListNode *, int) {
        Run(QStringLiteral("guide"));
    };
    // The column index is copied into the handler, which uses it both to open the picker and to
    // tell it which column to fill.
    const int depot = c.LibNo;
    grid->column(depot)->OnButtonClick = [this, depot](TdxTreeList *, TdxTreeListNode *node, int) {
        GuardUi([&] { PickDepotIntoLine(depot, node); });
    };
}

QString TLeaseFormBase::DocNo() const
{
    return edtRecNo->text();
}

void TLeaseFormBase::SetDocNo(const QString &number)
{
    edtRecNo->setText(number);
}

namespace {
QLineEdit *HeaderEdit(QWidget *panel, const char *name)
{
    auto *e = new QLineEdit(panel);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}
} // namespace

// Only creates the controls. The form's BuildHeader places them in its layout, so it has to call
// this before it uses edtRecNo, edtOrgRecNo or edtName.
void TLeaseFormBase::MakeNumberControls()
{
    edtRecNo = HeaderEdit(HeaderPanel(), "edtRecNo");
    edtOrgRecNo = HeaderEdit(HeaderPanel(), "edtOrgRecNo");
    edtName = HeaderEdit(HeaderPanel(), "edtName");
}

// Creates the handler's edit and button but does not connect them; BuildHeader does that with
// ConnectHandlerPicker.
void TLeaseFormBase::MakeHandlerControls()
{
    edtHandled = HeaderEdit(HeaderPanel(), "edtHandled");
    btnHandled = NewPickButton();
}

// The mandatory flag only colours the label red. Whether a field may stay blank is decided in
// CheckDocument and by the manager's save.
QLabel *TLeaseFormBase::HeaderLabel(QGridLayout *layout, const char *text, int row, int col, bool mandatory)
{
    auto *l = new QLabel(QString::fromUtf8(text), HeaderPanel());
    if (mandatory)
        l->setStyleSheet(QStringLiteral("color: red"));
    layout->addWidget(l, row, col);
    return l;
}

void TLeaseFormBase::BuildFeePage(bool leaseNoColumn)
{
    auto *page = new QWidget(Pages());
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(page);
    bar->setObjectName(QStringLiteral("tbOtherFee"));
    // A form gets a button only for the commands it defines: Command gives null for the others and
    // they are left out. The lease forms here define "addfee" and "delfee".
    for (const char *id : {"addfee", "delfee", "importfee"})
        if (QAction *a = Command(QString::fromLatin1(id)))
            bar->addAction(a);
    layout->addWidget(bar);
    // The grid belongs to the form and only its view to the page.
    m_feeGrid = new TdxTreeList(this);
    m_feeGrid->setObjectName(QStringLiteral("tlOtherFee"));
    TLeaseFeeLines::DefineColumns(m_feeGrid, leaseNoColumn);
    // This allows editing in general; the handler set by TLeaseFeeLines::Bind still decides for
    // each cell whether it opens.
    m_feeGrid->setOption(aoEditing, true);
    layout->addWidget(new TdxTreeListView(m_feeGrid, page), 1);
    Pages()->addTab(page, QStringLiteral(" 其他费用"));
}

// Returns true when the command was refused and the user has been told, so the caller treats it as
// done; false lets the approval go on. outWords changes only the text shown for an un-approval
// without a focused document.
bool TLeaseFormBase::RefusesApprovalCommand(bool audit, db::TIoObject *header, bool outWords) const
{
    // the lease documents' own words when no document is focused, and a document never sent refused before the
    // question of the un-approval
    if (!header) {
        HintBox(audit      ? QStringLiteral("请选择单据列表中的一行再进行审核！")
                : outWords ? QStringLiteral("请选中一行进行反审核！")
                           : QStringLiteral("请选择单据列表中的一行再进行反审核！"));
        return true;
    }
    // Status 0 stops an un-approval only; an approval of such a document passes.
    if (!audit && header->Value(QStringLiteral("AUDITSTATUS")).toInt() == 0) {
        HintBox(QStringLiteral("原始状态不需要反审核！"));
        return true;
    }
    return false;
}

// Sets the decimals of the currency columns whose captions name no quantity, unit price or amount;
// those three kinds keep what they have. The choice goes by caption text, so renaming a column can
// change its precision.
void TLeaseFormBase::LinePlacesApplied(const toolkit::TDecimalRec &rec)
{
    TdxTreeList *grid = LineGrid();
    for (int i = 0; grid && i < grid->columnCount(); ++i) {
        TdxTreeListColumn *c = grid->column(i);
        const QString caption = c->caption();
        if (!c->isCurrency() || caption.contains(QStringLiteral("数量")) || caption.contains(QStringLiteral("单价")) ||
            caption.contains(QStringLiteral("金额")))
            continue;
        if (caption.contains(QStringLiteral("租金")) || caption.contains(QStringLiteral("费"))) {
            // Rent and fee columns show one place more than prices: a price setting of 2 gives 3.
            // A result outside 0 to 30 falls back to 3, so a setting of 30, which would give 31,
            // also ends at 3.
            const int places = rec.Price + 1; // kept as the core keeps them
            c->setDecimalPlaces(places > 30 || places < 0 ? 3 : places);
            continue;
        }
        // The other currency columns are held at the places they had on the first call. The memory
        // goes by column index, so it holds only while the columns keep their order.
        if (!m_keptPlaces.contains(i))
            m_keptPlaces.insert(i, c->decimalPlaces());
        c->setDecimalPlaces(m_keptPlaces.value(i));
    }
}

// Returns false for an id that is not one of the two fee commands, so the caller can go on looking
// for a handler.
bool TLeaseFormBase::RunFeeCommand(const QString &id, TLeaseFeeLines &fees)
{
    if (id == QLatin1String("addfee"))
        fees.AddRow();
    else if (id == QLatin1String("delfee"))
        fees.DeleteRows();
    else
        return false;
    return true;
}

void RegisterLeaseRights(organisation::TRightsControlList &r, const TDocModuleForm &form, QString group,
                         const QString &groupName)
{
    // The last character of the group code makes room for the right's number: "ZR1" becomes "ZR",
    // and the codes run from "ZR1" to "ZR9". The group is taken by value because it is shortened
    // here.
    group.chop(1);
    auto code = [&](int n) -> QString { return group + QString::number(n); };
    r.AddRight(code(1), groupName, nullptr, QStringLiteral("-1"));
    r.AddRight(code(2), QStringLiteral("新增"), form.Command(QStringLiteral("new")), QString());
    r.AddRight(code(3), QStringLiteral("修改"), form.Command(QStringLiteral("alter")), QString());
    r.AddRight(code(4), QStringLiteral("保存"), form.Command(QStringLiteral("save")), QString());
    r.AddRight(code(5), QStringLiteral("删除"), form.Command(QStringLiteral("delete")), QString());
    // the print right guards the papers where the form has them, and is granted all the same where it has none
    bool printable = false;
    // Both print actions share code 6, so one right governs whichever of them the form has.
    for (const char *print : {"print4", "print3"})
        if (QAction *a = form.Command(QString::fromLatin1(print))) {
            r.AddRight(code(6), QStringLiteral("打印"), a, QString());
            printable = true;
        }
    if (!printable)
        r.AddRight(code(6), QStringLiteral("打印"), nullptr, QString());
    r.AddRight(code(7), QStringLiteral("审核"), form.Command(QStringLiteral("audit")), QStringLiteral("0"));
    r.AddRight(code(8), QStringLiteral("反审核"), form.Command(QStringLiteral("unaudit")), QStringLiteral("0"));
    r.AddRight(code(9), QStringLiteral("导出Excel"), form.Command(QStringLiteral("exportexcel")), QString());
}

void TLeaseForm::RegisterRights(organisation::TRightsControlList &r)
{
    // the module's rights "ZR1" ... "ZR9" (the row names the group's code)
    RegisterLeaseRights(r, *this, DocModuleRow(m_module).RightsGroup(), DocModuleRow(m_module).Caption());
}

void TLeaseForm::ClearHeader()
{
    // The setters below send change signals; with the flag set these still pass the period on but
    // leave the lines uncounted.
    m_showing = true;
    for (QLineEdit *e : {edtRecNo, edtOrgRecNo, edtName, edtSupplier, edtHandled, edtAmountPaid, edtAmountOwed})
        e->clear();
    SupplierID.clear();
    // The date comes from the server, so a wrong clock on the client does not get into a new
    // document; the client's date is used only when the server gives no valid one.
    const QDate today = toolkit::GetServerDateTime(DocManager() ? DocManager()->DbOp() : nullptr, false).date();
    dtpBeginDate->setDate(today.isValid() ? today : QDate::currentDate());
    dtpBackDate->setDate(dtpBeginDate->date());
    cbbCalcKind->setCurrentIndex(0);
    m_showing = false;
    // Sent explicitly because a date that was already today's gives no signal, and the manager
    // must still learn the period.
    PeriodChanged(false);
    if (TLeaseMan *man = LeaseManager(); man && KeepsFees())
        man->Fees().Clear();
}

void TLeaseForm::EnableHeader(bool enabled)
{
    for (QWidget *w : std::initializer_list<QWidget *>{edtOrgRecNo, edtName, edtSupplier, btnSupplier, edtHandled,
                                                       btnHandled, dtpBeginDate, dtpBackDate, cbbCalcKind})
        w->setEnabled(enabled);
    // the number is given; the returns show what finance received or paid
    edtRecNo->setEnabled(false);
    // A deposit can be typed only while a lease-in or lease-out is edited. On a return the paid
    // amount is never enabled, in line with ExchangeHeader, which does not store it there.
    edtAmountPaid->setEnabled(enabled && !IsReturn());
    edtAmountOwed->setEnabled(false);
}

// The new number is offered as the original number too, and the user may change it. The dates are
// left alone here, as ClearHeader has already a way to set them.
void TLeaseForm::StartNewDocument(const QString &number)
{
    edtOrgRecNo->setText(number);
    if (TextsOf(m_module).showsName)
        edtName->setText(toolkit::NextRowNumber(DocumentGrid()));
    edtHandled->setText(DocManager()->UserName());
    cbbCalcKind->setCurrentIndex(0);
    PeriodChanged(false);
}

// The manager gets the period at each call, even while a record is being shown. The lines are
// recounted only when the caller asks for it, the form is not filling its own fields and the
// document is being edited; otherwise merely showing a document would change its stored days.
void TLeaseForm::PeriodChanged(bool recount)
{
    TLeaseMan *man = LeaseManager();
    if (!man)
        return;
    man->SetPeriod({dtpBeginDate->date(), dtpBackDate->date(), cbbCalcKind->currentIndex()});
    if (recount && !m_showing && m_status != shell::esNone)
        man->RecountLines();
}

void TLeaseForm::ShowAmounts(double total, double paid)
{
    if (!IsReturn()) {
        edtAmountPaid->setText(Figure(paid));
        return;
    }
    // On a return the open amount is worked out, not stored: a total of 1000 with 250 paid shows
    // "750.000".
    edtAmountPaid->setText(Figure(paid));
    edtAmountOwed->setText(Figure(total - paid));
}

void TLeaseForm::PickSupplier()
{
    QString id, name;
    // A cancelled pick returns false and leaves both the old name and the old SupplierID in place.
    if (Workspace() && Workspace()->PickSupplier(id, name)) {
        SupplierID = id;
        edtSupplier->setText(name);
    }
}

// Direction 0 writes the fields into the record; any other value shows the record in the form and
// then loads its lines and fees. A record that is not a TLease is refused with false before
// anything is changed.
bool TLeaseForm::ExchangeHeader(int direction, db::TIoObject *record)
{
    auto *h = qobject_cast<TLease *>(record);
    if (!h)
        return false;
    const TLeaseFormTexts &t = TextsOf(m_module);
    if (direction == 0) {
        h->RecNo = edtRecNo->text().trimmed();
        h->OrgRecNo = edtOrgRecNo->text().trimmed();
        if (t.showsName)
            h->RecName = edtName->text().trimmed();
        h->SuppliersID = SupplierID.trimmed();
        h->SuppliersName = edtSupplier->text().trimmed();
        h->Handled = edtHandled->text().trimmed();
        // Both dates are stored at the start of the day, so only whole days count.
        h->LeaseDate = dtpBeginDate->date().startOfDay();
        h->BackDate = dtpBackDate->date().startOfDay();
        h->CalcKind = cbbCalcKind->currentIndex();
        // the deposit of a lease-in or lease-out; the returns leave what was paid to finance
        if (!IsReturn())
            h->PaidMoney = toolkit::RoundValue(3, edtAmountPaid->text().trimmed().toDouble());
        return true;
    }
    m_showing = true;
    edtRecNo->setText(h->RecNo);
    edtOrgRecNo->setText(h->OrgRecNo);
    edtName->setText(h->RecName);
    SupplierID = h->SuppliersID;
    edtSupplier->setText(Workspace() ? Workspace()->LookupSupplierName(h->SuppliersID, h->SuppliersName)
                                     : h->SuppliersName);
    edtHandled->setText(h->Handled);
    // Missing dates are replaced for display: the lease date by today, the return date by the
    // lease date. This order matters, since the second line reads the first control.
    dtpBeginDate->setDate(h->LeaseDate.isValid() ? h->LeaseDate.date() : QDate::currentDate());
    dtpBackDate->setDate(h->BackDate.isValid() ? h->BackDate.date() : dtpBeginDate->date());
    // A stored kind the list does not offer is shown as the first entry; index -1 would leave the
    // box empty and go to the manager as the kind.
    cbbCalcKind->setCurrentIndex(h->CalcKind >= 0 && h->CalcKind < cbbCalcKind->count() ? h->CalcKind : 0);
    ShowAmounts(h->TotalMoney, h->PaidMoney);
    m_showing = false;
    // The manager has the document's own period before its lines are loaded, and false keeps their
    // stored days from being counted again.
    PeriodChanged(false);
    DocManager()->LoadLines(h->RecNo);
    if (TLeaseMan *man = LeaseManager())
        man->LoadFees(h->RecNo);
    return true;
}

bool TLeaseForm::CheckDocument()
{
    // the header's mandatory fields asked for in the manager's words (its save refuses them too), the cursor put
    // there; the lines' rules are the manager's save
    const QList<QPair<QLineEdit *, TLeaseHeaderField>> mandatory = {
        {edtRecNo, lhRecNo}, {edtHandled, lhHandled}, {edtSupplier, lhParty}};
    // Checking stops at the first blank field, in the order number, handler, supplier, so the user
    // gets one message at a time. The supplier is judged by its text; SupplierID is not looked at
    // here.
    for (const auto &[edit, field] : mandatory)
        if (edit->text().trimmed().isEmpty()) {
            HintBox(TLeaseMan::MissingHeaderText(m_module, field));
            edit->setFocus();
            return false;
        }
    return true;
}

// The variable names are what the print templates refer to, so changing one breaks the templates
// that use it. Most values come from the controls as shown; the total and the date of making come
// from the focused record and print as "0.000" and blank without one.
QList<QPair<QString, QString>> TLeaseForm::PrintVariables()
{
    const TLeaseFormTexts &t = TextsOf(m_module);
    auto *h = DocManager() ? qobject_cast<TLease *>(DocManager()->FocusedHeader()) : nullptr;
    const QString day = QStringLiteral("yyyy-MM-dd");
    const QString approval = toolkit::GetAuditInfoText(DocModuleRow(m_module).ApprovalId(), edtRecNo->text().trimmed(),
                                                       DocManager()->DbOp());
    QList<QPair<QString, QString>> v = {
        {QString::fromUtf8(t.numberVar), edtRecNo->text().trimmed()},
        {QStringLiteral("原始单号"), edtOrgRecNo->text().trimmed()},
        {QStringLiteral("单据名称"), edtName->text().trimmed()},
        {QStringLiteral("经办人"), edtHandled->text().trimmed()},
        {QString::fromUtf8(t.partyVar), edtSupplier->text().trimmed()},
        {QString::fromUtf8(t.beginVar), dtpBeginDate->date().toString(day)},
        {QStringLiteral("归还日期"), dtpBackDate->date().toString(day)},
        {QStringLiteral("计算方式"), cbbCalcKind->currentText()},
        {QString::fromUtf8(t.paidVar), edtAmountPaid->text().trimmed()},
        {QStringLiteral("总金额"), Figure(h ? h->TotalMoney : 0)},
        {QStringLiteral("编制日期"), h && h->OperatDate.isValid() ? h->OperatDate.toString(day) : QString()},
        {QStringLiteral("制单员"), DocumentMaker()},
        {QStringLiteral("审批信息"), approval}};
    // The open amount, the fees and the project are added only where they apply, so a template for
    // another module does not find those names.
    if (*t.owedVar)
        v << QPair<QString, QString>{QString::fromUtf8(t.owedVar), edtAmountOwed->text().trimmed()};
    if (KeepsFees())
        v << QPair<QString, QString>{QStringLiteral("其他费用"), Figure(LeaseManager()->Fees().Total())};
    if (organisation::TProjectInfo *p = DocManager()->Project(); p && !p->ProNo.isEmpty())
        v << QPair<QString, QString>{QStringLiteral("工程编号"), p->ProNo}
          << QPair<QString, QString>{QStringLiteral("工程名称"), p->Name};
    return v;
}

void TLeaseForm::ImportLeaseLines()
{
    TLeaseMan *man = LeaseManager();
    if (!man || !man->DbOp() || m_status == shell::esNone)
        return;
    // The manager gets the current period first, as the imported lines are to be handled under the
    // dates now in the header.
    PeriodChanged(false);
    // The picker calls this with the chosen records. It runs under GuardUi, so an error raised by
    // the import is handled at this point and does not pass into the picker.
    const auto picked = [this, man](QObject *, const materials::TResRecArray &records) {
        GuardUi([&] {
            QDate leaseDate;
            const QString refused =
                man->ImportLeaseLines(QList<materials::TResRec>(records.begin(), records.end()), &leaseDate);
            // the first lines give a lease-in return its lease date
            if (leaseDate.isValid()) {
                // The flag keeps the date's signal from recounting the lines just imported; the
                // period then goes to the manager without a recount.
                m_showing = true;
                dtpBeginDate->setDate(leaseDate);
                m_showing = false;
                PeriodChanged(false);
            }
            // The refusal is shown last, when the header already agrees with the lines that were
            // taken.
            if (!refused.isEmpty())
                HintBox(refused);
        });
    };
    // A lease-in return hands the picker its supplier as well as the project; a lease-out return
    // hands over the project only.
    if (IsModule(TDocModule::LeaseInReturn))
        PickLeaseInLines(*man->DbOp(), man->ProjectNo(), SupplierID.trimmed(), edtSupplier->text().trimmed(), picked);
    else
        PickLeaseOutLines(*man->DbOp(), man->ProjectNo(), picked);
}

// Returns true when the command has been dealt with here and false to leave it to the caller.
// "addline" on a return is therefore not handled here, as its lines are not started with the
// document's days.
bool TLeaseForm::RunCommand(const QString &id)
{
    TLeaseMan *man = LeaseManager();
    if (!man)
        return false;
    if (id == QLatin1String("audit") || id == QLatin1String("unaudit")) {
        const bool out = m_module == TDocModule::LeaseOut || m_module == TDocModule::LeaseOutReturn;
        // A refused approval counts as handled and ends here; one that passes the check returns
        // false and goes on its usual way.
        return RefusesApprovalCommand(id == QLatin1String("audit"), man->FocusedHeader(), out);
    } else if (id == QLatin1String("addline") && !IsReturn()) {
        // a line of a lease-in or lease-out starts with the document's days
        if (TdxTreeListNode *node = man->AddLine())
            node->setValue(LeaseLineColumns().Days, man->LinePeriods(node));
    } else if (id == QLatin1String("importlease")) {
        ImportLeaseLines();
    } else if (!RunFeeCommand(id, man->Fees())) {
        return false;
    }
    return true;
}

// The shell finds a form by its class name, so these texts must match the names it asks for. A
// form added here also has to be added to UnregisterLeaseForms, or its factory would stay
// registered.
void RegisterLeaseForms()
{
    const auto add = [](const char *className, auto make) {
        // The factory ignores the manager it is given: a form is created without one and gets it
        // later through SetManager.
        shell::RegisterModuleForm(
            QString::fromLatin1(className),
            [make](shell::TDocumentMan &) -> std::unique_ptr<shell::TModuleForm> { return make(); });
    };
    add("TLeaseInForm", [] { return std::make_unique<TLeaseInForm>(); });
    add("TLeaseInBackForm", [] { return std::make_unique<TLeaseInBackForm>(); });
    add("TLeaseOutForm", [] { return std::make_unique<TLeaseOutForm>(); });
    add("TLeaseOutBackForm", [] { return std::make_unique<TLeaseOutBackForm>(); });
    add("TLeaseStopForm", [] { return std::make_unique<TLeaseStopForm>(); });
    add("TLeaseOtherFeeForm", [] { return std::make_unique<TLeaseOtherFeeForm>(); });
    add("TDepreciationForm", [] { return std::make_unique<TDepreciationForm>(); });
    add("TMatBorrowForm", [] { return std::make_unique<TMatBorrowForm>(); });
    add("TMatBackForm", [] { return std::make_unique<TMatBackForm>(); });
}

void UnregisterLeaseForms()
{
    // The same nine names as in RegisterLeaseForms, removed by name alone.
    for (const char *className :
         {"TLeaseInForm", "TLeaseInBackForm", "TLeaseOutForm", "TLeaseOutBackForm", "TLeaseStopForm",
          "TLeaseOtherFeeForm", "TDepreciationForm", "TMatBorrowForm", "TMatBackForm"})
        shell::UnregisterModuleForm(QString::fromLatin1(className));
}

} // namespace senvara::lease
