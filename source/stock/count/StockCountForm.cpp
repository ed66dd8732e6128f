/*
 * Runs the stock count document on the shared document-form base: the overrides supply header
 * fields, columns, commands and checks, while storage goes to a count manager that the form owns.
 * SetManager creates that manager, ReloadModule gives it the current project and docks the
 * material guide, and ExchangeHeader moves a header between the fields and a TCheck. Project and
 * depot together form the count's place, which is handed to the manager before steps that depend
 * on it, such as filling book quantities. The stock grid below the lines is read for the same
 * place and feeds lines by double-click or in bulk.
 */
#include "stock/count/StockCountForm.h"

#include "DB/Engine/IntfDbOp.h"
#include "basedata/materials/MaterialPicker.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "basedata/organisation/RightsControl.h"
#include "platform/core/EditEntry.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "shell/DocumentMan.h"
#include "stock/count/CountLines.h"
#include "stock/count/CountMan.h"
#include "stock/count/CountTables.h"
#include "toolkit/DocRoutines.h"
#include "toolkit/ExportToExcel.h"
#include "toolkit/FieldLimits.h"
#include "toolkit/ImportExcelDlg.h"

#include <QAction>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTime>
#include <QVBoxLayout>

using namespace senvara::platform;
using namespace senvara::document;

namespace senvara::count {

namespace {

// Recolours the label through its own palette, so other labels keep their text colour; red marks
// the header fields that must be filled.
QLabel *Required(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, Qt::red);
    label->setPalette(p);
    return label;
}

QPushButton *PickButton(QWidget *parent)
{
    auto *b = new QPushButton(QStringLiteral("..."), parent);
    b->setMaximumWidth(30);
    return b;
}

} // namespace

TStockCountForm::TStockCountForm(QWidget *parent) : TDocModuleForm(TDocModule::StockCount, parent)
{
    setObjectName(QStringLiteral("StockCountForm"));
    // Has to run before the connects below, which need the buttons created in BuildHeader. It is
    // called here and not in the base constructor because overrides of this class are only reached
    // once the base part is complete.
    BuildForm();
    setWindowTitle(QStringLiteral("库存盘点"));

    // Below the lines: the stock of the count's project and depot, and the material guide.
    auto *bottomLayout = new QVBoxLayout(PickerPanel());
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    m_bottom = new QTabWidget(PickerPanel());
    auto *stockView = new TdxTreeListView(m_bottom);
    stockView->setObjectName(QStringLiteral("tlStock"));
    tlStock = stockView->grid();
    SetupCountStockGrid(*tlStock);
    m_bottom->addTab(stockView, QStringLiteral("库存"));
    m_guidePage = new QWidget(m_bottom);
    m_bottom->addTab(m_guidePage, QStringLiteral("材料指引"));
    bottomLayout->addWidget(m_bottom);
    auto *stockPopup = new QMenu(this);
    // Commands() places this command as hidden, so the popup menu of the stock grid is where it is
    // offered.
    stockPopup->addAction(Command(QStringLiteral("addall")));
    tlStock->setPopupMenu(stockPopup);
    tlStock->OnDblClick = [this](TdxTreeList *) { GuardUi([this] { AddFocusedStockRow(); }); };

    connect(btnCheckUser, &QPushButton::clicked, this, Guarded([this] {
                QString id, name;
                // Only the name is kept, because the header stores the counter as text in Workers;
                // the employee's ID is dropped.
                if (Workspace() && Workspace()->PickEmployee(id, name))
                    edtCheckUser->setText(name);
            }));
    connect(btnLibNo, &QPushButton::clicked, this, Guarded([this] {
                QString libNo, name;
                if (Workspace() && Workspace()->PickDepot(libNo, name)) {
                    edtLibNo->setText(libNo);
                    // A new depot means a new place, so the stock shown for the old one has to be
                    // replaced at once.
                    LoadStockGrid();
                }
            }));
    connect(btnItemNo, &QPushButton::clicked, this, Guarded([this] {
                QString proNo, name;
                if (Workspace() && Workspace()->PickProject(proNo, name)) {
                    edtItemNo->setText(proNo);
                    // The field holds the project number only; the name is remembered here for
                    // PrintVariables.
                    m_projectName = name;
                    LoadStockGrid();
                }
            }));
}

