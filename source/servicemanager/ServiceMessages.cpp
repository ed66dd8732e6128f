/*
 * Builds the manager's message texts and the sink that delivers them. The longer texts are nested:
 * StartFailedText and NoPasswordText add their details and pass the result through
 * CannotStartText, which puts the common first line before it.
 */
#include "servicemanager/ServiceMessages.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace senvara::servicemanager {

QString ErrorCaption()
{
    return QStringLiteral("异常信息");
}

QString NetworkErrorText()
{
    return QStringLiteral("抱歉，本机网络配置异常，无法启动Vantrel服务器！");
}

QString PortBusyText(int port)
{
    return QStringLiteral("对不起，端口%1已经被其他程序占用，无法启动Vantrel主服务程序！").arg(port);
}

QString CannotStartText(const QString &why)
{
    return QStringLiteral("对不起，无法启动vantrel主服务程序！\r\n") + why;
}

QString StartFailedText(int errorCode, const QString &commandLine, const QString &reason)
{
    QString why = QStringLiteral("错误代码=%1\r\n命令行=%2").arg(errorCode).arg(commandLine);
    // The reason is appended rather than put in with arg, so a "%1" inside it stays as it is; a
    // blank one adds no empty line.
    if (!reason.trimmed().isEmpty())
        why += QStringLiteral("\r\n") + reason.trimmed();
    return CannotStartText(why);
}

QString NoPasswordText(const QString &why)
{
    return CannotStartText(why + QStringLiteral("\r\n请以管理员身份运行 vantrel --set-password 设置数据库SA密码。"));
}

TMessageSink StandardMessageSink(const QString &programFolder)
{
    const QString log = QDir(programFolder).filePath(QStringLiteral("Log/vantrel.log"));
    // The log is opened anew for each message, so one that was moved away in between is simply
    // created again.
    return [log](const TServiceMessage &m) {
        QString text = m.text;
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        // A note has no caption and is written without the separator in front.
        const QString line = (m.caption.isEmpty() ? QString() : m.caption + QStringLiteral("：")) + text;
        std::fprintf(stderr, "vantrel: %s\n", line.toLocal8Bit().constData());
        std::fflush(stderr);
        QDir().mkpath(QFileInfo(log).absolutePath());
        QFile f(log);
        if (f.open(QIODevice::WriteOnly | QIODevice::Append))
            f.write((QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) + line +
                     QLatin1Char('\n'))
                        .toUtf8());
    };
}

} // namespace senvara::servicemanager
