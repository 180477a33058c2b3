/*
 * Tests the change-event subscription that a desk's database connection holds, on the embedded
 * engine and, when it is running, through the loopback server. Each test builds a fresh TestDb and
 * opens a TDM desk on its path. It waits for ChangeEvents to report alive, then writes through
 * another connection and checks how sequence() advances and how the changed rows are read again.
 * The first delivery leaves sequence() at zero, so every count is measured from the value held
 * once the subscription is alive.
 */
#include "TestDb.h"

#include "data/ChangeEvents.h"
#include "data/UnDM.h"
#include "data/WriteStatement.h"
#include "platform/AppError.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>

using data::ChangeEvents;
using data::TDM;

namespace {

// One booking row whose ID is filled in by arg(); every other column is fixed, so inserts differ
// only by ID, and each ID can be used once per database.
const QString kInsert = QStringLiteral(
    "insert into RES (ID, CLIENT, TEL, VZROS, REB6, REB12, ZALS_ID, DATE1, DATE2, OTV_ID) "
    "values (%1, 'Гость', '1', 1, 0, 0, 2, '01.12.2026', '03.12.2026', 2)");

// True only for a server row when no server can be reached; callers turn this into QSKIP, so
// embedded rows still run.
bool skipServer(TestDb::Where where)
{
    return where == TestDb::Where::Server && !TestDb::serverAvailable();
}

void addWhere()
{
    // Each data function declares this column first; notAliveWithoutTriggers adds its own column
    // after it.
    QTest::addColumn<TestDb::Where>("where");
}

} // namespace

// Lets QTest store TestDb::Where in a data column and lets QFETCH read it back.
Q_DECLARE_METATYPE(TestDb::Where)

// The database's change events as one desk receives them, on the embedded
// engine and through the loopback server.
class ChangeEventsTest : public QObject {
    Q_OBJECT
private slots:
    // Each committed change of bookings or accounts by another attachment is
    // counted; a statement that changes no row and a rolled back change are not.
    void countsCommittedChanges_data()
    {
        addWhere();
        QTest::newRow("embedded") << TestDb::Where::Embedded;
        QTest::newRow("server") << TestDb::Where::Server;
    }
    void countsCommittedChanges()
    {
        QFETCH(TestDb::Where, where);
        if (skipServer(where))
            QSKIP("the loopback Firebird server is not running (scripts/test starts it)");
        TestDb db(where);
        QVERIFY(db.ok());
        TDM desk;
        desk.DB.setDatabaseName(db.path());
        desk.DB.open();
        // changes() is read only after open(), from the opened connection.
        ChangeEvents& events = desk.DB.changes();
        QVERIFY(events.triggersPresent());
        // Being alive is polled for up to two seconds before any write, so no change is made
        // before the subscription can count it.
        QTRY_VERIFY_WITH_TIMEOUT(events.alive(), 2000);
        QCOMPARE(events.sequence(), quint64(0)); // the first delivery only tells the counts
        // The spy starts after the first delivery, so at the end its count must equal sequence().
        QSignalSpy spy(&events, &ChangeEvents::changed);

        struct Step {
            QStringList statements;
            bool counted;
        };
        const QList<Step> steps = {
            {{kInsert.arg(1)}, true},
            {{"update RES set TEL='2' where ID=1"}, true},
            {{"update RES set TEL='3' where ID=999"}, false}, // no row: the trigger never runs
            {{"update OTV set DOLJN='Кассир' where ID=3"}, true},
            {{"delete from RES where ID=1"}, true},
            {{kInsert.arg(2), kInsert.arg(3), "update OTV set PWD='x' where ID=2"}, true}, // one commit
        };
        // One increment per committed step; the last step's three statements share one commit and
        // so add one.
        quint64 expected = 0;
        for (const Step& step : steps) {
            db.exec(step.statements);
            if (step.counted) {
                ++expected;
                QTRY_COMPARE_WITH_TIMEOUT(events.sequence(), expected, 1000);
            } else {
                // A change that must not be counted has no event to wait for, so a fixed pause
                // gives any stray event time to arrive before the compare.
                QTest::qWait(300);
                QCOMPARE(events.sequence(), expected);
            }
        }
        // A burst is counted at least once and never more often than it committed.
        for (int i = 10; i < 20; ++i)
            db.exec(kInsert.arg(i));
        // Ten separate commits of IDs 10 to 19 may arrive as fewer notifications, so only bounds
        // are checked: more than before and at most ten more.
        QTRY_VERIFY_WITH_TIMEOUT(events.sequence() > expected, 1000);
        QTest::qWait(300);
        QVERIFY(events.sequence() <= expected + 10);
        QCOMPARE(quint64(spy.count()), events.sequence());
        QVERIFY(events.alive());
    }

    // The desk's own write is counted before the write procedure returns, so
    // the re-read that follows it has seen it.
    void ownWriteCountedBeforeReturn_data()
    {
        addWhere();
        QTest::newRow("embedded") << TestDb::Where::Embedded;
        QTest::newRow("server") << TestDb::Where::Server;
    }
    void ownWriteCountedBeforeReturn()
    {
        QFETCH(TestDb::Where, where);
        if (skipServer(where))
            QSKIP("the loopback Firebird server is not running (scripts/test starts it)");
        TestDb db(where);
        TDM& dm = db.installDM();
        ChangeEvents& events = dm.DB.changes();
        QTRY_VERIFY_WITH_TIMEOUT(events.alive(), 2000);
        // The insert runs as the desk's own write with qAll as the dataset to refresh; sequence is
        // checked straight after the return, without waiting.
        data::RunWriteStatement({kInsert.arg(1)}, nullptr, {&dm.qAll});
        QCOMPARE(events.sequence(), quint64(1));
        QVERIFY(dm.qAll.isOpen());
        // A changesAtOpen of 1 shows qAll opened after the counted change, and its one record is
        // the new row.
        QCOMPARE(dm.qAll.changesAtOpen(), quint64(1));
        QCOMPARE(dm.qAll.recordCount(), 1);
    }

