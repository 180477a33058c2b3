/*
 * Tests app::saveBooking as called by something other than the editor, against a fresh TestDb for
 * each test. init fixes the locale, installs the data module, starts a DialogRecorder that
 * captures message boxes, and adds bookings 7 and 8. Each test builds a BookingSave from a booking
 * read through readBooking and bookingTexts, changes a few values, calls saveBooking, and checks
 * the outcome, the returned id, the boxes shown and the stored RES rows. Most tests also check
 * that qAll is open and tr1 is not active afterwards. cleanup tears everything down in the reverse
 * order.
 */
#include "DialogRecorder.h"
#include "TestDb.h"

#include "app/BookingSave.h"
#include "data/Statements.h"
#include "data/UnDM.h"
#include "data/WriteStatement.h"
#include "platform/AppError.h"
#include "platform/Regional.h"

#include <QTest>

// The save path as a caller other than the editor uses it: a booking as the
// board shows it, moved or stretched, or a new one.
class BookingSaveTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDb> m_db;
    std::unique_ptr<DialogRecorder> m_boxes;

    // Dereferences the global data::DM that installDM sets in init, so it is only usable between
    // init and cleanup.
    data::TDM& dm() { return *data::DM; }

    // Booking 7: room 5 from 08.11.2013 to 10.11.2013; booking 8: room 6 from 12.11.2013 to 14.11.2013.
    void addBookings()
    {
        // The generator is left at 100, which is why newBookingComesBackWithItsId expects the new
        // booking to be numbered 101.
        m_db->exec({QStringLiteral("insert into RES (ID, CLIENT, TEL, VZROS, REB6, REB12, ZALS_ID, DATE1, DATE2, "
                                   "PRICE, SKIDKA, OPLATA, OTV_ID) values (7, 'Гость', '1', 2, 0, 0, 5, "
                                   "'08.11.2013', '10.11.2013', 1000, 10, 900, 3)"),
                    QStringLiteral("insert into RES (ID, CLIENT, TEL, VZROS, REB6, REB12, ZALS_ID, DATE1, DATE2, "
                                   "PRICE, SKIDKA, OPLATA, OTV_ID) values (8, 'Сосед', '2', 1, 0, 0, 6, "
                                   "'12.11.2013', '14.11.2013', 500, 0, 500, 4)"),
                    QStringLiteral("set generator GEN_RES_ID to 100")});
    }

    // The board's view of a booking: its row of qAll.
    app::BookingRow seenOnBoard(const QString& id)
    {
        // Restarted so that the row reflects the database as it is now, before any later update in
        // the test. Record numbers run from 1 to recordCount.
        data::restartDataset(dm().qAll);
        for (int recNo = 1; recNo <= dm().qAll.recordCount(); ++recNo) {
            dm().qAll.moveTo(recNo);
            if (dm().qAll.text(QStringLiteral("ID")) == id)
                return app::bookingRow(dm().qAll);
        }
        // An empty row means the id was not in qAll; moveAsTheBoardSeesIt checks for this before
        // it uses the row.
        return {};
    }