TStockCountForm::~TStockCountForm() = default;

QList<TDocCommand> TStockCountForm::Commands() const
{
    using P = TDocCommandPlace;
    using S = TDocCommandState;
    QList<TDocCommand> commands;
    for (TDocCommand c : StandardDocCommands()) {
        // The ids are compared by their characters, as comparing the pointers would not reliably
        // match equal texts.
        if (qstrcmp(c.id, "copynew") == 0 || qstrcmp(c.id, "merge") == 0)
            continue;
        // The count's prints answer in every state: while editing, or without lines, they say why they do not
        // print (the core's print path words it by PrintTexts).
        if (qstrcmp(c.id, "print4") == 0 || qstrcmp(c.id, "print3") == 0)
            c.state = S::Always;
        commands << c;
    }
    // The export only reads the lines and so answers in every state, while the other two change
    // lines and are limited to editing.
    commands << TDocCommand{"exportbad", "导出非法材料", "", P::LineToolbar, S::Always}
             << TDocCommand{"syncqty", "填写库存数量", "", P::LineToolbar, S::Edit}
             << TDocCommand{"addall", "添加全部到明细", "", P::Hidden, S::Edit};
    return commands;
}

void TStockCountForm::BuildHeader(QGridLayout *layout)
{
    QWidget *box = layout->parentWidget();
    edtCheckNo = new QLineEdit(box);
    edtCheckNo->setObjectName(QStringLiteral("edtCheckNo"));
    edtCheckUser = new QLineEdit(box);
    btnCheckUser = PickButton(box);
    edtLibNo = new QLineEdit(box);
    btnLibNo = PickButton(box);
    platform::MakePickerField(edtLibNo, btnLibNo);
    edtItemNo = new QLineEdit(box);
    btnItemNo = PickButton(box);
    platform::MakePickerField(edtItemNo, btnItemNo);
    dtpCheckDate = new QDateEdit(QDate::currentDate(), box);
    dtpCheckDate->setCalendarPopup(true);
    dtpCheckDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    memRemark = new QPlainTextEdit(box);
    memRemark->setMaximumHeight(48);
    // Label, field and picker button take columns 0 to 2 and again 3 to 5. Column 2 stays empty in
    // the first row because the number has no picker, the date uses columns 6 and 7, and the
    // remark spans columns 1 to 7 of its row.
    layout->addWidget(Required(QStringLiteral("单据编号*："), box), 0, 0);
    layout->addWidget(edtCheckNo, 0, 1);
    layout->addWidget(Required(QStringLiteral("盘 点 人*："), box), 0, 3);
    layout->addWidget(edtCheckUser, 0, 4);
    layout->addWidget(btnCheckUser, 0, 5);
    layout->addWidget(Required(QStringLiteral("盘点日期*："), box), 0, 6);
    layout->addWidget(dtpCheckDate, 0, 7);
    layout->addWidget(Required(QStringLiteral("目标仓库*："), box), 1, 0);
    layout->addWidget(edtLibNo, 1, 1);
    layout->addWidget(btnLibNo, 1, 2);
    layout->addWidget(Required(QStringLiteral("目标项目*："), box), 1, 3);
    layout->addWidget(edtItemNo, 1, 4);
    layout->addWidget(btnItemNo, 1, 5);
    layout->addWidget(new QLabel(QStringLiteral("备     注："), box), 2, 0);
    layout->addWidget(memRemark, 2, 1, 1, 7);
    // typed texts fit their columns
    toolkit::LimitToColumns(TCheck::staticMetaObject, {{edtCheckUser, QStringLiteral("Workers")},
                                                       {memRemark, QStringLiteral("Remark")},
                                                       {edtLibNo, QStringLiteral("LibNo")}});
}

void TStockCountForm::BuildLineColumns(TdxTreeList *grid)
{
    SetupCountLineGrid(*grid);
}

