// Shortcut keys: the lookup a key press costs (the settings file is read again at every press, so a key saved
// in the dialog works at once), with the file unchanged and with a new manager that parses it afresh, and the
// whole way of a key press from the application's filter to the command of the form under the mouse cursor.
//   build/bench/shell/bench_shell --benchmark_counters_tabular=true
// A key press is meant to stay well below a millisecond.
#include "platform/core/AppDir.h"
#include "shell/ShortCuts.h"
#include "shell/WorkspaceModule.h"
#include "support/BenchRun.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace senvara;
using namespace senvara::shell;

namespace {

// Every module of the dialog with a key for each of its actions; the last module's last key is asked, so a
// lookup visits every entry.
struct KeyFile {
    QTemporaryDir dir;
    KeyFile()
    {
        platform::SetAppDir(dir.path());
        QString text = QStringLiteral("[INFO]\nCOUNT=%1\n").arg(ShortCutModules().size());
        for (int m = 0; m < ShortCutModules().size(); ++m) {
            text += QStringLiteral("[%1]\nModName=%2\n").arg(m + 1).arg(QString::fromUtf8(ShortCutModules()[m].module));
            for (int a = 0; a < ShortCutActions().size(); ++a)
                text += QStringLiteral("%1=Ctrl+F%2\n").arg(QLatin1String(ShortCutActions()[a].key)).arg(a + 1);
        }
        QDir(dir.path()).mkpath(QStringLiteral("Conf"));
        QFile f(KeyInfoFile());
        f.open(QIODevice::WriteOnly);
        f.write(text.toUtf8());
    }
};

KeyFile &File()
{
    static KeyFile file;
    return file;
}

const QString kLastModule = QStringLiteral("甲供返料归库");
const QString kLastKey = QStringLiteral("Ctrl+F16");

void BM_LookupPerKeyPress(benchmark::State &state)
{
    File();
    TShortCutsMan man;
    for (auto _ : state)
        benchmark::DoNotOptimize(man.FindShortCutAction(kLastModule, kLastKey));
}
BENCHMARK(BM_LookupPerKeyPress)->Unit(benchmark::kMicrosecond)->Apply(benchsupport::OnceWhenShort);

void BM_LookupFreshManager(benchmark::State &state)
{
    File();
    for (auto _ : state) {
        TShortCutsMan man;
        benchmark::DoNotOptimize(man.FindShortCutAction(kLastModule, kLastKey));
    }
}
BENCHMARK(BM_LookupFreshManager)->Unit(benchmark::kMicrosecond)->Apply(benchsupport::OnceWhenShort);

class TBenchForm : public TModuleForm {
public:
    explicit TBenchForm(TShortCutsMan &man) : man(man)
    {
        auto *layout = new QHBoxLayout(this);
        button = new QPushButton(QStringLiteral("导入采购计划"), this);
        layout->addWidget(button);
    }
    bool ShortCutKey(const QString &keyText) override
    {
        return man.FindShortCutAction(kLastModule, keyText) == QLatin1String("LOADPURCHASEPLAN") &&
               PressShortCutControl(button);
    }
    TShortCutsMan &man;
    QPushButton *button = nullptr;
};

void BM_KeyPressToFormCommand(benchmark::State &state)
{
    File();
    TShortCutsMan man;
    InstallShortCutKeyFilter();
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    auto *form = new TBenchForm(man);
    auto *editor = new QLineEdit(&window);
    layout->addWidget(form);
    layout->addWidget(editor);
    window.show();
    QApplication::setActiveWindow(&window);
    editor->setFocus();
    QCursor::setPos(form->button->mapToGlobal(form->button->rect().center()));
    int pressed = 0;
    QObject::connect(form->button, &QPushButton::clicked, [&pressed] { ++pressed; });
    for (auto _ : state) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_F16, Qt::ControlModifier);
        QApplication::sendEvent(editor, &key);
    }
    if (pressed != int(state.iterations()))
        state.SkipWithError("the key did not reach the form's command");
}
BENCHMARK(BM_KeyPressToFormCommand)->Unit(benchmark::kMicrosecond)->Apply(benchsupport::OnceWhenShort);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int status = benchsupport::RunBenchmarks(&argc, argv);
    return status;
}
