#pragma once
// A reader driven by a script: tests (and demonstrations without a device) press named fingers on it.
//
// Press(finger, quality) acts as a press on a real reader: while enrolling, a press of quality 0 counts toward
// the template and the enrolment ends with OnEnroll after the last one (ok only when every good press was the
// same finger); a press of any other quality is reported and not counted. While capturing, every press reports
// OnCapture and becomes the captured finger. A template is the finger's name; its text form is
// "SVFP1:" + base64 of the template, and two texts match when they carry the same finger.
#include "platform/fingerprint/FingerprintReader.h"

#include <QStringList>

namespace senvara::platform {

class TScriptedFingerprintReader : public TFingerprintReader {
public:
    // Whether Start succeeds; the error text given when it does not.
    bool StartSucceeds = true;
    QString StartError = QStringLiteral("指纹仪未响应。");

    bool Start() override;
    void Stop() override;
    bool IsReady() const override { return m_ready; }
    QString ErrorText() const override { return m_ready ? QString() : StartError; }

    void BeginEnroll(int presses) override;
    void CancelEnroll() override;
    bool IsEnrolling() const override { return m_enrolling; }
    int PressesLeft() const override { return m_enrolling ? m_needed - m_good.size() : 0; }

    void BeginCapture() override;
    void CancelCapture() override;
    bool IsCapturing() const override { return m_capturing; }
    QString CapturedTemplateText() const override { return m_captured; }

    QString EncodeTemplate(const QByteArray &tpl) const override;
    bool Matches(const QString &stored, const QString &captured) const override;
    QImage LastImage() const override { return m_image; }

    // A press of the finger (ignored while the reader is not started).
    void Press(const QString &finger, int quality = 0);
    // The template text an enrolment of the finger gives.
    static QString TemplateTextOf(const QString &finger);
    // The finger of a template text; empty when the text is no template of this reader.
    static QString FingerOf(const QString &templateText);

    // Every call the reader received, in order ("Start", "BeginEnroll 3", "CancelCapture", ...).
    QStringList Calls;

private:
    bool m_ready = false;
    bool m_enrolling = false;
    bool m_capturing = false;
    int m_needed = 0;
    QStringList m_good;
    QString m_captured;
    QImage m_image;
};

} // namespace senvara::platform