void TStockCountForm::BuildListColumns(TdxTreeList *grid)
{
    // The hidden state column has to stay first: ShowStoredCount reads the count number from
    // column 1.
    grid->addColumn(QStringLiteral("状态"))->setVisible(false);
    grid->addColumn(QStringLiteral("单据编号"));
    grid->addColumn(QStringLiteral("项目名称"));
    grid->addColumn(QStringLiteral("盘点人"));
    grid->addColumn(QStringLiteral("时间"));
    grid->addColumn(QStringLiteral("备注"));
}

void TStockCountForm::RegisterRights(organisation::TRightsControlList &rights)
{
    rights.AddRight(QStringLiteral("370"), QStringLiteral("材料盘点单"), nullptr, QStringLiteral("-1"));
    rights.AddRight(QStringLiteral("371"), QStringLiteral("新增"), Command(QStringLiteral("new")), QString());
    rights.AddRight(QStringLiteral("372"), QStringLiteral("修改"), Command(QStringLiteral("alter")), QString());
    rights.AddRight(QStringLiteral("372-1"), QStringLiteral("保存"), Command(QStringLiteral("save")), QString());
    rights.AddRight(QStringLiteral("373"), QStringLiteral("删除"), Command(QStringLiteral("delete")), QString());
    // One right governs both print commands, so it is registered once for each of them.
    rights.AddRight(QStringLiteral("374"), QStringLiteral("打印"), Command(QStringLiteral("print4")), QString());
    rights.AddRight(QStringLiteral("374"), QStringLiteral("打印"), Command(QStringLiteral("print3")), QString());
    rights.AddRight(QStringLiteral("374-1"), QStringLiteral("审核"), Command(QStringLiteral("audit")), QString());
    rights.AddRight(QStringLiteral("374-2"), QStringLiteral("返审核"), Command(QStringLiteral("unaudit")), QString());
    rights.AddRight(QStringLiteral("374-3"), QStringLiteral("审核控制"), nullptr, QString());
}

// Creates the count manager on the first call that finds a workspace and gives it to the base in
// place of the argument. Without a workspace the base receives null and the grid handlers below
// are not set.
void TStockCountForm::SetManager(shell::TWorkspaceManager *manager)
{
    if (!m_count && Workspace())
        m_count = std::make_unique<TCountMan>(*Workspace());
    TDocModuleForm::SetManager(m_count.get());
    if (!m_count)
        return;
    TdxTreeList *lines = LineGrid();
    // A save changed the stock of the count's place: the stock below the lines shows it.
    m_count->OnStockChanged = [this] { GuardUi([this] { LoadStockGrid(); }); };
    // The handler already on the grid is kept in the closure and called first, so the row is
    // recalculated from the values it leaves behind. Assigning a new handler without that call
    // would drop its work.
    auto edited = lines->OnEdited;
    lines->OnEdited = [edited](TdxTreeList *g, TdxTreeListNode *node, int column) {
        if (edited)
            edited(g, node, column);
        RecalcCountRow(node);
    };
    // Typing a number, name or specification narrows the stock below to what matches.
    lines->OnEditChange = [this](TdxTreeList *, TdxTreeListNode *, int column, const QString &text) {
        // Maps the line columns that can narrow the stock to the field names LoadStockGrid takes;
        // it is built once and shared by later calls. Typing in another column, such as a
        // quantity, leaves the stock as it is.
        static const QHash<int, QString> fields{
            {ccResNo, QStringLiteral("RESNO")}, {ccName, QStringLiteral("NAME")}, {ccSpec, QStringLiteral("SPEC")}};
        if (fields.contains(column))
            GuardUi([&] { LoadStockGrid(fields.value(column), text); });
    };
}

void TStockCountForm::ReloadModule()
{
    // The project is set before the base reloads, so that the reload already works with the
    // current one.
    if (m_count && Workspace())
        m_count->SetProject(Workspace()->CurrentProject());
    TDocModuleForm::ReloadModule();
    // The shared material browser is the guide of this form: docked into its own page below the lines.
    if (m_count && m_count->CreateResPicker())
        m_picker->Dock(m_count->Picker(), m_guidePage);
}

