/*
 * Writes, lists and clears the operation log in TBSYSLOG and shows it in a window. Each database
 * method of TLogMan first passes through EnsureTable and turns EDatabaseError into a plain result,
 * so logging trouble does not reach the caller as an exception. TLogForm holds only a pointer to a
 * TLogMan, set through SetLogMan, and without one its list stays empty. Showing the form, pressing
 * the search button and clearing the log all end in btnSearchClick, which rebuilds the list from
 * the database.
 */
#include "shell/SysLog.h"

#include "basedata/organisation/RightsControl.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/core/WindowPlacement.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "shell/ShellColours.h"
#include "toolkit/DocRoutines.h"
#include "toolkit/ExportToExcel.h"
#include "toolkit/GridSetup.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QHostInfo>
#include <QLabel>
#include <QNetworkInterface>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

using namespace senvara::platform;
using namespace senvara::db;
using namespace senvara::toolkit;
using namespace senvara::organisation;

namespace senvara::shell {

// Only success is remembered. With no connection, or after an error, m_tableChecked stays false
// and the next log call tries again.
bool TLogMan::EnsureTable()
{
    if (m_tableChecked)
        return true;
    if (!m_dbOp || !m_dbOp->IsConnected())
        return false;
    try {
        EnsureSysLogTable(*m_dbOp);
        m_tableChecked = true;
    } catch (const EDatabaseError &) {
        return false; // already in the SQL error log
    }
    return m_tableChecked;
}

QString TLogMan::LogHostText()
{
    if (m_hostText.isEmpty()) {
        QString address;
        const auto all = QNetworkInterface::allAddresses();
        for (const QHostAddress &a : all) {
            if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) {
                address = a.toString();
                break;
            }
        }
        if (address.isEmpty())
            address = QStringLiteral("127.0.0.1");
        m_hostText = QString(QHostInfo::localHostName() + QLatin1Char(':') + address).left(kSysLogIpSize);
    }
    return m_hostText;
}

bool TLogMan::WriteSysLog(const QString &docNo, const QString &opType, const QString &opContent, const QString &opUser)
{
    // A document number or type may be blank; ClearSysLogs passes an empty document number.
    if (opUser.trimmed().isEmpty() || opContent.trimmed().isEmpty())
        return false;
    if (!EnsureTable())
        return false;
    // The dialect's time expression is spliced in as SQL text, since a bound value would carry
    // this machine's clock instead of the server's. That leaves six placeholders for seven
    // columns.
    const QString sql = QStringLiteral("INSERT INTO TBSYSLOG(ID,DOCNO,OPTYPE,OPCONTENT,OPUSER,OPDATE,IP) "
                                       "VALUES(?,?,?,?,?,%1,?)")
                            .arg(m_dbOp->Dialect().NowExpr());
    try {
        // The values follow the placeholder order: ID, DOCNO, OPTYPE, OPCONTENT, OPUSER, IP. Each
        // text is cut to its column's size so that an overlong one is stored shortened.
        return m_dbOp->ExecSQL(sql, {NewObjectID(), docNo.left(SysLogColumnSize(QStringLiteral("DOCNO"))),
                                     opType.left(SysLogColumnSize(QStringLiteral("OPTYPE"))),
                                     opContent.left(SysLogColumnSize(QStringLiteral("OPCONTENT"))),
                                     opUser.left(SysLogColumnSize(QStringLiteral("OPUSER"))), LogHostText()});
    } catch (const EDatabaseError &) {
        return false; // the statement is in the SQL error log; a log row never stops the user's work
    }
}

std::vector<TSysLogRow> TLogMan::ListSysLogs(const QDate &from, const QDate &to, bool *ok)
{
    std::vector<TSysLogRow> rows;
    // Set to false first, so every early return and the error path report failure; it turns true
    // only after the last row was read.
    if (ok)
        *ok = false;
    if (!EnsureTable())
        return rows;
    // Whole days: from the start of the first day up to (not including) the day after the last one.
    const QVariant begin = TIntfDbOp::DateTimeParam(QDateTime(from, QTime(0, 0)));
    // When the last day is 31 March this bound is 1 April 00:00, so a row written on 31 March at
    // 23:59:59 is still included.
    const QVariant end = TIntfDbOp::DateTimeParam(QDateTime(to.addDays(1), QTime(0, 0)));
    try {
        auto ds = m_dbOp->OpenQuery(QStringLiteral("SELECT OPUSER,DOCNO,OPTYPE,OPCONTENT,OPDATE,IP FROM TBSYSLOG "
                                                   "WHERE OPDATE>=? AND OPDATE<? ORDER BY OPDATE DESC"),
                                    {begin, end});
        if (!ds)
            return rows;
        for (ds->First(); !ds->Eof(); ds->Next()) {
            TSysLogRow r;
            r.OpUser = ds->FieldByName(QStringLiteral("OPUSER")).AsString();
            r.DocNo = ds->FieldByName(QStringLiteral("DOCNO")).AsString();
            r.OpType = ds->FieldByName(QStringLiteral("OPTYPE")).AsString();
            r.OpContent = ds->FieldByName(QStringLiteral("OPCONTENT")).AsString();
            r.OpDate = TSqlDialect::DateTimeFromValue(ds->FieldByName(QStringLiteral("OPDATE")).AsVariant());
            r.IP = ds->FieldByName(QStringLiteral("IP")).AsString();
            rows.push_back(std::move(r));
        }
        if (ok)
            *ok = true;
    } catch (const EDatabaseError &) {
        // An error halfway through reading would otherwise leave a partial list that looks
        // complete.
        rows.clear();
    }
    return rows;
}