private slots:
    // Regional settings are fixed before the database is opened, so every test formats and
    // compares date texts the same way.
    void init()
    {
        platform::setRegionalLocaleForTests(QLocale(QLocale::Russian, QLocale::Russia));
        m_db = std::make_unique<TestDb>();
        QVERIFY(m_db->ok());
        m_db->installDM();
        m_boxes = std::make_unique<DialogRecorder>();
        addBookings();
    }

    void cleanup()
    {
        // Torn down in the reverse of init's order: the recorder, then the database, then the
        // locale.
        m_boxes.reset();
        m_db.reset();
        platform::setRegionalLocaleForTests(QLocale());
    }

    // Booking 8's values are placed in room 2, which is free, and isNew keeps its default. The
    // save must insert one new row numbered 101 without asking anything, so the recorder must stay
    // empty.
    void newBookingComesBackWithItsId()
    {
        app::BookingSave save;
        save.values = app::bookingTexts(*app::readBooking(QStringLiteral("8")));
        save.values.zalsId = 2;
        const app::SaveResult result = app::saveBooking(save);
        QCOMPARE(int(result.outcome), int(app::SaveOutcome::Saved));
        QCOMPARE(result.id, QStringLiteral("101"));
        QCOMPARE(m_db->rows("select ID, CLIENT, ZALS_ID from RES where ID>100"), QStringList{"101|Сосед|2"});
        QCOMPARE(m_boxes->count(), 0);
        QVERIFY(dm().qAll.isOpen());
        QVERIFY(!dm().tr1.active());
    }

    // Booking 7 (room 5, 08–10.11) is given new dates of arrival to arrival+2. Room 4 is free, so
    // no question is asked and the queued No is never used. Room 6 from 13.11 to 15.11 overlaps
    // booking 8 (12–14.11), so the busy question appears. No leaves room and dates as they were,
    // and Yes stores them. SKIDKA is 15 in every row because of the update made meanwhile.
    void moveAsTheBoardSeesIt_data()
    {
        QTest::addColumn<int>("room");
        QTest::addColumn<QDate>("arrival");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("stored"); // ZALS_ID|DATE1|DATE2|SKIDKA of booking 7

        const QString busy = QStringLiteral("Комната в эти дни занята:\nСосед, 12.11.2013 – 14.11.2013\n"
                                            "Всё равно сохранить?");
        QTest::newRow("to a free room") << 4 << QDate(2013, 11, 8) << int(platform::No) << int(app::SaveOutcome::Saved)
                                        << QString() << "4|08.11.2013|10.11.2013|15";
        QTest::newRow("onto another stay, Нет") << 6 << QDate(2013, 11, 13) << int(platform::No)
                                                << int(app::SaveOutcome::Declined) << busy
                                                << "5|08.11.2013|10.11.2013|15";
        QTest::newRow("onto another stay, Да") << 6 << QDate(2013, 11, 13) << int(platform::Yes)
                                               << int(app::SaveOutcome::Saved) << busy
                                               << "6|13.11.2013|15.11.2013|15";
    }

    // The row the board saw is compared where it has columns, and the
    // discount written is the one stored.
    void moveAsTheBoardSeesIt()
    {
        QFETCH(int, room);
        QFETCH(QDate, arrival);
        QFETCH(int, answer);
        QFETCH(int, outcome);
        QFETCH(QString, question);
        QFETCH(QString, stored);

        app::BookingSave save;
        // Not new, so the saved row is checked against what the board loaded, limited to the
        // columns the board showed.
        save.isNew = false;
        save.loaded = seenOnBoard(QStringLiteral("7"));
        QVERIFY(!save.loaded->isEmpty());
        // A view that lacks a column: what it does not show is not compared.
        save.loaded->remove(QStringLiteral("SKIDKA"));
        m_db->exec("update RES set SKIDKA=15 where ID=7"); // meanwhile, at another desk
        // Read after the update, so the values being saved already carry SKIDKA 15.
        save.values = app::bookingTexts(*app::readBooking(QStringLiteral("7")));
        save.values.zalsId = room;
        save.values.date1 = platform::dateToText(arrival);
        save.values.date2 = platform::dateToText(arrival.addDays(2));
        // Queues the reply for the next box; where no box appears, the reply is left unused.
        m_boxes->answerNext(platform::MsgButton(answer));
        const app::SaveResult result = app::saveBooking(save);

        QCOMPARE(int(result.outcome), outcome);
        // An id comes back only when the booking is saved; a declined save returns an empty id.
        QCOMPARE(result.id, outcome == int(app::SaveOutcome::Saved) ? QStringLiteral("7") : QString());
        QCOMPARE(m_boxes->count(), question.isEmpty() ? 0 : 1);
        if (!question.isEmpty())
            QCOMPARE(m_boxes->last().text, question);
        QCOMPARE(m_db->rows("select ZALS_ID, DATE1, DATE2, SKIDKA from RES where ID=7"), QStringList{stored});
        QVERIFY(dm().qAll.isOpen());
        QVERIFY(!dm().tr1.active());
    }

    // Booking 8's values are placed in room 1 with the price emptied. The server must refuse the
    // insert, and the failure must be reported by exactly one box captioned Ошибка. RES must still
    // hold two rows and tr1 must not be left active.
    void refusedByTheServerIsReportedOnce()
    {
        app::BookingSave save;
        save.values = app::bookingTexts(*app::readBooking(QStringLiteral("8")));
        save.values.zalsId = 1;
        save.values.price.clear();
        const app::SaveResult result = app::saveBooking(save);
        QCOMPARE(int(result.outcome), int(app::SaveOutcome::Failed));
        QCOMPARE(m_boxes->count(), 1);
        QCOMPARE(m_boxes->last().caption, QStringLiteral("Ошибка"));
        QCOMPARE(m_db->value("select count(*) from RES"), QStringLiteral("2"));
        QVERIFY(!dm().tr1.active());
    }

    // Departure 11.11 comes before arrival 12.11. saveBooking must throw AppError before any box
    // is shown or anything is written.
    void stayEndingBeforeItStartsIsNotSent()
    {
        app::BookingSave save;
        save.values = app::bookingTexts(*app::readBooking(QStringLiteral("8")));
        save.values.date2 = platform::dateToText(QDate(2013, 11, 11));
        QVERIFY_THROWS_EXCEPTION(platform::AppError, app::saveBooking(save));
        QCOMPARE(m_boxes->count(), 0);
        QCOMPARE(m_db->value("select count(*) from RES"), QStringLiteral("2"));
        QVERIFY(!app::readBooking(QStringLiteral("99")));
    }
};

QTEST_MAIN(BookingSaveTest)
#include "BookingSaveTest.moc"