bool TStockCountForm::ShowStoredCount(const QString &checkNo)
{
    // The close question comes last in the condition, so the user is not asked when there is no
    // manager or no number. It must still precede ReloadModule, which reads the list again.
    if (!m_count || checkNo.trimmed().isEmpty() || !CanCloseModule())
        return false;
    ReloadModule();
    for (int i = 0; i < m_docGrid->count(); ++i) {
        TdxTreeListNode *node = m_docGrid->item(i);
        // Both numbers are trimmed and compared without regard to case, so " ab1 " finds "AB1".
        if (node->text(1).trimmed().compare(checkNo.trimmed(), Qt::CaseInsensitive) != 0)
            continue;
        ShowListRow(node);
        ShowAuditState();
        return true;
    }
    return false;
}

// Works only while browsing and with a focused header. The edit state and audit display are
// refreshed after a refused deletion too, and the return value alone tells whether the count is
// gone.
bool TStockCountForm::DeleteShownCount()
{
    if (!m_count || EditStatus() != shell::esNone || !m_count->FocusedHeader())
        return false;
    const bool deleted = m_count->DeleteDocument();
    SetEditStatus(shell::esNone);
    ShowAuditState();
    return deleted;
}

QString TStockCountForm::DocNo() const
{
    return edtCheckNo->text();
}

void TStockCountForm::SetDocNo(const QString &number)
{
    edtCheckNo->setText(number);
}

void TStockCountForm::EnableHeader(bool enabled)
{
    TDocModuleForm::EnableHeader(enabled);
    // Runs after the base, which may have enabled the field: the number is set by code through
    // SetDocNo or ExchangeHeader and is not for typing.
    edtCheckNo->setEnabled(false);
}

void TStockCountForm::ClearHeader()
{
    edtCheckNo->clear();
    edtCheckUser->clear();
    edtLibNo->clear();
    edtItemNo->clear();
    memRemark->clear();
    dtpCheckDate->setDate(QDate::currentDate());
    // The remembered name has to go with the number, or a print would carry the project of the
    // count shown before.
    m_projectName.clear();
    tlStock->clearNodes();
}

void TStockCountForm::StartNewDocument(const QString &)
{
    // A new count begins with its book quantities not yet filled, which makes CheckDocument offer
    // to fill them.
    m_stockFilled = false;
    dtpCheckDate->setDate(QDate::currentDate());
}

// Direction 0 copies the fields into the header; any other value shows the header, its lines and
// its stock. An object that is not a TCheck returns false before anything is touched.
bool TStockCountForm::ExchangeHeader(int direction, db::TIoObject *header)
{
    auto *c = qobject_cast<TCheck *>(header);
    if (!c)
        return false;
    if (direction == 0) {
        c->CheckNo = edtCheckNo->text().trimmed();
        c->Workers = edtCheckUser->text().trimmed();
        // The editor holds a day without a time, so the count is dated at midnight of that day.
        c->BeginDate = QDateTime(dtpCheckDate->date(), QTime(0, 0));
        c->Remark = memRemark->toPlainText();
        c->LibNo = edtLibNo->text().trimmed();
        c->ProNo = edtItemNo->text().trimmed();
        // The manager gets the same trimmed place that goes into the header, so the two cannot
        // differ.
        m_count->SetCountPlace(c->ProNo, c->LibNo);
        return true;
    }
    edtCheckNo->setText(c->CheckNo);
    edtCheckUser->setText(c->Workers);
    edtLibNo->setText(c->LibNo);
    edtItemNo->setText(c->ProNo);
    dtpCheckDate->setDate(c->BeginDate.date());
    memRemark->setPlainText(c->Remark);
    // The header stores only the project number, so the name is looked up again for printing.
    m_projectName = m_count->ProjectName(c->ProNo);
    m_count->SetCountPlace(c->ProNo, c->LibNo);
    m_count->LoadLines(c->CheckNo);
    // Comes after the fields are filled, because the place of the stock is taken from the depot
    // and project fields and not from the header.
    LoadStockGrid();
    return true;
}

