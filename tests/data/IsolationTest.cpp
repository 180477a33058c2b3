#include "TestDb.h"

#include "data/UnDM.h"
#include "data/WriteStatement.h"
#include "platform/AppError.h"

#include <QElapsedTimer>
#include <QTest>

using data::TDM;

// Two desks on the loopback server: what each transaction sees and who waits.
class IsolationTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        if (!TestDb::serverAvailable())
            QSKIP("the loopback Firebird server is not running (scripts/test starts it)");
    }

    // The display datasets keep the rows they fetched until they are opened
    // again; the opening reads the other desk's latest commit.
    void displayReadsLatestCommitWhenReopened()
    {
        TestDb db(TestDb::Where::Server);
        QVERIFY(db.ok());
        TDM desk1;
        desk1.DB.setDatabaseName(db.path());
        desk1.DB.open();
        desk1.qAll.open();
        QCOMPARE(desk1.qAll.recordCount(), 0);

        TDM desk2;
        desk2.DB.setDatabaseName(db.path());
        desk2.DB.open();
        desk2.tr1.begin();
        desk2.IBQuery2.setSql({"insert into RES (ID, CLIENT, TEL, VZROS, REB6, REB12, ZALS_ID, DATE1, DATE2, OTV_ID) "
                               "values (1, 'B', '1', 1, 0, 0, 2, '01.12.2026', '03.12.2026', 2)"});
        desk2.IBQuery2.execute();
        desk1.qAll.close();
        desk1.qAll.open();
        QCOMPARE(desk1.qAll.recordCount(), 0); // not committed yet
        desk2.tr1.commit();
        QCOMPARE(desk1.qAll.recordCount(), 0); // the rows fetched stay
        desk1.qAll.close();
        desk1.qAll.open();
        QCOMPARE(desk1.qAll.recordCount(), 1);
    }

    // A desk that sits idle with its display datasets open, or with a booking
    // open in the editor (Quk in Tran1), holds back neither the oldest active
    // transaction nor, with it, garbage collection.
    void idleDeskHoldsNoOldTransaction_data()
    {
        QTest::addColumn<QString>("held");
        QTest::newRow("board, rooms, managers, accounts") << "display";
        QTest::newRow("booking open in the editor") << "Quk";
    }
    void idleDeskHoldsNoOldTransaction()
    {
        QFETCH(QString, held);
        constexpr int kUpdates = 200;
        TestDb db(TestDb::Where::Server);
        db.exec("insert into RES (ID, CLIENT, TEL, VZROS, REB6, REB12, ZALS_ID, DATE1, DATE2, OTV_ID) "
                "values (1, 'C', '1', 1, 0, 0, 2, '01.12.2026', '03.12.2026', 2)");
        TDM desk1;
        desk1.DB.setDatabaseName(db.path());
        desk1.DB.open();
        if (held == "display") {
            for (data::Dataset* d : {&desk1.qAll, &desk1.tabZals, &desk1.tabOtv, &desk1.tabIm})
                d->open();
            QVERIFY(desk1.tAll.active() && desk1.tZals.active() && desk1.tOtv.active() && desk1.tIm.active());
        } else {
            desk1.Quk.setSql({"select * from RES inner join OTV on OTV.ID=RES.OTV_ID",
                              "where Date1='01.12.2026' and ZALS_ID=2"});
            desk1.Quk.open();
            QVERIFY(desk1.Quk.hasCurrent() && desk1.Tran1.active());
        }

        // Another attachment, as a program without these tables' locks would be.
        data::Connection other;
        other.setDatabaseName(db.path());
        other.open();
        data::Transaction t(other, "t", {});
        data::Dataset q("q", t, QStringList(), {});
        for (int i = 0; i < kUpdates; ++i) {
            t.begin();
            q.setSql({QStringLiteral("update ZALS set NAME='%1' where ID=1").arg(i % 10)});
            q.execute();
            t.commit();
        }
        const int lag = db.value("select MON$NEXT_TRANSACTION - MON$OLDEST_ACTIVE from MON$DATABASE").toInt();
        qInfo("next transaction minus oldest active after %d updates: %d", kUpdates, lag);
        QVERIFY2(lag <= 10, qPrintable(QString::number(lag)));
    }

    // A booking held by Quk keeps no other desk from writing it, nor any
    // other booking or account.
    void writeGoesThroughWhileBookingIsHeld_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("expected");
        QTest::newRow("the held booking") << "update RES set TEL='2' where ID=1" << "select TEL from RES where ID=1"
                                          << "2";
        QTest::newRow("an account") << "update OTV set DOLJN='Кассир' where ID=3" << "select DOLJN from OTV where ID=3"
                                    << "Кассир";
    }
    void writeGoesThroughWhileBookingIsHeld()
    {
        QFETCH(QString, statement);
        QFETCH(QString, check);
        QFETCH(QString, expected);
        TestDb db(TestDb::Where::Server);
        db.exec("insert into RES (ID, CLIENT, TEL, VZROS, REB6, REB12, ZALS_ID, DATE1, DATE2, OTV_ID) "
                "values (1, 'C', '1', 1, 0, 0, 2, '01.12.2026', '03.12.2026', 2)");
        TDM desk1;
        desk1.DB.setDatabaseName(db.path());
        desk1.DB.open();
        desk1.Quk.setSql({"select * from RES inner join OTV on OTV.ID=RES.OTV_ID",
                          "where Date1='01.12.2026' and ZALS_ID=2"});
        desk1.Quk.open();
        QVERIFY(desk1.Quk.hasCurrent() && desk1.Tran1.active());

        TDM desk2;
        desk2.DB.setDatabaseName(db.path());
        desk2.DB.open();
        QElapsedTimer clock;
        clock.start();
        desk2.tr1.begin();
        desk2.IBQuery2.setSql({statement});
        desk2.IBQuery2.execute();
        desk2.tr1.commit();
        const qint64 took = clock.elapsed();
        qInfo("the other desk's write took %lld ms", took);
        QVERIFY2(took < 1000, qPrintable(QString::number(took)));
        QVERIFY(desk1.Tran1.active());
        QCOMPARE(db.value(check), expected);
        // What Quk fetched stays as it was read.
        QCOMPARE(desk1.Quk.text("TEL"), QString("1"));
    }

    // A write that meets a row held by another desk's transaction waits for
    // it no longer than the lock time-out of tr1, and fails with a conflict.
    void writeWaitsNoLongerThanTheLockTimeout()
    {
        TestDb db(TestDb::Where::Server);
        db.exec("insert into RES (ID, CLIENT, TEL, VZROS, REB6, REB12, ZALS_ID, DATE1, DATE2, OTV_ID) "
                "values (1, 'C', '1', 1, 0, 0, 2, '01.12.2026', '03.12.2026', 2)");
        TDM holder;
        holder.DB.setDatabaseName(db.path());
        holder.DB.open();
        holder.tr1.begin();
        holder.IBQuery2.setSql({"update RES set TEL='3' where ID=1"});
        holder.IBQuery2.execute();

        TDM desk;
        desk.DB.setDatabaseName(db.path());
        desk.DB.open();
        desk.tr1.begin();
        desk.IBQuery2.setSql({"update RES set TEL='2' where ID=1"});
        QElapsedTimer clock;
        clock.start();
        bool conflict = false;
        try {
            desk.IBQuery2.execute();
        } catch (const platform::AppError& e) {
            conflict = data::isWriteConflict(e);
        }
        const qint64 took = clock.elapsed();
        desk.tr1.rollback();
        holder.tr1.commit();
        qInfo("lock time-out %d s: the write gave up after %lld ms", data::kLockTimeoutSeconds, took);
        QVERIFY2(conflict, "the write did not fail with a conflict");
        QVERIFY2(took >= (data::kLockTimeoutSeconds - 1) * 1000 - 100, qPrintable(QString::number(took)));
        QVERIFY2(took < data::kLockTimeoutSeconds * 1000 + 1500, qPrintable(QString::number(took)));
        QCOMPARE(db.value("select TEL from RES where ID=1"), QString("3"));
    }
};

QTEST_GUILESS_MAIN(IsolationTest)
#include "IsolationTest.moc"
