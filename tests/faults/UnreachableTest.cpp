#include "BoardFixture.h"

#include "app/ErrorReport.h"
#include "board/Main.h"
#include "board/StatusLine.h"
#include "data/Link.h"
#include "data/UnDM.h"
#include "platform/Regional.h"
#include "platform/ui/BoardGrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <sched.h>
#include <unistd.h>

// A desk whose server has gone where nothing answers keeps answering its
// user while it tries to attach again.
namespace {

const QDate kToday(2026, 11, 25);
constexpr int kTodayCol = 62;
// The longest the window may leave an event unanswered.
constexpr qint64 kLongestGapMs = 1000;

// A host whose packets vanish: made in a network namespace of this process
// alone (root only), where its addresses are routed to the loopback device,
// which drops what is not addressed to itself.
bool g_blackhole = false;

bool makeBlackhole()
{
    if (geteuid() != 0 || unshare(CLONE_NEWNET) != 0)
        return false;
    return std::system("ip link set lo up && ip route add 192.0.2.0/24 dev lo") == 0;
}

} // namespace

class UnreachableTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        platform::setRegionalLocaleForTests(QLocale(QLocale::Russian, QLocale::Russia));
        platform::setTodayForTests(kToday);
    }

    void cleanup() { Modal::closeModals(); }

    void windowAnswers_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("needsBlackhole");
        QTest::newRow("nothing listens") << "127.0.0.1/3999" << false;
        QTest::newRow("nothing answers") << "192.0.2.1" << true;
    }
    void windowAnswers()
    {
        QFETCH(QString, server);
        QFETCH(bool, needsBlackhole);
        if (needsBlackhole && !g_blackhole)
            QSKIP("no private network namespace (needs root)");
        BoardFixture f;
        QVERIFY(f.start());
        MODAL_VERIFY();
        TForm1* b = f.board();
        data::TDM& dm = *data::DM;
        const int boxes = f.dialogs().count();

        // The attachment lost, and the database now named where nothing answers.
        dm.DB.drop(QStringLiteral("test"), true);
        dm.DB.setDatabaseName(server + QStringLiteral(":/tmp/nowhere.fdb"));
        QVERIFY(dm.DB.lost());

        QElapsedTimer clock, since;
        qint64 longest = 0;
        bool attempted = false;
        int attemptsEnded = 0;
        QTimer tick;
        tick.setInterval(10);
        connect(&tick, &QTimer::timeout, this, [&] {
            longest = qMax(longest, since.restart());
            const bool now = dm.DB.link().attempting();
            attemptsEnded += attempted && !now ? 1 : 0;
            attempted = now;
        });
        since.start();
        clock.start();
        tick.start();
        // Longer than one attempt may take.
        while (clock.elapsed() < (data::Link::kAttachTimeoutSeconds + 2) * 1000)
            QTest::qWait(50);
        // A click during the outage: told once, answered at once.
        auto* g = b->StringGrid1;
        for (int i = 1; i <= 2; ++i)
            QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->cellRect(kTodayCol + i, 3).center());
        QTest::qWait(50);
        tick.stop();
        qInfo("%s: longest wait of the event loop %lld ms, attempts ended %d", QTest::currentDataTag(), longest,
              attemptsEnded);
        // An attempt gives up within its time-out and the next one follows.
        QVERIFY(attemptsEnded >= 1);
        QVERIFY2(longest <= kLongestGapMs, qPrintable(QString::number(longest)));
        QVERIFY(dm.DB.lost());
        QVERIFY2(b->Status->linkLabel()->text().startsWith(QStringLiteral("Нет связи с сервером")),
                 qPrintable(b->Status->linkLabel()->text()));
        QCOMPARE(g->col(), kTodayCol + 2);
        QCOMPARE(f.dialogs().count(), boxes + 1);
        QVERIFY(f.dialogs().last().text.startsWith(QStringLiteral("Нет связи с сервером")));
        // The board keeps what it showed and is not ended for want of data.
        QVERIFY(dm.qAll.isOpen());
        g->viewport()->repaint();
        QVERIFY(!app::endRequested());
    }
};

int main(int argc, char** argv)
{
    g_blackhole = makeBlackhole();
    QApplication app(argc, argv);
    UnreachableTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "UnreachableTest.moc"