// Takes the place from the fields as they stand and passes it to the manager too. The old rows are
// cleared before the database is tested, so without a connection the grid is empty and does not
// show the stock of another place.
void TStockCountForm::LoadStockGrid(const QString &field, const QString &text)
{
    if (m_count)
        m_count->SetCountPlace(edtItemNo->text(), edtLibNo->text());
    tlStock->clearNodes();
    if (Workspace() && Workspace()->DbOp())
        LoadCountStockGrid(*Workspace()->DbOp(), edtLibNo->text().trimmed(), edtItemNo->text().trimmed(), field, text,
                           *tlStock);
}

void TStockCountForm::AddFocusedStockRow()
{
    if (EditStatus() == shell::esNone)
        return;
    TdxTreeListNode *added = nullptr;
    // The added row is used only when the call reports success. A new count needs no correction,
    // as it has not booked anything into the stock shown.
    if (AddStockRowToLines(tlStock->focusedNode(), *LineGrid(), &added) && EditStatus() == shell::esAlter) {
        // The stock shown includes what this count booked; the line is counted against the stock before it.
        m_count->FillBookFromStock(added);
        m_count->WriteLog(QStringLiteral("修改增加材料"));
    }
}

// Reads the sheet into a memory table, copies its records into plain rows and merges those into
// the lines. It relies on RunCommand having checked that the manager exists.
void TStockCountForm::ImportCount()
{
    // A count sheet carries the book and the counted quantity of each material.
    TDataSet table;
    table.AddField(QStringLiteral("材料编号"), TFieldType::String, 50);
    table.AddField(QStringLiteral("材料名称"), TFieldType::String, 500);
    // Quantities and price are taken as text too and are handed on unconverted.
    for (const char *name : {"材料规格", "材料单位", "库存数量", "实际数量", "单价", "盈亏数量"})
        table.AddField(QString::fromUtf8(name), TFieldType::String, 50);
    table.CreateDataSet();
    int mode = 0;
    // The list 0 to 7 runs over the eight fields defined above, so a field added there needs its
    // index here.
    toolkit::ImportExcelData(mode, &table, 1, QString(), {0, 1, 2, 3, 4, 5, 6, 7});
    QList<TCountImportRow> rows;
    for (table.First(); !table.Eof(); table.Next()) {
        auto v = [&](const char *name) { return table.Value(QString::fromUtf8(name)).toString(); };
        rows << TCountImportRow{v("材料编号"), v("材料名称"), v("材料规格"), v("材料单位"),
                                v("库存数量"), v("实际数量"), v("单价")};
    }
    // An import that brought no rows leaves the lines untouched.
    if (rows.isEmpty())
        return;
    materials::TMaterialPicker *picker = m_count->Picker();
    // The callback turns the trimmed texts of a sheet row into a stored material. Without a picker
    // or a match it returns an empty result, leaving the merge to deal with the unknown material.
    MergeCountImport(
        *LineGrid(), rows, [picker](const QString &no, const QString &name, const QString &spec, const QString &unit) {
            materials::TResRec rec;
            if (picker && picker->FindResRec(no.trimmed(), name.trimmed(), spec.trimmed(), unit.trimmed(), rec))
                return TFoundMaterial{rec.ID, rec.ResNo, rec.Unt};
            return TFoundMaterial{};
        });
}

// Fills the book quantities of the lines from the stock at the count's place. The flag is set only
// on success, so after a missing depot or a failed fill CheckDocument still offers the step.
void TStockCountForm::SyncQuantities()
{
    if (edtLibNo->text().trimmed().isEmpty()) {
        HintBox(QStringLiteral("请选择目标仓库！"));
        return;
    }
    m_count->SetCountPlace(edtItemNo->text(), edtLibNo->text());
    if (m_count->FillStockQuantities()) {
        m_stockFilled = true;
        HintBox(QStringLiteral("完成！"));
    }
}

