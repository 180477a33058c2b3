#include "DesktopRun.h"
#include "TestDb.h"

#include "data/Connection.h"
#include "data/Dataset.h"
#include "data/Transaction.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>

// The real executable on a display of its own, as a user and the desktop
// session meet it: ended by signals and by the display going away, opening a
// database in a folder with non-ASCII letters, drawing a booking saved from a
// double-click as soon as the editor closes.
namespace {

const QString kSignIn = QStringLiteral("Идентификация");
const QString kBoard = QStringLiteral("Бронирование номеров");
const QString kEditor = QStringLiteral("Бронь");

const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kRed = qRgb(255, 0, 0); // c1: a booking saved with no manager chosen has OTV_ID 1

QString conf(const QString& path)
{
    return QStringLiteral("[Base]\nPath=%1\n[Rows]\nCount=12\n[Color]\nOtv=7\nc1=clRed\nc2=clLime\nc3=clBlue\n"
                          "c4=clYellow\nc5=clAqua\nc6=clFuchsia\nc7=clSilver\n")
        .arg(path);
}

// A copy of the template database in a folder of the given name, for the
// embedded engine or for the loopback server.
struct DbCopy {
    QTemporaryDir base;
    QString file;
    QString path; // as conf.ini names it

    DbCopy(const QString& folder, bool server)
        : base(server ? qEnvironmentVariable("HOTEL_TEST_SERVER_DIR", QStringLiteral("/tmp/hotel-test-server")) +
                            QStringLiteral("/path-XXXXXX")
                      : QDir::tempPath() + QStringLiteral("/hotelpath-XXXXXX"))
    {
        QDir(base.path()).mkpath(folder);
        const QString dir = base.filePath(folder);
        file = dir + QStringLiteral("/hotel.fdb");
        if (!QFile::copy(QStringLiteral(HOTEL_TEMPLATE_DB), file))
            file.clear();
        // The server runs as its own user.
        const auto all = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                         QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
        for (const QString& d : {base.path(), dir})
            QFile::setPermissions(d, all | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther);
        QFile::setPermissions(file, all);
        path = server ? qEnvironmentVariable("HOTEL_TEST_SERVER", QStringLiteral("localhost")) + QLatin1Char(':') + file
                      : file;
    }
};

QString runTool(const QString& program, const QStringList& args, const QByteArray& input, int* status)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        *status = -1;
        return QStringLiteral("%1 did not finish").arg(program);
    }
    *status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromLocal8Bit(p.readAll()).trimmed();
}

// Another process can open the database afterwards, and the full validation
// finds nothing; empty when all is well.
QString problemsAfterwards(const QString& path)
{
    const bool server = path.contains(QLatin1Char(':'));
    QStringList login{"-user", "SYSDBA"};
    if (server)
        login << "-password" << "hotelpass";
    QStringList problems;
    int status = 0;
    const QString validation = runTool("gfix", QStringList{"-v", "-full"} + login + QStringList{path}, {}, &status);
    if (status != 0 || !validation.isEmpty())
        problems << QStringLiteral("gfix -v -full (status %1): %2").arg(status).arg(validation);
    const QString count =
        runTool("isql-fb", QStringList{"-q"} + login + QStringList{path}, "select count(*) from OTV;\n", &status);
    if (status != 0 || !count.contains(QLatin1String("8")))
        problems << QStringLiteral("isql-fb (status %1): %2").arg(status).arg(count);
    return problems.join(QLatin1Char('\n'));
}

bool white(const QImage& img, int x, int y)
{
    return img.pixel(x, y) == kWhite && img.pixel(x, y + 5) == kWhite;
}

// Top-left corner of the first date cell of room row 1 on screen: the board
// sits at its stated place (195, 55); going down inside the first visible
// date column, the menu bar, then the header row, then the white cell.
QPoint firstDateCell(const QImage& img)
{
    const int x = 195 + 166 + 150;
    int top = -1;
    bool header = false;
    for (int y = 55; y < img.height() - 10 && top < 0; ++y) {
        if (!white(img, x, y))
            header = true;
        else if (header)
            top = y;
    }
    int left = -1;
    for (int c = 195 + 170; top >= 0 && c < img.width() - 10 && left < 0; ++c)
        if (white(img, c, top + 5) && img.pixel(c + 5, top + 5) == kWhite)
            left = c;
    return {left, top};
}

