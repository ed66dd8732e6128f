/*
 * Drives the fingerprint reader and turns its events into registrations or identifications. Init()
 * creates the reader and hooks its events; StartRegister() and StartVerify() choose what the next
 * presses are for, and the outcome arrives later in Enrolled() or Captured(). Two flags carry the
 * state: m_ready guards the commands before they touch m_reader, and m_verifying tells whether a
 * capture is awaited. Results leave through OnRegistered and OnVerified, while the database is
 * only read here.
 */
#include "basedata/organisation/FingerprintMan.h"

#include "DB/Engine/IntfDbOp.h"
#include "basedata/organisation/EmployeeMan.h"
#include "platform/core/BusyCursor.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/data/DataSet.h"
#include "platform/fingerprint/FingerprintReader.h"

#include <QApplication>
#include <QCursor>

using namespace senvara::platform;
using namespace senvara::db;

namespace senvara::organisation {

namespace {

const char kInitFailed[] = "指纹仪初始化失败！";

} // namespace

TFingerprintMan::TFingerprintMan(TEmployeeMan *owner) : m_owner(owner) {}

TFingerprintMan::~TFingerprintMan()
{
    Stop();
}

QString TFingerprintMan::VerifyTemplatesSql()
{
    // A NULL in DISABLE counts as enabled. It needs its own test, because in SQL NULL<>1 is not
    // true and such employees would drop out of the verification.
    return QStringLiteral("SELECT ZWINFO, ID FROM tbStaffIndex WHERE (DISABLE IS NULL OR DISABLE<>1) "
                          "AND ZWINFO IS NOT NULL AND ZWINFO<>''");
}

bool TFingerprintMan::Init()
{
    // Both flags are reset first, so a failed restart cannot leave the state of an earlier run
    // behind.
    m_ready = false;
    m_verifying = false;
    try {
        m_reader = CreateFingerprintReader();
        // The reader reports from the event loop: no exception may leave a handler.
        m_reader->OnFeatureInfo = [this](int quality) { GuardUi([&] { FeatureInfo(quality); }); };
        m_reader->OnEnroll = [this](bool ok, const QByteArray &tpl) { GuardUi([&] { Enrolled(ok, tpl); }); };
        m_reader->OnCapture = [this](bool ok) { GuardUi([&] { Captured(ok); }); };
        m_reader->OnImageReceived = [this] {
            // The callback is tested when the image arrives, not when the hook is set, so the
            // dialog may assign OnImage before or after Init().
            if (OnImage)
                GuardUi(OnImage);
        };
        // The reader starts after its hooks are set, so that no early event is lost.
        m_ready = m_reader->Start();
    } catch (...) {
        m_ready = false; // a reader that fails while starting is simply not ready
    }
    return m_ready;
}

void TFingerprintMan::Stop()
{
    // The reader object is kept after stopping, so Reader() and ReaderError() can still use it.
    if (m_ready && m_reader)
        m_reader->Stop();
    m_ready = false;
    m_verifying = false;
}

QString TFingerprintMan::ReaderError() const
{
    if (m_ready)
        return {};
    const QString reason = m_reader ? m_reader->ErrorText() : QString();
    return reason.isEmpty() ? QStringLiteral("指纹仪未启动。") : reason;
}

void TFingerprintMan::StartRegister()
{
    if (!m_ready) {
        HintBox(QString::fromUtf8(kInitFailed));
        return;
    }
    // Whether an enrolment runs is asked of the reader itself; a verification is tracked in
    // m_verifying instead.
    if (m_reader->IsEnrolling()) {
        HintBox(QStringLiteral("已经开启注册！"));
        return;
    }
    if (!m_owner || !m_owner->FocusedEmployee()) {
        HintBox(QStringLiteral("请先选中要登记指纹的员工！"));
        return;
    }
    m_reader->BeginEnroll(kEnrollPresses);
}

void TFingerprintMan::StopRegister()
{
    if (!m_ready) {
        HintBox(QString::fromUtf8(kInitFailed));
        return;
    }
    if (m_reader->IsEnrolling())
        m_reader->CancelEnroll();
    else
        HintBox(QStringLiteral("已经结束注册！"));
}

void TFingerprintMan::StartVerify()
{
    if (!m_ready) {
        HintBox(QString::fromUtf8(kInitFailed));
        return;
    }
    if (m_verifying) {
        HintBox(QStringLiteral("已经开启指纹对比！"));
        return;
    }
    // Set before the capture begins, because Captured() drops a report that arrives while the flag
    // is false.
    m_verifying = true;
    m_reader->BeginCapture();
}

void TFingerprintMan::StopVerify()
{
    if (!m_ready) {
        HintBox(QString::fromUtf8(kInitFailed));
        return;
    }
    if (!m_verifying) {
        HintBox(QStringLiteral("已经结束指纹对比！"));
        return;
    }
    m_verifying = false;
    m_reader->CancelCapture();
}

void TFingerprintMan::FeatureInfo(int quality)
{
    // A quality of 0 is a good press; other values are refused.
    if (quality != 0) {
        HintBox(QStringLiteral("指纹质量差，不作数！"));
        return;
    }
    const int left = m_reader && m_reader->IsEnrolling() ? m_reader->PressesLeft() : 0;
    if (left > 0)
        HintBox(QStringLiteral("需要再验证 ") + QString::number(left) + QStringLiteral(" 次"));
}

QString TFingerprintMan::OtherOwnerOf(const QString &text)
{
    TIntfDbOp *db = m_owner ? m_owner->DbOp() : nullptr;
    if (!db || !m_reader)
        return {};
    // The focused employee is left out of the search, so the same person can register the same
    // finger again. Disabled employees are included here, unlike in VerifyTemplatesSql().
    const TStaffIndex *focused = m_owner->FocusedEmployee();
    std::unique_ptr<TDataSet> rows = db->OpenQuery(
        QStringLiteral("SELECT ZWINFO, ID, NAME FROM tbStaffIndex WHERE ZWINFO IS NOT NULL AND ZWINFO<>'' AND ID<>?"),
        {focused ? focused->ID : QString()});
    if (!rows)
        return {};
    for (rows->First(); !rows->Eof(); rows->Next())
        if (m_reader->Matches(rows->Value(0).toString(), text))
            return rows->Value(2).toString();
    return {};
}

void TFingerprintMan::Enrolled(bool ok, const QByteArray &tpl)
{
    if (!ok) {
        HintBox(QStringLiteral("指纹注册失败！"));
        return;
    }
    if (AskBox(QStringLiteral("指纹注册成功完成, 是否保存？")) != mrYes)
        return;
    // The raw template is turned into text, the form in which templates are stored and compared.
    const QString text = m_reader->EncodeTemplate(tpl);
    if (text.isEmpty()) {
        HintBox(QStringLiteral("指纹注册失败！"));
        return;
    }
    // One finger belongs to one employee, or the verification could name the wrong one.
    const QString other = OtherOwnerOf(text);
    if (!other.isEmpty()) {
        HintBox(QStringLiteral("该指纹已登记给员工“%1”，不能重复登记！").arg(other));
        return;
    }
    if (OnRegistered)
        OnRegistered(text);
}

void TFingerprintMan::Captured(bool)
{
    if (!m_verifying)
        return;
    // A verification ends with the first press it handles, matching or not.
    const QString captured = m_reader->CapturedTemplateText();
    // Cleared before the hint box below opens, because its event loop may deliver another press,
    // which is then ignored.
    m_verifying = false;
    m_reader->CancelCapture();
    QString id;
    {
        // The block ends the busy cursor and the query before the hint box waits for the clerk.
        TBusyCursor wait;
        TIntfDbOp *db = m_owner ? m_owner->DbOp() : nullptr;
        std::unique_ptr<TDataSet> rows = db ? db->OpenQuery(VerifyTemplatesSql()) : nullptr;
        if (!rows)
            return;
        // The loop ends at the first match, when id stops being empty; the order of rows does not
        // matter as long as a finger belongs to one employee.
        for (rows->First(); !rows->Eof() && id.isEmpty(); rows->Next())
            if (m_reader->Matches(rows->Value(0).toString(), captured))
                id = rows->Value(1).toString();
    }
    HintBox(id.isEmpty() ? QStringLiteral("指纹验证失败！") : QStringLiteral("指纹验证成功！"));
    if (OnVerified)
        OnVerified(id);
}

} // namespace senvara::organisation
