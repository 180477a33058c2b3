// The board holds only the bookings of the days it shows and follows the
// change log: every cell it paints and every hover text must be those of a
// reading of all bookings of the same database.
#include "BoardFixture.h"

#include "board/Main.h"
#include "data/Bookings.h"
#include "data/UnDM.h"
#include "data/WriteStatement.h"
#include "platform/Regional.h"
#include "platform/ui/BoardGrid.h"

#include <QDateEdit>
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>

namespace {

const QDate kToday(2026, 11, 25); // the start shows 26.09.2026 to 26.01.2027

QString insert(int id, int room, const QDate& arrival, const QDate& departure, int manager)
{
    return QStringLiteral("insert into RES (ID, CLIENT, TEL, CORP, VZROS, REB6, REB12, ZALS_ID, DATE1, DATE2, "
                          "PRICE, OPLATA, OTV_ID) values (%1, 'Гость %1', '555-%1', 'Фирма %1', 1, 0, %2, %3, "
                          "'%4', '%5', %1, %1, %6)")
        .arg(id)
        .arg(id % 3)
        .arg(room)
        .arg(arrival.toString("dd.MM.yyyy"), departure.toString("dd.MM.yyyy"))
        .arg(manager);
}

// Stays of every kind over two years around today: one day, a few days,
// long ones over any edge, some leaving before they arrive; rooms without a
// row, managers without a colour or without an account; many double bookings.
QStringList generated(int firstId, int count, quint32 seed)
{
    QRandomGenerator random(seed);
    QStringList out;
    const int managers[] = {1, 2, 3, 4, 5, 6, 7, 8, 20};
    for (int i = 0; i < count; ++i) {
        const int room = random.bounded(10) == 0 ? random.bounded(-1, 16) : 1 + random.bounded(12);
        const QDate arrival = kToday.addDays(random.bounded(-420, 420));
        int length = 0;
        switch (random.bounded(8)) {
        case 0: length = 0; break;
        case 1: length = random.bounded(30, 200); break;
        case 2: length = -random.bounded(1, 4); break;
        default: length = random.bounded(1, 8); break;
        }
        out << insert(firstId + i, room, arrival, arrival.addDays(length),
                      managers[random.bounded(int(std::size(managers)))]);
    }
    return out;
}

// Every date cell as painted, and its hover text, one entry per cell.
struct Picture {
    QList<QImage> cells;
    QStringList tips;
};

Picture picture(TForm1* b)
{
    Picture out;
    auto* grid = b->StringGrid1;
    const QRect rect(0, 0, 100, 40);
    for (int c = 1; c < grid->colCount(); ++c) {
        for (int r = 1; r < grid->rowCount(); ++r) {
            QImage image(rect.size(), QImage::Format_RGB32);
            image.fill(Qt::white);
            {
                QPainter painter(&image);
                painter.setFont(grid->font());
                b->StringGrid1DrawCell(painter, c, r, rect);
            }
            out.cells << image;
            out.tips << QStringLiteral("%1 room %2: ").arg(grid->cell(c, 0)).arg(r) + b->cellToolTip(c, r);
        }
    }
    return out;
}

// The first cell where the two differ, or empty.
QString firstDifference(const Picture& a, const Picture& b)
{
    if (a.cells.size() != b.cells.size())
        return QStringLiteral("%1 cells against %2").arg(a.cells.size()).arg(b.cells.size());
    for (qsizetype i = 0; i < a.cells.size(); ++i) {
        if (a.tips[i] != b.tips[i])
            return QStringLiteral("hover text:\n%1\nagainst\n%2").arg(a.tips[i], b.tips[i]);
        if (a.cells[i] != b.cells[i])
            return QStringLiteral("painting of %1").arg(a.tips[i].section(u':', 0, 0));
    }
    return QString();
}

void run(data::TDM& desk, const QString& sql)
{
    desk.tr1.begin();
    desk.IBQuery2.setSql({sql});
    desk.IBQuery2.execute();
    desk.tr1.commit();
}

} // namespace

class PartialReadTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        platform::setRegionalLocaleForTests(QLocale(QLocale::Russian, QLocale::Russia));
        platform::setTodayForTests(kToday);
    }

    void sameAsReadingEverything_data()
    {
        QTest::addColumn<int>("from"); // days after today; from > to: the start's columns
        QTest::addColumn<int>("to");
        QTest::newRow("the start's days") << 1 << 0;
        QTest::newRow("inside the start's days") << -10 << 12;
        QTest::newRow("across the start's last day") << 40 << 130;
        QTest::newRow("across the start's first day") << -120 << -50;
        QTest::newRow("a year back, outside") << -400 << -330;
        QTest::newRow("one day") << 3 << 3;
    }

    // The board's days read alone, then other desks' changes read from the
    // log, compared with a reading of every booking after each step.
    void sameAsReadingEverything()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        BoardFixture f;
        f.db().exec(generated(1, 900, 7));
        QVERIFY(f.start());
        TForm1* b = f.board();
        data::TDM& dm = *data::DM;
        if (from <= to) {
            b->DT1->setDate(kToday.addDays(from));
            b->DT2->setDate(kToday.addDays(to));
            b->Button1Click();
        }
        QVERIFY(dm.bookings.lastReading().full);
        QVERIFY(!dm.bookings.allDays());

        data::TDM other;
        other.DB.setDatabaseName(f.db().path());
        other.DB.open();
        const QStringList changes[] = {
            generated(2000, 40, 99),
            {"delete from RES where ID between 100 and 160", "update RES set DATE1 = DATE1 - 40 where ID < 60",
             "update RES set DATE2 = DATE2 + 45, ZALS_ID = 3 where ID between 200 and 260"},
            {"update RES set ID = ID + 10000 where ID between 300 and 320",
             "update RES set OTV_ID = 4 where mod(ID, 7) = 0 and ID < 900"},
        };
        for (int step = 0; step <= int(std::size(changes)); ++step) {
            if (step > 0) {
                for (const QString& sql : changes[step - 1])
                    run(other, sql);
                data::restartDataset(dm.qAll);
                QVERIFY2(!dm.bookings.lastReading().full, "a change to bookings is read from the log");
            }
            const int held = dm.qAll.recordCount();
            const Picture partial = picture(b);

            dm.bookings.setAllDays();
            data::restartDataset(dm.qAll);
            QVERIFY(dm.bookings.lastReading().full);
            const Picture everything = picture(b);
            QVERIFY(held < dm.qAll.recordCount()); // only the shown days were held
            const QString difference = firstDifference(partial, everything);
            QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("step %1: %2").arg(step).arg(difference)));

            b->DT1->setDate(QDate::fromString(b->StringGrid1->cell(1, 0), "dd.MM.yyyy"));
            b->DT2->setDate(QDate::fromString(b->StringGrid1->cell(b->StringGrid1->colCount() - 1, 0), "dd.MM.yyyy"));
            b->Button1Click(); // the same days again, read alone
            QVERIFY(dm.bookings.lastReading().full);
            QCOMPARE(dm.qAll.recordCount(), held);
        }
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    PartialReadTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "PartialReadTest.moc"