// Pixels that differ between two screens inside the rectangle.
int changedPixels(const QImage& before, const QImage& after, const QRect& area)
{
    int changed = 0;
    const QRect r = area.intersected(before.rect()).intersected(after.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (before.pixel(x, y) != after.pixel(x, y))
                ++changed;
    return changed;
}

// The details panel (guest, manager, dates) on screen, from the board's first
// date cell: the panels start at the grid's top, one header row above it.
QRect detailsPanel(const QPoint& firstCell)
{
    const int clientTop = firstCell.y() - 41;
    return QRect(QPoint(195 + 9, clientTop + 290), QPoint(195 + 156, clientTop + 505));
}

// Waits until the details panel differs from the screen before.
bool detailsChange(DesktopRun& run, const QImage& before, const QPoint& firstCell)
{
    QElapsedTimer t;
    t.start();
    do {
        if (changedPixels(before, run.screen(), detailsPanel(firstCell)) > 20)
            return true;
        QThread::msleep(100);
    } while (t.elapsed() < 5000);
    return false;
}

// A statement or query through isql-fb as SYSDBA, as an administrator would
// look at the database; the tool's output.
QString isql(const QString& path, const QString& sql)
{
    int status = 0;
    const QString out = runTool("isql-fb", {"-q", "-user", "SYSDBA", "-password", "hotelpass", path},
                                (sql + QStringLiteral(";\ncommit;\n")).toUtf8(), &status);
    return status == 0 ? out : QStringLiteral("isql-fb failed (%1): %2").arg(status).arg(out);
}

// One booking's room and stay as isql-fb prints it.
QString storedPlace(const QString& path, int id)
{
    return isql(path, QStringLiteral("set heading off; select ZALS_ID || '|' || DATE1 || '|' || DATE2 from RES "
                                     "where ID=%1")
                          .arg(id))
        .simplified();
}

// What the booking's place is once it is the expected one, or after 10 s.
QString waitForPlace(const QString& path, int id, const QString& expected)
{
    QElapsedTimer t;
    t.start();
    QString now;
    do {
        now = storedPlace(path, id);
        if (now == expected)
            break;
        QThread::msleep(200);
    } while (t.elapsed() < 10000);
    return now;
}

// Two bookings of the gesture tests: Ivanov in room 2 from today for three
// days, Petrov in room 3 three days later; the generator past them. Empty when done.
QString addTwoGuests(const QString& path, const QDate& today)
{
    const QString insert = QStringLiteral(
        "insert into RES (ID, CLIENT, TEL, VZROS, REB6, REB12, ZALS_ID, DATE1, DATE2, PRICE, SKIDKA, OPLATA, "
        "OTV_ID) values (%1, '%2', '555', 1, 0, 0, %3, '%4', '%5', 100, 0, 100, %6)");
    auto text = [&today](int offset) { return today.addDays(offset).toString("dd.MM.yyyy"); };
    return isql(path, insert.arg(1).arg("Ivanov").arg(2).arg(text(0), text(2)).arg(2) + ";\n" +
                          insert.arg(2).arg("Petrov").arg(3).arg(text(3), text(5)).arg(3) +
                          ";\nset generator GEN_RES_ID to 2");
}

QString place(int room, const QDate& arrival, const QDate& departure)
{
    return QStringLiteral("%1|%2|%3").arg(room).arg(arrival.toString(Qt::ISODate), departure.toString(Qt::ISODate));
}

} // namespace

class DesktopTest : public QObject {
    Q_OBJECT

    // Each helper gives the step that did not come about; empty when all did.
    static QString signIn(DesktopRun& run)
    {
        if (!run.waitForWindow(kSignIn) || !run.focus(kSignIn))
            return QStringLiteral("the sign-in dialog did not come up");
        if (!run.type("admin") || !run.keys({"Tab"}) || !run.type("admin") || !run.keys({"Return"}))
            return QStringLiteral("typing into the sign-in dialog failed");
        if (!run.waitForWindow(kBoard) || !run.focus(kBoard))
            return QStringLiteral("the board did not come up after the sign-in");
        return {};
    }

