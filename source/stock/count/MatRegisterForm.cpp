/*
 * Runs the document form for two modules, the opening stock registration and the opening stock
 * entry, which IsEntry tells apart; the entry has fewer commands and registers no rights. The form
 * holds the header fields, while the manager in m_reg loads the lines, keeps the default depot and
 * changes batch prices. ExchangeHeader moves the header between the fields and a TMatReg record,
 * and on showing a record it also has the manager load that document's lines. The manager is set
 * through SetManager, so code that uses m_reg first tests it for null.
 */
#include "stock/count/MatRegisterForm.h"

#include "basedata/organisation/ProjectInfoTable.h"
#include "basedata/organisation/RightsControl.h"
#include "document/FigureRights.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "shell/DocumentMan.h"
#include "stock/count/MatRegTables.h"
#include "stock/count/MatRegisterMan.h"
#include "toolkit/FieldLimits.h"
#include "toolkit/GridRows.h"

#include <QAction>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTime>

using namespace senvara::platform;
using namespace senvara::document;

namespace senvara::count {

namespace {

QPushButton *PickButton(QWidget *parent)
{
    auto *b = new QPushButton(QStringLiteral("..."), parent);
    b->setMaximumWidth(30);
    return b;
}

} // namespace

TMatRegisterForm::TMatRegisterForm(TDocModule module, QWidget *parent) : TDocModuleForm(module, parent)
{
    setObjectName(IsEntry() ? QStringLiteral("InitStockForm") : QStringLiteral("MatRegisterForm"));
    // Has to come before the connects and column handlers below, which use the buttons made in
    // BuildHeader and the columns of the line grid.
    BuildForm();
    setWindowTitle(DocModuleRow(module).ModuleCaption());
    connect(btnHandled, &QPushButton::clicked, this, Guarded([this] {
                QString id, name;
                if (Workspace() && Workspace()->PickEmployee(id, name))
                    edtHandled->setText(name);
            }));
    connect(btnProNo, &QPushButton::clicked, this, Guarded([this] {
                QString proNo, name;
                if (Workspace() && Workspace()->PickProject(proNo, name))
                    edtProNo->setText(proNo);
            }));
    connect(btnLibNo, &QPushButton::clicked, this, Guarded([this] {
                QString libNo, name;
                // A cancelled pick leaves the depot field, the manager's default and the lines as
                // they were.
                if (!Workspace() || !Workspace()->PickDepot(libNo, name))
                    return;
                edtLibNo->setText(libNo);
                if (m_reg)
                    m_reg->SetDefaultDepot(libNo);
                // The header depot is also written to the depot column of the lines, replacing a
                // depot picked for a single line earlier; a line that needs another depot is set
                // after the header.
                toolkit::FillColumn(LineGrid(), rcLibNo, libNo);
            }));
    LineGrid()->column(rcLibNo)->OnButtonClick = [this](TdxTreeList *, TdxTreeListNode *, int) {
        GuardUi([this] { PickDepotIntoLine(rcLibNo); });
    };
    // The button in the material code column starts the same command as the guide action, so both
    // ways of adding materials share one path.
    LineGrid()->column(rcResCode)->OnButtonClick = [this](TdxTreeList *, TdxTreeListNode *, int) {
        Run(QStringLiteral("guide"));
    };
    // the registration's lines offer 增加行 / 删除行 on their context menu too
    if (!IsEntry())
        SetLinePopup({{QStringLiteral("增加材料"), QStringLiteral("addline")},
                      {QStringLiteral("删除材料"), QStringLiteral("delline")}});
}

TMatRegisterForm::~TMatRegisterForm() = default;

QList<TDocCommand> TMatRegisterForm::Commands() const
{
    QList<TDocCommand> commands;
    // The ids are C strings, so they are compared by content with qstrcmp; == would compare
    // pointers. A standard command not named here is passed on in its usual order.
    for (const TDocCommand &c : StandardDocCommands()) {
        // opening stock has no approval and no carbon-copy print; the entry prints nothing
        if (qstrcmp(c.id, "audit") == 0 || qstrcmp(c.id, "unaudit") == 0 || qstrcmp(c.id, "print3") == 0 ||
            qstrcmp(c.id, "copynew") == 0 || (IsEntry() && qstrcmp(c.id, "print4") == 0))
            continue;
        commands << c;
    }
    // the entry books on the default batch, whose price is no batch price of its own
    if (!IsEntry())
        commands << TDocCommand{"adjustprice", "调价", "", TDocCommandPlace::LineToolbar, TDocCommandState::Always};
    return commands;
}

// Lays the fields out in three rows. Row 0 leaves column 2 empty because row 1 has the depot's
// pick button there, which keeps the later columns aligned. The number and project fields get no
// length limit, as EnableHeader keeps them closed to typing.
void TMatRegisterForm::BuildHeader(QGridLayout *layout)
{
    QWidget *box = layout->parentWidget();
    edtRecNo = new QLineEdit(box);
    edtHandled = new QLineEdit(box);
    btnHandled = PickButton(box);
    dtpInDate = new QDateEdit(QDate::currentDate(), box);
    dtpInDate->setCalendarPopup(true);
    dtpInDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    mmoRemark = new QPlainTextEdit(box);
    mmoRemark->setMaximumHeight(48);
    edtLibNo = new QLineEdit(box);
    btnLibNo = PickButton(box);
    edtProNo = new QLineEdit(box);
    btnProNo = PickButton(box);
    layout->addWidget(new QLabel(QStringLiteral("登记编号："), box), 0, 0);
    layout->addWidget(edtRecNo, 0, 1);
    layout->addWidget(new QLabel(QStringLiteral("经 办 人："), box), 0, 3);
    layout->addWidget(edtHandled, 0, 4);
    layout->addWidget(btnHandled, 0, 5);
    layout->addWidget(new QLabel(QStringLiteral("登记日期："), box), 0, 6);
    layout->addWidget(dtpInDate, 0, 7);
    layout->addWidget(new QLabel(QStringLiteral("仓库编号："), box), 1, 0);
    layout->addWidget(edtLibNo, 1, 1);
    layout->addWidget(btnLibNo, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("工程编号："), box), 1, 3);
    layout->addWidget(edtProNo, 1, 4);
    layout->addWidget(btnProNo, 1, 5);
    layout->addWidget(new QLabel(QStringLiteral("备    注："), box), 2, 0);
    layout->addWidget(mmoRemark, 2, 1, 1, 7);
    // typed texts fit their columns
    toolkit::LimitToColumns(TMatReg::staticMetaObject, {{edtHandled, QStringLiteral("Handled")},
                                                        {mmoRemark, QStringLiteral("Remark")},
                                                        {edtLibNo, QStringLiteral("LibNo")}});
}

