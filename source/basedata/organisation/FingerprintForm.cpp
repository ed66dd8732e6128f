/*
 * Builds the fingerprint dialog and runs it in two ways: registering a print for the focused
 * employee, or finding an employee by a press. The dialog owns a TFingerprintMan, which drives the
 * reader and reports back through callbacks: a registered template goes to TEmployeeMan, a
 * verification result closes the dialog, and a new image is drawn. The functions at the end keep
 * one order: build the form, start the reader, then run the form modally. Closing or destroying
 * the dialog stops the reader.
 */
#include "basedata/organisation/FingerprintForm.h"

#include "basedata/organisation/EmployeeMan.h"
#include "basedata/organisation/FingerprintMan.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/ModalRunner.h"
#include "platform/core/PanelColour.h"
#include "platform/core/UiGuard.h"
#include "platform/fingerprint/FingerprintReader.h"
#include "platform/grid/TreeList.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

using namespace senvara::platform;

namespace senvara::organisation {

TFingerprintForm::TFingerprintForm(TEmployeeMan *employees, bool registering, QWidget *parent)
    : QDialog(parent), m_employees(employees), m_man(std::make_unique<TFingerprintMan>(employees))
{
    setWindowTitle(QStringLiteral("指纹控制"));
    setObjectName(QStringLiteral("FingerprintForm"));
    auto *layout = new QHBoxLayout(this);
    imgFinger = new QLabel(this);
    imgFinger->setObjectName(QStringLiteral("imgFinger"));
    // The product is taken before the division: 2 / 3 on its own is 0 in integer arithmetic and
    // would give a label of no size.
    imgFinger->setFixedSize(kFingerprintImageSize * 2 / 3, kFingerprintImageSize * 2 / 3);
    imgFinger->setAlignment(Qt::AlignCenter);
    imgFinger->setFrameShape(QFrame::Box);
    imgFinger->setStyleSheet(QStringLiteral("background: white;"));
    layout->addWidget(imgFinger);

    auto *side = new QWidget(this);
    SetPanelColour(side, OddRowColor());
    auto *buttons = new QVBoxLayout(side);
    lblEmployee = new QLabel(side);
    lblEmployee->setTextFormat(Qt::PlainText); // the employee's name as entered
    lblEmployee->setObjectName(QStringLiteral("lblEmployee"));
    lblEmployee->setWordWrap(true);
    buttons->addWidget(lblEmployee);
    auto button = [&](const QString &caption, const char *name) {
        auto *b = new QPushButton(caption, side);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    btnVerify = button(QStringLiteral("验证指纹"), "btnVerify");
    btnStopVerify = button(QStringLiteral("停止验证"), "btnStopVerify");
    btnRegister = button(QStringLiteral("注册指纹"), "btnRegister");
    btnStopRegister = button(QStringLiteral("停止注册"), "btnStopRegister");
    buttons->addStretch();
    lblState = new QLabel(side);
    lblState->setTextFormat(Qt::PlainText); // the reader's own words among them
    lblState->setObjectName(QStringLiteral("lblState"));
    lblState->setWordWrap(true);
    lblState->setMinimumWidth(150);
    buttons->addWidget(lblState);
    layout->addWidget(side);

    btnRegister->setVisible(registering);
    btnStopRegister->setVisible(registering);
    lblEmployee->setVisible(registering);
    if (registering) {
        // The name is read once, when the dialog is built; StartRegister() asks for the focused
        // employee again by itself.
        const TStaffIndex *s = employees ? employees->FocusedEmployee() : nullptr;
        lblEmployee->setText(s ? QStringLiteral("登记员工：") + s->Name : QStringLiteral("未选中员工"));
    }

    connect(btnVerify, &QPushButton::clicked, this, Guarded([this] { m_man->StartVerify(); }));
    connect(btnStopVerify, &QPushButton::clicked, this, Guarded([this] { m_man->StopVerify(); }));
    connect(btnRegister, &QPushButton::clicked, this, Guarded([this] { m_man->StartRegister(); }));
    connect(btnStopRegister, &QPushButton::clicked, this, Guarded([this] { m_man->StopRegister(); }));

    m_man->OnRegistered = [this](const QString &text) {
        if (m_employees)
            m_employees->FingerprintRegistered(text);
    };
    // The ID is kept before accept(), because the caller reads it once the modal loop has ended. A
    // press that matched nobody also arrives here, with an empty ID, so an accepted dialog does
    // not mean an employee was found.
    m_man->OnVerified = [this](const QString &id) {
        m_verifiedId = id;
        accept();
    };
    m_man->OnImage = [this] { ShowImage(); };
}

TFingerprintForm::~TFingerprintForm()
{
    // Covers a dialog destroyed without passing through done(). A second Stop() leaves the reader
    // alone, since the first one cleared the ready flag.
    m_man->Stop();
}

bool TFingerprintForm::StartReader()
{
    lblState->setText(QStringLiteral("指纹仪启动中"));
    lblState->setVisible(true);
    // the text is seen before the reader starts; no event is handled meanwhile
    if (isVisible()) {
        // The layout is brought up to date first so that the label has its place, and repaint()
        // draws at once, where update() would wait for the event loop.
        if (layout())
            layout()->activate();
        repaint();
    }
    const bool ready = m_man->Init();
    if (ready) {
        lblState->clear();
        lblState->setVisible(false);
    } else {
        lblState->setText(QStringLiteral("指纹仪初始化失败！") + QLatin1Char('\n') + m_man->ReaderError());
    }
    return ready;
}

void TFingerprintForm::ShowImage()
{
    const TFingerprintReader *reader = m_man->Reader();
    // There is no reader object until Init() has created one, and no image until a finger was
    // read.
    if (!reader || reader->LastImage().isNull())
        return;
    imgFinger->setPixmap(QPixmap::fromImage(reader->LastImage())
                             .scaled(imgFinger->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void TFingerprintForm::done(int result)
{
    m_man->Stop(); // closing the dialog ends the reader
    QDialog::done(result);
}

void ShowFingerprintRegister(TEmployeeMan *employees)
{
    TFingerprintForm form(employees, true);
    // The result is not needed: the dialog opens either way, and lblState shows why the reader did
    // not start.
    form.StartReader();
    RunModal(form);
}

bool ShowFingerprintVerify(TEmployeeMan *employees, QString &employeeId)
{
    employeeId.clear();
    TFingerprintForm form(employees, false);
    // Unlike registration, a verification has no use for a dialog without a reader, so the reason
    // goes into a hint box and the form is not shown.
    if (!form.StartReader()) {
        HintBox(QStringLiteral("指纹仪初始化失败！") + QLatin1Char('\n') + form.Man()->ReaderError());
        return false;
    }
    // Verification is switched on before the modal loop, so the first press counts without a click
    // on the verify button.
    form.Man()->StartVerify();
    RunModal(form);
    employeeId = form.VerifiedID();
    // The ID decides the result, not the dialog code: closing the dialog and a press without a
    // match both leave it empty.
    return !employeeId.isEmpty();
}

bool PickEmployeeByFingerprint(TEmployeeMan *employees, TStaffIndex *&staff)
{
    staff = nullptr;
    if (!employees || !employees->EnsureTables())
        return false;
    QString id;
    if (!ShowFingerprintVerify(employees, id))
        return false;
    staff = employees->EmployeeWithDepartment(id);
    return staff != nullptr;
}

} // namespace senvara::organisation
