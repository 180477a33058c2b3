// The bookings qAll holds between openings: read in full once, then only
// what the change log names, and the same rows as a reading in full would
// give whatever happened in between.
#include "TestDb.h"

#include "data/Bookings.h"
#include "data/UnDM.h"
#include "data/WriteStatement.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using data::TDM;

namespace {

const QDate kFirst(2026, 11, 1);
const QDate kLast(2026, 11, 30);

int day(const QDate& d)
{
    return data::Dataset::dayNumber(d);
}

QString insert(int id, int room, const QDate& arrival, const QDate& departure, int manager = 2)
{
    return QStringLiteral("insert into RES (ID, CLIENT, TEL, VZROS, REB6, REB12, ZALS_ID, DATE1, DATE2, OTV_ID) "
                          "values (%1, 'Гость %1', '555-%1', 1, 0, 0, %2, '%3', '%4', %5)")
        .arg(id)
        .arg(room)
        .arg(arrival.toString(QStringLiteral("dd.MM.yyyy")), departure.toString(QStringLiteral("dd.MM.yyyy")))
        .arg(manager);
}

// A year of stays in three rooms, every fourth day, each three days long; a
// long one across the whole month; one leaving before it arrives.
QStringList hotel()
{
    QStringList out;
    int id = 1;
    for (QDate d(2026, 6, 1); d < QDate(2027, 6, 1); d = d.addDays(4))
        for (int room = 1; room <= 3; ++room)
            out << insert(id++, room, d, d.addDays(3));
    out << insert(5000, 4, QDate(2026, 9, 1), QDate(2027, 2, 1));
    out << insert(5001, 5, QDate(2026, 11, 10), QDate(2026, 11, 8));
    out << insert(5002, 5, QDate(2026, 12, 3), QDate(2026, 11, 20)); // arrives after the month, leaves in it
    return out;
}

// Every row of qAll, one line each, in its order.
QStringList dump(data::Dataset& q)
{
    QStringList out;
    for (int i = 1; i <= q.recordCount(); ++i) {
        q.moveTo(i);
        QStringList fields;
        for (const char* f : {"ID", "CLIENT", "TEL", "DATE1", "DATE2", "ZALS_ID", "OTV_ID", "NAME", "PRICE"})
            fields << q.text(QLatin1String(f));
        out << fields.join(u'|');
    }
    return out;
}

// What a desk that reads the month in full sees now.
QStringList fullReading(const QString& path, bool month = true)
{
    TDM fresh;
    fresh.DB.setDatabaseName(path);
    fresh.DB.open();
    if (month)
        fresh.bookings.setDays(day(kFirst), day(kLast));
    data::restartDataset(fresh.qAll);
    const QStringList rows = dump(fresh.qAll);
    fresh.DB.close();
    return rows;
}

void run(TDM& desk, const QString& sql)
{
    desk.tr1.begin();
    desk.IBQuery2.setSql({sql});
    desk.IBQuery2.execute();
    desk.tr1.commit();
}

struct Desk {
    TDM dm;
    explicit Desk(const QString& path)
    {
        dm.DB.setDatabaseName(path);
        dm.DB.open();
        dm.bookings.setDays(day(kFirst), day(kLast));
        data::restartDataset(dm.qAll);
    }
    void read() { data::restartDataset(dm.qAll); }
    const data::Bookings::Reading& last() const { return dm.bookings.lastReading(); }
};

} // namespace

