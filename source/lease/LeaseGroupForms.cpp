/*
 * Puts the screen side of five document kinds into one form class that asks its module which
 * captions, fields, columns and commands apply. The constructor builds the controls, SetManager
 * then ties the fee grid to the manager, and ExchangeHeader carries the header between the edits
 * and the record, loading lines and fees when a record is shown. RunCommand sends imports, fee
 * rows and the stock list to the manager or the lease picker and leaves other commands to the
 * core. Line figures and the rules of saving stay in TLeaseGroupMan; the form checks the number
 * and the handler before a save.
 */
#include "lease/LeaseGroupForms.h"

#include "DB/Engine/IntfDbOp.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "basedata/organisation/RightsControl.h"
#include "lease/LeaseForms.h"
#include "lease/LeaseGroupMan.h"
#include "lease/LeasePicker.h"
#include "lease/LeaseTables.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "stock/out/StockListCommand.h"
#include "toolkit/DocRoutines.h"
#include "toolkit/FieldLimits.h"
#include "toolkit/GridRows.h"
#include "toolkit/SmallDialogs.h"

#include <QAction>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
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

using M = TDocModule;

// The words of each module: the header panel's and the document list's titles, the number's caption, the date's,
// the list's second column.
struct TGroupFormTexts {
    const char *headerTitle;
    const char *listTitle;
    const char *numberLabel;
    const char *dateLabel; // "" for none
    const char *listSecond;
    const char *listDate;
};

// The texts are static, so the reference handed out stays valid for as long as the program runs.
const TGroupFormTexts &TextsOf(TDocModule module)
{
    static const TGroupFormTexts stop{"租赁报停单", "租赁报停单据列表", "报停单号*：", "", "经办人", "日期"};
    static const TGroupFormTexts fee{"租赁其他费用单据", "租赁其他费用单据列表", "单据编号*：", "日期*：", "", "日期"};
    static const TGroupFormTexts depreciation{"折旧单据信息", "折旧单据列表", "单据编号*：", "日期*：", "名称", "日期"};
    static const TGroupFormTexts borrow{"材料借用单", "材料借用单据列表", "单据编号*：", "编辑日期*：", "名称", "时间"};
    static const TGroupFormTexts back{"材料归还单", "材料归还单据列表", "单据编号*：", "编辑日期*：", "名称", "时间"};
    switch (GroupKindOf(module)) {
    case TGroupKind::Stop: return stop;
    case TGroupKind::OtherFee: return fee;
    case TGroupKind::Depreciation: return depreciation;
    // Borrow and return share the Tool kind, so the kind cannot tell their words apart; the module
    // does so after the switch.
    case TGroupKind::Tool: break;
    }
    return module == kToolBorrow ? borrow : back;
}

} // namespace

// A virtual call made while this constructor runs reaches the overrides of this class, not those
// of a subclass. What differs between the documents must therefore hang on the module, not on an
// override in TLeaseStopForm or its siblings.
TLeaseGroupForm::TLeaseGroupForm(TDocModule module, QWidget *parent) : TLeaseFormBase(module, parent)
{
    // mid(1) drops the first letter of the class name: TLeaseStopForm in the row gives the object
    // name LeaseStopForm.
    setObjectName(QString::fromLatin1(DocModuleRow(module).formClass).mid(1));
    BuildForm();
    // In the other modules m_feeGrid stays nullptr, which is what SetManager and ClearHeader test
    // before they touch the fees.
    if (IsModule(kLeaseOtherFee))
        BuildFeePage(true);
    // the other fees and a return take no material from the docked browser: its panel stays hidden, 材料指引
    // shows the material library instead
    if (IsModule(kLeaseOtherFee) || IsModule(kToolReturn))
        PickerPanel()->hide();
    setWindowTitle(DocModuleRow(module).ModuleCaption());
    // the header panel and the document list under the module's own titles
    const TGroupFormTexts &t = TextsOf(module);
    if (auto *box = qobject_cast<QGroupBox *>(HeaderPanel()))
        box->setTitle(QString::fromUtf8(t.headerTitle));
    // The list's title is found by its text, the module caption followed by 列表. If that wording
    // changes where the label is made, nothing matches here and the title silently keeps its
    // general form.
    const QString listTitle = DocModuleRow(module).ModuleCaption() + QStringLiteral("列表");
    for (QLabel *label : findChildren<QLabel *>())
        if (label->text() == listTitle)
            label->setText(QString::fromUtf8(t.listTitle));
}