bool TLogMan::ClearSysLogs(const QString &opUser)
{
    if (!EnsureTable())
        return false;
    try {
        if (!m_dbOp->ExecSQL(QStringLiteral("DELETE FROM TBSYSLOG"), QVariantList{}))
            return false;
    } catch (const EDatabaseError &) {
        return false;
    }
    // Written after the delete, or it would be deleted with the rest. Its result is ignored: the
    // return value speaks only of the deletion.
    WriteSysLog(QString(), QStringLiteral("清空日志"), QStringLiteral("清空日志"), opUser);
    return true;
}

// ---------------------------------------------------------------------------------------------------------

TLogForm::TLogForm(QWidget *parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("LogForm"));
    setWindowTitle(QStringLiteral("系统日志"));
    resize(900, 560);
    const QColor colour(213, 229, 250);
    auto *layout = new QVBoxLayout(this);

    auto *pnlTop = new QWidget(this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    SetPanelColour(pnlTop, colour);
    auto *top = new QHBoxLayout(pnlTop);
    dtpBegin = new QDateEdit(QDate::currentDate().addMonths(-1), pnlTop);
    dtpBegin->setObjectName(QStringLiteral("dtpBegin"));
    dtpEnd = new QDateEdit(QDate::currentDate(), pnlTop);
    dtpEnd->setObjectName(QStringLiteral("dtpEnd"));
    for (QDateEdit *d : {dtpBegin, dtpEnd}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
    }
    btnSearch = new QPushButton(QStringLiteral("查询"), pnlTop);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    top->addWidget(new QLabel(QStringLiteral("起始时间："), pnlTop));
    top->addWidget(dtpBegin);
    top->addWidget(new QLabel(QStringLiteral("终止时间："), pnlTop));
    top->addWidget(dtpEnd);
    top->addWidget(btnSearch);
    top->addStretch(1);
    layout->addWidget(pnlTop);

    tlLogNoteView = new TdxTreeListView(this);
    tlLogNoteView->setObjectName(QStringLiteral("tlLogNote"));
    tlLogNote = tlLogNoteView->grid();
    // The columns must be added in the order of the enum lcUser to lcIP, because btnSearchClick
    // and CellText address cells by those numbers.
    tlLogNote->addColumn(QStringLiteral("用户名称"), TdxColumnKind::Text, QStringLiteral("tlcOpUser"));
    tlLogNote->addColumn(QStringLiteral("单据编号"), TdxColumnKind::Text, QStringLiteral("tlcDocNo"));
    tlLogNote->addColumn(QStringLiteral("单据类型"), TdxColumnKind::Text, QStringLiteral("tlcOpType"));
    tlLogNote->addColumn(QStringLiteral("操作内容"), TdxColumnKind::Text, QStringLiteral("tlcOpContent"));
    TdxTreeListColumn *date =
        tlLogNote->addColumn(QStringLiteral("操作时间"), TdxColumnKind::Date, QStringLiteral("tlcOpDate"));
    date->dateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    date->setTag(2); // sorted as date-times
    tlLogNote->addColumn(QStringLiteral("IP地址"), TdxColumnKind::Text, QStringLiteral("tlcIP"));
    for (int c = 0; c < tlLogNote->columnCount(); ++c)
        tlLogNote->column(c)->setReadOnly(true);
    // The colour is captured by value, as the local variable is gone by the time cells are drawn.
    // Rows with an odd index are tinted, and a selected row keeps its selection colour.
    tlLogNote->OnCustomDrawCell = [colour](TdxTreeList *, TdxTreeListNode *node, int, TdxCellStyle &style) {
        if (node->index() % 2 == 1 && !style.selected)
            style.background = colour;
    };
    QPalette pal = tlLogNoteView->palette();
    pal.setColor(QPalette::Button, colour);
    tlLogNoteView->setPalette(pal);
    layout->addWidget(tlLogNoteView, 1);

    auto *pnlBottom = new QWidget(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    SetPanelColour(pnlBottom, colour);
    auto *bottom = new QHBoxLayout(pnlBottom);
    bottom->addStretch(1);
    bbnClearLog = new QPushButton(QStringLiteral("清空日志"), pnlBottom);
    bbnClearLog->setObjectName(QStringLiteral("bbnClearLog"));
    btnOutputExcel = new QPushButton(QStringLiteral("导出Excel"), pnlBottom);
    btnOutputExcel->setObjectName(QStringLiteral("btnOutputExcel"));
    bbnExit = new QPushButton(QStringLiteral("退出"), pnlBottom);
    bbnExit->setObjectName(QStringLiteral("bbnExit"));
    bottom->addWidget(bbnClearLog);
    bottom->addWidget(btnOutputExcel);
    bottom->addWidget(bbnExit);
    layout->addWidget(pnlBottom);
    PrepareTreeList(tlLogNote, true);
    CloseOnEscape(this);

    // The entry "162" has no control attached, while "162-1" is tied to bbnClearLog, so the button
    // has to exist before this point.
    m_rights = std::make_unique<TRightsControlList>();
    m_rights->AddRight(QStringLiteral("162"), QStringLiteral("系统日志"), static_cast<QObject *>(nullptr),
                       QStringLiteral("-1"));
    m_rights->AddRight(QStringLiteral("162-1"), QStringLiteral("系统日志-清空日志"), bbnClearLog, QStringLiteral("0"));

    connect(btnSearch, &QPushButton::clicked, this, Guarded([this] { btnSearchClick(); }));
    connect(bbnClearLog, &QPushButton::clicked, this, Guarded([this] { bbnClearLogClick(); }));
    connect(btnOutputExcel, &QPushButton::clicked, this, Guarded([this] { btnOutputExcelClick(); }));
    connect(bbnExit, &QPushButton::clicked, this, &QWidget::close);
}

TLogForm::~TLogForm() = default;

// The button's hidden state doubles as the stored right: bbnClearLogClick tests it again, so a
// direct call is refused too. The operator name is kept for the row that ClearSysLogs writes.
void TLogForm::SetUser(const QString &operatorName, const QString &rightsText)
{
    m_operator = operatorName;
    // Clearing needs its own right; without any rights text nothing is granted.
    bbnClearLog->setVisible(IsRightHeld(rightsText, QStringLiteral("162-1")));
}

void TLogForm::showEvent(QShowEvent *event)
{
    // Spontaneous show events come from the window system, for instance on restoring a minimised
    // window. Placing only once keeps the position and size the user chose afterwards, while the
    // list below is reloaded on every show event.
    if (!event->spontaneous() && !m_placed) {
        m_placed = true;
        PlaceOnMainWindow(this, 0.8, 0.75);
    }
    QWidget::showEvent(event);
    if (m_man)
        btnSearchClick();
}

void TLogForm::btnSearchClick()
{
    // The old rows are removed and the new ones added inside one update bracket, so beginUpdate
    // needs its endUpdate at the end of the fill.
    tlLogNote->beginUpdate();
    tlLogNote->clearNodes();
    if (m_man) {
        for (const TSysLogRow &r : m_man->ListSysLogs(dtpBegin->date(), dtpEnd->date())) {
            TdxTreeListNode *n = tlLogNote->add();
            n->setValue(lcUser, r.OpUser);
            n->setValue(lcDocNo, r.DocNo);
            n->setValue(lcOpType, r.OpType);
            n->setValue(lcContent, r.OpContent);
            n->setValue(lcDate, r.OpDate);
            n->setValue(lcIP, r.IP);
        }
    }
    tlLogNote->endUpdate();
    // Repeated after each fill, since the constructor's call ran while the list had no rows.
    PrepareTreeList(tlLogNote, true);
}

void TLogForm::bbnClearLogClick()
{
    // isHidden reports the button's own state. isVisible would also be false whenever the form
    // itself is not on screen.
    if (!m_man || bbnClearLog->isHidden())
        return;
    if (AskDestructive(QStringLiteral("确定删除？")) == mrNo)
        return;
    if (!m_man->ClearSysLogs(m_operator))
        ErrorBox(QStringLiteral("清空日志失败！"));
    // Runs after a failure as well, so the list shows what the table really holds. After a success
    // that is the single row about the clearing, provided the chosen period includes today.
    btnSearchClick();
}

// Exports the grid as last filled; a changed period counts only after a new search.
void TLogForm::btnOutputExcelClick()
{
    ExportGridToExcel(tlLogNote);
}

int TLogForm::RowCount() const
{
    return tlLogNote->count();
}

// The column is one of the lc numbers; a missing row gives an empty string.
QString TLogForm::CellText(int row, int column) const
{
    TdxTreeListNode *n = tlLogNote->item(row);
    return n ? n->text(column) : QString();
}

} // namespace senvara::shell