void TMatRegisterForm::BuildLineColumns(TdxTreeList *grid)
{
    SetupMatRegLineGrid(*grid);
}

void TMatRegisterForm::BuildListColumns(TdxTreeList *grid)
{
    // Hidden but still counted: the registration number is column 1, not 0.
    grid->addColumn(QStringLiteral("状态"))->setVisible(false);
    grid->addColumn(QStringLiteral("登记编号"));
    grid->addColumn(QStringLiteral("经办人"));
    grid->addColumn(QStringLiteral("登记日期"));
}

// The first right is the group entry and has no control; the command rights that follow are tied
// to the actions of this form, and the last two to the price and amount columns of the line grid.
void TMatRegisterForm::RegisterRights(organisation::TRightsControlList &rights)
{
    if (IsEntry())
        return; // the entry has no rights of its own
    rights.AddRight(QStringLiteral("MatReg250"), QStringLiteral("材料期初登记"), nullptr, QStringLiteral("-1"));
    rights.AddRight(QStringLiteral("MatReg251"), QStringLiteral("新增"), Command(QStringLiteral("new")), QString());
    rights.AddRight(QStringLiteral("MatReg252"), QStringLiteral("修改"), Command(QStringLiteral("alter")), QString());
    rights.AddRight(QStringLiteral("MatReg253"), QStringLiteral("保存"), Command(QStringLiteral("save")), QString());
    rights.AddRight(QStringLiteral("MatReg254"), QStringLiteral("删除"), Command(QStringLiteral("delete")), QString());
    rights.AddRight(QStringLiteral("MatReg255"), QStringLiteral("导出Excel"), Command(QStringLiteral("exportexcel")),
                    QString());
    document::AddFigureRight(rights, m_module, document::TFigure::Price, LineGrid(), rcPrice);
    document::AddFigureRight(rights, m_module, document::TFigure::Amount, LineGrid(), rcTotal);
}

