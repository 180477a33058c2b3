/*
 * Tests the day's arrivals and departures window reached from the board. Today is fixed at kDay
 * for all tests. Each test builds a BoardFixture, fills RES through addDay, starts the board, and
 * then drives the window's day picker, its two lists, a double-click and the print button. rowsOf
 * flattens a list into "cell|cell|…" strings for comparison. run calls the external pdfinfo and
 * pdftotext tools to read back the printed PDF.
 */
#include "BoardFixture.h"

#include "arrivals/Arrivals.h"
#include "board/Main.h"
#include "data/UnDM.h"
#include "platform/Regional.h"
#include "platform/ui/BoardGrid.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QFileInfo>
#include <QLineEdit>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QDate kDay(2026, 11, 25);

// A change-over in room 1, a double booking in room 2, a one-day stay in
// room 3, a stay through the day in room 4 and one arriving the next day in
// room 5. Rooms added out of order, so that the room order shows.
void addDay(BoardFixture& f)
{
    // ZALS_ID 1 to 5 are listed as rooms 101, 102, 103, 104 and 201. OTV_ID 2 to 5 appear as the
    // managers' names in the expected rows.
    f.addBooking(3, 3, kDay, kDay, 4, "Однодневкин Олег", "300");
    f.addBooking(2, 1, kDay, kDay.addDays(2), 3, "Заездова Белла", "200");
    f.addBooking(1, 1, kDay.addDays(-3), kDay, 2, "Выездов Антон", "100");
    f.addBooking(4, 2, kDay, kDay.addDays(1), 2, "Дубль Один", "401");
    f.addBooking(5, 2, kDay, kDay.addDays(1), 5, "Дубль Два", "402");
    f.addBooking(6, 4, kDay.addDays(-1), kDay.addDays(1), 2, "Проживаев Пётр", "600");
    f.addBooking(7, 5, kDay.addDays(1), kDay.addDays(3), 2, "Завтрашний Глеб", "700");
    // Booking 2 is the only one whose last three columns are not 1|0|0; addBooking gives every
    // other booking 1 adult and no children.
    f.db().exec("update RES set VZROS=2, REB6=1, REB12=3 where ID=2");
}

