#pragma once
// Fingerprints of employees: registration of a template from three good presses into the focused employee of
// "员工管理", and verification of one press against the stored templates (the employee picker by fingerprint).
// Drives the machine's fingerprint reader (platform/fingerprint); every message is a hint box.
#include <QString>
#include <functional>
#include <memory>

namespace senvara::platform {
class TFingerprintReader;
}

namespace senvara::organisation {

class TEmployeeMan;

class TFingerprintMan {
public:
    // Presses that make one template.
    static constexpr int kEnrollPresses = 3;

    explicit TFingerprintMan(TEmployeeMan *owner);
    ~TFingerprintMan();
    TFingerprintMan(const TFingerprintMan &) = delete;
    TFingerprintMan &operator=(const TFingerprintMan &) = delete;

    // Starts the reader of this machine: true when it is ready. A reader that raises an error while starting
    // is not ready; ReaderError() then says why.
    bool Init();
    // Ends the reader when it runs.
    void Stop();
    bool Ready() const { return m_ready; }
    bool Verifying() const { return m_verifying; }
    QString ReaderError() const;
    platform::TFingerprintReader *Reader() const { return m_reader.get(); }

    // "注册指纹": not ready "指纹仪初始化失败！"; enrolment running "已经开启注册！"; no employee focused in the
    // management grid "请先选中要登记指纹的员工！"; otherwise an enrolment of three good presses begins.
    void StartRegister();
    // "停止注册": not ready "指纹仪初始化失败！"; an enrolment runs: it is cancelled; else "已经结束注册！".
    void StopRegister();
    // "验证指纹": not ready "指纹仪初始化失败！"; verifying "已经开启指纹对比！"; else capture begins.
    void StartVerify();
    // "停止验证": not ready "指纹仪初始化失败！"; not verifying "已经结束指纹对比！"; else capture is cancelled.
    void StopVerify();

    // A registration was accepted: the template text (the owner stores it in the focused employee).
    std::function<void(const QString &templateText)> OnRegistered;
    // A verification ended: the matching employee's ID, empty when no template matched.
    std::function<void(const QString &employeeId)> OnVerified;
    // The reader has a new image.
    std::function<void()> OnImage;

    // The stored templates a press is compared with: enabled employees that have one.
    static QString VerifyTemplatesSql();

private:
    void FeatureInfo(int quality);
    void Enrolled(bool ok, const QByteArray &tpl);
    void Captured(bool ok);
    // The name of another employee (than the focused one) whose template matches text; empty when none.
    QString OtherOwnerOf(const QString &text);

    TEmployeeMan *m_owner;
    std::unique_ptr<platform::TFingerprintReader> m_reader;
    bool m_ready = false;
    bool m_verifying = false;
};

} // namespace senvara::organisation
