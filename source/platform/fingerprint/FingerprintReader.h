#pragma once
// The fingerprint reader: a small interface of our own over whatever reader a machine has.
//
// A reader is started once per dialog. Enrolment takes a number of good presses of one finger and makes one
// template of them; capture takes single presses while it runs. The reader reports what happens through its
// hooks, on the main thread:
//   OnFeatureInfo(quality)  each press while enrolling: 0 is a good press (it counts), anything else a poor one
//                           (it does not count);
//   OnEnroll(ok, template)  after the last good press of an enrolment; ok false when the presses made no template;
//   OnCapture(ok)           each press while capturing; CapturedTemplateText() then holds the pressed finger;
//   OnImageReceived()       a new image of the finger is in LastImage().
// Templates are stored as text (EncodeTemplate) in a text column; Matches compares a stored text with a captured
// one. The system never looks inside a template.
//
// CreateFingerprintReader() gives the reader of this machine. Without a reader attached it is the no-reader
// backend, which never starts and says why; tests install a factory of their own (ScriptedFingerprintReader.h).
#include <QByteArray>
#include <QImage>
#include <QString>
#include <functional>
#include <memory>

namespace senvara::platform {

// Width and height of the image the readers deliver.
inline constexpr int kFingerprintImageSize = 362;

class TFingerprintReader {
public:
    virtual ~TFingerprintReader();

    // Starts the reader: true when it is ready; otherwise ErrorText() tells the user why.
    virtual bool Start() = 0;
    virtual void Stop() = 0;
    virtual bool IsReady() const = 0;
    virtual QString ErrorText() const = 0;

    // Enrolment of presses good presses into one template (a running enrolment starts again).
    virtual void BeginEnroll(int presses) = 0;
    virtual void CancelEnroll() = 0;
    virtual bool IsEnrolling() const = 0;
    // Good presses the running enrolment still needs (0 when none runs).
    virtual int PressesLeft() const = 0;

    virtual void BeginCapture() = 0;
    virtual void CancelCapture() = 0;
    virtual bool IsCapturing() const = 0;
    // The text form of the last captured finger; empty before the first capture.
    virtual QString CapturedTemplateText() const = 0;

    // The text form of an enrolled template: printable, fit for a text column, accepted by Matches.
    virtual QString EncodeTemplate(const QByteArray &tpl) const = 0;
    // Whether a stored template text and a captured one are of the same finger; a text the reader cannot read
    // (empty, damaged, another reader's) never matches.
    virtual bool Matches(const QString &stored, const QString &captured) const = 0;

    // The last image of a finger (kFingerprintImageSize square), null before the first press.
    virtual QImage LastImage() const = 0;

    std::function<void(int quality)> OnFeatureInfo;
    std::function<void(bool ok, const QByteArray &tpl)> OnEnroll;
    std::function<void(bool ok)> OnCapture;
    std::function<void()> OnImageReceived;
};

// The backend of a machine without a reader: never starts, and says so.
class TNoFingerprintReader : public TFingerprintReader {
public:
    bool Start() override { return false; }
    void Stop() override {}
    bool IsReady() const override { return false; }
    QString ErrorText() const override;
    void BeginEnroll(int) override {}
    void CancelEnroll() override {}
    bool IsEnrolling() const override { return false; }
    int PressesLeft() const override { return 0; }
    void BeginCapture() override {}
    void CancelCapture() override {}
    bool IsCapturing() const override { return false; }
    QString CapturedTemplateText() const override { return {}; }
    QString EncodeTemplate(const QByteArray &) const override { return {}; }
    bool Matches(const QString &, const QString &) const override { return false; }
    QImage LastImage() const override { return {}; }
};

using TFingerprintReaderFactory = std::function<std::unique_ptr<TFingerprintReader>()>;

// A new reader from the installed factory (the no-reader backend when none is installed).
std::unique_ptr<TFingerprintReader> CreateFingerprintReader();
// Installs a factory (an empty one restores the default) and returns the previous one.
TFingerprintReaderFactory SetFingerprintReaderFactory(TFingerprintReaderFactory factory);

// Installs a factory for its lifetime.
class TFingerprintReaderFactoryScope {
public:
    explicit TFingerprintReaderFactoryScope(TFingerprintReaderFactory factory)
        : m_previous(SetFingerprintReaderFactory(std::move(factory)))
    {}
    ~TFingerprintReaderFactoryScope() { SetFingerprintReaderFactory(std::move(m_previous)); }
    TFingerprintReaderFactoryScope(const TFingerprintReaderFactoryScope &) = delete;
    TFingerprintReaderFactoryScope &operator=(const TFingerprintReaderFactoryScope &) = delete;

private:
    TFingerprintReaderFactory m_previous;
};

} // namespace senvara::platform