    // The board's first date cell once the board is drawn.
    static QPoint boardOnScreen(DesktopRun& run)
    {
        QElapsedTimer t;
        t.start();
        QPoint first(-1, -1);
        do {
            first = firstDateCell(run.screen());
            if (first.x() >= 0 && first.y() >= 0)
                break;
            QThread::msleep(100);
        } while (t.elapsed() < 10000);
        return first;
    }

    // The board with the editor open on the free cell of the fifth date
    // column, room 2, with a guest's name typed.
    static QString openEditor(DesktopRun& run, QPoint* cell = nullptr)
    {
        const QPoint first = boardOnScreen(run);
        if (first.x() < 0 || first.y() < 0)
            return QStringLiteral("the board's cells were not found on screen");
        const QPoint at = first + QPoint(4 * 100, 40);
        if (cell)
            *cell = at;
        if (!run.click(at + QPoint(50, 20)) || !run.doubleClick(at + QPoint(50, 20)))
            return QStringLiteral("clicking failed");
        if (!run.waitForWindow(kEditor) || !run.focus(kEditor))
            return QStringLiteral("the editor did not come up after the double-click");
        if (!run.type("Test"))
            return QStringLiteral("typing into the editor failed");
        return {};
    }

    static QString reach(DesktopRun& run, const QString& state)
    {
        if (!run.waitForWindow(kSignIn))
            return QStringLiteral("the sign-in dialog did not come up (%1): ")
                       .arg(run.pid() > 0 ? QStringLiteral("the program still runs")
                                          : QStringLiteral("the program ended with %1").arg(run.exitCode()))
                + run.output();
        if (state == QLatin1String("sign-in"))
            return {};
        if (QString problem = signIn(run); !problem.isEmpty())
            return problem;
        return state == QLatin1String("board") ? QString() : openEditor(run);
    }

private slots:
    // Ctrl+C, kill and the end of the desktop session end the program as
    // "Выход" does, whatever window is open.
    void endsOnSignal_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("signalNumber");
        for (const char* state : {"sign-in", "board", "editor"}) {
            for (const auto& [number, name] : {std::pair{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}})
                QTest::addRow("%s, %s", state, name) << QString::fromLatin1(state) << number;
        }
    }

    void endsOnSignal()
    {
        QFETCH(QString, state);
        QFETCH(int, signalNumber);
        TestDb db;
        QVERIFY(db.ok());
        DesktopRun run(QStringLiteral(HOTEL_EXECUTABLE));
        run.writeConf(conf(db.path()));
        QVERIFY2(run.start(), qPrintable(run.problem()));
        const QString reached = reach(run, state);
        QVERIFY2(reached.isEmpty(), qPrintable(reached));
        QVERIFY(run.holds(db.file()));

        run.sendSignal(signalNumber);
        QVERIFY2(run.waitForEnd(10000), "the program is still running");
        QVERIFY2(run.elapsedMs() <= 2000, qPrintable(QString::number(run.elapsedMs())));
        QVERIFY(!run.crashed());
        QCOMPARE(run.exitCode(), 0);
        QCOMPARE(run.boxes(), QStringList());
        const QString problems = problemsAfterwards(db.path());
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
        // The booking typed into the editor was not saved: dropped as at any close.
        QCOMPARE(db.value("select count(*) from RES"), QString("0"));
    }

    // The X server going away ends the program too, and the database is
    // released; the toolkit gives this end its own status 1.
    void endsWhenTheDisplayGoes_data()
    {
        QTest::addColumn<QString>("state");
        for (const char* state : {"sign-in", "board", "editor"})
            QTest::newRow(state) << QString::fromLatin1(state);
    }

    void endsWhenTheDisplayGoes()
    {
        QFETCH(QString, state);
        TestDb db;
        QVERIFY(db.ok());
        DesktopRun run(QStringLiteral(HOTEL_EXECUTABLE));
        run.writeConf(conf(db.path()));
        QVERIFY2(run.start(), qPrintable(run.problem()));
        const QString reached = reach(run, state);
        QVERIFY2(reached.isEmpty(), qPrintable(reached));
        QVERIFY(run.holds(db.file()));

        run.stopDisplay();
        QVERIFY2(run.waitForEnd(10000), "the program is still running");
        QVERIFY2(run.elapsedMs() <= 2000, qPrintable(QString::number(run.elapsedMs())));
        QVERIFY2(!run.crashed(), qPrintable(run.output()));
        QCOMPARE(run.exitCode(), 1);
        const QString problems = problemsAfterwards(db.path());
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    // Path reaches the client library as the system names files.
    void opensPathWithNonAsciiLetters_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("server");
        QTest::newRow("embedded, Cyrillic folder") << "Отель" << false;
        QTest::newRow("embedded, accented Latin letters") << "Hôtel é" << false;
        QTest::newRow("server, Cyrillic folder with blanks") << "Гостиница «Юг»/Отель" << true;
    }

    void opensPathWithNonAsciiLetters()
    {
        QFETCH(QString, folder);
        QFETCH(bool, server);
        if (server && !TestDb::serverAvailable())
            QSKIP("the loopback Firebird server is not running (scripts/test starts it)");
        DbCopy copy(folder, server);
        QVERIFY(!copy.file.isEmpty());
        DesktopRun run(QStringLiteral(HOTEL_EXECUTABLE));
        run.writeConf(conf(copy.path));
        QVERIFY2(run.start(), qPrintable(run.problem()));
        // The sign-in comes only over an open connection.
        const QString signedIn = signIn(run);
        QVERIFY2(signedIn.isEmpty(), qPrintable(signedIn + '\n' + run.boxes().join('\n')));
        QCOMPARE(run.boxes(), QStringList());
        if (server) {
            data::Connection look;
            look.setDatabaseName(copy.path);
            look.open();
            data::Transaction tr(look, QStringLiteral("look"), {});
            data::Dataset q(QStringLiteral("look"), tr,
                            {QStringLiteral("select count(*) from MON$ATTACHMENTS where MON$REMOTE_PID=%1")
                                 .arg(run.pid())},
                            {});
            q.open();
            QCOMPARE(q.textAt(0, 0), QString("1"));
            q.close();
            tr.commit();
            look.close();
        } else {
            QVERIFY(run.holds(copy.file));
        }

        run.sendSignal(SIGTERM);
        QVERIFY2(run.waitForEnd(10000), "the program is still running");
        QCOMPARE(run.exitCode(), 0);
        const QString problems = problemsAfterwards(copy.path);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    // The room search box on a real keyboard: "2" completes to the first room
    // starting with it, 201 in row 5, and the board goes there; the booking
    // starting there on today's column fills the details panel.
    void roomSearchCompletesTypedKeys()
    {
        TestDb db;
        QVERIFY(db.ok());
        db.exec(QStringLiteral("insert into RES (ID, CLIENT, TEL, VZROS, REB6, REB12, ZALS_ID, DATE1, DATE2, OTV_ID) "
                               "values (1, 'Room Five Guest', '555', 1, 0, 0, 5, current_date, current_date + 1, 2)"));
        DesktopRun run(QStringLiteral(HOTEL_EXECUTABLE));
        run.writeConf(conf(db.path()));
        QVERIFY2(run.start(), qPrintable(run.problem()));
        const QString signedIn = signIn(run);
        QVERIFY2(signedIn.isEmpty(), qPrintable(signedIn));
        const QPoint first = boardOnScreen(run);
        QVERIFY2(first.x() >= 0 && first.y() >= 0, "the board's cells were not found on screen");
        // Box lies over the grid's corner cell, (16, 9) into the board panel.
        const QPoint box(195 + 166 + 16 + 20, first.y() - 41 + 9 + 10);
        QVERIFY(run.click(box));
        QThread::msleep(300);
        const QImage before = run.screen();
        QVERIFY(run.type("2"));
        QVERIFY2(detailsChange(run, before, first), "the board did not move to room 201");
        QCOMPARE(run.boxes(), QStringList());
        run.sendSignal(SIGTERM);
        QVERIFY(run.waitForEnd(10000));
    }

    // Ctrl+F, a few letters of the guest's name, Enter: the search window
    // closes and the board stands on the booking, its details shown.
    void findsABookingFromTheKeyboard()
    {
        TestDb db;
        QVERIFY(db.ok());
        db.exec(QStringLiteral("insert into RES (ID, CLIENT, TEL, VZROS, REB6, REB12, ZALS_ID, DATE1, DATE2, OTV_ID) "
                               "values (1, 'Quixote Alonso', '555', 1, 0, 0, 3, current_date - 400, "
                               "current_date - 398, 2)"));
        DesktopRun run(QStringLiteral(HOTEL_EXECUTABLE));
        run.writeConf(conf(db.path()));
        QVERIFY2(run.start(), qPrintable(run.problem()));
        const QString signedIn = signIn(run);
        QVERIFY2(signedIn.isEmpty(), qPrintable(signedIn));
        const QPoint first = boardOnScreen(run);
        QVERIFY2(first.x() >= 0 && first.y() >= 0, "the board's cells were not found on screen");
        const QImage before = run.screen();
        const QString search = QStringLiteral("Поиск брони");
        QVERIFY(run.keys({"ctrl+f"}));
        QVERIFY2(run.waitForWindow(search) && run.focus(search), "the search window did not come up");
        QVERIFY(run.type("quix"));
        QVERIFY(run.keys({"Return"}));
        QVERIFY2(run.waitWhileWindow(search), "the search window stayed");
        QVERIFY2(detailsChange(run, before, first), "the details panel did not show the booking");
        QCOMPARE(run.boxes(), QStringList());
        run.sendSignal(SIGTERM);
        QVERIFY(run.waitForEnd(10000));
    }

    // A booking saved from a double-click on a cell the editor does not cover
    // is drawn as soon as the editor closes: its arrival cell and its next day.
    void savedBookingIsDrawnAtOnce()
    {
        TestDb db;
        QVERIFY(db.ok());
        DesktopRun run(QStringLiteral(HOTEL_EXECUTABLE));
        run.writeConf(conf(db.path()));
        QVERIFY2(run.start(), qPrintable(run.problem()));
        const QString signedIn = signIn(run);
        QVERIFY2(signedIn.isEmpty(), qPrintable(signedIn));
        QPoint cell;
        const QString opened = openEditor(run, &cell);
        QVERIFY2(opened.isEmpty(), qPrintable(opened));
        // The editor stands at (488, 55), 362 wide: both cells lie right of it.
        QVERIFY(cell.x() > 488 + 362);
        const QPoint arrival = cell + QPoint(4, 4);
        const QPoint nextDay = arrival + QPoint(100, 0);
        QImage shown = run.screen();
        QCOMPARE(shown.pixel(arrival), kWhite);
        QCOMPARE(shown.pixel(nextDay), kWhite);

        // Departure one day later (Tab to "Дата выезда", Up), Tab to "Сохранить", then close.
        QStringList keys;
        for (int i = 0; i < 9; ++i)
            keys << "Tab";
        keys << "Up";
        for (int i = 0; i < 6; ++i)
            keys << "Tab";
        keys << "space";
        QVERIFY(run.keys(keys));
        QVERIFY(run.keys({"Escape"}));
        QVERIFY(run.waitWhileWindow(kEditor));

        QElapsedTimer t;
        t.start();
        do {
            shown = run.screen();
            if (shown.pixel(arrival) == kRed && shown.pixel(nextDay) == kRed)
                break;
            QThread::msleep(100);
        } while (t.elapsed() < 3000);
        QCOMPARE(QColor(shown.pixel(arrival)), QColor(kRed));
        QCOMPARE(QColor(shown.pixel(nextDay)), QColor(kRed));
        QCOMPARE(run.boxes(), QStringList());

        run.sendSignal(SIGTERM);
        QVERIFY(run.waitForEnd(10000));
        QCOMPARE(db.rows("select CLIENT, DATE2 - DATE1, OTV_ID from RES"), QStringList{"Test|1|1"});
    }

    // The board's own gestures with the real pointer and keys: a move onto
    // another room, a stretch by two nights, a move onto a taken night
    // answered "Нет" and then "Да", a drag dropped with Esc, and three free
    // days marked and saved from the editor that opens; each looked at in
    // RES with isql-fb while the program runs.
    void gesturesOnTheScreen()
    {
        if (!TestDb::serverAvailable())
            QSKIP("the loopback Firebird server is not running (scripts/test starts it)");
        DbCopy copy(QStringLiteral("gestures"), true);
        QVERIFY(!copy.file.isEmpty());
        const QDate today = QDate::currentDate();
        auto day = [&today](int offset) { return today.addDays(offset); };
        const QString added = addTwoGuests(copy.path, today);
        QVERIFY2(added.isEmpty(), qPrintable(added));
        QCOMPARE(storedPlace(copy.path, 1), place(2, day(0), day(2)));

        DesktopRun run(QStringLiteral(HOTEL_EXECUTABLE));
        run.showBoxes();
        run.writeConf(conf(copy.path));
        QVERIFY2(run.start(), qPrintable(run.problem()));
        const QString signedIn = signIn(run);
        QVERIFY2(signedIn.isEmpty(), qPrintable(signedIn));
        const QPoint first = boardOnScreen(run);
        QVERIFY2(first.x() >= 0 && first.y() >= 0, "the board's cells were not found on screen");
        // Today's column is the first one in view; room rows from 1. dx from the cell's left.
        auto cell = [&first](int offset, int room, int dx = 50) {
            return first + QPoint(100 * offset + dx, 40 * (room - 1) + 20);
        };
        // A move onto room 4.
        QVERIFY(run.drag(cell(1, 2), cell(1, 4)));
        QCOMPARE(waitForPlace(copy.path, 1, place(4, day(0), day(2))), place(4, day(0), day(2)));
        // Its last day's right edge, two days on.
        QVERIFY(run.drag(cell(2, 4, 96), cell(4, 4)));
        QCOMPARE(waitForPlace(copy.path, 1, place(4, day(0), day(4))), place(4, day(0), day(4)));
        // Dropped with Esc: nothing.
        QVERIFY(run.drag(cell(0, 4), cell(0, 6), true));
        // Onto Petrov's nights in room 3: "Нет" (the default, Enter) writes nothing.
        QVERIFY(run.drag(cell(0, 4), cell(1, 3)));
        QVERIFY2(run.waitForWindow(kEditor), "the overlap question did not come up");
        QVERIFY(run.focus(kEditor));
        QVERIFY(run.keys({"Return"}));
        QVERIFY(run.waitWhileWindow(kEditor));
        QCOMPARE(storedPlace(copy.path, 1), place(4, day(0), day(4)));
        // The same, "Да": Tab goes from "Нет" to the other button.
        QVERIFY(run.focus(kBoard));
        QVERIFY(run.drag(cell(0, 4), cell(1, 3)));
        QVERIFY2(run.waitForWindow(kEditor), "the overlap question did not come up");
        QVERIFY(run.focus(kEditor));
        QVERIFY(run.keys({"Tab", "space"}));
        QCOMPARE(waitForPlace(copy.path, 1, place(3, day(1), day(5))), place(3, day(1), day(5)));
        QCOMPARE(storedPlace(copy.path, 2), place(3, day(3), day(5)));

        // Three free days of room 6 marked: the editor opens on them; a name, then "Сохранить".
        QVERIFY(run.focus(kBoard));
        QVERIFY(run.drag(cell(0, 6), cell(2, 6)));
        QVERIFY2(run.waitForWindow(kEditor), "the editor did not come up after the mark");
        QVERIFY(run.focus(kEditor));
        QVERIFY(run.type("Mark"));
        QStringList keys;
        for (int i = 0; i < 15; ++i)
            keys << "Tab";
        keys << "space";
        QVERIFY(run.keys(keys));
        QVERIFY(run.keys({"Escape"}));
        QVERIFY(run.waitWhileWindow(kEditor));
        QCOMPARE(isql(copy.path, "set heading off; select ZALS_ID || '|' || DATE1 || '|' || DATE2 from RES "
                                 "where CLIENT='Mark'")
                     .simplified(),
                 place(6, day(0), day(2)));
        QCOMPARE(isql(copy.path, "set heading off; select count(*) from RES").simplified(), QString("3"));

        run.sendSignal(SIGTERM);
        QVERIFY(run.waitForEnd(10000));
    }

    // Two desks on the server, each the real program on a display of its
    // own: while desk A has a booking open in its editor, desk B enters and
    // saves a booking with the pointer and the keys; it is in RES within a
    // second and B's editor closes at once. A then saves its change.
    void otherDeskSavesWhileEditorOpen()
    {
        if (!TestDb::serverAvailable())
            QSKIP("the loopback Firebird server is not running (scripts/test starts it)");
        DbCopy copy(QStringLiteral("two desks"), true);
        QVERIFY(!copy.file.isEmpty());
        const QDate today = QDate::currentDate();
        const QString added = addTwoGuests(copy.path, today);
        QVERIFY2(added.isEmpty(), qPrintable(added));

        DesktopRun deskA(QStringLiteral(HOTEL_EXECUTABLE)), deskB(QStringLiteral(HOTEL_EXECUTABLE));
        for (DesktopRun* run : {&deskA, &deskB}) {
            run->writeConf(conf(copy.path));
            QVERIFY2(run->start(), qPrintable(run->problem()));
            const QString signedIn = signIn(*run);
            QVERIFY2(signedIn.isEmpty(), qPrintable(signedIn));
        }
        const QPoint firstA = boardOnScreen(deskA), firstB = boardOnScreen(deskB);
        QVERIFY2(firstA.x() >= 0 && firstB.x() >= 0, "the board's cells were not found on screen");
        auto cell = [](const QPoint& first, int offset, int room) {
            return first + QPoint(100 * offset + 50, 40 * (room - 1) + 20);
        };

        // A: Ivanov's first day, the editor open on his booking, a new name typed.
        QVERIFY(deskA.click(cell(firstA, 0, 2)) && deskA.doubleClick(cell(firstA, 0, 2)));
        QVERIFY2(deskA.waitForWindow(kEditor) && deskA.focus(kEditor), "desk A's editor did not come up");
        QVERIFY(deskA.keys({"ctrl+a"}) && deskA.type("Ivanova"));

        // B: a free cell, a name, Tab to "Сохранить", pressed.
        QVERIFY(deskB.click(cell(firstB, 4, 5)) && deskB.doubleClick(cell(firstB, 4, 5)));
        QVERIFY2(deskB.waitForWindow(kEditor) && deskB.focus(kEditor), "desk B's editor did not come up");
        QVERIFY(deskB.type("Second"));
        QStringList toSave;
        for (int i = 0; i < 15; ++i)
            toSave << "Tab";
        QVERIFY(deskB.keys(toSave));

        data::Connection db;
        db.setDatabaseName(copy.path);
        db.open();
        data::Transaction look(db, QStringLiteral("look"), {});
        data::Dataset q(QStringLiteral("q"), look, QStringList(), {});
        auto stored = [&](const QString& client) {
            q.setSql({QStringLiteral("select count(*) from RES where CLIENT='%1'").arg(client)});
            q.open();
            const bool found = q.textAt(0, 0) == QLatin1String("1");
            look.commit();
            return found;
        };
        QElapsedTimer clock;
        clock.start();
        QVERIFY(deskB.keys({"space"}));
        while (!stored("Second") && clock.elapsed() < 10000)
            QThread::msleep(20);
        const qint64 savedAfter = clock.elapsed();
        QVERIFY(deskB.keys({"Escape"}));
        const bool closed = deskB.waitWhileWindow(kEditor, 5000);
        qInfo("desk B's booking in RES %lld ms after its \"Сохранить\", its editor closed %lld ms after it, "
              "desk A's editor open throughout",
              savedAfter, clock.elapsed());
        QVERIFY2(savedAfter < 1000, qPrintable(QString::number(savedAfter)));
        QVERIFY2(closed, "desk B's editor did not close");
        QVERIFY(deskA.waitForWindow(kEditor, 1000));

        // A saves its change of Ivanov's booking: nothing else changed it, so no question.
        QVERIFY(deskA.focus(kEditor));
        QVERIFY(deskA.keys(toSave + QStringList{"space"}));
        clock.restart();
        while (!stored("Ivanova") && clock.elapsed() < 10000)
            QThread::msleep(20);
        QVERIFY2(stored("Ivanova"), "desk A's change was not saved");
        QCOMPARE(deskA.boxes(), QStringList());
        QCOMPARE(deskB.boxes(), QStringList());
        db.close();

        for (DesktopRun* run : {&deskA, &deskB}) {
            run->sendSignal(SIGTERM);
            QVERIFY(run->waitForEnd(10000));
        }
        QCOMPARE(isql(copy.path, "set heading off; select count(*) from RES").simplified(), QString("3"));
    }

    // Desk A moves a booking while desk B has it open in its editor: B's
    // save afterwards tells of A's change and asks first; its default, "Нет",
    // writes nothing, and A's move stays.
    void moveWhileOpenAtAnotherDesk()
    {
        if (!TestDb::serverAvailable())
            QSKIP("the loopback Firebird server is not running (scripts/test starts it)");
        DbCopy copy(QStringLiteral("two desks"), true);
        QVERIFY(!copy.file.isEmpty());
        const QDate today = QDate::currentDate();
        const QString added = addTwoGuests(copy.path, today);
        QVERIFY2(added.isEmpty(), qPrintable(added));
        DesktopRun a(QStringLiteral(HOTEL_EXECUTABLE));
        DesktopRun b(QStringLiteral(HOTEL_EXECUTABLE));
        for (DesktopRun* run : {&a, &b}) {
            run->writeConf(conf(copy.path));
            QVERIFY2(run->start(), qPrintable(run->problem()));
            const QString signedIn = signIn(*run);
            QVERIFY2(signedIn.isEmpty(), qPrintable(signedIn));
        }
        const QPoint firstA = boardOnScreen(a);
        const QPoint firstB = boardOnScreen(b);
        QVERIFY(firstA.x() >= 0 && firstB.x() >= 0);
        auto cell = [](const QPoint& first, int offset, int room) {
            return first + QPoint(100 * offset + 50, 40 * (room - 1) + 20);
        };

        QVERIFY(b.click(cell(firstB, 0, 2)) && b.doubleClick(cell(firstB, 0, 2)));
        QVERIFY2(b.waitForWindow(kEditor), "the editor did not come up at desk B");

        QVERIFY(a.focus(kBoard));
        QVERIFY(a.drag(cell(firstA, 1, 2), cell(firstA, 1, 4)));
        QCOMPARE(waitForPlace(copy.path, 1, place(4, today, today.addDays(2))), place(4, today, today.addDays(2)));

        // B: "Сохранить", fifteen fields on from "Клиент".
        QVERIFY(b.focus(kEditor));
        QStringList keys;
        for (int i = 0; i < 15; ++i)
            keys << "Tab";
        keys << "space";
        QVERIFY(b.keys(keys));
        QElapsedTimer t;
        t.start();
        while (b.boxes().isEmpty() && t.elapsed() < 10000)
            QThread::msleep(100);
        QVERIFY2(b.boxes().join('\n').contains(QStringLiteral("изменили на другом рабочем месте")),
                 qPrintable(b.boxes().join('\n')));
        QCOMPARE(storedPlace(copy.path, 1), place(4, today, today.addDays(2)));
        QCOMPARE(a.boxes(), QStringList());

        for (DesktopRun* run : {&a, &b}) {
            run->sendSignal(SIGTERM);
            QVERIFY(run->waitForEnd(10000));
        }
        QCOMPARE(storedPlace(copy.path, 1), place(4, today, today.addDays(2)));
    }
};

QTEST_MAIN(DesktopTest)
#include "DesktopTest.moc"
