/*
 * Lets the user mark or unmark documents of one kind as reconciled over a date range, and set the
 * monthly day of the automatic reconciliation. The two halves are independent: marking goes
 * through TRecDZFlagMan, while the day is read and written through the shell functions. m_proNo
 * holds the chosen project, and an empty value stands for all projects.
 */
#include "finance/RecDZFlagForm.h"

#include "finance/FinanceMan.h"
#include "finance/RecDZFlagMan.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "shell/Reconciliation.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace senvara::platform;

namespace senvara::finance {

namespace {

QPushButton *Button(const QString &caption, const char *name, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // Push buttons in a QDialog are auto-default unless told otherwise, so pressing Enter in a
    // text field could click one of them and, say, start marking documents.
    b->setAutoDefault(false);
    return b;
}

QDateEdit *DateBox(const QDate &date, const char *name, QWidget *parent)
{
    auto *d = new QDateEdit(date, parent);
    d->setObjectName(QString::fromLatin1(name));
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return d;
}

} // namespace

// The hub and the manager are kept by reference and must outlive the dialog.
TRecDZFlagForm::TRecDZFlagForm(TFinanceMan &hub, TRecDZFlagMan &man, QWidget *parent)
    : QDialog(parent), m_hub(hub), m_man(man)
{
    setObjectName(QStringLiteral("RecDZFlagForm"));
    setWindowTitle(QStringLiteral("对账设置"));
    auto *main = new QVBoxLayout(this);

    auto *marking = new QGroupBox(QStringLiteral("单据对账"), this);
    auto *form = new QFormLayout(marking);
    cbbRecType = new QComboBox(marking);
    cbbRecType->setObjectName(QStringLiteral("cbbRecType"));
    for (const shell::TReconcileKind &k : shell::ReconcileKinds())
        cbbRecType->addItem(QString::fromUtf8(k.caption));
    // A combo box selects the first item added to it. Clearing the selection leaves currentText
    // empty, so SetReconcileFlag can insist on a deliberate choice of kind.
    cbbRecType->setCurrentIndex(-1);
    form->addRow(QStringLiteral("单据类型"), cbbRecType);

    auto *project = new QHBoxLayout;
    edtProName = new QLineEdit(marking);
    edtProName->setObjectName(QStringLiteral("edtProName"));
    edtProName->setPlaceholderText(QStringLiteral("所有工程"));
    btnGetProject = Button(QStringLiteral("选择工程"), "btnGetProject", marking);
    project->addWidget(edtProName, 1);
    project->addWidget(btnGetProject);
    form->addRow(QStringLiteral("工程名称"), project);

    // a month back from now, to today
    dtpBeginDate = DateBox(QDate::currentDate().addMonths(-1), "dtpBeginDate", marking);
    dtpEndDate = DateBox(QDate::currentDate(), "dtpEndDate", marking);
    auto *dates = new QHBoxLayout;
    dates->addWidget(dtpBeginDate, 1);
    dates->addWidget(new QLabel(QStringLiteral("至"), marking));
    dates->addWidget(dtpEndDate, 1);
    form->addRow(QStringLiteral("单据日期"), dates);

    auto *buttons = new QHBoxLayout;
    btnSetDZFlag = Button(QStringLiteral("标记对账"), "btnSetDZFlag", marking);
    btnCancelDZFlag = Button(QStringLiteral("取消对账"), "btnCancelDZFlag", marking);
    buttons->addStretch();
    buttons->addWidget(btnSetDZFlag);
    buttons->addWidget(btnCancelDZFlag);
    form->addRow(buttons);
    main->addWidget(marking);

    auto *day = new QGroupBox(QStringLiteral("自动对账"), this);
    auto *dayRow = new QHBoxLayout(day);
    dayRow->addWidget(new QLabel(QStringLiteral("每月对账日"), day));
    // 15 is what the field shows until LoadReconcileDay finds a stored day.
    edtDZDate = new QLineEdit(QStringLiteral("15"), day);
    edtDZDate->setObjectName(QStringLiteral("edtDZDate"));
    edtDZDate->setMaximumWidth(60);
    dayRow->addWidget(edtDZDate);
    dayRow->addWidget(new QLabel(QStringLiteral("日"), day));
    dayRow->addStretch();
    btnSave = Button(QStringLiteral("保存"), "btnSave", day);
    dayRow->addWidget(btnSave);
    main->addWidget(day);

    connect(btnGetProject, &QPushButton::clicked, this, Guarded([this] { PickProject(); }));
    // a typed name is no project
    connect(edtProName, &QLineEdit::textEdited, this, [this] { m_proNo.clear(); });
    connect(btnSetDZFlag, &QPushButton::clicked, this, Guarded([this] { SetReconcileFlag(true); }));
    connect(btnCancelDZFlag, &QPushButton::clicked, this, Guarded([this] { SetReconcileFlag(false); }));
    // This check only warns when the field is left or Enter is pressed; SaveReconcileDay tests the
    // text again and is what keeps a wrong day from being stored.
    connect(edtDZDate, &QLineEdit::editingFinished, this, Guarded([this] { CheckDay(); }));
    connect(btnSave, &QPushButton::clicked, this, Guarded([this] { SaveReconcileDay(); }));
    setMinimumWidth(460);
    adjustSize();
}

// The day is read at showing, not in the constructor, so a dialog shown again picks up the stored
// value and drops text that was typed but not saved.
void TRecDZFlagForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    LoadReconcileDay();
}