TLeaseGroupForm::~TLeaseGroupForm() = default;

TLeaseStopForm::TLeaseStopForm(QWidget *parent) : TLeaseGroupForm(kLeaseStop, parent) {}
TLeaseOtherFeeForm::TLeaseOtherFeeForm(QWidget *parent) : TLeaseGroupForm(kLeaseOtherFee, parent) {}
TDepreciationForm::TDepreciationForm(QWidget *parent) : TLeaseGroupForm(kDepreciation, parent) {}
TMatBorrowForm::TMatBorrowForm(QWidget *parent) : TLeaseGroupForm(kToolBorrow, parent) {}
TMatBackForm::TMatBackForm(QWidget *parent) : TLeaseGroupForm(kToolReturn, parent) {}

// The base call comes first because GroupManager reads the manager back through DocManager.
void TLeaseGroupForm::SetManager(shell::TWorkspaceManager *manager)
{
    TDocModuleForm::SetManager(manager);
    if (TLeaseGroupMan *man = GroupManager(); man && m_feeGrid)
        man->BindFeeGrid(m_feeGrid);
}

// Gives nullptr while no manager is set or when it is of another class, so callers test the result
// before using it.
TLeaseGroupMan *TLeaseGroupForm::GroupManager() const
{
    return qobject_cast<TLeaseGroupMan *>(DocManager());
}

// Decides both whether the name is shown and whether ExchangeHeader writes RECNAME.
bool TLeaseGroupForm::HasName() const
{
    return IsModule(kDepreciation) || IsModule(kToolBorrow) || IsModule(kToolReturn);
}

// The date's caption doubles as the switch: no first character means no date, so emptying a
// caption in TextsOf hides the field too.
bool TLeaseGroupForm::HasDate() const
{
    return *TextsOf(m_module).dateLabel != 0;
}

// Starts from the core's standard commands, takes out what the module lacks and adds its own. Each
// id added here needs its branch in RunCommand, which tells the commands apart by id alone.
QList<TDocCommand> TLeaseGroupForm::Commands() const
{
    using P = TDocCommandPlace;
    using S = TDocCommandState;
    QList<TDocCommand> commands = StandardDocCommands();
    // a group document is neither copied nor merged; only the borrow prints
    const bool prints = DocModuleRow(m_module).printA4 != 0;
    commands.removeIf([prints](const TDocCommand &c) {
        const QLatin1String id(c.id);
        return id == QLatin1String("copynew") || id == QLatin1String("merge") ||
               (!prints && (id == QLatin1String("print4") || id == QLatin1String("print3")));
    });
    if (IsModule(kLeaseStop))
        AddImportCommands(commands, {{"importlease", "导入租入单据", "", P::LineToolbar, S::Edit}});
    if (IsModule(kLeaseOtherFee)) {
        AddImportCommands(commands, {{"importlease", "导入租赁单", "", P::LineToolbar, S::Edit}});
        // These three serve the fee page. importfee has the same caption as importlease but
        // another effect: it adds one fee row, where importlease adds material lines.
        commands << TDocCommand{"addfee", "增加行", "", P::Hidden, S::Edit}
                 << TDocCommand{"delfee", "删除行", "", P::Hidden, S::Edit}
                 << TDocCommand{"importfee", "导入租赁单", "", P::Hidden, S::Edit};
    }
    if (IsModule(kToolReturn))
        AddImportCommands(commands, {{"importborrow", "加载借用材料", "", P::LineToolbar, S::Edit}});
    if (IsModule(kToolBorrow))
        out::AddStockListCommand(commands);
    return commands;
}

// The manager's FillListRow writes cells 0 to 3 by position: status, number, second text, date. A
// column without use is therefore hidden, not left out, or the cells after it would shift.
void TLeaseGroupForm::BuildListColumns(TdxTreeList *grid)
{
    const TGroupFormTexts &t = TextsOf(m_module);
    grid->addColumn(QStringLiteral("状态"))->setVisible(false);
    grid->addColumn(QStringLiteral("单号"));
    grid->addColumn(QString::fromUtf8(t.listSecond))->setVisible(*t.listSecond != 0);
    grid->addColumn(QString::fromUtf8(t.listDate));
}

