/*
 * Tests what the editor's save (desk A, the form on the main thread) does when desk B, with its
 * own data module on the same server database, writes the same booking or the same room. The cases
 * cover B committing before A saves, B writing while A's question box is open, B holding an
 * uncommitted write until A reaches the lock time-out, and both desks racing for one room fifty
 * times. Each table-driven case fixes B's statements, the answers queued for A's message boxes and
 * the rows expected afterwards. B's writes go through the helpers WaitingWrite and OtherDesk, or a
 * bare thread, always on the path of the fixture's database.
 */
#include "Desks.h"
#include "EditorFixture.h"
#include "Typing.h"

#include "app/BookingSave.h"
#include "booking/Unit4.h"
#include "data/RoomCheck.h"
#include "data/Statements.h"
#include "data/UnDM.h"
#include "data/WriteStatement.h"
#include "platform/AppError.h"
#include "platform/Regional.h"

#include <QElapsedTimer>
#include <QTest>

#include <atomic>
#include <thread>

// Two desks on the loopback server saving the same booking or the same room:
// desk A is the editor, desk B a data module of its own in another thread.
class TwoDesksSaveTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function, so without a reachable server every case is skipped rather
    // than failed.
    void init()
    {
        if (!TestDb::serverAvailable())
            QSKIP("the loopback Firebird server is not running (scripts/test starts it)");
    }

    // `holdCommitMs` goes to desk B's WaitingWrite. With 0 the test lets B finish before A saves;
    // otherwise it waits only until B's statement has executed, so A's save meets the uncommitted
    // write.
    void otherDeskGotThereFirst_data()
    {
        QTest::addColumn<QString>("otherDesk");
        QTest::addColumn<int>("holdCommitMs");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QStringList>("stored"); // ID|CLIENT|TEL|PRICE afterwards

        // The box lists exactly the three fields the update touches: CLIENT, PRICE and OTV_ID,
        // with manager 3 shown changing to manager 4 by their names.
        const QString changed = QStringLiteral(
            "Эту бронь изменили на другом рабочем месте:\n"
            "Клиент: «Гость» → «Петров»\n"
            "Цена: «1000» → «2000»\n"
            "Ответственный: «Петров Сергей» → «Сидорова Елена»\n"
            "Записать ваши данные вместо этих?");
        const QString deleted = QStringLiteral("Эту бронь удалили на другом рабочем месте.\n"
                                               "Сохранить введённое как новую бронь?");
        const QString change = QStringLiteral("update RES set CLIENT='Петров', PRICE=2000, OTV_ID=4 where ID=7");
        const QString deletion = QStringLiteral("delete from RES where ID=7");
        // `kept` is B's client and price beside A's untouched phone 333-22-11. `overwritten` is
        // A's typed phone with the client and price A loaded.
        const QStringList kept{"7|Петров|333-22-11|2000"};
        const QStringList overwritten{"7|Гость|555-55-55|1000"};
        QTest::newRow("changed, Нет keeps the other desk's change") << change << 0 << int(platform::No) << changed
                                                                     << kept;
        QTest::newRow("changed, Да writes over it") << change << 0 << int(platform::Yes) << changed << overwritten;
        QTest::newRow("deleted, Нет writes nothing") << deletion << 0 << int(platform::No) << deleted << QStringList{};
        // After a deletion, "Да" inserts the typed stay as a new row. It gets ID 101 because the
        // generator is set to 100 before the editor loads.
        QTest::newRow("deleted, Да saves what was typed as a new booking")
            << deletion << 0 << int(platform::Yes) << deleted << QStringList{"101|Гость|555-55-55|1000"};
        // The save meets the other desk's write before its commit: it waits
        // for that commit, then looks again.
        QTest::newRow("changing meanwhile, Да writes over it")
            << change << 1000 << int(platform::Yes) << changed << overwritten;
        QTest::newRow("deleting meanwhile, Нет writes nothing")
            << deletion << 1000 << int(platform::No) << deleted << QStringList{};
    }

    // Desk B changes or deletes the booking that desk A has open; B's write
    // goes through at once, and A's save comes after it and must not go past
    // it unseen.
    void otherDeskGotThereFirst()
    {
        QFETCH(QString, otherDesk);
        QFETCH(int, holdCommitMs);
        QFETCH(int, answer);
        QFETCH(QString, question);
        QFETCH(QStringList, stored);

        const QDate arrival(2013, 11, 8);
        EditorFixture fx(TestDb::Where::Server);
        QVERIFY(fx.db().ok());
        fx.insertBooking(7, "Гость", 5, arrival, arrival.addDays(2), 3);
        // With the generator at 100, any new booking saved in this test is numbered 101, as the
        // expected rows assume.
        fx.db().exec("set generator GEN_RES_ID to 100");
        fx.loadLikeBoard(arrival, 5);
        QVERIFY(fx.show());
        retype(fx.form().Edit3, "555-55-55");

        // B's write is handed over here. With no hold it must end within 10 s and take under a
        // second, showing that A's open editor holds no lock B waits on.
        WaitingWrite deskB(fx.db().path(), {otherDesk}, holdCommitMs);
        if (holdCommitMs == 0) {
            QVERIFY2(deskB.waitDone(10000), "desk B waits for desk A's editor");
            qInfo("desk B's write took %lld ms with the booking open in desk A's editor", deskB.writeMs());
            QVERIFY2(deskB.writeMs() < 1000, qPrintable(QString::number(deskB.writeMs())));
        } else {
            // With a hold, only the execution is awaited, so A's click below finds B's write in
            // progress.
            QTRY_VERIFY_WITH_TIMEOUT(deskB.executed(), 10000);
        }
        // The answer is queued before the click because the box is shown and answered inside the
        // click.
        fx.boxes().answerNext(platform::MsgButton(answer));
        QElapsedTimer clock;
        clock.start();
        // `took` bounds the wait in the branch where the save gives up at the lock time-out.
        fx.form().Button2->click();
        const qint64 took = clock.elapsed();
        // B must be done once A's save returns; the 20 s covers its held commit.
        QVERIFY2(deskB.waitDone(20000), "desk B still waits");
        QVERIFY2(deskB.failure().isEmpty(), qPrintable(deskB.failure()));

        QCOMPARE(fx.boxes().count(), 1);
        const platform::MessageRequest box = fx.boxes().last();
        // A held write can keep A waiting past the lock time-out on a slow machine. That outcome
        // is accepted here: only B's committed state is stored, the row changed by the update or
        // nothing after the deletion.
        if (holdCommitMs > 0 && box.text == app::busyBookingText()) {
            // The machine was slow enough for the wait to reach the lock
            // time-out: nothing of A's written, A still editing.
            qInfo("desk A's save gave up after %lld ms", took);
            // The time-out plus 2 s of slack for the question and the rollback.
            QVERIFY(took < (data::kLockTimeoutSeconds + 2) * 1000);
            QVERIFY(fx.form().editing());
            QCOMPARE(fx.db().rows("select ID, CLIENT, TEL, PRICE from RES order by ID"),
                     otherDesk.startsWith("update") ? QStringList{"7|Петров|333-22-11|2000"} : QStringList{});
            return;
        }
        QCOMPARE(box.caption, QStringLiteral("Бронь"));
        QCOMPARE(box.text, question);
        // "Нет" is the default button, so pressing Enter never overwrites another desk's data.
        QCOMPARE(box.defaultButton, platform::No);
        QCOMPARE(fx.db().rows("select ID, CLIENT, TEL, PRICE from RES order by ID"), stored);
        // "Нет": still editing what was typed; "Да": saved.
        QCOMPARE(fx.form().editing(), answer == platform::No);
        QCOMPARE(fx.form().Edit3->text(), QStringLiteral("555-55-55"));
        // Neither answer leaves A's transaction open, and the board's dataset is open again
        // afterwards.
        QVERIFY(!fx.dm().tr1.active());
        QVERIFY(fx.dm().qAll.isOpen());
    }

    // Booking 7 is one night (8 to 9 November) and Сосед holds 9 to 11 November in room 5. A new
    // stay of A over 9 to 11 therefore shares nights with Сосед only, and the `busy` box names
    // him.
    void questionHoldsNothing_data()
    {
        QTest::addColumn<bool>("change");    // A changes booking 7, else enters a new stay
        QTest::addColumn<QString>("otherDesk"); // B's write while A's question is open
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("questions"); // the beginnings of A's boxes
        QTest::addColumn<QStringList>("stored");    // CLIENT|DATE1 of room 5 afterwards

        const QString busy = QStringLiteral("Комната в эти дни занята:\nСосед, 09.11.2013 – 11.11.2013\n");
        const QString changed = QStringLiteral("Эту бронь изменили на другом рабочем месте:\nКлиент: «Гость» → «Петров»");
        const QString later = "insert into RES (ID, CLIENT, TEL, VZROS, REB6, REB12, ZALS_ID, DATE1, DATE2, OTV_ID) "
                              "values (50, 'Поздний', '1', 1, 0, 0, 5, '20.11.2013', '22.11.2013', 2)";
        const QString overlapping = "insert into RES (ID, CLIENT, TEL, VZROS, REB6, REB12, ZALS_ID, DATE1, DATE2, "
                                    "OTV_ID) values (50, 'Третий', '1', 1, 0, 0, 5, '10.11.2013', '12.11.2013', 2)";
        // B's stay of 20 to 22 November shares no night with A's, so after "Да" A's second look
        // finds nothing new and saves without another box.
        QTest::newRow("overlap asked, B saves another stay of the room")
            << false << later << QStringList{"Yes"} << QStringList{busy}
            << QStringList{"Гость|08.11.2013", "Новый|09.11.2013", "Сосед|09.11.2013", "Поздний|20.11.2013"};
        // B's stay of 10 to 12 November shares a night with A's, so after "Да" a second box
        // repeats Сосед and adds Третий.
        QTest::newRow("overlap asked, B saves a stay A would share a night with, asked again")
            << false << overlapping << QStringList{"Yes", "Yes"}
            << QStringList{busy, busy + QStringLiteral("Третий, 10.11.2013 – 12.11.2013")}
            << QStringList{"Гость|08.11.2013", "Новый|09.11.2013", "Сосед|09.11.2013", "Третий|10.11.2013"};
        // Same as above with "Нет" to the second box: A's stay is not written and the editor stays
        // open.
        QTest::newRow("asked again, Нет writes nothing")
            << false << overlapping << QStringList{"Yes", "No"}
            << QStringList{busy, busy + QStringLiteral("Третий, 10.11.2013 – 12.11.2013")}
            << QStringList{"Гость|08.11.2013", "Сосед|09.11.2013", "Третий|10.11.2013"};
        // A edits booking 7 after a first change by another desk; B's new phone 777, written
        // during the question, adds a phone line to the second box. Two "Да" answers store A's
        // client and phone.
        QTest::newRow("lost update asked, B changes the booking again, asked again")
            << true << QString("update RES set TEL='777' where ID=7") << QStringList{"Yes", "Yes"}
            << QStringList{changed, changed + QStringLiteral("\nТелефон: «333-22-11» → «777»")}
            << QStringList{"Гость|08.11.2013", "Сосед|09.11.2013"};
    }

    // A question left on screen at desk A holds nothing: desk B's save of the
    // same room or booking goes through while it waits. After "Да" A looks
    // again and asks again only about what it has not shown.
    void questionHoldsNothing()
    {
        QFETCH(bool, change);
        QFETCH(QString, otherDesk);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, questions);
        QFETCH(QStringList, stored);

        const QDate arrival(2013, 11, 8);
        EditorFixture fx(TestDb::Where::Server);
        QVERIFY(fx.db().ok());
        // The one-night stay keeps booking 7 from sharing a night with Сосед, whose stay starts on
        // its departure day.
        fx.insertBooking(7, "Гость", 5, arrival, arrival.addDays(1), 3);
        fx.insertBooking(8, "Сосед", 5, arrival.addDays(1), arrival.addDays(3), 3);
        TForm4& a = fx.form();
        if (change) {
            fx.loadLikeBoard(arrival, 5);
            QVERIFY(fx.show());
            // This write lands after A loaded booking 7 and before A edits it, so A's save finds a
            // changed row.
            OtherDesk first(fx.db().path());
            first.write({"update RES set CLIENT='Петров' where ID=7"});
            retype(a.Edit3, "555-55-55");
        } else {
            // A new stay of room 5 from 9 to 11 November, the same nights as Сосед.
            QVERIFY(fx.show());
            a.Button1->click();
            retype(a.Edit1, "Новый");
            retype(a.Edit3, "1");
            a.Edit6->setKeyValue(5);
            a.Edit2->setDate(arrival.addDays(1));
            a.Edit4->setDate(arrival.addDays(3));
        }

        std::unique_ptr<WaitingWrite> deskB;
        bool doneWhileAsked = false;
        // The callback runs while each box is on screen. Only the first call starts desk B and
        // blocks up to 10 s for it, so B's write happens while A's question is open. Because
        // `deskB` is then set, later boxes start nothing.
        fx.boxes().whileShown([&](const platform::MessageRequest&) {
            if (deskB)
                return;
            deskB = std::make_unique<WaitingWrite>(fx.db().path(), QStringList{otherDesk});
            doneWhileAsked = deskB->waitDone(10000);
        });
        // One answer per expected box, used in order.
        for (const QString& answer : answers)
            fx.boxes().answerNext(answer == "Yes" ? platform::Yes : platform::No);
        a.Button2->click();

        QVERIFY(deskB);
        QVERIFY2(doneWhileAsked, "desk B waited for desk A's question");
        QVERIFY2(deskB->failure().isEmpty(), qPrintable(deskB->failure()));
        qInfo("desk B's save took %lld ms with desk A's question on screen", deskB->writeMs());
        QVERIFY2(deskB->writeMs() < 1000, qPrintable(QString::number(deskB->writeMs())));

        // A second box appears only when B's write added something A had not shown.
        QCOMPARE(fx.boxes().count(), questions.size());
        for (int i = 0; i < questions.size(); ++i)
            QVERIFY2(fx.boxes().messages()[i].text.startsWith(questions[i]), qPrintable(fx.boxes().messages()[i].text));
        QCOMPARE(fx.db().rows("select CLIENT, DATE1 from RES where ZALS_ID=5 order by DATE1, CLIENT"), stored);
        if (change)
            QCOMPARE(fx.db().value("select TEL from RES where ID=7"), QString("555-55-55"));
        // The editor stays open exactly when the last answer was "Нет".
        QCOMPARE(a.editing(), answers.last() == "No");
        QVERIFY(!fx.dm().tr1.active());
    }

    void saveInProgressElsewhere_data()
    {
        QTest::addColumn<bool>("change");
        QTest::addColumn<QStringList>("held"); // desk B's save in progress, not committed
        // `roomLock(5)` holds room 5, and the no-op update of row 7 locks that row. Both stay
        // uncommitted in B's transaction until the commit below.
        QTest::newRow("new stay, the room held") << false << QStringList{data::sql::roomLock(5)};
        QTest::newRow("change, the booking held")
            << true << QStringList{QStringLiteral("update RES set CLIENT=CLIENT where ID=7")};
    }

    // A save that meets another desk's save in progress waits no longer than
    // the lock time-out, then says so: nothing written, the editor keeps what
    // was typed, and the next "Сохранить" goes through once B is done.
    void saveInProgressElsewhere()
    {
        QFETCH(bool, change);
        QFETCH(QStringList, held);

        const QDate arrival(2013, 11, 8);
        EditorFixture fx(TestDb::Where::Server);
        QVERIFY(fx.db().ok());
        fx.insertBooking(7, "Гость", 5, arrival, arrival.addDays(2), 3);
        fx.db().exec("set generator GEN_RES_ID to 100");
        TForm4& a = fx.form();
        QVERIFY(fx.show());
        if (change) {
            fx.loadLikeBoard(arrival, 5);
            retype(a.Edit3, "555-55-55");
        } else {
            a.Button1->click();
            retype(a.Edit1, "Новый");
            retype(a.Edit3, "555-55-55");
            a.Edit6->setKeyValue(5);
            a.Edit2->setDate(arrival.addDays(5));
            a.Edit4->setDate(arrival.addDays(6));
        }
        const QStringList before = fx.db().rows("select ID, CLIENT, TEL from RES order by ID");

        // B's transaction is begun and its statements executed but not committed, so A's save
        // meets them mid-way.
        auto deskB = std::make_unique<OtherDesk>(fx.db().path());
        deskB->dm.tr1.begin();
        for (const QString& statement : held) {
            deskB->dm.IBQuery2.setSql({statement});
            deskB->dm.IBQuery2.execute();
        }
        QElapsedTimer clock;
        clock.start();
        // The click blocks until the save gives up at the lock time-out.
        a.Button2->click();
        const qint64 took = clock.elapsed();
        qInfo("lock time-out %d s: the save gave up after %lld ms", data::kLockTimeoutSeconds, took);

        QCOMPARE(fx.boxes().count(), 1);
        QCOMPARE(fx.boxes().last().caption, QStringLiteral("Ошибка"));
        QCOMPARE(fx.boxes().last().text, app::busyBookingText());
        // At least the time-out minus about 1.1 s, and under the time-out plus 2 s.
        QVERIFY2(took >= (data::kLockTimeoutSeconds - 1) * 1000 - 100, qPrintable(QString::number(took)));
        QVERIFY2(took < (data::kLockTimeoutSeconds + 2) * 1000, qPrintable(QString::number(took)));
        // The rows match those read before the save: nothing of A's was written.
        QCOMPARE(fx.db().rows("select ID, CLIENT, TEL from RES order by ID"), before);
        QVERIFY(a.editing());
        QCOMPARE(a.Edit3->text(), QStringLiteral("555-55-55"));
        QVERIFY(!fx.dm().tr1.active());
        QVERIFY(fx.dm().qAll.isOpen());

        // Once B commits, the same click saves with no further box, so the count stays at 1. The
        // new stay takes ID 101 from the generator.
        deskB->dm.tr1.commit();
        a.Button2->click();
        QCOMPARE(fx.boxes().count(), 1);
        QVERIFY(!a.editing());
        QCOMPARE(fx.db().rows("select ID, CLIENT, TEL from RES order by ID"),
                 (change ? QStringList{"7|Гость|555-55-55"} : QStringList{"7|Гость|333-22-11", "101|Новый|555-55-55"}));
    }

    // Both desks save overlapping stays of one room at the same moment, many
    // times over; both answer "Нет" when asked. Each time exactly one of the
    // two stays is saved: the later desk always sees the earlier one's.
    void racingSavesOfOneRoom()
    {
        // A's stay in round r runs from first+4r to first+4r+2 and B's from first+4r+1 to
        // first+4r+3. In round 0 A has 1 to 3 December and B has 2 to 4 December, sharing the
        // night of the 2nd. The next round starts on the 5th, so rounds never overlap each other.
        constexpr int kRounds = 50;
        constexpr int kRoom = 5;
        const QDate first(2013, 12, 1);
        EditorFixture fx(TestDb::Where::Server);
        QVERIFY(fx.db().ok());
        const QString path = fx.db().path();

        // `go` and `finished` keep the desks in lock-step, both starting at -1. The main thread
        // sets `go` to the round just before clicking Save, B spins until it sees that round, and
        // the main thread waits for `finished` to reach it before the next round.
        std::atomic<int> go{-1}, finished{-1};
        std::atomic<int> savedB{0}, refusedB{0}, busyB{0};
        QString failureB;
        std::thread deskB([&] {
            try {
                OtherDesk desk(path);
                data::TDM& dm = desk.dm;
                for (int round = 0; round < kRounds; ++round) {
                    while (go.load() < round)
                        std::this_thread::yield();
                    const QDate arrival = first.addDays(4 * round + 1);
                    const QDate departure = arrival.addDays(2);
                    dm.tr1.begin();
                    try {
                        // The room lock and the overlap check run in the same transaction as the
                        // insert. A write conflict means A held the room past the lock time-out,
                        // and any other error is rethrown to the outer catch.
                        data::lockForSave(dm, {kRoom});
                    } catch (const platform::AppError& e) {
                        // A held the room past the lock time-out: B gives up this round.
                        if (!data::isWriteConflict(e))
                            throw;
                        if (dm.tr1.active())
                            dm.tr1.rollback();
                        ++busyB;
                        finished = round;
                        continue;
                    }
                    // B inserts only when no stored stay of the room shares a night with its own.
                    // Otherwise it rolls back and counts a refusal.
                    if (data::overlappingStays(dm, kRoom, arrival, departure, QString()).isEmpty()) {
                        data::sql::BookingTexts b;
                        b.client = QStringLiteral("B%1").arg(round);
                        b.tel = QStringLiteral("2");
                        b.vzros = b.reb6 = b.reb12 = b.price = b.skidka = b.oplata = QStringLiteral("0");
                        b.zalsId = kRoom;
                        b.date1 = platform::dateToText(arrival);
                        b.date2 = platform::dateToText(departure);
                        b.otvId = 4;
                        dm.IBQuery2.setSql(data::sql::bookingInsert(b));
                        dm.IBQuery2.execute();
                        dm.tr1.commit();
                        ++savedB;
                    } else {
                        dm.tr1.rollback();
                        ++refusedB;
                    }
                    finished = round;
                }
            } catch (const platform::AppError& e) {
                failureB = e.message();
                finished = kRounds;
            }
        });

        TForm4& a = fx.form();
        int askedA = 0;
        // The loop stops early once B has reported a failure, and the join below still waits for
        // the thread.
        for (int round = 0; round < kRounds && failureB.isEmpty(); ++round) {
            a.Button1->click();
            retype(a.Edit1, QStringLiteral("A%1").arg(round));
            retype(a.Edit3, "1");
            a.Edit6->setKeyValue(kRoom);
            a.Edit2->setDate(first.addDays(4 * round));
            a.Edit4->setDate(first.addDays(4 * round + 2));
            const int boxesBefore = fx.boxes().count();
            go = round;
            a.Button2->click();
            // The boxes added by this click: a question about B's stay, or the busy message.
            askedA += fx.boxes().count() - boxesBefore;
            while (finished.load() < round)
                std::this_thread::yield();
        }
        deskB.join();
        QVERIFY2(failureB.isEmpty(), qPrintable(failureB));
        // Asked about B's stay, or (a machine so slow that B held the room
        // past the lock time-out) told that B was saving it.
        int busyA = 0;
        for (const platform::MessageRequest& m : fx.boxes().messages()) {
            if (m.text == app::busyBookingText())
                ++busyA;
            else
                QVERIFY2(m.text.startsWith(QStringLiteral("Комната в эти дни занята:\nB")), qPrintable(m.text));
        }
        // `askedA` counts only questions about B's stay once busy messages are taken out.
        askedA -= busyA;

        struct Row {
            QString client;
            QDate arrival, departure;
        };
        QList<Row> rows;
        // Each row comes back as CLIENT|DATE1|DATE2.
        for (const QString& r : fx.db().rows("select CLIENT, DATE1, DATE2 from RES where ZALS_ID=5 order by DATE1"))
            rows.append({r.section('|', 0, 0), platform::textToDate(r.section('|', 1, 1)),
                         platform::textToDate(r.section('|', 2, 2))});
        int overlapping = 0;
        // Every pair of stored stays of the room is checked for a shared night.
        for (int i = 0; i < rows.size(); ++i)
            for (int j = i + 1; j < rows.size(); ++j)
                if (data::shareNight(rows[i].arrival, rows[i].departure, rows[j].arrival, rows[j].departure))
                    ++overlapping;
        // A saved in every round where its click raised no box.
        const int savedA = kRounds - askedA - busyA;
        qInfo("rounds %d: desk A saved %d, was asked %d times and found B saving %d times, desk B saved %d and "
              "found A's stay %d times and A saving %d times, overlapping pairs stored %d",
              kRounds, savedA, askedA, busyA, savedB.load(), refusedB.load(), busyB.load(), overlapping);
        // Nothing overlapping was stored and each round stored exactly one stay. A was stopped, by
        // a question or the busy message, in exactly the rounds B saved.
        QCOMPARE(overlapping, 0);
        QCOMPARE(int(rows.size()), kRounds);
        QCOMPARE(savedA + savedB.load(), kRounds);
        QCOMPARE(askedA + busyA, savedB.load());
    }
};

QTEST_MAIN(TwoDesksSaveTest)
#include "TwoDesksSaveTest.moc"