// Cancelling the choice leaves the earlier project in place. setText does not emit textEdited, so
// filling in the name does not trigger the handler that clears m_proNo.
void TRecDZFlagForm::PickProject()
{
    QString proNo, name;
    if (!m_hub.PickProject(proNo, name))
        return;
    edtProName->setText(name);
    m_proNo = proNo;
}

// Marks with true and cancels with false; kind and range are taken from the fields at that moment.
void TRecDZFlagForm::SetReconcileFlag(bool value)
{
    if (cbbRecType->currentText().trimmed().isEmpty()) {
        HintBox(QStringLiteral("请选择单据类型!"));
        return;
    }
    // A project name typed by hand leaves m_proNo empty, so it leads to this question about all
    // projects as well. Any answer but yes stops before the manager is called.
    if (m_proNo.isEmpty() && AskBox(QStringLiteral("是否对所有工程进行设置？")) != mrYes)
        return;
    // The kind is handed over as its caption, the same text that ReconcileKinds supplied to the
    // combo box.
    const TMarkResult r = m_man.SetReconcileFlag(cbbRecType->currentText(), m_proNo, dtpBeginDate->date(),
                                                 dtpEndDate->date(), value);
    HintBox(r.message);
}

void TRecDZFlagForm::LoadReconcileDay()
{
    bool exists = false;
    const QString day = shell::ReadReconcileDayText(&exists);
    // Without a stored day the field keeps its present text.
    if (exists)
        edtDZDate->setText(day);
}

void TRecDZFlagForm::CheckDay()
{
    if (!shell::IsValidReconcileDay(edtDZDate->text()))
        HintBox(QStringLiteral("请输入正确的时间！"));
}

// Works on the trimmed text, so " 20 " is checked and stored as "20". An empty field gets its own
// message before the validity check.
void TRecDZFlagForm::SaveReconcileDay()
{
    const QString text = edtDZDate->text().trimmed();
    if (text.isEmpty()) {
        HintBox(QStringLiteral("请输入对账日期！"));
        return;
    }
    // a day the automatic reconciliation could not use is not stored
    if (!shell::IsValidReconcileDay(text)) {
        HintBox(QStringLiteral("请输入正确的时间！"));
        return;
    }
    shell::WriteReconcileDayText(text);
}

} // namespace senvara::finance