class ChangeLogTest : public QObject {
    Q_OBJECT
private slots:
    // A change made at another attachment costs the changed rows, and the
    // rows are then those of a reading in full.
    void changesCostTheChangedRows_data()
    {
        QTest::addColumn<QStringList>("change");
        QTest::addColumn<bool>("full");
        QTest::addColumn<bool>("monthChanges");
        QTest::newRow("insert in the month") << QStringList{insert(9001, 2, QDate(2026, 11, 15), QDate(2026, 11, 16))}
                                             << false << true;
        QTest::newRow("insert outside the month")
            << QStringList{insert(9002, 2, QDate(2025, 1, 1), QDate(2025, 1, 3))} << false << false;
        QTest::newRow("update in place") << QStringList{"update RES set CLIENT='Другой', TEL='1' where ID=130"}
                                         << false << true;
        QTest::newRow("moved out of the month")
            << QStringList{"update RES set DATE1='01.01.2026', DATE2='02.01.2026' where ID=130"} << false << true;
        QTest::newRow("moved into the month")
            << QStringList{"update RES set DATE1='29.11.2026', DATE2='03.12.2026' where ID=2"} << false << true;
        QTest::newRow("id changed") << QStringList{"update RES set ID=7777 where ID=130"} << false << true;
        QTest::newRow("deleted") << QStringList{"delete from RES where ID=130"} << false << true;
        QTest::newRow("several transactions")
            << QStringList{"delete from RES where ID=131", insert(9003, 1, QDate(2026, 11, 2), QDate(2026, 11, 2)),
                           "update RES set OTV_ID=3 where ID=132"}
            << false << true;
        QTest::newRow("manager renamed: read in full")
            << QStringList{"update OTV set NAME='Новое имя' where ID=2"} << true << true;
        QTest::newRow("manager deleted: read in full") << QStringList{"delete from OTV where ID=2"} << true << true;
    }
    void changesCostTheChangedRows()
    {
        QFETCH(QStringList, change);
        QFETCH(bool, full);
        QFETCH(bool, monthChanges);
        TestDb db;
        QVERIFY(db.ok());
        db.exec(hotel());
        Desk desk(db.path());
        QVERIFY(desk.last().full);
        const QStringList before = dump(desk.dm.qAll);
        QCOMPARE(before, fullReading(db.path()));
        // Only the month is held, not the year.
        QVERIFY(desk.dm.qAll.recordCount() < fullReading(db.path(), false).size() / 4);

        // Nothing changed: nothing fetched.
        desk.read();
        QVERIFY(!desk.last().full);
        QCOMPARE(desk.last().bookingRows, 0);
        QCOMPARE(desk.last().logRows, 0);

        TDM other;
        other.DB.setDatabaseName(db.path());
        other.DB.open();
        for (const QString& sql : change)
            run(other, sql);
        desk.read();
        QCOMPARE(desk.last().full, full);
        if (!full) {
            QVERIFY2(desk.last().bookingRows <= change.size(), qPrintable(QString::number(desk.last().bookingRows)));
            QVERIFY(desk.last().logRows <= 2 * change.size());
        }
        const QStringList after = dump(desk.dm.qAll);
        QCOMPARE(after, fullReading(db.path()));
        QCOMPARE(after != before, monthChanges);
    }

    // Two writers at other attachments whose transactions commit in the
    // opposite order of their start: the desk ends with both, reading only
    // the log.
    void lateCommitIsNotMissed_data()
    {
        QTest::addColumn<bool>("readBetween");
        QTest::newRow("desk reads between the commits") << true;
        QTest::newRow("desk reads while both are open and after both") << false;
    }
    void lateCommitIsNotMissed()
    {
        QFETCH(bool, readBetween);
        TestDb db;
        QVERIFY(db.ok());
        db.exec(hotel());
        Desk desk(db.path());
        TDM a, b;
        for (TDM* w : {&a, &b}) {
            w->DB.setDatabaseName(db.path());
            w->DB.open();
        }
        a.tr1.begin();
        b.tr1.begin();
        a.IBQuery2.setSql({insert(8001, 1, QDate(2026, 11, 5), QDate(2026, 11, 6))});
        a.IBQuery2.execute();
        b.IBQuery2.setSql({insert(8002, 2, QDate(2026, 11, 7), QDate(2026, 11, 8))});
        b.IBQuery2.execute();
        if (!readBetween)
            desk.read();
        b.tr1.commit();
        if (readBetween) {
            desk.read();
            QVERIFY(!desk.last().full);
            QVERIFY(dump(desk.dm.qAll).filter("8002|").size() == 1);
            QVERIFY(dump(desk.dm.qAll).filter("8001|").isEmpty());
        }
        a.tr1.commit();
        desk.read();
        QVERIFY(!desk.last().full);
        QVERIFY(desk.last().bookingRows <= 2);
        QCOMPARE(dump(desk.dm.qAll).filter(QRegularExpression("^800[12]\\|")).size(), 2);
        QCOMPARE(dump(desk.dm.qAll), fullReading(db.path()));
    }

