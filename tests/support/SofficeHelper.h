#pragma once
// Runs the office suite's headless converter for interoperability tests. A missing converter fails the test
// (never skips it): the converter is part of the test environment.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace sheettest {

inline QString SofficeProgram()
{
    for (const char *name : {"soffice", "libreoffice", "localc"}) {
        const QString p = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!p.isEmpty())
            return p;
    }
    return {};
}

// Converts input into outDir with the given target ("csv:...", "xlsx", "xls:MS Excel 97"); returns the path
// of the converted file or an empty string (with a test failure recorded).
inline QString SofficeConvert(const QString &input, const QString &target, const QString &outDir)
{
    const QString prog = SofficeProgram();
    if (prog.isEmpty()) {
        ADD_FAILURE() << "soffice not found: install the Debian package libreoffice-calc-nogui";
        return {};
    }
    static QTemporaryDir profile; // one user profile per test program, never the developer's own
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(prog, {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
                   QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"), target,
                   QStringLiteral("--outdir"), outDir, input});
    if (!p.waitForFinished(180000)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << "soffice did not finish";
        return {};
    }
    const QString ext = target.section(u':', 0, 0);
    const QString out = QDir(outDir).filePath(QFileInfo(input).completeBaseName() + u'.' + ext);
    if (!QFileInfo::exists(out)) {
        ADD_FAILURE() << "soffice produced no file: " << p.readAll().toStdString();
        return {};
    }
    return out;
}

// The filter options for a UTF-8, comma-separated, double-quoted CSV export.
inline QString CsvUtf8Target()
{
    return QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1");
}

} // namespace sheettest
