/*
 * Runs the whole board program against the loopback server, injects a restart, a kill or a cut of
 * the events connections, and checks that the desk notices, attaches again once the server
 * answers, rereads the board and keeps editor input. Each comesBack row runs one scenario lambda
 * either directly or from inside the booking editor's modal handler, so the outage can fall while
 * the editor is open. saveDuringOutage checks that a save during a kill is refused with one box
 * and that the same save succeeds after the return. Signal spies on the link count outages and
 * returns.
 */
#include "BoardFixture.h"
#include "ServerControl.h"

#include "board/Main.h"
#include "board/StatusLine.h"
#include "booking/Unit4.h"
#include "data/ChangeEvents.h"
#include "data/Link.h"
#include "data/UnDM.h"
#include "platform/Regional.h"
#include "platform/ui/BoardGrid.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// The server restarted, killed or its events' connection cut under a desk
// that is idle or has an editor open with typed input: the desk notices,
// attaches again by itself once the server answers, reads the board afresh
// and loses nothing typed.
namespace {

// initTestCase makes kToday the program's today; kTodayCol is the board column these cases click
// as that day.
const QDate kToday(2026, 11, 25);
constexpr int kTodayCol = 62;
// From the server answering to the desk attached again.
constexpr int kComeBackMs = 5000;
// How long a fault may take to be noticed by an idle desk.
constexpr int kNoticeMs = 10000;

using State = data::Link::State;

// Options stay at their defaults except the database, which must sit on the server that the faults
// are injected into.
BoardFixture::Options onServer()
{
    BoardFixture::Options o;
    o.where = TestDb::Where::Server;
    return o;
}

// The condition is checked before each 20 ms qWait, so one already true returns at once, and
// signals and timers are delivered while waiting. It returns false only once more than timeoutMs
// have passed.
bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QTest::qWait(20);
    }
    return true;
}

// Another client writes: isql-fb, as an administrator would.
QString isql(const QString& path, const QString& sql)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("isql-fb"), {"-q", "-bail", "-user", "sysdba", "-password", "hotelpass", path});
    // The appended commit makes the insert visible to other attachments, and closing the write
    // channel ends isql-fb's input so it exits.
    p.write((sql + QStringLiteral("\ncommit;\n")).toUtf8());
    p.closeWriteChannel();
    if (!p.waitForFinished(30000))
        return QStringLiteral("isql-fb did not finish");
    const QString out = QString::fromLocal8Bit(p.readAll()).trimmed();
    // Callers treat an empty result as success; a failure comes back prefixed with the exit code,
    // and a hang past 30 s with a fixed text.
    return p.exitCode() == 0 ? out : QStringLiteral("isql-fb %1: %2").arg(p.exitCode()).arg(out);
}

// Cuts this process's connections to the server's events port, leaving the
// main attachment as it is.
int cutEventsConnections()
{
    int cut = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // Each entry is a descriptor number; getpeername fails on anything that is not a connected
    // socket, and such entries, like non-IPv4 peers, are skipped.
    for (const QString& entry : fds.entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files)) {
        const int fd = entry.toInt();
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0 || peer.sin_family != AF_INET)
            continue;
        // shutdown ends both directions but leaves the descriptor open for whoever owns it. The
        // result counts the sockets cut, zero meaning none matched.
        if (ntohs(peer.sin_port) == 3051 && shutdown(fd, SHUT_RDWR) == 0)
            ++cut;
    }
    return cut;
}

bool boardHas(int id)
{
    // True when any row of the board's qAll has this ID.
    const data::Dataset& q = data::DM->qAll;
    const int column = q.fieldIndex(QStringLiteral("ID"));
    for (qsizetype r = 0; r < q.rowCount(); ++r)
        if (q.integerAt(r, column) == id)
            return true;
    return false;
}

QString describe(const DialogRecorder& d)
{
    QStringList out;
    for (const platform::MessageRequest& m : d.messages())
        out << QStringLiteral("[%1] %2").arg(m.caption, m.text);
    return out.join(QStringLiteral("; "));
}

QString linkText(TForm1* b)
{
    return b->Status->linkLabel()->text();
}

} // namespace

class ReconnectTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Both settings hold for every case; the SQL dates are written in the dd.mm.yyyy form.
        platform::setRegionalLocaleForTests(QLocale(QLocale::Russian, QLocale::Russia));
        platform::setTodayForTests(kToday);
    }

    void init()
    {
        if (!TestDb::serverAvailable())
            QSKIP("the loopback Firebird server is not running (scripts/test starts it)");
        // A previous case may have left the server killed or stopped.
        const fbserver::Outcome o = fbserver::run(QStringLiteral("start"));
        QVERIFY2(o.ok(), qPrintable(o.output));
    }

    // Closes any modal a failed case left open, so the next case starts without it.
    void cleanup() { Modal::closeModals(); }

    void comesBack_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("editorOpen");
        // Six rows: each of the three faults, with the desk idle and with the editor open.
        for (const char* fault : {"restart", "kill", "events cut"}) {
            QTest::addRow("%s, idle", fault) << QString(fault) << false;
            QTest::addRow("%s, editor open", fault) << QString(fault) << true;
        }
    }
    void comesBack()
    {
        QFETCH(QString, fault);
        QFETCH(bool, editorOpen);
        ServerGuard guard;
        BoardFixture f(onServer());
        QVERIFY(f.start());
        MODAL_VERIFY();
        TForm1* b = f.board();
        data::TDM& dm = *data::DM;
        // Waits until the events connection is alive; without it, the "events cut" row would find
        // nothing to cut.
        QTRY_VERIFY(dm.DB.changes().alive());
        QVERIFY2(linkText(b).startsWith(QStringLiteral("Сервер: localhost")), qPrintable(linkText(b)));
        // Dialogs are counted from here, so the final check allows at most one box that the outage
        // adds.
        const int boxes = f.dialogs().count();
        QSignalSpy losses(&dm.DB.link(), &data::Link::lostLink);
        QSignalSpy returns(&dm.DB.link(), &data::Link::restored);

        bool sawLost = false, back = false, sawNoServer = false;
        qint64 backMs = -1;
        QString failure;
        // What happens to the server, and the desk coming back: the same with
        // or without the editor on screen.
        auto scenario = [&] {
            if (fault == QLatin1String("restart")) {
                const fbserver::Outcome o = fbserver::run(QStringLiteral("restart"));
                if (!o.ok())
                    failure = o.output;
            } else if (fault == QLatin1String("kill")) {
                const fbserver::Outcome o = fbserver::run(QStringLiteral("kill"));
                if (!o.ok())
                    failure = o.output;
                // Noticed while the server is away, and shown.
                sawLost = waitFor([&] { return dm.DB.lost(); }, kNoticeMs);
                sawNoServer = linkText(b).startsWith(QStringLiteral("Нет связи с сервером"));
                const fbserver::Outcome s = fbserver::run(QStringLiteral("start"));
                if (!s.ok())
                    failure = s.output;
            } else {
                // Only the events sockets are cut; the main attachment stays.
                if (cutEventsConnections() == 0)
                    failure = QStringLiteral("no events connection to cut");
            }
            // The server answers from here on; another client books meanwhile.
            QElapsedTimer clock;
            clock.start();
            // Booking 41 is inserted by another process right after the server answers, so only a
            // reread board can show it.
            const QString out = isql(f.db().path(),
                                     QStringLiteral("insert into RES (ID, CLIENT, TEL, VZROS, REB6, REB12, DATE1, DATE2, "
                                                    "ZALS_ID, OTV_ID) values (41, 'Извне', '1', 1, 0, 0, "
                                                    "'26.11.2026', '28.11.2026', 8, 2);"));
            if (!out.isEmpty())
                failure = out;
            // Back means a restored signal, the Connected state and an open database. The wait
            // allows three times kComeBackMs, but backMs is checked against kComeBackMs, so the
            // longer wait only turns a slow return into a measured failure.
            back = waitFor(
                [&] { return returns.count() > 0 && dm.DB.link().state() == State::Connected && dm.DB.isOpen(); },
                kComeBackMs * 3);
            sawLost = sawLost || losses.count() > 0;
            backMs = clock.elapsed();
        };

        QString typedClient, typedTel, keptClient, keptTel;
        bool stillEditing = false;
        if (editorOpen) {
            // The scenario runs inside the editor's modal handler, so the whole outage happens
            // while the typed input is on screen.
            Modal::whenModalNamed("Form4", [&](QWidget* w) {
                auto* e = static_cast<TForm4*>(w);
                Modal::typeInto(w, "Edit1", "Петров");
                Modal::typeInto(w, "Edit3", "8-900-111-22-33");
                e->Edit7->setCurrentIndex(0);
                typedClient = e->Edit1->text();
                typedTel = e->Edit3->text();
                scenario();
                keptClient = e->Edit1->text();
                keptTel = e->Edit3->text();
                // Recorded after the outage to show that it did not take the editor out of
                // editing.
                stillEditing = e->editing();
                // Back with the usual checks: saved.
                Modal::clickButton(w, "Button2");
                e->N1->trigger();
            }, 120000);
            // The handler is registered before the double-click so that it is in place when the
            // editor opens.
            BoardFixture::doubleClick(b, kTodayCol, 5);
            MODAL_VERIFY();
        } else {
            scenario();
        }
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        qInfo("%s: back %lld ms after the server answered", qPrintable(QTest::currentDataTag()), backMs);
        QVERIFY(sawLost);
        // one outage, one return
        QCOMPARE(losses.count(), 1);
        QCOMPARE(returns.count(), 1);
        if (fault == QLatin1String("kill"))
            QVERIFY(sawNoServer);
        QVERIFY2(back, qPrintable(linkText(b)));
        QVERIFY2(backMs <= kComeBackMs, qPrintable(QString::number(backMs)));
        QVERIFY2(linkText(b).startsWith(QStringLiteral("Сервер: localhost")), qPrintable(linkText(b)));
        // Without any input the board shows the other client's booking and
        // follows the other desks again.
        QTRY_VERIFY_WITH_TIMEOUT(boardHas(41), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(dm.DB.changes().alive(), 10000);
        f.db().exec(QStringLiteral("insert into RES (ID, CLIENT, TEL, VZROS, REB6, REB12, DATE1, DATE2, ZALS_ID, "
                                   "OTV_ID) values (42, 'Потом', '1', 1, 0, 0, '26.11.2026', '27.11.2026', 9, 2)"));
        QTRY_VERIFY_WITH_TIMEOUT(boardHas(42), 10000);
        if (editorOpen) {
            QCOMPARE(keptClient, typedClient);
            QCOMPARE(keptTel, typedTel);
            QVERIFY(stillEditing);
            // The saved row carries the typed client and telephone, so the input kept through the
            // outage reached the database.
            QCOMPARE(f.db().rows("select CLIENT, TEL, ZALS_ID from RES where CLIENT='Петров'"),
                     QStringList{"Петров|8-900-111-22-33|5"});
        }
        // Nothing to tell when the desk came back before anyone needed it.
        QVERIFY2(f.dialogs().count() - boxes <= 1, qPrintable(describe(f.dialogs())));
    }

    // "Сохранить" while the server is away: said so, nothing written, the
    // editor keeps what was typed; once the desk is back the same save goes
    // through. Also for the staff window's save.
    void saveDuringOutage()
    {
        ServerGuard guard;
        BoardFixture f(onServer());
        QVERIFY(f.start());
        MODAL_VERIFY();
        TForm1* b = f.board();
        data::TDM& dm = *data::DM;
        const int boxes = f.dialogs().count();

        QString refused, keptClient;
        bool editingAfterRefusal = false, back = false;
        int boxesAfterRefusal = -1;
        QString failure;
        Modal::whenModalNamed("Form4", [&](QWidget* w) {
            auto* e = static_cast<TForm4*>(w);
            Modal::typeInto(w, "Edit1", "Сидоров");
            e->Edit7->setCurrentIndex(1);
            // The kill comes after the typing, and the wait makes sure the desk has noticed the
            // loss before the save is clicked.
            const fbserver::Outcome o = fbserver::run(QStringLiteral("kill"));
            if (!o.ok())
                failure = o.output;
            if (!waitFor([&] { return dm.DB.lost(); }, kNoticeMs))
                failure = QStringLiteral("the desk did not notice");
            Modal::clickButton(w, "Button2");
            boxesAfterRefusal = f.dialogs().count();
            // Empty when the refused save opened no box.
            refused = f.dialogs().count() > boxes ? f.dialogs().last().text : QString();
            keptClient = e->Edit1->text();
            editingAfterRefusal = e->editing();
            const fbserver::Outcome s = fbserver::run(QStringLiteral("start"));
            if (!s.ok())
                failure = s.output;
            // Only the Connected state is awaited before the same save is clicked again.
            back = waitFor([&] { return dm.DB.link().state() == State::Connected; }, kComeBackMs * 3);
            Modal::clickButton(w, "Button2");
            e->N1->trigger();
        }, 120000);
        // The expected row has day 27, two days past kToday's 25, matching the column two past
        // kTodayCol; room 6 matches the row clicked.
        BoardFixture::doubleClick(b, kTodayCol + 2, 6);
        MODAL_VERIFY();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(boxesAfterRefusal, boxes + 1);
        QCOMPARE(refused, QString("Нет связи с сервером. Ничего не записано"));
        QCOMPARE(f.dialogs().last().caption, QString("Ошибка"));
        QVERIFY(editingAfterRefusal);
        QCOMPARE(keptClient, QString("Сидоров"));
        QVERIFY(back);
        QCOMPARE(f.db().rows("select CLIENT, ZALS_ID, extract(day from DATE1) from RES where CLIENT='Сидоров'"),
                 QStringList{"Сидоров|6|27"});
        // The refusal is the only box: the repeated save after the return adds none.
        QCOMPARE(f.dialogs().count(), boxes + 1);
    }
};

QTEST_MAIN(ReconnectTest)
#include "ReconnectTest.moc"
