#pragma once
// "指纹控制": the dialog of the fingerprint reader, for registering the focused employee's fingerprint
// ("指纹仪" of "员工管理") and for finding an employee by one press (the picker by fingerprint).
#include <QDialog>
#include <memory>

class QLabel;
class QPushButton;

namespace senvara::organisation {

class TEmployeeMan;
class TFingerprintMan;
class TStaffIndex;

class TFingerprintForm : public QDialog {
    Q_OBJECT
public:
    // register: the buttons of registration are shown (hidden for a verification).
    TFingerprintForm(TEmployeeMan *employees, bool registering, QWidget *parent = nullptr);
    ~TFingerprintForm() override;

    QLabel *lblState = nullptr;             // "指纹仪启动中", then why the reader did not start
    QLabel *lblEmployee = nullptr;          // the employee a registration is for
    QLabel *imgFinger = nullptr;            // the reader's image
    QPushButton *btnVerify = nullptr;       // "验证指纹"
    QPushButton *btnStopVerify = nullptr;   // "停止验证"
    QPushButton *btnRegister = nullptr;     // "注册指纹"
    QPushButton *btnStopRegister = nullptr; // "停止注册"

    // Starts the reader (the label shows "指纹仪启动中" meanwhile); true when it is ready.
    bool StartReader();
    TFingerprintMan *Man() const { return m_man.get(); }
    // The employee a verification found (empty when none).
    QString VerifiedID() const { return m_verifiedId; }

protected:
    void done(int result) override;

private:
    void ShowImage();

    TEmployeeMan *m_employees;
    std::unique_ptr<TFingerprintMan> m_man;
    QString m_verifiedId;
};

// The registration dialog for the focused employee of the management grid (modal).
void ShowFingerprintRegister(TEmployeeMan *employees);
// The verification dialog: true and the ID of the employee whose template matched one press; false when the
// reader did not start ("指纹仪初始化失败！" with the reason), the dialog was closed or no template matched.
bool ShowFingerprintVerify(TEmployeeMan *employees, QString &employeeId);
// The picker by fingerprint: the employee found, with the name of its department; false when none.
bool PickEmployeeByFingerprint(TEmployeeMan *employees, TStaffIndex *&staff);

} // namespace senvara::organisation
