/*
 * Asks the user for small pieces of input through modal dialogs: a node number and name, a way to
 * fill rows, or one entry picked from a list. The free functions are the way in. They build the
 * form on the stack, run it with RunModal and copy the answer from its widgets into reference
 * parameters before the form is destroyed. The picking dialog owns its dataset and narrows it
 * while the user types: the typed text goes into m_filter, the dataset's filter callback reads it,
 * and the list is rebuilt from the rows that pass.
 */
#include "toolkit/SmallDialogs.h"

#include "DB/Engine/IntfDbOp.h"
#include "platform/core/DialogButtons.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/ModalRunner.h"
#include "platform/core/PanelColour.h"
#include "platform/data/DataSet.h"
#include "util/Pinyin.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using namespace senvara::platform;
using namespace senvara::util;
using namespace senvara::db;

namespace senvara::toolkit {

namespace {

// Also the colour of the alternate rows in the choice list, so changing it affects the panels and
// that list together.
const QColor kPanelColor(213, 230, 250);

void Paint(QWidget *w)
{
    SetPanelColour(w, kPanelColor);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// TInputNodeForm

TInputNodeForm::TInputNodeForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("InputNodeForm"));
    setWindowTitle(QStringLiteral("节点信息"));
    Paint(this);
    auto *root = new QVBoxLayout(this);
    auto *heading = new QLabel(QStringLiteral("节点信息"), this);
    QFont f = heading->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    heading->setFont(f);
    root->addWidget(heading);

    auto *form = new QFormLayout;
    edtResIndexNo = new QLineEdit(this);
    edtResIndexNo->setObjectName(QStringLiteral("edtResIndexNo"));
    edtResIndexName = new QLineEdit(this);
    edtResIndexName->setObjectName(QStringLiteral("edtResIndexName"));
    form->addRow(QStringLiteral("节点编号*："), edtResIndexNo);
    form->addRow(QStringLiteral("节点名称*："), edtResIndexName);
    root->addLayout(form);

