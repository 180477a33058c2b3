/*
 * Appends one timestamped line per call to desk.log in the local data folder, or a test folder,
 * with newlines turned into " / " so each entry stays one line; a write that would pass the size
 * limit first moves the file to desk.log.1.
 */
#include "platform/AdminLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace platform {

namespace {
QString g_folder;
qint64 g_limit = 0;
} // namespace

QString adminLogPath()
{
    const QString folder =
        g_folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) : g_folder;
    return QDir(folder).filePath(QStringLiteral("desk.log"));
}

void setAdminLogForTests(const QString& folder, qint64 limit)
{
    g_folder = folder;
    g_limit = limit;
}

void adminLog(const QString& line)
{
    const QString path = adminLogPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    const qint64 limit = g_limit > 0 ? g_limit : kAdminLogLimit;
    const QByteArray entry = (QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                              QLatin1Char(' ') + QString(line).replace(QLatin1Char('\n'), QStringLiteral(" / ")) +
                              QLatin1Char('\n'))
                                 .toUtf8();
    // Example: limit 100, file at 90 bytes, entry of 20: the file is moved aside and the entry
    // starts a fresh one.
    if (QFileInfo(path).size() + entry.size() > limit) {
        const QString older = path + QStringLiteral(".1");
        QFile::remove(older);
        QFile::rename(path, older);
    }
    QFile file(path);
    if (file.open(QIODevice::Append | QIODevice::WriteOnly))
        file.write(entry);
}

} // namespace platform