// Takes the given manager if it is of the right class, otherwise creates one that the form owns
// through m_own. m_reg only points to the manager in use, and it stays null when there is neither
// a fitting manager nor a workspace.
void TMatRegisterForm::SetManager(shell::TWorkspaceManager *manager)
{
    m_reg = qobject_cast<TMatRegisterMan *>(manager);
    if (!m_reg && Workspace()) {
        m_own = std::make_unique<TMatRegisterMan>(*Workspace(), m_module);
        m_reg = m_own.get();
    }
    TDocModuleForm::SetManager(m_reg);
}

void TMatRegisterForm::ReloadModule()
{
    // The manager works in the open project (the docked picker's project); a new registration still starts
    // without project and depot (StartNewDocument).
    if (m_reg && Workspace() && (m_own || !m_reg->Project()))
        m_reg->SetProject(Workspace()->CurrentProject());
    TDocModuleForm::ReloadModule();
}

QString TMatRegisterForm::DocNo() const
{
    return edtRecNo->text();
}

void TMatRegisterForm::SetDocNo(const QString &number)
{
    edtRecNo->setText(number);
}

// The base call comes first, since the number and project fields must end up disabled even when
// the rest of the header is opened. The number arrives through SetDocNo and the project through
// its pick button.
void TMatRegisterForm::EnableHeader(bool enabled)
{
    TDocModuleForm::EnableHeader(enabled);
    edtRecNo->setEnabled(false);
    edtProNo->setEnabled(false);
}

void TMatRegisterForm::ClearHeader()
{
    edtRecNo->clear();
    edtHandled->clear();
    mmoRemark->clear();
    edtProNo->clear();
    edtLibNo->clear();
    dtpInDate->setDate(QDate::currentDate());
}

void TMatRegisterForm::StartNewDocument(const QString &)
{
    // a registration names its own project and depot: both start empty (the registration list holds every
    // project's), the clerk picks them, and the lines take no depot until one is picked
    if (m_reg) {
        edtHandled->setText(m_reg->UserName());
        // Replaces the default depot that showing an earlier document left in the manager; without
        // this, lines of the new registration could take that document's depot.
        m_reg->SetDefaultDepot(edtLibNo->text().trimmed());
    }
}

// Direction 0 reads the fields into the record, any other value shows the record in the fields.
// Returns false for a record of another class, with nothing changed. The user and the save times
// are not touched here.
bool TMatRegisterForm::ExchangeHeader(int direction, db::TIoObject *header)
{
    auto *r = qobject_cast<TMatReg *>(header);
    if (!r)
        return false;
    if (direction == 0) {
        r->RecNo = edtRecNo->text().trimmed();
        r->ProNo = edtProNo->text().trimmed();
        r->LibNo = edtLibNo->text().trimmed();
        // Only the day is kept; the time of day that the TMatReg constructor put in is replaced by
        // midnight.
        r->RegDate = QDateTime(dtpInDate->date(), QTime(0, 0));
        r->Handled = edtHandled->text().trimmed();
        r->Remark = mmoRemark->toPlainText();
        return true;
    }
    edtRecNo->setText(r->RecNo);
    edtProNo->setText(r->ProNo);
    edtLibNo->setText(r->LibNo);
    dtpInDate->setDate(r->RegDate.date());
    edtHandled->setText(r->Handled);
    mmoRemark->setPlainText(r->Remark);
    if (m_reg) {
        // Set together with the fields, so that the manager's default depot matches the document
        // shown.
        m_reg->SetDefaultDepot(r->LibNo);
        m_reg->LoadLines(r->RecNo);
    }
    return true;
}

