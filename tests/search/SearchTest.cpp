/*
 * Drives the booking search window against a board fixture seeded with six guests and checks what
 * it lists, in what order, and what choosing a result does to the board. Each test builds its own
 * BoardFixture and starts it. It then either shows a SearchWindow directly and types into it, or
 * opens the window from the board with Ctrl+F or the NFind action and answers it through Modal
 * callbacks. initTestCase fixes today and the locale once for the whole run, so distances from
 * today and date texts never change. The last test reads the database script and compares an index
 * expression with the statement the search builds.
 */
#include "BoardFixture.h"

#include "board/Main.h"
#include "data/Statements.h"
#include "data/UnDM.h"
#include "platform/Regional.h"
#include "platform/ui/BoardGrid.h"
#include "search/Search.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTimer>

namespace {

// Every stay in kGuests and every generated stay in atMostTheNearest is placed relative to this
// date, and initTestCase makes the program take it as today.
const QDate kToday(2026, 11, 25);

// One booking as the fixture inserts it; room is also the board row the cursor must land on after
// the booking is chosen.
struct Guest {
    int id;
    int room;
    QDate arrival;
    QDate departure;
    const char* client;
    const char* tel;
};

// Names with "ё", an apostrophe, telephones with and without separators; the
// stays at known distances from today, so that the order can be told.
const Guest kGuests[] = {
    {1, 1, kToday.addDays(-5), kToday.addDays(-2), "Уварова Наталья", "+7(912)555-1234"},
    {2, 2, kToday, kToday.addDays(3), "Ёлкина Алёна", "8-900-111-22-33"},
    {3, 3, kToday.addDays(10), kToday.addDays(12), "Д'Артаньян Шарль", "000"},
    {4, 4, QDate(2020, 3, 1), QDate(2020, 3, 5), "Иванов Пётр", "8 912 000 11 22"},
    {5, 5, kToday.addDays(6), kToday.addDays(8), "Иванова Елена", "333"},
    {6, 6, QDate(2027, 6, 1), QDate(2027, 6, 2), "Сидоров Иван", "444"},
};

// Client and telephone are converted from UTF-8 because the literals hold Cyrillic and other
// non-ASCII text.
void addGuests(BoardFixture& f)
{
    for (const Guest& g : kGuests)
        f.addBooking(g.id, g.room, g.arrival, g.departure, 2, QString::fromUtf8(g.client), QString::fromUtf8(g.tel));
}

// Collects column 0 of every row in list order, so the comparisons check the order as well as the
// names.
QStringList listedGuests(const SearchWindow& w)
{
    QStringList out;
    for (int r = 0; r < w.List->rowCount(); ++r)
        out << w.List->textAt(r, 0);
    return out;
}

// Typed as keys, one character at a time (Cyrillic included).
void type(QWidget* target, const QString& text)
{
    // The key code comes from the upper-case form because Qt's letter key codes are upper case,
    // while the event text carries the character as typed, so the field receives the case given.
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, target, Qt::Key(ch.toUpper().unicode()), QString(ch), Qt::NoModifier);
}

// Looks for the column whose row-0 header shows day in the fixed date format, skipping column 0,
// and returns -1 when the day has no column.
int columnOf(TForm1* board, const QDate& day)
{
    const QString text = platform::fixedDateText(day);
    for (int c = 1; c < board->StringGrid1->colCount(); ++c)
        if (board->StringGrid1->cell(c, 0) == text)
            return c;
    return -1;
}

// True only when the cell has a non-empty rectangle lying wholly inside the viewport, so a cell
// that is partly scrolled off counts as not in view.
bool cellInView(TForm1* board, int col, int row)
{
    const QRect cell = board->StringGrid1->cellRect(col, row);
    return !cell.isEmpty() && board->StringGrid1->viewport()->rect().contains(cell);
}

} // namespace

class SearchTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before every test, so date texts use the Russian format and all distances are
    // measured from kToday.
    void initTestCase()
    {
        platform::setRegionalLocaleForTests(QLocale(QLocale::Russian, QLocale::Russia));
        platform::setTodayForTests(kToday);
    }

    // What the list holds once typing rests, nearest to today first.
    void typedTextListsBookings_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("start of a surname") << "Увар" << QStringList{"Уварова Наталья"};
        QTest::newRow("other letter case") << "уВАРОВА" << QStringList{"Уварова Наталья"};
        QTest::newRow("е typed for ё") << "елкина" << QStringList{"Ёлкина Алёна"};
        QTest::newRow("ё typed for е") << "ёлена" << QStringList{"Иванова Елена"};
        QTest::newRow("ё inside a word") << "АЛЕНА" << QStringList{"Ёлкина Алёна"};
        // The text matches inside "Иванова", "Иванов" and "Сидоров Иван"; their arrivals are today
        // + 6, years back and about seven months ahead, which gives the order listed.
        QTest::newRow("inside a name, nearest first")
            << "иван" << QStringList{"Иванова Елена", "Сидоров Иван", "Иванов Пётр"};
        QTest::newRow("telephone digits past its separators") << "5551234" << QStringList{"Уварова Наталья"};
        // Guest 1 arrives today - 5 and guest 4 in 2020, so guest 1 comes first even though both
        // telephones contain 912.
        QTest::newRow("telephone digits, nearest first") << "912" << QStringList{"Уварова Наталья", "Иванов Пётр"};
        QTest::newRow("telephone as written") << "555-12" << QStringList{"Уварова Наталья"};
        QTest::newRow("telephone's start with its plus and bracket") << "+7(912" << QStringList{"Уварова Наталья"};
        // Letters and digits mixed in one text match neither a name nor a telephone, so nothing is
        // listed.
        QTest::newRow("letters and digits") << "555 Увар" << QStringList{};
        QTest::newRow("an apostrophe") << "'" << QStringList{"Д'Артаньян Шарль"};
        QTest::newRow("a name with an apostrophe") << "д'арт" << QStringList{"Д'Артаньян Шарль"};
        QTest::newRow("a whole name, longer than any telephone") << "Д'Артаньян Шарль" << QStringList{"Д'Артаньян Шарль"};
        // Text shaped like SQL is matched as plain text: nothing is listed, and the RES row count
        // checked afterwards stays the same.
        QTest::newRow("SQL that would match everything") << "' or '1'='1" << QStringList{};
        QTest::newRow("SQL that would delete") << "'; delete from RES; --" << QStringList{};
        // A lone percent sign lists nothing, so it is not treated as a wildcard.
        QTest::newRow("a wildcard of LIKE") << "%" << QStringList{};
        QTest::newRow("no match") << "Зюзин" << QStringList{};
        // A character outside what the database can store must list nothing and open no dialog.
        QTest::newRow("a character the database cannot hold") << "Уварова 中" << QStringList{};
    }

    void typedTextListsBookings()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, listed);
        BoardFixture f;
        addGuests(f);
        QVERIFY(f.start());
        SearchWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        type(w.Text, typed);
        // The field must hold exactly what was typed, so no key was lost or changed on the way.
        QCOMPARE(w.Text->text(), typed);
        // Waits until the rest timer has stopped, which means the delayed search for the text
        // inside words has run.
        QTRY_VERIFY(!w.restTimer()->isActive());
        QCOMPARE(listedGuests(w), listed);
        QCOMPARE(f.dialogs().count(), 0);
        // The RES table still holds exactly the seeded bookings, so no typed text added or removed
        // rows.
        QCOMPARE(f.db().value("select count(*) from RES"), QString::number(std::size(kGuests)));
    }

    // The start of a name or a telephone is listed at the first key; the
    // text inside a word waits for the typing to rest.
    void startListedAtOnceInsideAfterRest()
    {
        BoardFixture f;
        addGuests(f);
        QVERIFY(f.start());
        SearchWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        type(w.Text, "Ива");
        // The two surnames that start with the text are listed at once; "Сидоров Иван" matches
        // only inside the name and is still missing while the rest timer runs.
        QCOMPARE(listedGuests(w), (QStringList{"Иванова Елена", "Иванов Пётр"}));
        QVERIFY(w.restTimer()->isActive());
        QTRY_COMPARE(listedGuests(w), (QStringList{"Иванова Елена", "Сидоров Иван", "Иванов Пётр"}));
        // Emptied, the list empties.
        w.Text->clear();
        // Clearing empties the list at once, and checking again after the timer has settled shows
        // that a pending search does not fill it again.
        QCOMPARE(w.List->rowCount(), 0);
        QTRY_VERIFY(!w.restTimer()->isActive());
        QCOMPARE(w.List->rowCount(), 0);
    }

    // A few hundred at most: the nearest to today, on either side of it.
    void atMostTheNearest()
    {
        BoardFixture f;
        // One-day stays from today - 160 to today + 159.
        const int half = 160;
        // A server-side loop inserts 320 one-day stays, from today - 160 to today + 159, with IDs
        // 840 to 1159 and the same client name, so the search has to choose among them.
        f.db().exec(QStringLiteral(
                        "execute block as declare k integer = -%1; begin while (k < %1) do begin "
                        "insert into RES (ID, CLIENT, TEL, VZROS, REB6, REB12, ZALS_ID, DATE1, DATE2, OTV_ID) "
                        "values (1000 + :k, 'Многоразов', '1', 1, 0, 0, 1, cast('%2' as date) + :k, "
                        "cast('%2' as date) + :k, 2); k = k + 1; end end")
                        .arg(half)
                        .arg(kToday.toString("dd.MM.yyyy")));
        QVERIFY(f.start());
        SearchWindow w;
        w.show();
        type(w.Text, "Многоразов");
        QTRY_VERIFY(!w.restTimer()->isActive());
        // The list is cut at SearchWindow::kLimit rows.
        QCOMPARE(w.List->rowCount(), SearchWindow::kLimit);
        int last = 0;
        QSet<QDate> listed;
        for (int r = 0; r < w.List->rowCount(); ++r) {
            const QDate arrival = w.List->placeAt(r)->arrival;
            // Distance is absolute, so a stay three days back and one three days ahead both count
            // as 3.
            const int d = int(qAbs(arrival.daysTo(kToday)));
            // Distances never decrease down the list, so the nearest stays come first on both
            // sides of today.
            QVERIFY2(d >= last, qPrintable(QString("row %1 is %2 days away, after %3").arg(r).arg(d).arg(last)));
            last = d;
            listed.insert(arrival);
        }
        // Every stay nearer than the farthest listed one is listed.
        for (int k = -half; k < half; ++k)
            if (qAbs(k) < last)
                QVERIFY2(listed.contains(kToday.addDays(k)), qPrintable(QString("today %1 %2").arg(k < 0 ? '-' : '+').arg(qAbs(k))));
    }

    // Ctrl+F, the text, Enter: the window closes and the board stands on the
    // booking's arrival, also when that day had no column.
    void enterMovesTheBoard_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("guest"); // index into kGuests
        QTest::addColumn<bool>("rebuilt");
        // Guest 4 arrives at today + 6, which already has a column; guests 3 and 5 arrive years
        // back and months ahead, so the board must rebuild its columns around them.
        QTest::newRow("arrival among the columns") << "Иванова" << 4 << false;
        QTest::newRow("arrival years back") << "Пётр" << 3 << true;
        QTest::newRow("arrival months ahead") << "Сидоров" << 5 << true;
    }

    void enterMovesTheBoard()
    {
        QFETCH(QString, typed);
        QFETCH(int, guest);
        QFETCH(bool, rebuilt);
        const Guest& g = kGuests[guest];
        BoardFixture f;
        addGuests(f);
        QVERIFY(f.start());
        TForm1* b = f.board();
        const int columnsBefore = b->StringGrid1->colCount();
        // The callback fires when the modal search window appears: it types the text and, after
        // twice the rest interval so that the delayed search has run, presses Enter, failing if
        // anything but one row is listed.
        Modal::whenModalNamed(QStringLiteral("SearchWindow"), [typed](QWidget* w) {
            Modal::typeInto(w, QStringLiteral("Text"), typed);
            auto* search = static_cast<SearchWindow*>(w);
            QTimer::singleShot(2 * SearchWindow::kRestMs, w, [w, search] {
                if (search->List->rowCount() != 1)
                    Modal::fail(QStringLiteral("%1 rows listed").arg(search->List->rowCount()));
                Modal::pressEnter(w);
            });
        });
        QTest::keyClick(b, Qt::Key_F, Qt::ControlModifier);
        // Waits until the registered modal callback has been used, and then until the search
        // window is hidden.
        QTRY_COMPARE(Modal::waitingCount(), 0);
        QTRY_VERIFY(!b->searchWindow()->isVisible());
        MODAL_VERIFY();
        const int col = columnOf(b, g.arrival);
        QVERIFY(col > 0);
        QCOMPARE(b->StringGrid1->col(), col);
        QCOMPARE(b->StringGrid1->row(), g.room);
        QVERIFY(cellInView(b, col, g.room));
        QCOMPARE(b->Edit1->text(), QString::fromUtf8(g.client));
        QCOMPARE(b->Edit3->text(), platform::fixedDateText(g.arrival));
        QCOMPARE(b->MC->selectedDate(), g.arrival);
        // A rebuilt board spans DT1 to DT2 with the arrival strictly inside and keeps its column
        // count; otherwise DT1 is still today and column 62 still shows today, so the columns were
        // not shifted.
        if (rebuilt) {
            QCOMPARE(b->StringGrid1->cell(1, 0), platform::fixedDateText(b->DT1->date()));
            QCOMPARE(b->StringGrid1->cell(b->StringGrid1->colCount() - 1, 0), platform::fixedDateText(b->DT2->date()));
            QVERIFY(b->DT1->date() < g.arrival && g.arrival < b->DT2->date());
            QCOMPARE(b->StringGrid1->colCount(), columnsBefore);
        } else {
            QCOMPARE(b->DT1->date(), kToday);
            QCOMPARE(b->StringGrid1->cell(62, 0), platform::fixedDateText(kToday));
        }
        QCOMPARE(f.dialogs().count(), 0);
    }

    // Esc, and Enter with nothing listed, leave the board as it was.
    void escapeChangesNothing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("escape");
        QTest::newRow("Esc after a match") << "Пётр" << true;
        QTest::newRow("Enter on no match") << "Зюзин" << false;
    }

    void escapeChangesNothing()
    {
        QFETCH(QString, typed);
        QFETCH(bool, escape);
        BoardFixture f;
        addGuests(f);
        QVERIFY(f.start());
        TForm1* b = f.board();
        // The cursor and column count are recorded so the board can be compared afterwards.
        const int col = b->StringGrid1->col(), row = b->StringGrid1->row(), cols = b->StringGrid1->colCount();
        Modal::whenModalNamed(QStringLiteral("SearchWindow"), [typed, escape](QWidget* w) {
            Modal::typeInto(w, QStringLiteral("Text"), typed);
            QTimer::singleShot(2 * SearchWindow::kRestMs, w, [w, escape] {
                if (escape) {
                    Modal::pressEscape(w);
                } else {
                    Modal::pressEnter(w);
                    // Enter with nothing listed may leave the window open; Escape then closes it
                    // so the modal run can end.
                    if (w->isVisible())
                        Modal::pressEscape(w);
                }
            });
        });
        b->NFind->trigger();
        MODAL_VERIFY();
        // The window reports no choice in both cases, and the cursor, columns and start date stay
        // as recorded.
        QVERIFY(!b->searchWindow()->chosen());
        QCOMPARE(b->StringGrid1->col(), col);
        QCOMPARE(b->StringGrid1->row(), row);
        QCOMPARE(b->StringGrid1->colCount(), cols);
        QCOMPARE(b->DT1->date(), kToday);
    }

    // The search's quick statement keeps the expression of its index word for
    // word: otherwise the server reads every booking.
    void quickSearchUsesTheIndexExpression()
    {
        QFile f(QStringLiteral(HOTEL_SOURCE_DIR "/db/search.sql"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // simplified collapses runs of whitespace, so the expression matches however the script
        // breaks its lines.
        const QString script = QString::fromUtf8(f.readAll()).simplified();
        // Captures the text between "COMPUTED BY ' || '(" and the first following ")'", which is
        // the index expression.
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("COMPUTED BY ' \\|\\| '\\((.*?)\\)'")).match(script);
        QVERIFY2(m.hasMatch(), qPrintable(script));
        QString statement = data::sql::bookingSearch(data::sql::SearchMatch::Start, "Увар", kToday, 10);
        // The statement prefixes columns with the alias R., which the index expression lacks;
        // removing it makes a word-for-word comparison possible.
        statement.remove(QStringLiteral("R."));
        QVERIFY2(statement.contains(m.captured(1), Qt::CaseInsensitive), qPrintable(statement + "\n" + m.captured(1)));
    }
};

QTEST_MAIN(SearchTest)
#include "SearchTest.moc"