// Handles the count's own commands and returns false for ids it does not know. True means the
// command was dealt with, not that it changed something.
bool TStockCountForm::RunCommand(const QString &id)
{
    if (!m_count)
        return false;
    if (id == QLatin1String("syncqty")) {
        SyncQuantities();
    } else if (id == QLatin1String("exportbad")) {
        // The value -1 and the material ID column select the rows to export; with no lines,
        // nothing is exported.
        if (LineGrid()->count() > 0)
            toolkit::ExportTreeListRowsToExcel(LineGrid(), QStringLiteral("-1"), ccResID);
    } else if (id == QLatin1String("importexcel")) {
        ImportCount();
    } else if (id == QLatin1String("addall")) {
        // The place must be set before rows are added, since the callback below has the manager
        // work out book quantities. That happens only when altering a stored count, for the reason
        // given in AddFocusedStockRow.
        m_count->SetCountPlace(edtItemNo->text(), edtLibNo->text());
        AddAllStockRows(*tlStock, *LineGrid(), [this](TdxTreeListNode *added) {
            if (EditStatus() == shell::esAlter)
                m_count->FillBookFromStock(added);
        });
    } else if (id == QLatin1String("guide")) {
        if (edtLibNo->text().trimmed().isEmpty() || edtItemNo->text().trimmed().isEmpty()) {
            HintBox(QStringLiteral("请选择好目标仓库、目标项目之后再添加材料明细！"));
            // The hint has answered the command, so it counts as handled although the guide page
            // is not opened.
            return true;
        }
        m_count->SetCountPlace(edtItemNo->text(), edtLibNo->text());
        m_bottom->setCurrentWidget(m_guidePage);
    } else {
        return false;
    }
    return true;
}

// Offers the quantity fill first, then tests the header fields in turn, stopping with a hint at
// the first empty one. Declining the offer does not stop the check.
bool TStockCountForm::CheckDocument()
{
    if (!m_stockFilled && EditStatus() != shell::esNone &&
        AskBox(QStringLiteral("是否执行 “填写当前库存数量”功能！")) == mrYes)
        SyncQuantities();
    if (edtCheckNo->text().trimmed().isEmpty()) {
        HintBox(QStringLiteral("单据编号有误，请取消此单据重新增加！"));
        return false;
    }
    if (edtCheckUser->text().trimmed().isEmpty()) {
        HintBox(QStringLiteral("请选择盘点人！"));
        return false;
    }
    if (edtLibNo->text().trimmed().isEmpty()) {
        HintBox(QStringLiteral("请选择目标仓库！"));
        return false;
    }
    if (edtItemNo->text().trimmed().isEmpty()) {
        HintBox(QStringLiteral("请选择目标项目！"));
        return false;
    }
    // the lines are the manager's save's to check
    return true;
}

TStockCountForm::TPrintTexts TStockCountForm::PrintTexts(int code) const
{
    // The order is fixed: the refusal while editing, the refusal without lines, then the title.
    // Only the code listed as print3 for this module gets the three-part title; other codes get
    // the plain one.
    return {QStringLiteral("编辑状态不允许打印！"), QStringLiteral("没有单据明细不允许打印！"),
            code == document::DocModuleRow(document::TDocModule::StockCount).print3 ? QStringLiteral("打印三联盘点单")
                                                                                    : QStringLiteral("打印盘点单")};
}

// Collects the values from the fields on screen and not from the stored header. The number goes
// out under two names, so a print layout can use either; the approval text is looked up by that
// number.
QList<QPair<QString, QString>> TStockCountForm::PrintVariables()
{
    const QString number = edtCheckNo->text().trimmed();
    db::TIntfDbOp *db = Workspace() ? Workspace()->DbOp() : nullptr;
    return {{QStringLiteral("项目名称"), m_projectName.trimmed()},
            {QStringLiteral("项目编号"), edtItemNo->text().trimmed()},
            {QStringLiteral("盘点人"), edtCheckUser->text().trimmed()},
            {QStringLiteral("目标仓库"), edtLibNo->text().trimmed()},
            {QStringLiteral("备注"), memRemark->toPlainText().trimmed()},
            {QStringLiteral("盘点日期"), dtpCheckDate->date().toString(QStringLiteral("yyyy-MM-dd"))},
            {QStringLiteral("单号"), number},
            {QStringLiteral("盘点单号"), number},
            {QStringLiteral("审批信息"), toolkit::GetAuditInfoText(QStringLiteral("11700"), number, db).trimmed()}};
}

} // namespace senvara::count