void TLeaseGroupForm::BuildHeader(QGridLayout *g)
{
    const TGroupFormTexts &t = TextsOf(m_module);
    auto label = [&](const char *text, int row, int col, bool mandatory = false) {
        return HeaderLabel(g, text, row, col, mandatory);
    };
    MakeNumberControls();
    // Made between the number controls and the handler because the focus follows the order in
    // which controls are created.
    dtpDate = NewDateEdit();
    dtpDate->setObjectName(QStringLiteral("dtpDate"));
    MakeHandlerControls();

    label(t.numberLabel, 0, 0, true);
    g->addWidget(edtRecNo, 0, 1);
    label("原始单号：", 0, 2);
    g->addWidget(edtOrgRecNo, 0, 3);
    QLabel *name = label("名称：", 0, 4);
    g->addWidget(edtName, 0, 5);
    // The name edit exists in each module and is merely hidden, so ClearHeader, ExchangeHeader and
    // PrintVariables can use it without a test.
    name->setVisible(HasName());
    edtName->setVisible(HasName());
    label("经 办 人*：", 1, 0, true);
    g->addWidget(FieldWithButton(edtHandled, btnHandled), 1, 1);
    QLabel *date = label(HasDate() ? t.dateLabel : "", 1, 2, true);
    g->addWidget(dtpDate, 1, 3);
    date->setVisible(HasDate());
    dtpDate->setVisible(HasDate());
    ConnectHandlerPicker(btnHandled, edtHandled);
    toolkit::LimitToColumns(TLeaseGroupHeader::staticMetaObject, {{edtOrgRecNo, QStringLiteral("OrgRecNo")},
                                                                  {edtName, QStringLiteral("RecName")},
                                                                  {edtHandled, QStringLiteral("Handled")}});
}

void TLeaseGroupForm::BuildLineColumns(TdxTreeList *grid)
{
    // The columns must exist before the handlers are attached: LeaseGroupColumns gives positions
    // in the order DefineLineColumns adds them. Handlers are set for each module, also on columns
    // it hides.
    TLeaseGroupMan::DefineLineColumns(grid, m_module);
    const TLeaseGroupColumns &c = LeaseGroupColumns();
    grid->column(c.ResNo)->OnButtonClick = [this](TdxTreeList *, TdxTreeListNode *, int) {
        Run(QStringLiteral("guide"));
    };
    // Copied into the handler by value, since the click comes long after this function has
    // returned.
    const int depot = c.LibNo;
    grid->column(depot)->OnButtonClick = [this, depot](TdxTreeList *, TdxTreeListNode *node, int) {
        GuardUi([&] { PickDepotIntoLine(depot, node); });
    };
    grid->column(c.Handled)->OnButtonClick = [this](TdxTreeList *, TdxTreeListNode *node, int) {
        GuardUi([&] { ChooseLineHandler(node); });
    };
    // ToggleStop reads the box as already changed. Ticked on 10 May for a stop begun on 3 May, it
    // sets the end to 10 May and the days to 7; unticking leaves both as they are.
    grid->column(c.Stopped)->OnToggleClick = [this](TdxTreeList *, TdxTreeListNode *node, int) {
        GuardUi([&] {
            if (TLeaseGroupMan *man = GroupManager())
                man->ToggleStop(node);
        });
    };
}

void TLeaseGroupForm::ChooseLineHandler(TdxTreeListNode *node)
{
    TLeaseGroupMan *man = GroupManager();
    if (!man || !man->DbOp() || m_status == shell::esNone || !node)
        return;
    // the handlers of the stored borrow and return lines
    QString handler;
    // The query has no project condition, so handlers from other projects are offered too. A
    // cancelled or blank choice leaves the lines untouched.
    if (!toolkit::ChooseFromList(man->DbOp(),
                                 QStringLiteral("SELECT DISTINCT HANDLED FROM tbMatBorrowDetail WHERE HANDLED IS NOT "
                                                "NULL AND HANDLED<>'' ORDER BY HANDLED"),
                                 handler, this) ||
        handler.trimmed().isEmpty())
        return;
    const int column = LeaseGroupColumns().Handled;
    TdxTreeList *lines = LineGrid();
    // Yes overwrites the handler of each line, including those already filled; another answer
    // changes the clicked line alone.
    if (AskBox(QStringLiteral("是否填写到全部明细？")) == mrYes)
        for (int i = 0; i < lines->count(); ++i)
            lines->item(i)->setValue(column, handler.trimmed());
    else
        node->setValue(column, handler.trimmed());
    lines->refresh();
}

