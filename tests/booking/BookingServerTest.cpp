/*
 * Checks on the loopback Firebird server that a booking open in the editor does not delay a second
 * desk's write, and that the editor's later save still notices that write. A worker thread builds
 * its own data module on the same database path and runs either an insert of another booking or an
 * update of booking 7. Meanwhile the main thread polls `done` through QTRY, which keeps the event
 * loop and the open editor alive. The editor then saves: after an insert both rows are stored and
 * no box appears, while after an update a box lists the other desk's changes and the queued "Да"
 * writes the editor's values over them.
 */
#include "EditorFixture.h"
#include "Typing.h"

#include "booking/Unit4.h"
#include "data/Statements.h"
#include "data/UnDM.h"
#include "platform/AppError.h"

#include <QElapsedTimer>
#include <QTest>
#include <atomic>
#include <thread>

// Two desks on the loopback server: a booking open in one desk's editor keeps
// the other desk from nothing; the editor's save then sees what it wrote.
class BookingServerTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function, so without a reachable server every case is reported as
    // skipped rather than failed.
    void init()
    {
        if (!TestDb::serverAvailable())
            QSKIP("the loopback Firebird server is not running (scripts/test starts it)");
    }

    void otherDeskSavesWhileBookingIsOpenInEditor_data()
    {
        QTest::addColumn<bool>("insert");
        QTest::newRow("new booking at the other desk") << true;
        QTest::newRow("change of the same booking at the other desk") << false;
    }

    void otherDeskSavesWhileBookingIsOpenInEditor()
    {
        QFETCH(bool, insert);
        const QDate arrival(2013, 11, 8);
        EditorFixture fx(TestDb::Where::Server);
        QVERIFY(fx.db().ok());
        fx.insertBooking(7, "Гость", 5, arrival, arrival.addDays(2), 3);
        fx.loadLikeBoard(arrival, 5);
        QVERIFY(fx.show());
        // Booking 7 must be the editor's current record, so the later save is an update of an
        // existing row and not a new booking.
        QVERIFY(fx.dm().Quk.hasCurrent());
        // Leaves an unsaved edit in the editor: the phone goes from the stored 333-22-11 to
        // 555-55-55, which is what the conflict box and the final rows show.
        retype(fx.form().Edit3, "555-55-55");

        data::sql::BookingTexts other;
        other.client = QStringLiteral("Второй");
        other.tel = QStringLiteral("2");
        other.vzros = other.reb6 = other.reb12 = QStringLiteral("1");
        other.zalsId = 6;
        other.date1 = QStringLiteral("08.11.2013");
        other.date2 = QStringLiteral("09.11.2013");
        other.price = other.skidka = other.oplata = QStringLiteral("0");
        other.otvId = 4;
        // The insert puts a second guest in room 6 on the same arrival night, and the update
        // rewrites booking 7 itself, the row the editor holds.
        const QStringList statement =
            insert ? data::sql::bookingInsert(other) : data::sql::bookingUpdate(other, QStringLiteral("7"));
        // The generator is outside any transaction; give the other desk's row its own number.
        fx.db().exec("set generator GEN_RES_ID to 100");

        // `done` and `tookMs` are atomics because desk2 writes them while the main thread reads
        // them. `failure` is a plain QString: it is set before `done` and read only after join.
        std::atomic<bool> done{false};
        std::atomic<qint64> tookMs{-1};
        QString failure;
        const QString path = fx.db().path();
        std::thread desk2([&] {
            try {
                data::TDM dm;
                dm.DB.setDatabaseName(path);
                dm.DB.open();
                QElapsedTimer clock;
                clock.start();
                dm.tr1.begin();
                dm.IBQuery2.setSql(statement);
                dm.IBQuery2.execute();
                dm.tr1.commit();
                tookMs = clock.elapsed();
            } catch (const platform::AppError& e) {
                failure = e.message();
            }
            done = true;
        });
        // QTRY keeps processing events for up to 20 s while desk2 runs, so the editor stays live
        // the whole time.
        QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
        desk2.join();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        qInfo("the other desk's save took %lld ms with the booking open in this editor", tookMs.load());
        // A write that finishes under a second shows it did not wait on anything the open editor
        // holds.
        QVERIFY2(tookMs < 1000, qPrintable(QString::number(tookMs.load())));
        QVERIFY(fx.form().isVisible() && fx.form().editing());

        // This desk's save now meets the other one's with the usual check.
        fx.boxes().answerNext(platform::Yes);
        fx.form().Button2->click();
        QVERIFY(!fx.form().editing());
        if (insert) {
            QCOMPARE(fx.boxes().count(), 0);
            // ID 101 comes from the generator set to 100 above. Without that, the other desk's
            // insert could take a number next to booking 7.
            QCOMPARE(fx.db().rows("select ID, CLIENT, TEL, ZALS_ID from RES order by ID"),
                     (QStringList{"7|Гость|555-55-55|5", "101|Второй|2|6"}));
        } else {
            QCOMPARE(fx.boxes().count(), 1);
            QVERIFY2(fx.boxes().last().text.startsWith(QStringLiteral("Эту бронь изменили на другом рабочем месте:\n"
                                                                       "Клиент: «Гость» → «Второй»\n"
                                                                       "Телефон: «333-22-11» → «2»\n")),
                     qPrintable(fx.boxes().last().text));
            // After "Да" the editor's phone overwrites the other desk's client, phone and room.
            QCOMPARE(fx.db().rows("select ID, CLIENT, TEL, ZALS_ID from RES order by ID"),
                     (QStringList{"7|Гость|555-55-55|5"}));
        }
    }
};

QTEST_MAIN(BookingServerTest)
#include "BookingServerTest.moc"