QStringList rowsOf(const BookingList* list)
{
    // Rows and columns come in the list's own order. An empty list gives an empty QStringList,
    // which is what the "a day without either" row expects.
    QStringList out;
    for (int r = 0; r < list->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < list->columnCount(); ++c)
            cells << list->textAt(r, c);
        out << cells.join('|');
    }
    return out;
}

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    // Returns an empty string if the tool does not start, runs longer than 60 s or exits non-zero;
    // the contains checks then fail and print what came back.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class ArrivalsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        platform::setRegionalLocaleForTests(QLocale(QLocale::Russian, QLocale::Russia));
        platform::setTodayForTests(kDay);
    }

    // Room | guest | telephone | nights | manager | adults | under 6 | under 12, in room order.
    void listsOfTheDay_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QStringList>("arriving");
        QTest::addColumn<QStringList>("leaving");
        // On kDay, booking 3 (arriving and leaving that day) is in both lists and counts as 1
        // night. Booking 1, from kDay-3, leaves after 3 nights. Both bookings in room 102 are
        // listed.
        QTest::newRow("change-over, double booking, one-day stay")
            << kDay
            << QStringList{"101|Заездова Белла|200|2|Петров Сергей|2|1|3",
                           "102|Дубль Два|402|1|Кузнецов Андрей|1|0|0",
                           "102|Дубль Один|401|1|Иванова Марина|1|0|0",
                           "103|Однодневкин Олег|300|1|Сидорова Елена|1|0|0"}
            << QStringList{"101|Выездов Антон|100|3|Иванова Марина|1|0|0",
                           "103|Однодневкин Олег|300|1|Сидорова Елена|1|0|0"};
        QTest::newRow("the next day")
            << kDay.addDays(1) << QStringList{"201|Завтрашний Глеб|700|2|Иванова Марина|1|0|0"}
            << QStringList{"102|Дубль Два|402|1|Кузнецов Андрей|1|0|0",
                           "102|Дубль Один|401|1|Иванова Марина|1|0|0",
                           "104|Проживаев Пётр|600|2|Иванова Марина|1|0|0"};
        QTest::newRow("a day without either") << kDay.addDays(30) << QStringList{} << QStringList{};
    }

    void listsOfTheDay()
    {
        QFETCH(QDate, day);
        QFETCH(QStringList, arriving);
        QFETCH(QStringList, leaving);
        BoardFixture f;
        addDay(f);
        QVERIFY(f.start());
        ArrivalsWindow* w = f.board()->arrivalsWindow();
        // The day is set to kDay first and then the picker is changed. For rows other than kDay,
        // this checks that a change of the picker alone refills both lists.
        w->setDay(kDay);
        w->Day->setDate(day); // the picker, as the user changes it
        QCOMPARE(rowsOf(w->Arrivals), arriving);
        QCOMPARE(rowsOf(w->Departures), leaving);
        QCOMPARE(f.dialogs().count(), 0);
    }

    // The menu opens the window on the calendar's day; a double-click on a row
    // closes it and moves the board to that booking.
    void doubleClickMovesTheBoard()
    {
        BoardFixture f;
        addDay(f);
        QVERIFY(f.start());
        TForm1* b = f.board();
        // On kDay+1, three bookings leave: the two in room 102 and booking 6 in room 104. Row
        // index 2 is booking 6.
        b->MC->setSelectedDate(kDay.addDays(1));
        Modal::whenModalNamed(QStringLiteral("ArrivalsWindow"), [](QWidget* w) {
            auto* arrivals = static_cast<ArrivalsWindow*>(w);
            if (arrivals->Day->date() != kDay.addDays(1))
                Modal::fail(QStringLiteral("the window opened on %1").arg(arrivals->Day->date().toString()));
            // Leaving that day: row 3 is the stay through the calendar's day before.
            BookingList* list = arrivals->Departures;
            if (list->rowCount() != 3) {
                Modal::fail(QStringLiteral("%1 departures").arg(list->rowCount()));
                // Stops here so that item(2, 0) is never read when the list has fewer rows.
                return;
            }
            const QPoint at = list->visualItemRect(list->item(2, 0)).center();
            // A press and release come before the double-click, as they do when a user
            // double-clicks.
            QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        });
        b->NDay->trigger();
        MODAL_VERIFY();
        QVERIFY(!b->arrivalsWindow()->isVisible());
        // The board must move to room 104's row and to the column whose row-0 header is booking
        // 6's arrival, kDay-1.
        QCOMPARE(b->StringGrid1->row(), 4);
        QCOMPARE(b->StringGrid1->cell(b->StringGrid1->col(), 0), platform::fixedDateText(kDay.addDays(-1)));
        QCOMPARE(b->Edit1->text(), QString("Проживаев Пётр"));
    }

    // "Печать": both lists under the day and the database, one A4 page.
    void printsOnePage()
    {
        BoardFixture f;
        addDay(f);
        QVERIFY(f.start());
        QTemporaryDir out;
        const QString pdf = out.filePath("day.pdf");
        // Starts as Custom, so if no print dialog is ever shown the A4 check fails.
        QPageSize::PageSizeId size = QPageSize::Custom;
        // Returning true accepts the dialog; the output is redirected to a PDF file in the
        // temporary folder.
        f.dialogs().onPrintDialog([&](QPrinter& printer) {
            size = printer.pageLayout().pageSize().id();
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        });
        ArrivalsWindow* w = f.board()->arrivalsWindow();
        w->setDay(kDay);
        QTest::mouseClick(w->Print, Qt::LeftButton);
        QCOMPARE(f.dialogs().printDialogCount(), 1);
        QCOMPARE(size, QPageSize::A4);
        QCOMPARE(f.dialogs().count(), 0);
        const QString info = run("pdfinfo", {pdf});
        QVERIFY2(info.contains(QRegularExpression("Pages:\\s+1\\n")), qPrintable(info));
        // 595 x 842 points is the A4 page size in a PDF.
        QVERIFY2(info.contains(QRegularExpression("Page size:\\s+595(\\.\\d+)? x 842")), qPrintable(info));
        const QString text = run("pdftotext", {"-layout", pdf, "-"});
        // The header with the day, the database file name, the counts (4 arrivals and 2 departures
        // on kDay as in listsOfTheDay), guests from both lists and column titles.
        for (const QString& expected :
             {QString("Заезды и выезды 25.11.2026"), QFileInfo(f.db().path()).fileName(), QString("Заезд: 4"),
              QString("Выезд: 2"), QString("Заездова Белла"), QString("Дубль Два"), QString("Однодневкин Олег"),
              QString("Выездов Антон"), QString("Клиент"), QString("Ночей")})
            QVERIFY2(text.contains(expected), qPrintable(expected + " missing in:\n" + text));
        // These guests neither arrive nor leave on kDay, so they must not be printed.
        QVERIFY(!text.contains("Завтрашний Глеб"));
        QVERIFY(!text.contains("Проживаев Пётр"));
    }

    // A cancelled print dialog prints nothing and reports nothing.
    void cancelledPrintDoesNothing()
    {
        // No bookings are added; only the dialog and its refusal matter here.
        BoardFixture f;
        QVERIFY(f.start());
        f.dialogs().setPrintAccepted(false);
        ArrivalsWindow* w = f.board()->arrivalsWindow();
        w->setDay(kDay);
        QTest::mouseClick(w->Print, Qt::LeftButton);
        QCOMPARE(f.dialogs().printDialogCount(), 1);
        QCOMPARE(f.dialogs().count(), 0);
    }
};

QTEST_MAIN(ArrivalsTest)
#include "ArrivalsTest.moc"