void TLeaseGroupForm::RegisterRights(organisation::TRightsControlList &r)
{
    // the module's rights "ZLBT1" ... "ZLBT9" (the row names the group's code)
    const QString groupName = IsModule(kToolReturn)     ? QStringLiteral("工具借用归还单")
                              : IsModule(kDepreciation) ? QStringLiteral("材料折旧单")
                              : IsModule(kLeaseStop)    ? QStringLiteral("材料租赁报停单")
                                                        : DocModuleRow(m_module).Caption();
    RegisterLeaseRights(r, *this, DocModuleRow(m_module).RightsGroup(), groupName);
}

void TLeaseGroupForm::ClearHeader()
{
    for (QLineEdit *e : {edtRecNo, edtOrgRecNo, edtName, edtHandled})
        e->clear();
    // The server's date is preferred so that workstations agree; the local clock steps in when no
    // valid date comes back.
    const QDate today = toolkit::GetServerDateTime(DocManager() ? DocManager()->DbOp() : nullptr, false).date();
    dtpDate->setDate(today.isValid() ? today : QDate::currentDate());
    // Fee rows belong to the document shown, so they go together with its header.
    if (TLeaseGroupMan *man = GroupManager(); man && m_feeGrid)
        man->Fees().Clear();
}

void TLeaseGroupForm::EnableHeader(bool enabled)
{
    for (QWidget *w : std::initializer_list<QWidget *>{edtOrgRecNo, edtName, edtHandled, btnHandled})
        w->setEnabled(enabled);
    // the number is given; the fees' date is the record's, the others' date is not stored
    edtRecNo->setEnabled(false);
    dtpDate->setEnabled(false);
}

// Presets only: the paper number starts as the document's own number, the name as the next row
// number of the list, the handler as the user. The user can overwrite them.
void TLeaseGroupForm::StartNewDocument(const QString &number)
{
    edtOrgRecNo->setText(number);
    if (HasName())
        edtName->setText(toolkit::NextRowNumber(DocumentGrid()));
    edtHandled->setText(DocManager()->UserName());
}

// Direction 0 writes the edits into the record; another value shows the record and loads its lines
// and fees. The date is not written back. False is returned only for a missing record.
bool TLeaseGroupForm::ExchangeHeader(int direction, db::TIoObject *h)
{
    if (!h)
        return false;
    if (direction == 0) {
        h->SetValue(QStringLiteral("RECNO"), edtRecNo->text().trimmed());
        h->SetValue(QStringLiteral("ORGRECNO"), edtOrgRecNo->text().trimmed());
        if (HasName())
            h->SetValue(QStringLiteral("RECNAME"), edtName->text().trimmed());
        h->SetValue(QStringLiteral("HANDLED"), edtHandled->text().trimmed());
        return true;
    }
    edtRecNo->setText(h->Value(QStringLiteral("RECNO")).toString());
    edtOrgRecNo->setText(h->Value(QStringLiteral("ORGRECNO")).toString());
    edtName->setText(h->Value(QStringLiteral("RECNAME")).toString());
    edtHandled->setText(h->Value(QStringLiteral("HANDLED")).toString());
    if (IsModule(kLeaseOtherFee)) {
        // A record without a valid LEASEDATE leaves the date on screen as it was.
        const QDateTime leased = h->Value(QStringLiteral("LEASEDATE")).toDateTime();
        if (leased.isValid())
            dtpDate->setDate(leased.date());
    }
    // Lines and fees are loaded by the record's number as stored, not by the trimmed text of the
    // edit.
    const QString number = h->Value(QStringLiteral("RECNO")).toString();
    DocManager()->LoadLines(number);
    if (TLeaseGroupMan *man = GroupManager())
        man->LoadFees(number);
    return true;
}

