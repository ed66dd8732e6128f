/*
 * Simulates a fingerprint reader whose presses come from calls to Press, which does its work
 * synchronously and runs the hooks before it returns. Start must succeed before enrolment, capture
 * or a press has an effect. Enrolment gathers finger names until enough are good and turns them
 * into a template, while capture stores template text directly; both forms decode back to the name
 * that Matches compares.
 */
#include "platform/fingerprint/ScriptedFingerprintReader.h"

#include <QCryptographicHash>
#include <cmath>

namespace senvara::platform {

namespace {

const char kTextPrefix[] = "SVFP1:";

// A ridge pattern of the finger: rings around a centre that the finger's name decides.
QImage FingerImage(const QString &finger, int quality)
{
    // The hash makes the picture repeatable: the same name and quality give the same image. With
    // size 362 the centre falls between 151 and 210 on each axis, and the rings are 7 to 11 pixels
    // apart.
    const QByteArray h = QCryptographicHash::hash(finger.toUtf8(), QCryptographicHash::Md5);
    const int size = kFingerprintImageSize;
    const double cx = size / 2.0 + (quint8(h[0]) % 60) - 30;
    const double cy = size / 2.0 + (quint8(h[1]) % 60) - 30;
    const double period = 7.0 + quint8(h[2]) % 5;
    QImage image(size, size, QImage::Format_Grayscale8);
    for (int y = 0; y < size; ++y) {
        uchar *line = image.scanLine(y);
        for (int x = 0; x < size; ++x) {
            const double dx = (x - cx) / 1.0, dy = (y - cy) / 1.3;
            const double r = std::sqrt(dx * dx + dy * dy);
            const double ridge = 0.5 + 0.5 * std::sin(r / period * 2 * M_PI);
            const double fade = r > size * 0.45 ? 0.0 : 1.0;
            // Grey runs from 255 down to 55 on a full ridge; beyond 0.45 of the size, about 163
            // pixels, fade leaves plain white.
            int v = 255 - int(ridge * fade * 200);
            if (quality != 0 && ((x / 9 + y / 9) % 3 == 0))
                v = 235; // a smeared press
            line[x] = uchar(v);
        }
    }
    return image;
}

} // namespace

bool TScriptedFingerprintReader::Start()
{
    Calls << QStringLiteral("Start");
    m_ready = StartSucceeds;
    return m_ready;
}

void TScriptedFingerprintReader::Stop()
{
    Calls << QStringLiteral("Stop");
    m_ready = m_enrolling = m_capturing = false;
}

void TScriptedFingerprintReader::BeginEnroll(int presses)
{
    Calls << QStringLiteral("BeginEnroll %1").arg(presses);
    if (!m_ready)
        return;
    m_enrolling = true;
    // At least one press is needed, so a request for 0 still waits for a good one.
    m_needed = qMax(1, presses);
    m_good.clear();
}

void TScriptedFingerprintReader::CancelEnroll()
{
    Calls << QStringLiteral("CancelEnroll");
    m_enrolling = false;
    m_good.clear();
}

void TScriptedFingerprintReader::BeginCapture()
{
    Calls << QStringLiteral("BeginCapture");
    if (m_ready)
        m_capturing = true;
}

void TScriptedFingerprintReader::CancelCapture()
{
    Calls << QStringLiteral("CancelCapture");
    m_capturing = false;
}

QString TScriptedFingerprintReader::EncodeTemplate(const QByteArray &tpl) const
{
    if (tpl.isEmpty())
        return {};
    return QString::fromLatin1(kTextPrefix) + QString::fromLatin1(tpl.toBase64());
}

QString TScriptedFingerprintReader::TemplateTextOf(const QString &finger)
{
    return QString::fromLatin1(kTextPrefix) + QString::fromLatin1(finger.toUtf8().toBase64());
}

QString TScriptedFingerprintReader::FingerOf(const QString &templateText)
{
    const QString prefix = QString::fromLatin1(kTextPrefix);
    if (!templateText.startsWith(prefix))
        return {};
    // Strict decoding makes damaged base64 yield no finger instead of a partly decoded name.
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        templateText.mid(prefix.size()).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return {};
    return QString::fromUtf8(*decoded);
}

bool TScriptedFingerprintReader::Matches(const QString &stored, const QString &captured) const
{
    const QString a = FingerOf(stored);
    // The empty test keeps two unreadable texts, which both decode to an empty name, from
    // matching.
    return !a.isEmpty() && a == FingerOf(captured);
}

void TScriptedFingerprintReader::Press(const QString &finger, int quality)
{
    if (!m_ready)
        return;
    m_image = FingerImage(finger, quality);
    if (OnImageReceived)
        OnImageReceived();
    // Enrolment takes precedence: while it runs, a press never reaches the capture branch.
    if (m_enrolling) {
        if (quality == 0)
            m_good << finger;
        // Counted before the hook runs, so PressesLeft already includes this press there: with 3
        // needed, the first good one shows 2.
        const bool done = m_good.size() >= m_needed;
        if (OnFeatureInfo)
            OnFeatureInfo(quality);
        // The flag is tested again because the OnFeatureInfo hook may have called CancelEnroll or
        // Stop.
        if (done && m_enrolling) {
            m_enrolling = false;
            bool same = true;
            for (const QString &f : m_good)
                same = same && f == m_good.first();
            const QByteArray tpl = same ? m_good.first().toUtf8() : QByteArray();
            // The state is cleared and the template built before OnEnroll, so that hook can begin
            // another enrolment without losing it.
            m_good.clear();
            if (OnEnroll)
                OnEnroll(same, tpl);
        }
        return;
    }
    if (m_capturing) {
        // Stored before OnCapture, so the hook can read CapturedTemplateText. Capture stays on
        // until cancelled or stopped, and each press replaces the last.
        m_captured = TemplateTextOf(finger);
        if (OnCapture)
            OnCapture(true);
    }
}

} // namespace senvara::platform