    // This call sets btnOK and btnCancel, so it has to come before the connects below that use
    // them.
    auto *buttons = OkCancelButtons(this, btnOK, btnCancel);
    root->addLayout(buttons);

    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    edtResIndexName->installEventFilter(this);
}

// Accepts only when both fields hold more than whitespace. The number is checked first; a failed
// check leaves the dialog open with the focus in the field to fill in.
void TInputNodeForm::btnOKClick()
{
    if (edtResIndexNo->text().trimmed().isEmpty()) {
        HintBox(QStringLiteral("请输入节点编号!"));
        edtResIndexNo->setFocus();
        return;
    }
    if (edtResIndexName->text().trimmed().isEmpty()) {
        HintBox(QStringLiteral("请输入节点名称!"));
        edtResIndexName->setFocus();
        return;
    }
    accept();
}

bool TInputNodeForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edtResIndexName && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool InputNodeInfo(QString &nodeNo, QString &nodeName, QWidget *parent)
{
    TInputNodeForm dlg(parent);
    dlg.edtResIndexNo->setText(nodeNo);
    dlg.edtResIndexName->setText(nodeName);
    if (RunModal(dlg) != QDialog::Accepted)
        return false;
    // Written only after acceptance, so a cancelled dialog leaves the caller's two strings as they
    // were.
    nodeNo = dlg.edtResIndexNo->text();
    nodeName = dlg.edtResIndexName->text();
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// TEditIngForm

TEditIngForm::TEditIngForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EditIngForm"));
    setWindowTitle(QStringLiteral("是否填写到全部明细"));
    auto *root = new QVBoxLayout(this);
    auto *countRow = new QHBoxLayout;
    countRow->addWidget(new QLabel(QStringLiteral("行数："), this));
    edtCount = new QLineEdit(this);
    edtCount->setObjectName(QStringLiteral("edtCount"));
    countRow->addWidget(edtCount);
    root->addLayout(countRow);

    auto *buttons = new QHBoxLayout;
    Button1 = new QPushButton(QStringLiteral("填写到全部明细"), this);
    Button2 = new QPushButton(QStringLiteral("按行填写"), this);
    Button3 = new QPushButton(QStringLiteral("取消"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2->setObjectName(QStringLiteral("Button2"));
    Button3->setObjectName(QStringLiteral("Button3"));
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addWidget(Button3);
    root->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
}

// Text that is not a whole number counts as 0: " 12 " gives 12, while "", "12a" and "3.5" give 0.
// A negative entry is passed through, so callers have to check the range themselves.
int TEditIngForm::RowCount() const
{
    bool ok = false;
    const int n = edtCount->text().trimmed().toInt(&ok);
    return ok ? n : 0;
}

void TEditIngForm::Choose(int mode)
{
    // Set before the dialog closes, because AskFillMode reads Mode as soon as the modal run
    // returns.
    Mode = mode;
    accept();
}

// The modal result is not looked at: both outputs are written however the dialog ends. When it
// closes without Choose, mode receives the value Mode started with, so the caller has to tell a
// cancel from mode and not from rowCount.
void AskFillMode(int &mode, int &rowCount, QWidget *parent)
{
    TEditIngForm dlg(parent);
    RunModal(dlg);
    mode = dlg.Mode;
    rowCount = dlg.RowCount();
}

// ---------------------------------------------------------------------------------------------------------
// TChoiceForm

TChoiceForm::TChoiceForm(std::unique_ptr<TDataSet> data, QWidget *parent) : QDialog(parent), m_data(std::move(data))
{
    setObjectName(QStringLiteral("ChoiceForm"));
    setWindowTitle(QStringLiteral("请选择"));
    resize(360, 460);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *toolbar = new QWidget(this);
    Paint(toolbar);
    auto *tl = new QHBoxLayout(toolbar);
    tl->addWidget(new QLabel(QStringLiteral("查询(名称首字母)："), toolbar));
    edtConditon = new QLineEdit(toolbar);
    edtConditon->setObjectName(QStringLiteral("edtConditon"));
    tl->addWidget(edtConditon);
    root->addWidget(toolbar);

    tlValueList = new QListWidget(this);
    tlValueList->setObjectName(QStringLiteral("tlValueList"));
    tlValueList->setToolTip(QStringLiteral("选中双击"));
    tlValueList->setSelectionMode(QAbstractItemView::SingleSelection);
    tlValueList->setUniformItemSizes(true);
    tlValueList->setAlternatingRowColors(true);
    QPalette lp = tlValueList->palette();
    lp.setColor(QPalette::AlternateBase, kPanelColor);
    tlValueList->setPalette(lp);
    root->addWidget(tlValueList, 1);

    auto *panel = new QWidget(this);
    Paint(panel);
    auto *bl = new QHBoxLayout(panel);
    bl->addStretch();
    btnOK = new QPushButton(QStringLiteral("确定"), panel);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    // As the default button it receives Enter pressed in the search box, so typing a few letters
    // and pressing Enter takes the current row.
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消"), panel);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    bl->addWidget(btnOK);
    bl->addWidget(btnCancel);
    root->addWidget(panel);

    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(tlValueList, &QListWidget::itemDoubleClicked, this, [this] { tlValueListDblClick(); });
    connect(edtConditon, &QLineEdit::textChanged, this, [this] { edtConditonChange(); });

    if (m_data) {
        // The callback reads m_filter afresh for each record, so it is installed once and later
        // searches only change that member. Just the first field is tested; an empty filter or a
        // dataset without fields lets every record through.
        m_data->SetOnFilterRecord([this](const TDataSet &ds) {
            return m_filter.isEmpty() || ds.FieldCount() == 0 || PassesFilter(ds.Fields(0).AsString(), m_filter);
        });
        m_data->SetFiltered(true);
    }
    FillList();
}

// Destroying m_data through its unique_ptr needs the complete TDataSet type, which this source
// file includes.
TChoiceForm::~TChoiceForm() = default;

// Case is ignored and a blank filter passes everything. One character from 0x80 up switches the
// whole filter to a substring search in the value itself, so "钢管" finds "镀锌钢管". Otherwise the
// filter must be the beginning of the value's pinyin initials: with initials DXGG, "dx" passes and
// "gg" does not.
bool TChoiceForm::PassesFilter(const QString &value, const QString &filterText)
{
    const QString filter = filterText.trimmed().toUpper();
    if (filter.isEmpty())
        return true;
    bool chinese = false;
    for (const QChar ch : filter)
        if (ch.unicode() >= 0x80) {
            chinese = true;
            break;
        }
    if (chinese)
        return value.toUpper().contains(filter);
    return PinyinInitials(value).toUpper().startsWith(filter);
}

void TChoiceForm::edtConditonChange()
{
    // Has to be stored before the filter is switched off and on again, since the callback takes
    // its text from here when the records are tested anew.
    m_filter = edtConditon->text().trimmed().toUpper();
    if (m_data && m_data->Active()) {
        m_data->SetFiltered(false);
        m_data->SetFiltered(true);
    }
    FillList();
}

// Rebuilds the list from the first field of the records that pass the filter. A missing, inactive
// or fieldless dataset gives an empty list. Any earlier choice is lost, as the current row goes
// back to the top after each change of the search text.
void TChoiceForm::FillList()
{
    tlValueList->setUpdatesEnabled(false);
    tlValueList->clear();
    if (m_data && m_data->Active() && m_data->FieldCount() > 0) {
        // Collected first and added in one call, with repainting off, so that a long list is not
        // redrawn row by row.
        QStringList rows;
        rows.reserve(m_data->RecordCount());
        for (m_data->First(); !m_data->Eof(); m_data->Next())
            rows.append(m_data->Fields(0).AsString());
        tlValueList->addItems(rows);
    }
    // the first row is focused, so Enter picks it at once
    if (tlValueList->count() > 0)
        tlValueList->setCurrentRow(0);
    tlValueList->setUpdatesEnabled(true);
}

QString TChoiceForm::FocusedText() const
{
    const QListWidgetItem *item = tlValueList->currentItem();
    return item ? item->text() : QString();
}

void TChoiceForm::btnOKClick()
{
    // There is no current row when the filter matches nothing; the dialog then stays open so the
    // search text can be changed.
    if (!tlValueList->currentItem()) {
        HintBox(QStringLiteral("请选中一行，点确定！"));
        return;
    }
    accept();
}

// Takes over the dataset, which is freed together with the dialog on return. Unlike InputNodeInfo
// it clears value at the start, so a cancel leaves it empty. Callers should go by the returned
// bool, because a chosen row may itself have empty text.
bool ChooseFromDataSet(std::unique_ptr<TDataSet> data, QString &value, QWidget *parent)
{
    value.clear();
    TChoiceForm dlg(std::move(data), parent);
    if (RunModal(dlg) != QDialog::Accepted)
        return false;
    value = dlg.FocusedText();
    return true;
}

// Without a dbOp no dialog appears and the result is false. A blank sql still opens the dialog,
// with a null dataset and therefore an empty list.
bool ChooseFromList(TIntfDbOp *dbOp, const QString &sql, QString &value, QWidget *parent)
{
    value.clear();
    if (!dbOp)
        return false;
    std::unique_ptr<TDataSet> data;
    if (!sql.trimmed().isEmpty())
        data = dbOp->OpenQuery(sql);
    return ChooseFromDataSet(std::move(data), value, parent);
}

} // namespace senvara::toolkit