// Stops at the first missing field and shows only its message, so the order of the list is the
// order in which the clerk is asked.
bool TMatRegisterForm::CheckDocument()
{
    const QList<std::pair<QLineEdit *, const char *>> required = {
        {edtRecNo, "单据编号有误，请取消此单据重新增加！"},
        {edtProNo, "请选择工程编号！"},
        {edtLibNo, "请选择仓库编号！"},
        {edtHandled, "请输入经办人！"},
    };
    for (const auto &[edit, message] : required) {
        // Trimmed as in ExchangeHeader: a field holding only blanks would be stored empty, so it
        // counts as missing.
        if (edit->text().trimmed().isEmpty()) {
            HintBox(QString::fromUtf8(message));
            return false;
        }
    }
    if (!dtpInDate->date().isValid()) {
        HintBox(QStringLiteral("请选择登记日期! "));
        return false;
    }
    // the lines are the manager's save's to check
    return m_reg != nullptr;
}

// Changes the price of the batch behind the focused line. It needs a form that is not being
// edited, a focused document and a focused material line, and it asks for confirmation before the
// price is entered.
void TMatRegisterForm::AdjustBatchPrice()
{
    if (!m_reg)
        return;
    if (EditStatus() != shell::esNone) {
        HintBox(QStringLiteral("编辑状态，不允许修改！"));
        return;
    }
    if (!m_reg->FocusedHeader()) {
        HintBox(QStringLiteral("请在左边列表,选中一行,再操作！"));
        return;
    }
    TdxTreeListNode *node = LineGrid()->focusedNode();
    if (!node || !qobject_cast<TMatRegDetail *>(node->record())) {
        HintBox(QStringLiteral("请选中一行材料 再操作！"));
        return;
    }
    if (AskBox(QStringLiteral("本操作将替换用到此批次材料的所有单价(建议先备份数据)，是否继续？")) != mrYes)
        return;
    double price = 0;
    for (int round = 0; round < 100; ++round) {
        // Declared inside the loop, so each new attempt starts with an empty input. Cancelling the
        // input leaves without a change.
        QString text;
        if (!InputBox(QStringLiteral("修改价格"), QStringLiteral("期初登记单价"), text))
            return;
        bool ok = false;
        price = text.trimmed().toDouble(&ok);
        if (ok)
            break;
        HintBox(QStringLiteral("请输入数值！"));
        // The last failed attempt must leave here, because falling out of the loop would pass on
        // the 0 that a failed conversion returns.
        if (round == 99)
            return;
    }
    // The log entry is written only after the manager reports success; on failure its own text is
    // shown if it has one.
    if (const document::TDocResult r = m_reg->AdjustBatchPrice(price); r.IsDone()) {
        m_reg->WriteLog(QStringLiteral("调整单价！"));
        HintBox(QStringLiteral("修改成功"));
    } else {
        HintBox(r.text.isEmpty() ? QStringLiteral("修改失败") : r.text);
    }
}

// True means that the id belongs to this form, even if the user cancelled the price change; false
// leaves the command to the caller.
bool TMatRegisterForm::RunCommand(const QString &id)
{
    if (id == QLatin1String("adjustprice")) {
        // The action stays disabled while the dialogs of the price change are open, so it cannot
        // be started a second time meanwhile.
        if (QAction *a = Command(id))
            a->setEnabled(false);
        AdjustBatchPrice();
        if (QAction *a = Command(id))
            a->setEnabled(true);
        return true;
    }
    return false;
}

// Takes the values from the fields as they stand on screen, not from the stored record. The header
// shows only the project number, so the name is looked up through the manager and stays empty
// without one.
QList<QPair<QString, QString>> TMatRegisterForm::PrintVariables()
{
    const QString projectName = m_reg ? m_reg->ProjectName(edtProNo->text()) : QString();
    return {{QStringLiteral("登记单号"), edtRecNo->text().trimmed()},
            {QStringLiteral("仓库编号"), edtLibNo->text().trimmed()},
            {QStringLiteral("经办人"), edtHandled->text().trimmed()},
            {QStringLiteral("登记日期"), dtpInDate->date().toString(QStringLiteral("yyyy-MM-dd"))},
            {QStringLiteral("备注"), mmoRemark->toPlainText().trimmed()},
            {QStringLiteral("工程编号"), edtProNo->text()},
            {QStringLiteral("工程名称"), projectName}};
}

} // namespace senvara::count