bool TLeaseGroupForm::CheckDocument()
{
    // the header's mandatory fields asked for in the manager's words (its save refuses them too)
    TLeaseGroupMan *man = GroupManager();
    // The number edit is disabled, so this refusal sets no focus, unlike the one for the handler.
    if (man && edtRecNo->text().trimmed().isEmpty()) {
        HintBox(man->MissingNumberText());
        return false;
    }
    if (edtHandled->text().trimmed().isEmpty()) {
        HintBox(QStringLiteral("请输入经 办 人"));
        edtHandled->setFocus();
        return false;
    }
    return true;
}

// Runs after the save because the count is taken from the stored rows. With three fee rows, one
// naming a lease of another project, the hint reports 1; the document stays saved.
void TLeaseGroupForm::DocumentSaved()
{
    TLeaseGroupMan *man = GroupManager();
    if (!man || !IsModule(kLeaseOtherFee))
        return;
    if (const int none = man->FeesOfNoLease(edtRecNo->text().trimmed()); none > 0)
        HintBox(TLeaseGroupMan::FeesOfNoLeaseText.arg(none));
}

QList<QPair<QString, QString>> TLeaseGroupForm::PrintVariables()
{
    const QString number = edtRecNo->text().trimmed();
    QList<QPair<QString, QString>> v = {
        {QStringLiteral("单号"), number},
        {QStringLiteral("原始单号"), edtOrgRecNo->text().trimmed()},
        {QStringLiteral("单据名称"), edtName->text().trimmed()},
        {QStringLiteral("经办人"), edtHandled->text().trimmed()},
        {QStringLiteral("日期"), dtpDate->date().toString(QStringLiteral("yyyy-MM-dd"))},
        {QStringLiteral("操作员"), DocumentMaker()}};
    // Without a project number, neither project variable is passed to the print.
    if (organisation::TProjectInfo *p = DocManager()->Project(); p && !p->ProNo.isEmpty())
        v << QPair<QString, QString>{QStringLiteral("工程编号"), p->ProNo}
          << QPair<QString, QString>{QStringLiteral("工程名称"), p->Name};
    v << QPair<QString, QString>{
        QStringLiteral("审批信息"),
        toolkit::GetAuditInfoText(DocModuleRow(m_module).ApprovalId(), number, DocManager()->DbOp())};
    return v;
}

void TLeaseGroupForm::ImportLines(bool feePage)
{
    TLeaseGroupMan *man = GroupManager();
    if (!man || !man->DbOp() || m_status == shell::esNone)
        return;
    // Passed to the picker, which hands the chosen records back through it. It keeps plain
    // pointers to the form and the manager, so both must still exist when it is called.
    const auto picked = [this, man, feePage](QObject *, const materials::TResRecArray &records) {
        GuardUi([&] {
            if (feePage) {
                // one fee row for the lease document handed over; name, kind and amount are typed
                if (m_status != shell::esNone && !records.isEmpty())
                    man->Fees().AddRow(records.first().SourceNo.trimmed());
                return;
            }
            man->ImportLines(QList<materials::TResRec>(records.begin(), records.end()));
        });
    };
    // A stop takes lease-in lines only and a return takes borrow lines; the last branch serves
    // both pages of the other fees.
    if (IsModule(kLeaseStop))
        PickLeaseInLines(*man->DbOp(), man->ProjectNo(), QString(), QString(), picked);
    else if (IsModule(kToolReturn))
        PickBorrowLines(*man->DbOp(), man->ProjectNo(), picked);
    else
        PickLeaseLines(*man->DbOp(), man->ProjectNo(), picked);
}

// True means the command is done; false passes it on to the core.
bool TLeaseGroupForm::RunCommand(const QString &id)
{
    TLeaseGroupMan *man = GroupManager();
    if (!man)
        return false;
    // True comes back only when the approval is refused, which ends the command here. Otherwise
    // false lets the core carry it out, so this branch must not return true for an accepted one.
    if (id == QLatin1String("audit") || id == QLatin1String("unaudit"))
        return RefusesApprovalCommand(id == QLatin1String("audit"), man->FocusedHeader(), false);
    if (id == QLatin1String("importlease") || id == QLatin1String("importborrow"))
        ImportLines(false);
    else if (id == QLatin1String("importfee"))
        ImportLines(true);
    else if (out::IsStockListCommand(id))
        out::ShowStockList(man);
    else if (!RunFeeCommand(id, man->Fees()))
        return false;
    return true;
}

} // namespace senvara::lease
