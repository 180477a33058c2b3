/*
 * Drives the real board, started on a fresh database through BoardFixture, with synthetic mouse
 * and key events, and checks what lands in the RES table, what the grid paints and which message
 * boxes come up. The helpers in the anonymous namespace turn day offsets from a fixed today into
 * grid columns and expected RES rows. Every gesture test first adds the same two guests, then
 * starts and scrolls the board, then sends input and compares. The data-driven slots pair a
 * `_data` table with a body that fetches its columns by name and runs once per row.
 */
#include "BoardFixture.h"

#include "board/BoardGestures.h"
#include "board/BookingChanger.h"
#include "board/Main.h"
#include "booking/Unit4.h"
#include "platform/Regional.h"
#include "platform/ui/BoardGrid.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

// Working on the board directly, through the real board on a fresh database:
// the mouse's press, moves and release, the keys, and what lands in RES.
namespace {

// Pinned as the board's today in initTestCase, so the column arithmetic below holds.
const QDate kToday(2026, 11, 25);
// Column of today on a fresh board.
constexpr int kTodayCol = 62;
// A three-day stay in room 2 from today, and another guest in room 3 three days later.
constexpr int kGuestRoom = 2;
// Nothing else is booked in rows 4, 5 and 7, so the tests use them as empty rooms.
constexpr int kOtherRoom = 3;

// A date relative to kToday: day(-3) is three days before it, day(2) two days after.
QDate day(int offset)
{
    return kToday.addDays(offset);
}

// The grid column showing day(offset), e.g. col(-1) is 61. This only holds while the board puts
// today at kTodayCol.
int col(int offset)
{
    return kTodayCol + offset;
}

// Builds the text that stored() is compared with: place(2, day(0), day(2)) gives
// "2|25.11.2026|27.11.2026".
QString place(int room, const QDate& arrival, const QDate& departure)
{
    return QStringLiteral("%1|%2|%3").arg(room).arg(arrival.toString("dd.MM.yyyy"), departure.toString("dd.MM.yyyy"));
}

// Reads room, arrival and departure of one RES row by ID and takes the first row of the result.
// The tests compare this text with place(), so both must come out in the same form.
QString stored(BoardFixture& f, int id)
{
    return f.db().rows(QStringLiteral("select ZALS_ID, DATE1, DATE2 from RES where ID=%1").arg(id)).value(0);
}

// Booking 1 occupies room 2 for days 0 to 2. Booking 2 occupies room 3 for days 3 to 5, so a stay
// in room 3 that leaves on day 3 still fits.
void addGuests(BoardFixture& f)
{
    f.addBooking(1, kGuestRoom, day(0), day(2), 2, QStringLiteral("Иванов"));
    f.addBooking(2, kOtherRoom, day(3), day(5), 3, QStringLiteral("Петров"));
}

// Every pixel, cell and event helper below goes through this grid and its viewport.
platform::BoardGrid* grid(TForm1* b)
{
    return b->StringGrid1;
}

// The board started, wide enough to show the days around today, from five days before it.
TForm1* started(BoardFixture& f)
{
    // A failed start yields null, and each test turns that into a QVERIFY failure instead of
    // dereferencing it.
    if (!f.start())
        return nullptr;
    TForm1* b = f.board();
    // The board is resized and events are processed before scrolling, so the layout is settled and
    // setLeftCol works on the final width. With column 57 leftmost, col(-5) is the first visible
    // day, which keeps col(-4) in reach.
    b->resize(1600, 800);
    QCoreApplication::processEvents();
    grid(b)->setLeftCol(kTodayCol - 5);
    return b;
}

// A point in a cell: dx from its left edge (negative: from its right edge).
QPoint in(TForm1* b, int c, int r, int dx = 50)
{
    const QRect rect = grid(b)->cellRect(c, r);
    // QRect::right() is left + width - 1, so the extra 1 makes a negative dx count from the next
    // cell's left edge. For left 100 and width 60, dx -2 lands at x 158, two pixels inside the
    // right edge.
    return QPoint(dx >= 0 ? rect.left() + dx : rect.right() + dx + 1, rect.top() + 20);
}

// Press, a few moves on the way (the first beyond the drag distance), release.
void drag(TForm1* b, const QPoint& from, const QPoint& to, bool release = true)
{
    QWidget* v = grid(b)->viewport();
    QTest::mousePress(v, Qt::LeftButton, {}, from);
    // When from equals to, step is zero: the pointer goes out past the drag distance and comes
    // back, which is the "dropped where it was" case.
    const QPoint step = (to - from) / 3;
    // This first move exceeds QApplication::startDragDistance, so the board treats the press as a
    // drag and not a click.
    QTest::mouseMove(v, from + QPoint(QApplication::startDragDistance() + 2, 0));
    QTest::mouseMove(v, from + step);
    QTest::mouseMove(v, from + 2 * step);
    QTest::mouseMove(v, to);
    // Passing release false leaves the button held, so a test can inspect the ghost or press Esc
    // before releasing.
    if (release)
        QTest::mouseRelease(v, Qt::LeftButton, {}, to);
}

// The colour drawn at the free-cell test point of a cell.
QRgb shownAt(TForm1* b, int c, int r)
{
    // The colour is read 4 pixels inside the cell's top-left corner. The mask strips the alpha
    // byte so it can be compared with plain RGB values such as 0x00FF00.
    return grid(b)->pixelAt(grid(b)->cellRect(c, r).topLeft() + QPoint(4, 4)).rgb() & 0xFFFFFF;
}

QRgb ghostAt(TForm1* b, int c, int r)
{
    // Grabs the rendered viewport, which includes the ghost painted over the cells, and samples
    // the cell centre with alpha masked off.
    return grid(b)->viewport()->grab().toImage().pixel(grid(b)->cellRect(c, r).center()) & 0xFFFFFF;
}

// Filled in by watchEditor at the moment the editor comes up. The tests read it after
// QTRY_VERIFY(seen.shown).
struct EditorSeen {
    // Stays false until the watcher runs, so tests wait on this field.
    bool shown = false;
    // A copy of the global NewBooking as it was while the editor was open.
    bool newBooking = false;
    QVariant room;
    QDate arrival, departure;
};

// The editor's fields when it comes up; it is closed without saving.
void watchEditor(EditorSeen& seen)
{
    // The lambda holds seen by reference, so seen must outlive the editor. Each test keeps it
    // local and waits for it within the same slot. The static_cast relies on the widget named
    // Form4 being a TForm4.
    Modal::whenModalNamed(QStringLiteral("Form4"), [&seen](QWidget* w) {
        auto* e = static_cast<TForm4*>(w);
        seen.shown = true;
        seen.newBooking = NewBooking;
        seen.room = e->Edit6->keyValue();
        seen.arrival = e->Edit2->date();
        seen.departure = e->Edit4->date();
        // Closing the editor without saving is why the markByDragging tests still count exactly
        // three RES rows.
        e->close();
    });
}

} // namespace