    // Where the log cannot answer, every reading is one in full, and right.
    void withoutTheLogReadsInFull_data()
    {
        QTest::addColumn<QStringList>("breakLog");
        QTest::newRow("no log in the database")
            << QStringList{"drop trigger RES_LOG_WRITE", "drop trigger OTV_LOG_WRITE", "drop procedure RES_LOG_TIDY",
                           "drop table RES_LOG", "drop table RES_LOG_KEPT"};
        QTest::newRow("log trigger switched off") << QStringList{"alter trigger RES_LOG_WRITE inactive"};
        QTest::newRow("log kept from after the desk's mark")
            << QStringList{"update RES_LOG_KEPT set FROM_TRA = FROM_TRA + 1000000"};
    }
    void withoutTheLogReadsInFull()
    {
        QFETCH(QStringList, breakLog);
        TestDb db;
        QVERIFY(db.ok());
        db.exec(hotel());
        Desk desk(db.path());
        db.exec(breakLog);
        TDM other;
        other.DB.setDatabaseName(db.path());
        other.DB.open();
        for (int i = 0; i < 2; ++i) {
            run(other, insert(9100 + i, 1, QDate(2026, 11, 20 + i), QDate(2026, 11, 21 + i)));
            run(other, QStringLiteral("delete from RES where ID=%1").arg(120 + i));
            desk.read();
            QVERIFY(desk.last().full);
            QCOMPARE(dump(desk.dm.qAll), fullReading(db.path()));
        }
    }

    // A database restored from a backup counts transactions from the
    // beginning again: the log carried over is no answer. The first reading
    // is in full, and the log starts anew, so the next change is read alone.
    void restoredDatabaseReadsInFullThenChanges()
    {
        TestDb db;
        QVERIFY(db.ok());
        db.exec(hotel());
        QString restored;
        {
            Desk desk(db.path());
            TDM other;
            other.DB.setDatabaseName(db.path());
            other.DB.open();
            // The original's transaction numbers run well past the restored one's.
            for (int i = 0; i < 60; ++i)
                run(other, QStringLiteral("update RES set TEL='%1' where ID=%2").arg(i).arg(100 + i));
            desk.read();
            QVERIFY(!desk.last().full);
        }
        const QString backup = db.file() + QStringLiteral(".fbk");
        restored = db.file() + QStringLiteral(".restored.fdb");
        for (const QStringList& args :
             {QStringList{"-b", "-user", "SYSDBA", "-password", "hotelpass", db.file(), backup},
              QStringList{"-c", "-user", "SYSDBA", "-password", "hotelpass", backup, restored}}) {
            QProcess gbak;
            gbak.start(QStringLiteral("gbak"), args);
            QVERIFY(gbak.waitForFinished(120000));
            QVERIFY2(gbak.exitCode() == 0, gbak.readAllStandardError().constData());
        }
        Desk desk(restored);
        QVERIFY(desk.last().full);
        QCOMPARE(dump(desk.dm.qAll), fullReading(restored));
        desk.read(); // the log started anew by the first reading
        TDM other;
        other.DB.setDatabaseName(restored);
        other.DB.open();
        run(other, insert(9200, 3, QDate(2026, 11, 11), QDate(2026, 11, 12)));
        desk.read();
        QVERIFY(!desk.last().full);
        QVERIFY(desk.last().bookingRows <= 1);
        QCOMPARE(dump(desk.dm.qAll), fullReading(restored));
    }

    // The log is kept short: a reader whose mark lies far past what the log
    // keeps drops the rows below; a reader whose mark the log no longer
    // reaches reads in full.
    void logIsPruned()
    {
        TestDb db;
        QVERIFY(db.ok());
        db.exec(hotel());
        Desk desk(db.path());
        Desk idle(db.path());
        const qint64 farBack = -3 * data::Bookings::kKeepTransactions;
        db.exec({QStringLiteral("insert into RES_LOG (TRA_ID, RES_ID, DELETED) values (%1, 1, 0)").arg(farBack + 10),
                 QStringLiteral("update RES_LOG_KEPT set FROM_TRA = %1").arg(farBack),
                 "update RES set TEL='x' where ID=10"});
        desk.read();
        QVERIFY(!desk.last().full);
        QCOMPARE(desk.last().logRows, 1);
        QCOMPARE(db.value(QStringLiteral("select count(*) from RES_LOG where TRA_ID < 0")), QString("0"));
        QVERIFY(db.value("select count(*) from RES_LOG where RES_ID=10 and TRA_ID > 0").toInt() >= 1);
        const qint64 keptFrom = db.value("select FROM_TRA from RES_LOG_KEPT").toLongLong();
        QVERIFY(keptFrom > farBack);
        QVERIFY(keptFrom < 0);
        // The idle desk's mark now lies below what the log keeps.
        db.exec(QStringLiteral("update RES_LOG_KEPT set FROM_TRA = %1").arg(1000000));
        idle.read();
        QVERIFY(idle.last().full);
        QCOMPARE(dump(idle.dm.qAll), fullReading(db.path()));
    }
};

QTEST_GUILESS_MAIN(ChangeLogTest)

#include "ChangeLogTest.moc"