    // Without either trigger nothing can be learned from silence: the
    // subscription never comes alive.
    void notAliveWithoutTriggers_data()
    {
        addWhere();
        QTest::addColumn<QString>("drop");
        QTest::newRow("embedded, bookings") << TestDb::Where::Embedded << "drop trigger RES_POST_CHANGE";
        QTest::newRow("embedded, accounts") << TestDb::Where::Embedded << "drop trigger OTV_POST_CHANGE";
        QTest::newRow("server, inactive") << TestDb::Where::Server << "alter trigger RES_POST_CHANGE inactive";
    }
    void notAliveWithoutTriggers()
    {
        QFETCH(TestDb::Where, where);
        QFETCH(QString, drop);
        if (skipServer(where))
            QSKIP("the loopback Firebird server is not running (scripts/test starts it)");
        TestDb db(where);
        // One trigger is dropped or made inactive before the desk opens, so triggersPresent is
        // already false at open.
        db.exec(drop);
        TDM desk;
        desk.DB.setDatabaseName(db.path());
        desk.DB.open();
        QVERIFY(!desk.DB.changes().triggersPresent());
        // The pause shows the subscription stays dead rather than being slow; closing must leave
        // it dead too.
        QTest::qWait(300);
        QVERIFY(!desk.DB.changes().alive());
        desk.DB.close();
        QVERIFY(!desk.DB.changes().alive());
    }

    // Another program's changes (isql-fb through the server) are notified
    // and then read as the changed rows alone, the same as a reading of all.
    void otherProgramsChangesReadAsChangedRows_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::newRow("insert") << kInsert.arg(50);
        QTest::newRow("update") << QStringLiteral("update RES set CLIENT='Другой' where ID=3");
        QTest::newRow("delete") << QStringLiteral("delete from RES where ID=4");
        QTest::newRow("id changed") << QStringLiteral("update RES set ID=40 where ID=5");
    }
    void otherProgramsChangesReadAsChangedRows()
    {
        // An AppError thrown while reading would otherwise escape the test slot; QFAIL reports its
        // message instead.
        try {
            readAsChangedRows();
        } catch (const platform::AppError& e) {
            QFAIL(qPrintable(e.message()));
        }
    }

private:
    void readAsChangedRows()
    {
        QFETCH(QString, statement);
        if (!TestDb::serverAvailable())
            QSKIP("the loopback Firebird server is not running (scripts/test starts it)");
        TestDb db(TestDb::Where::Server);
        // Eight rows give the update, delete and ID-change statements their targets (IDs 3, 4 and
        // 5).
        for (int id = 1; id <= 8; ++id)
            db.exec(kInsert.arg(id));
        TDM desk;
        desk.DB.setDatabaseName(db.path());
        desk.DB.open();
        ChangeEvents& events = desk.DB.changes();
        QTRY_VERIFY_WITH_TIMEOUT(events.alive(), 5000);
        // This reading sets the baseline, and seen is taken after it, so a later increase can only
        // come from isql.
        data::restartDataset(desk.qAll);
        const quint64 seen = events.sequence();

        QProcess isql;
        // isql is a separate process going through the server, so its change comes from an
        // attachment the desk does not own; "-ch UTF8" keeps the Cyrillic literals intact.
        isql.start(QStringLiteral("isql-fb"), {"-q", "-ch", "UTF8", "-user", "SYSDBA", "-password", "hotelpass", db.path()});
        QVERIFY(isql.waitForStarted());
        isql.write((statement + QStringLiteral(";\ncommit;\n")).toUtf8());
        isql.closeWriteChannel();
        QVERIFY(isql.waitForFinished(30000));
        const QByteArray said = isql.readAllStandardOutput() + isql.readAllStandardError();
        // isql's exit code alone is not trusted, so its output is also searched for the failure
        // text.
        QVERIFY2(isql.exitCode() == 0 && !said.contains("Statement failed"), said.constData());

        QTRY_VERIFY_WITH_TIMEOUT(events.sequence() > seen, 5000);
        data::restartDataset(desk.qAll);
        const data::Bookings::Reading& reading = desk.bookings.lastReading();
        // The re-read must not be in full and must fetch no more than one change's worth of
        // booking and log rows.
        QVERIFY(!reading.full);
        QVERIFY(reading.bookingRows <= 1);
        QVERIFY(reading.logRows <= 2);

        // A second desk reading from scratch gives the reference rows, which are compared in
        // order, field by field.
        TDM fresh;
        fresh.DB.setDatabaseName(db.path());
        fresh.DB.open();
        data::restartDataset(fresh.qAll);
        QCOMPARE(desk.qAll.recordCount(), fresh.qAll.recordCount());
        for (int i = 1; i <= fresh.qAll.recordCount(); ++i) {
            desk.qAll.moveTo(i);
            fresh.qAll.moveTo(i);
            for (const char* field : {"ID", "CLIENT", "DATE1", "DATE2", "ZALS_ID", "NAME"})
                QCOMPARE(desk.qAll.text(QLatin1String(field)), fresh.qAll.text(QLatin1String(field)));
        }
    }
};

QTEST_GUILESS_MAIN(ChangeEventsTest)
#include "ChangeEventsTest.moc"
