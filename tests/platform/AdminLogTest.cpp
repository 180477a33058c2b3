#include "platform/AdminLog.h"
#include "platform/Dialogs.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The administrator's log: what it records, and that it stays small.
class AdminLogTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { platform::setAdminLogForTests(QString()); }

    // Error and warning boxes are logged with their caption; questions are not.
    void boxes_data()
    {
        QTest::addColumn<int>("icon");
        QTest::addColumn<bool>("logged");
        QTest::newRow("error") << int(platform::MsgIcon::Error) << true;
        QTest::newRow("warning") << int(platform::MsgIcon::Warning) << true;
        QTest::newRow("question") << int(platform::MsgIcon::Question) << false;
    }
    void boxes()
    {
        QFETCH(int, icon);
        QFETCH(bool, logged);
        QTemporaryDir dir;
        platform::setAdminLogForTests(dir.path());
        platform::showMessage({QStringLiteral("Ошибка"), QStringLiteral("Нет связи\nс сервером"),
                               platform::MsgIcon(icon), platform::Ok, platform::Ok});
        QFile file(platform::adminLogPath());
        if (!logged) {
            QVERIFY(!file.exists());
            return;
        }
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // one dated line, the box's lines joined
        QVERIFY2(QRegularExpression(QStringLiteral(
                     "^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\[Ошибка\\] Нет связи / с сервером\\n$"))
                     .match(text)
                     .hasMatch(),
                 qPrintable(text));
    }

    // Past the limit the log moves to desk.log.1, replacing the older one:
    // the two together never pass twice the limit, and the newest lines stay.
    void rotation()
    {
        QTemporaryDir dir;
        constexpr qint64 limit = 1000;
        platform::setAdminLogForTests(dir.path(), limit);
        const QString line = QString(60, QLatin1Char('x'));
        for (int i = 0; i < 100; ++i)
            platform::adminLog(QStringLiteral("%1 %2").arg(i, 3, 10, QLatin1Char('0')).arg(line));
        const QString path = platform::adminLogPath();
        QVERIFY(QFile::exists(path + ".1"));
        QVERIFY(QFileInfo(path).size() <= limit);
        QVERIFY(QFileInfo(path + ".1").size() <= limit);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.contains("099 "));
        QVERIFY(!text.contains("000 "));
    }
};

QTEST_GUILESS_MAIN(AdminLogTest)
#include "AdminLogTest.moc"