// Each gesture test builds its own BoardFixture, so every test starts from a fresh database with
// only the bookings it adds.
class GestureTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The Russian regional locale is set so dates come out as dd.MM.yyyy and the texts and
        // menu captions match.
        platform::setRegionalLocaleForTests(QLocale(QLocale::Russian, QLocale::Russia));
        // Fixing today ties kToday to kTodayCol for every test.
        platform::setTodayForTests(kToday);
    }

    // Follows the Russian plural forms: 1, 21 and 101 take "ночь"; 2 to 4 and 22 take "ночи"; 5 to
    // 20, 25, 111 and 112 take "ночей". 11 to 14 and 111 to 112 check the teen exception against
    // the last digit.
    void nightsText_data()
    {
        QTest::addColumn<int>("nights");
        QTest::addColumn<QString>("text");
        QTest::newRow("1") << 1 << "1 ночь";
        QTest::newRow("2") << 2 << "2 ночи";
        QTest::newRow("4") << 4 << "4 ночи";
        QTest::newRow("5") << 5 << "5 ночей";
        QTest::newRow("11") << 11 << "11 ночей";
        QTest::newRow("12") << 12 << "12 ночей";
        QTest::newRow("14") << 14 << "14 ночей";
        QTest::newRow("21") << 21 << "21 ночь";
        QTest::newRow("22") << 22 << "22 ночи";
        QTest::newRow("25") << 25 << "25 ночей";
        QTest::newRow("101") << 101 << "101 ночь";
        QTest::newRow("111") << 111 << "111 ночей";
        QTest::newRow("112") << 112 << "112 ночей";
    }
    void nightsText()
    {
        QFETCH(int, nights);
        QFETCH(QString, text);
        QCOMPARE(board::nightsText(nights), text);
    }

    // Nights are counted as days between the dates, 14 to 17 giving 3, with a same-day stay
    // counted as one night.
    void placeText()
    {
        QCOMPARE(board::placeText("Люкс 1", QDate(2026, 12, 14), QDate(2026, 12, 17)),
                 QString("Люкс 1, 14.12.2026 – 17.12.2026, 3 ночи"));
        // Leaving the day of arrival still takes a night.
        QCOMPARE(board::placeText("101", QDate(2026, 12, 14), QDate(2026, 12, 14)),
                 QString("101, 14.12.2026 – 14.12.2026, 1 ночь"));
    }

    // A drag from a point of the guest's band to another cell, what is asked
    // and answered, and where the stay is stored afterwards.
    void drag_data()
    {
        // The band is grabbed in the fromCol cell of room 2, dx pixels from that cell's edge as in
        // in(); dx 2 or -2 grabs an end, dx 50 grabs the middle.
        QTest::addColumn<int>("fromCol");
        QTest::addColumn<int>("fromDx");
        QTest::addColumn<int>("toCol");
        // Row 0 is the day header row. A negative toCol makes the body drop at x 20, on the room
        // names.
        QTest::addColumn<int>("toRow");
        QTest::addColumn<int>("answer"); // to the one box expected; 0: no box
        QTest::addColumn<QString>("expected");

        // A move keeps the offset of the grabbed day. Grabbing day 2 and dropping on col(-1)
        // shifts both dates by -3, giving day -3 to day -1.
        const QString unchanged = place(kGuestRoom, day(0), day(2));
        QTest::newRow("move to another room") << col(1) << 50 << col(1) << 4 << 0 << place(4, day(0), day(2));
        QTest::newRow("move later, same room") << col(0) << 50 << col(3) << kGuestRoom << 0
                                              << place(kGuestRoom, day(3), day(5));
        QTest::newRow("leaving the day another arrives") << col(0) << 50 << col(1) << kOtherRoom << 0
                                                         << place(kOtherRoom, day(1), day(3));
        QTest::newRow("held by a later day, moved earlier") << col(2) << 50 << col(-1) << 5 << 0
                                                            << place(5, day(-3), day(-1));
        // Days 2 to 4 in room 3 overlap booking 2's nights, so the board asks. "Нет" keeps the
        // booking where it was, and "Да" stores the overlap.
        QTest::newRow("onto a taken night, Нет") << col(0) << 50 << col(2) << kOtherRoom << int(platform::No)
                                                << unchanged;
        QTest::newRow("onto a taken night, Да") << col(0) << 50 << col(2) << kOtherRoom << int(platform::Yes)
                                               << place(kOtherRoom, day(2), day(4));
        QTest::newRow("stretch the end by two nights") << col(2) << -2 << col(4) << kGuestRoom << 0
                                                      << place(kGuestRoom, day(0), day(4));
        QTest::newRow("stretch the start a night earlier") << col(0) << 2 << col(-1) << kGuestRoom << 0
                                                          << place(kGuestRoom, day(-1), day(2));
        // Dragging an end only changes a date. The row under the pointer, 7 here, is ignored and
        // the room stays 2.
        QTest::newRow("shorten the end, row ignored") << col(2) << -2 << col(1) << 7 << 0
                                                     << place(kGuestRoom, day(0), day(1));
        // Dragging the end below the arrival stops at a one-day stay, day 0 to day 0. Dropping the
        // start past the departure stops at day 2 to day 2 the same way.
        QTest::newRow("the end never before the arrival") << col(2) << -2 << col(-4) << kGuestRoom << 0
                                                         << place(kGuestRoom, day(0), day(0));
        QTest::newRow("the start never after the departure") << col(0) << 2 << col(6) << kGuestRoom << 0
                                                            << place(kGuestRoom, day(2), day(2));
        QTest::newRow("released on the day headers") << col(0) << 50 << col(2) << 0 << 0 << unchanged;
        QTest::newRow("released on the room names") << col(0) << 50 << -1 << 4 << 0 << unchanged;
        QTest::newRow("dropped where it was") << col(1) << 50 << col(1) << kGuestRoom << 0 << unchanged;
    }
    void drag()
    {
        QFETCH(int, fromCol);
        QFETCH(int, fromDx);
        QFETCH(int, toCol);
        QFETCH(int, toRow);
        QFETCH(int, answer);
        QFETCH(QString, expected);

        BoardFixture f;
        addGuests(f);
        TForm1* b = started(f);
        QVERIFY(b);
        // The answer is queued before the drag because the box comes up during the release.
        if (answer)
            f.dialogs().answerNext(platform::MsgButton(answer));
        // A negative toCol makes the drop point sit at x 20, in the room name column, at the
        // height of the target row.
        const QPoint to = toCol < 0 ? QPoint(20, in(b, col(0), toRow).y()) : in(b, toCol, toRow);
        ::drag(b, in(b, fromCol, kGuestRoom, fromDx), to);

        QCOMPARE(stored(f, 1), expected);
        // Booking 2 must never be touched, even when the stay is stored over its nights.
        QCOMPARE(stored(f, 2), place(kOtherRoom, day(3), day(5)));
        QCOMPARE(f.dialogs().count(), answer ? 1 : 0);
        if (answer) {
            const platform::MessageRequest box = f.dialogs().last();
            QVERIFY2(box.text.contains("Петров"), qPrintable(box.text));
            // The conflict box defaults to "Нет", so pressing Enter does not double-book.
            QCOMPARE(box.defaultButton, platform::No);
        }
        // After any release the gesture state is reset: idle mode, no ghost, and focus back on the
        // grid for the keys.
        QCOMPARE(b->Gestures->mode(), board::BoardGestures::Mode::Idle);
        QVERIFY(!b->Gestures->ghost().room);
        QVERIFY(grid(b)->hasFocus());
        // The board shows the stay where it is stored.
        const QStringList p = expected.split('|');
        // The expected arrival is parsed back out of the place() text to find the column where the
        // band must now start.
        const QDate arrival = QDate::fromString(p[1], "dd.MM.yyyy");
        QCOMPARE(shownAt(b, col(int(kToday.daysTo(arrival))), p[0].toInt()), QRgb(0x00FF00));
        // A band that moved to another room must also be gone from its old cell in room 2.
        if (expected != place(kGuestRoom, day(0), day(2)) && p[0].toInt() != kGuestRoom)
            QCOMPARE(shownAt(b, col(0), kGuestRoom), QRgb(0xFFFFFF));
        MODAL_VERIFY();
    }

    // While the button is held: the ghost over the cells it would take, in
    // the tint of free or taken, the tooltip's text; Esc drops it all.
    void ghostWhileDragging()
    {
        BoardFixture f;
        addGuests(f);
        TForm1* b = started(f);
        QVERIFY(b);
        board::BoardGestures* g = b->Gestures;

        ::drag(b, in(b, col(0), kGuestRoom), in(b, col(2), kOtherRoom), false);
        // With the button still held, the board is in Moving mode and the ghost is the stay it
        // would store: room 3, shifted by two days.
        QCOMPARE(g->mode(), board::BoardGestures::Mode::Moving);
        QCOMPARE(g->ghost(), (board::Place{kOtherRoom, day(2), day(4)}));
        // Night 3 belongs to booking 2, so the ghost counts as taken and is tinted reddish at
        // col(3).
        QVERIFY(g->ghostMeetsTaken());
        // Column 0 of the row holds the room's name, which the tooltip text starts with.
        QCOMPARE(g->ghostText(), board::placeText(grid(b)->cell(0, kOtherRoom), day(2), day(4)));
        const QRgb taken = ghostAt(b, col(3), kOtherRoom);
        QVERIFY2(qRed(taken) > qGreen(taken), qPrintable(QString::number(taken, 16)));

        // Moving to room 5 keeps the dates, and since that row is empty the tint turns greenish.
        QTest::mouseMove(grid(b)->viewport(), in(b, col(2), 5));
        QCOMPARE(g->ghost(), (board::Place{5, day(2), day(4)}));
        QVERIFY(!g->ghostMeetsTaken());
        const QRgb free = ghostAt(b, col(3), 5);
        QVERIFY2(qGreen(free) > qRed(free), qPrintable(QString::number(free, 16)));

        // Esc clears the ghost at once. The release that follows must then store nothing and raise
        // no box.
        QTest::keyClick(grid(b), Qt::Key_Escape);
        QVERIFY(!g->ghost().room);
        QTest::mouseRelease(grid(b)->viewport(), Qt::LeftButton, {}, in(b, col(2), 5));
        QCOMPARE(g->mode(), board::BoardGestures::Mode::Idle);
        QCOMPARE(stored(f, 1), place(kGuestRoom, day(0), day(2)));
        QCOMPARE(f.dialogs().count(), 0);
        // The ghost's pixels are gone too, and the cell shows the empty white again.
        QCOMPARE(ghostAt(b, col(3), 5), QRgb(0xFFFFFF));
    }

    // Resting near the right edge of the days while dragging scrolls the
    // board on, and the ghost follows the days under the pointer.
    void dragScrollsAtTheEdge()
    {
        BoardFixture f;
        addGuests(f);
        TForm1* b = started(f);
        QVERIFY(b);
        QWidget* v = grid(b)->viewport();
        const int left = grid(b)->leftCol();
        // The point sits 3 pixels inside the viewport's right edge, on row 4, where holding still
        // should trigger the auto-scroll.
        const QPoint edge(v->width() - 3, in(b, col(0), 4).y());
        ::drag(b, in(b, col(0), kGuestRoom), edge, false);
        // Scrolling runs on its own while the pointer rests, so QTRY_VERIFY polls until at least
        // two more columns have scrolled in.
        QTRY_VERIFY(grid(b)->leftCol() >= left + 2);
        QTest::mouseMove(v, edge - QPoint(60, 0));
        // The grabbed point was the band's first day, so the ghost's arrival is the day of
        // whatever column is under the pointer after the scroll.
        const int under = grid(b)->cellAt(edge - QPoint(60, 0)).x();
        QCOMPARE(b->Gestures->ghost().arrival, day(under - kTodayCol));
        QCOMPARE(b->Gestures->ghost().room, 4);
        QTest::keyClick(grid(b), Qt::Key_Escape);
        QTest::mouseRelease(v, Qt::LeftButton, {}, edge - QPoint(60, 0));
        QCOMPARE(stored(f, 1), place(kGuestRoom, day(0), day(2)));
    }

    // The cursor over a band's ends, with and without rights.
    void resizeCursor_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("atCol");
        QTest::addColumn<bool>("resizes");
        // The resize cursor appears only within a few pixels of the band's outer ends: the left
        // edge of day 0 and the right edge of day 2.
        QTest::newRow("first day, left edge") << "admin" << 2 << col(0) << true;
        QTest::newRow("last day, right edge") << "admin" << -2 << col(2) << true;
        QTest::newRow("inside the band") << "admin" << 50 << col(1) << false;
        // The left edge of a middle day is not one of the band's ends, so it only moves the band.
        QTest::newRow("left edge of a middle day") << "admin" << 2 << col(1) << false;
        QTest::newRow("without rights") << "guest" << 2 << col(0) << false;
    }
    void resizeCursor()
    {
        QFETCH(QString, login);
        QFETCH(int, dx);
        QFETCH(int, atCol);
        QFETCH(bool, resizes);
        BoardFixture::Options o;
        o.login = o.password = login;
        BoardFixture f(o);
        addGuests(f);
        TForm1* b = started(f);
        QVERIFY(b);
        QWidget* v = grid(b)->viewport();
        // A button-less move is sent straight to the viewport, so the board sees a hover and no
        // press.
        QMouseEvent hover(QEvent::MouseMove, in(b, atCol, kGuestRoom, dx), v->mapToGlobal(in(b, atCol, kGuestRoom, dx)),
                          Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(v, &hover);
        // Qt::WA_SetCursor is required so a cursor the board set explicitly is told apart from one
        // inherited from the parent.
        QCOMPARE(v->testAttribute(Qt::WA_SetCursor) && v->cursor().shape() == Qt::SizeHorCursor, resizes);
    }

    // A press and release within the drag distance is still a click, and a
    // double-click still opens the editor on the booking.
    void clicksStayClicks()
    {
        BoardFixture f;
        addGuests(f);
        TForm1* b = started(f);
        QVERIFY(b);
        QWidget* v = grid(b)->viewport();
        const QPoint at = in(b, col(0), kGuestRoom);
        QTest::mousePress(v, Qt::LeftButton, {}, at);
        // One pixel stays under the drag distance, so this press and release is handled as a plain
        // click.
        QTest::mouseMove(v, at + QPoint(1, 1));
        QTest::mouseRelease(v, Qt::LeftButton, {}, at + QPoint(1, 1));
        QCOMPARE(QPoint(grid(b)->col(), grid(b)->row()), QPoint(col(0), kGuestRoom));
        // The click selects the cell, and the board fills Edit1 with the booked guest's name.
        QCOMPARE(b->Edit1->text(), QString("Иванов"));

        EditorSeen seen;
        watchEditor(seen);
        // The editor opens on the existing booking, not a new one, and closing it without saving
        // leaves RES as it was.
        BoardFixture::doubleClick(b, col(0), kGuestRoom);
        QTRY_VERIFY(seen.shown);
        QVERIFY(!seen.newBooking);
        QCOMPARE(seen.arrival, day(0));
        QCOMPARE(stored(f, 1), place(kGuestRoom, day(0), day(2)));
        MODAL_VERIFY();
    }

    // A drag over free days of a row opens the editor on a new booking of
    // those days; the mark keeps to the free days around the pressed one.
    void markByDragging_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("fromCol");
        QTest::addColumn<int>("toCol");
        QTest::addColumn<QDate>("arrival");
        QTest::addColumn<QDate>("departure");
        // The marked cells run from the first to the last day inclusive, and those days become the
        // new booking's arrival and departure. Dragging from col 4 to col 1 gives day 1 to day 4
        // in either direction.
        QTest::newRow("three free days") << 5 << col(0) << col(2) << day(0) << day(2);
        QTest::newRow("dragged leftwards") << 5 << col(4) << col(1) << day(1) << day(4);
        // In room 2, day 0 through day 2 belong to booking 1 and days 5 and 6 to the booking added
        // in the test. From day -3 the mark stops at day -1, and from day 4 leftwards it stops at
        // day 3.
        QTest::newRow("stops before a booked day") << kGuestRoom << col(-3) << col(2) << day(-3) << day(-1);
        QTest::newRow("stops after a booked day") << kGuestRoom << col(4) << col(-1) << day(3) << day(4);
        QTest::newRow("pointer wanders off the row") << 5 << col(0) << col(1) << day(0) << day(1);
    }
    void markByDragging()
    {
        QFETCH(int, row);
        QFETCH(int, fromCol);
        QFETCH(int, toCol);
        QFETCH(QDate, arrival);
        QFETCH(QDate, departure);
        BoardFixture f;
        addGuests(f);
        // This third booking closes the free gap in room 2 on the right, between day 2 and day 5.
        f.addBooking(3, kGuestRoom, day(5), day(6), 4);
        TForm1* b = started(f);
        QVERIFY(b);
        EditorSeen seen;
        watchEditor(seen);
        // Only the "wanders" row moves the pointer two rows down, and the mark must stay on the
        // pressed row.
        const int toRow = QByteArray(QTest::currentDataTag()).contains("wanders") ? row + 2 : row;
        ::drag(b, in(b, fromCol, row), in(b, toCol, toRow));
        QTRY_VERIFY(seen.shown);
        QVERIFY(seen.newBooking);
        QCOMPARE(seen.room.toInt(), row);
        QCOMPARE(seen.arrival, arrival);
        QCOMPARE(seen.departure, departure);
        // Three rows, two guests plus the extra booking, mean the editor was closed without adding
        // one.
        QCOMPARE(f.db().value("select count(*) from RES"), QString("3"));
        MODAL_VERIFY();
    }

    // The keys: what is pressed on the current cell, and what is stored.
    void keys_data()
    {
        // Arrows and paste move the current cell. X cuts the booking under it, and V stores it
        // with its arrival at the current cell.
        QTest::addColumn<QString>("keys"); // X V > < arrows as L R U D, E: Esc, Z: undo
        QTest::addColumn<QString>("expected");
        const QString unchanged = place(kGuestRoom, day(0), day(2));
        // Cut at day 0, down twice to room 4, right once to day 1, and paste: room 4, day 1 to day
        // 3.
        QTest::newRow("cut, arrows, paste") << "XDDRV" << place(4, day(1), day(3));
        // Cutting on day 1 and pasting on day 1 of room 3 still puts the arrival at the paste
        // cell, not one day earlier.
        QTest::newRow("cut on a middle day keeps the arrival at the cell") << "RXDV" << place(3, day(1), day(3));
        QTest::newRow("Esc drops what was cut") << "XDEV" << unchanged;
        // Pasting on day 2 of room 3 gives days 2 to 4, which meets booking 2's nights. No answer
        // is queued, and the booking is expected unchanged.
        QTest::newRow("paste onto a taken night is asked, Нет") << "XDRRV" << unchanged;
        QTest::newRow("a night more, twice") << ">>" << place(kGuestRoom, day(0), day(4));
        QTest::newRow("a night less") << "<" << place(kGuestRoom, day(0), day(1));
        // Each Ctrl+Left takes a night off, from day 2 to day 1 to day 0, and stops at day 0.
        QTest::newRow("never less than its arrival") << "<<<" << place(kGuestRoom, day(0), day(0));
        QTest::newRow("on the last day too") << "RR>" << place(kGuestRoom, day(0), day(3));
        QTest::newRow("undo twice, one step at a time") << ">>ZZ" << unchanged;
        // The undo takes back only the last step, the extra night, and leaves the paste into room
        // 3 in place.
        QTest::newRow("undo once") << "XDV>Z" << place(3, day(0), day(2));
        QTest::newRow("nothing to undo") << "Z" << unchanged;
    }
    void keys()
    {
        QFETCH(QString, keys);
        QFETCH(QString, expected);
        BoardFixture f;
        addGuests(f);
        TForm1* b = started(f);
        QVERIFY(b);
        // Each key sequence starts on booking 1's arrival cell, with focus on the grid so the keys
        // reach the board.
        b->selectCell(col(0), kGuestRoom);
        grid(b)->setFocus();
        for (const QChar k : keys) {
            switch (k.unicode()) {
            case 'X': QTest::keyClick(grid(b), Qt::Key_X, Qt::ControlModifier); break;
            case 'V': QTest::keyClick(grid(b), Qt::Key_V, Qt::ControlModifier); break;
            case 'Z': QTest::keyClick(grid(b), Qt::Key_Z, Qt::ControlModifier); break;
            case '>': QTest::keyClick(grid(b), Qt::Key_Right, Qt::ControlModifier); break;
            case '<': QTest::keyClick(grid(b), Qt::Key_Left, Qt::ControlModifier); break;
            case 'L': QTest::keyClick(grid(b), Qt::Key_Left); break;
            case 'R': QTest::keyClick(grid(b), Qt::Key_Right); break;
            case 'U': QTest::keyClick(grid(b), Qt::Key_Up); break;
            case 'D': QTest::keyClick(grid(b), Qt::Key_Down); break;
            case 'E': QTest::keyClick(grid(b), Qt::Key_Escape); break;
            }
            // No key may move focus off the grid, or the next key would go elsewhere.
            QVERIFY(grid(b)->hasFocus());
        }
        QCOMPARE(stored(f, 1), expected);
        QCOMPARE(stored(f, 2), place(kOtherRoom, day(3), day(5)));
        // Only the row tagged "asked" expects the conflict box.
        const bool asked = QByteArray(QTest::currentDataTag()).contains("asked");
        QCOMPARE(f.dialogs().count(), asked ? 1 : 0);
        // Whether pasted or dropped, no sequence may leave a cut pending.
        QVERIFY(!b->Gestures->holdsCut());
    }

    // Shift and the arrows mark free days of the row; Enter opens the editor on them.
    void markWithKeys_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("startCol");
        QTest::addColumn<QString>("keys"); // R L U D with Shift, r l plain, E Esc
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QDate>("arrival");
        QTest::addColumn<QDate>("departure");
        // The anchor is the start cell. Shift+arrows move the other end, so the marked days run
        // from the nearer day to the farther one.
        QTest::newRow("three days to the right") << 5 << col(0) << "RR" << true << day(0) << day(2);
        QTest::newRow("to the left") << 5 << col(0) << "LL" << true << day(-2) << day(0);
        // Right then twice left passes back over the anchor to day -1, so the mark becomes day -1
        // to day 0.
        QTest::newRow("back over the anchor") << 5 << col(0) << "RLL" << true << day(-1) << day(0);
        // Day 0 of room 2 is booked, so from day -2 the mark stops at day -1 however far
        // Shift+Right goes.
        QTest::newRow("stops at a booked day") << kGuestRoom << col(-2) << "RRRR" << true << day(-2) << day(-1);
        // Shift+Up and Shift+Down do not leave the row, so only the earlier Shift+Right counts.
        QTest::newRow("up and down keep the row") << 5 << col(0) << "RUD" << true << day(0) << day(1);
        QTest::newRow("a plain arrow drops the mark") << 5 << col(0) << "Rr" << false << QDate() << QDate();
        QTest::newRow("Esc drops the mark") << 5 << col(0) << "RE" << false << QDate() << QDate();
    }
    void markWithKeys()
    {
        QFETCH(int, row);
        QFETCH(int, startCol);
        QFETCH(QString, keys);
        QFETCH(bool, opens);
        QFETCH(QDate, arrival);
        QFETCH(QDate, departure);
        BoardFixture f;
        addGuests(f);
        TForm1* b = started(f);
        QVERIFY(b);
        b->selectCell(startCol, row);
        grid(b)->setFocus();
        for (const QChar k : keys) {
            switch (k.unicode()) {
            case 'R': QTest::keyClick(grid(b), Qt::Key_Right, Qt::ShiftModifier); break;
            case 'L': QTest::keyClick(grid(b), Qt::Key_Left, Qt::ShiftModifier); break;
            case 'U': QTest::keyClick(grid(b), Qt::Key_Up, Qt::ShiftModifier); break;
            case 'D': QTest::keyClick(grid(b), Qt::Key_Down, Qt::ShiftModifier); break;
            case 'r': QTest::keyClick(grid(b), Qt::Key_Right); break;
            case 'l': QTest::keyClick(grid(b), Qt::Key_Left); break;
            case 'E': QTest::keyClick(grid(b), Qt::Key_Escape); break;
            }
        }
        // No key may leave the row, so Enter acts on the marked row.
        QCOMPARE(grid(b)->row(), row);
        EditorSeen seen;
        watchEditor(seen);
        QTest::keyClick(grid(b), Qt::Key_Return);
        if (opens) {
            QTRY_VERIFY(seen.shown);
            QVERIFY(seen.newBooking);
            QCOMPARE(seen.room.toInt(), row);
            QCOMPARE(seen.arrival, arrival);
            QCOMPARE(seen.departure, departure);
        } else {
            // Enter is the double-click again: the editor on the current free cell alone.
            QTRY_VERIFY(seen.shown);
            // With no mark, Enter opens the editor on the current cell alone, so the arrival
            // equals the departure.
            QCOMPARE(seen.arrival, seen.departure);
        }
        MODAL_VERIFY();
    }

    // Undo after another desk changed the booking asks first; "Нет" keeps
    // the step to be taken back later.
    void undoAfterAnotherDesk_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Нет") << int(platform::No) << place(4, day(0), day(2));
        QTest::newRow("Да") << int(platform::Yes) << place(kGuestRoom, day(0), day(2));
    }
    void undoAfterAnotherDesk()
    {
        QFETCH(int, answer);
        QFETCH(QString, expected);
        BoardFixture f;
        addGuests(f);
        TForm1* b = started(f);
        QVERIFY(b);
        ::drag(b, in(b, col(0), kGuestRoom), in(b, col(0), 4));
        QCOMPARE(stored(f, 1), place(4, day(0), day(2)));
        QVERIFY(b->Gestures->undoAction()->isEnabled());

        // Changing another field of the row straight in the database stands in for another desk
        // editing it after the move.
        f.db().exec("update RES set TEL='777-77' where ID=1");
        f.dialogs().answerNext(platform::MsgButton(answer));
        b->Gestures->undoAction()->trigger();
        QCOMPARE(f.dialogs().count(), 1);
        // Before taking the step back, the question shows the row as it is now, including the new
        // phone.
        QVERIFY2(f.dialogs().last().text.contains("777-77"), qPrintable(f.dialogs().last().text));
        QCOMPARE(stored(f, 1), expected);
        // Undo restores only the placement, and the phone written by the other desk stays either
        // way.
        QCOMPARE(f.db().value("select TEL from RES where ID=1"), QString("777-77"));
        // After "Нет" the step stays available to take back later. After "Да" nothing is left to
        // undo.
        QCOMPARE(b->Gestures->undoAction()->isEnabled(), answer == int(platform::No));
    }

    // A database that refuses the change: the error box, nothing written, the band where it was.
    void refusedByTheDatabase()
    {
        BoardFixture f;
        addGuests(f);
        // The before-update trigger raises the exception on every update of RES, so any write from
        // the board fails with this message.
        f.db().exec({"create exception NO_CHANGE 'Изменения запрещены'",
                     "create trigger RES_NO_CHANGE for RES before update as begin exception NO_CHANGE; end"});
        TForm1* b = started(f);
        QVERIFY(b);
        ::drag(b, in(b, col(0), kGuestRoom), in(b, col(0), 4));
        // The refused write shows only the error box, with no conflict question before it.
        QCOMPARE(f.dialogs().count(), 1);
        QCOMPARE(f.dialogs().last().caption, QString("Ошибка"));
        QVERIFY2(f.dialogs().last().text.contains("Изменения запрещены"), qPrintable(f.dialogs().last().text));
        QCOMPARE(stored(f, 1), place(kGuestRoom, day(0), day(2)));
        // The band is redrawn where the database says it is, not where it was dropped.
        QCOMPARE(shownAt(b, col(0), kGuestRoom), QRgb(0x00FF00));
        QCOMPARE(shownAt(b, col(0), 4), QRgb(0xFFFFFF));
        // A failed change leaves no step to undo.
        QVERIFY(!b->Gestures->undoAction()->isEnabled());
    }

    // Without editing rights nothing is picked up, marked or changed, and
    // every command is off.
    void nothingWithoutRights()
    {
        BoardFixture::Options o;
        o.login = o.password = QStringLiteral("guest");
        BoardFixture f(o);
        addGuests(f);
        TForm1* b = started(f);
        QVERIFY(b);
        board::BoardGestures* g = b->Gestures;
        // With guest rights every gesture command is disabled, including undo.
        for (QAction* a : {g->cutAction(), g->pasteAction(), g->nightMoreAction(), g->nightLessAction(),
                           g->undoAction()})
            QVERIFY2(!a->isEnabled(), qPrintable(a->text()));
        ::drag(b, in(b, col(0), kGuestRoom), in(b, col(0), 4), false);
        // Without rights the drag never enters Moving mode and draws no ghost.
        QCOMPARE(g->mode(), board::BoardGestures::Mode::Idle);
        QVERIFY(!g->ghost().room);
        QTest::mouseRelease(grid(b)->viewport(), Qt::LeftButton, {}, in(b, col(0), 4));
        ::drag(b, in(b, col(2), kGuestRoom, -2), in(b, col(4), kGuestRoom));
        b->selectCell(col(0), kGuestRoom);
        QTest::keyClick(grid(b), Qt::Key_X, Qt::ControlModifier);
        QTest::keyClick(grid(b), Qt::Key_Down);
        QTest::keyClick(grid(b), Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(grid(b), Qt::Key_Right, Qt::ControlModifier);
        QVERIFY(!g->holdsCut());
        b->selectCell(col(0), 5);
        // Shift+Right on a free row marks nothing without rights, so mark() has no room.
        QTest::keyClick(grid(b), Qt::Key_Right, Qt::ShiftModifier);
        QVERIFY(!g->mark().room);
        QCOMPARE(stored(f, 1), place(kGuestRoom, day(0), day(2)));
        QCOMPARE(f.dialogs().count(), 0);
    }

    // The commands sit in the board's context menu, and undo also in its menu bar.
    void menus()
    {
        BoardFixture f;
        TForm1* b = started(f);
        QVERIFY(b);
        QStringList popup;
        // Separators are skipped, and each action is read as its text and its shortcut in portable
        // form. The comparison then checks the whole menu, its order included.
        for (QAction* a : b->PopupMenu1->actions())
            if (!a->isSeparator())
                popup << a->text() + "|" + a->shortcut().toString(QKeySequence::PortableText);
        QCOMPARE(popup, QStringList({"Обновить|", "Удалить|", "Вырезать|Ctrl+X", "Вставить|Ctrl+V",
                                     "Ночь больше|Ctrl+Right", "Ночь меньше|Ctrl+Left", "Отменить|Ctrl+Z"}));
        // Undo is the same action object in both menus, so enabling it in one enables it in the
        // other.
        QVERIFY(b->MainMenu1->actions().contains(b->Gestures->undoAction()));
    }
};

// QTEST_MAIN builds the application and runs every private slot. The moc include is needed because
// GestureTest is declared with Q_OBJECT in this source file.
QTEST_MAIN(GestureTest)
#include "GestureTest.moc"
