// Reading the board at a glance: each band carries its guest's name and
// telephone across its days, at any width of the day columns, and the width
// is the user's to choose and keep.
#include "BoardFixture.h"

#include "board/Main.h"
#include "board/Zoom.h"
#include "platform/Regional.h"
#include "platform/ui/BoardGrid.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

namespace {

const QDate kToday(2026, 11, 25);
constexpr int kTodayCol = 62; // also the first visible column after the start

const QColor kWhite(255, 255, 255);
const QColor kYellow(255, 255, 0); // manager 4
const QColor kAqua(0, 255, 255);   // manager 5
const QColor kGreen(0, 255, 0);    // manager 2

// Letters and brackets that reach the top of the line, where the free-cell
// test reads its pixel.
const QString kLongName = QStringLiteral("Ёлкина-Йыгева Ёлка Йоновна");
const QString kLongTel = QStringLiteral("+7(912)345-6789");

struct Booking {
    int room;
    int from, to; // days after today
    int otv;
    QString client, tel;
};

// Rooms 2 to 7, one band (or two) each; the table rows below name them.
const Booking kBookings[] = {
    {2, 1, 6, 4, kLongName, kLongTel},                     // starts in view
    {3, -5, 3, 5, QStringLiteral("Старожилова Анна"), QStringLiteral("111-22-33")}, // began left of the view
    {4, 2, 2, 4, kLongName, kLongTel},                     // one day
    {5, 0, 3, 2, QStringLiteral("Отъездова Вера"), QStringLiteral("444")},  // leaves on the day ...
    {5, 3, 9, 4, QStringLiteral("Приездов Павел"), QStringLiteral("555")},  // ... the next one comes, drawn over it
    {6, 0, 12, 5, kLongName, kLongTel},                    // long, with a one-day stay over its third day
    {6, 2, 2, 4, QStringLiteral("Ночь"), QStringLiteral("7")},
};

void addBookings(BoardFixture& f)
{
    int id = 0;
    for (const Booking& b : kBookings)
        f.addBooking(++id, b.room, kToday.addDays(b.from), kToday.addDays(b.to), b.otv, b.client, b.tel);
}

int colOf(int daysAfterToday)
{
    return kTodayCol + daysAfterToday;
}

// What a band must show from its first column to its last: the fill in every
// cell, and the name and telephone written once, from 5 pixels into the first
// cell, on through the others and over the grid lines between them, off the
// pixel (4, 4) of each cell. The grid's font and text colour; its line colour
// as given. The bottom grid line is not compared.
QImage expectedBand(platform::BoardGrid* g, int cells, const QColor& fill, const QColor& line, const QString& name,
                    const QString& tel)
{
    const int w = g->defaultColWidth();
    const int h = g->defaultRowHeight();
    QImage img(w * cells, h - 1, QImage::Format_RGB32);
    img.fill(line);
    QPainter p(&img);
    QRegion text;
    for (int k = 0; k < cells; ++k) {
        const QRect interior(k * w, 0, w - 1, h - 1);
        p.fillRect(interior, fill);
        text += interior;
        if (k + 1 < cells)
            text += QRect(interior.right() + 1, 0, 1, h - 1);
        text -= QRect(interior.left() + 4, 4, 1, 1);
    }
    p.setClipRegion(text);
    p.setFont(g->font());
    p.setPen(g->palette().color(QPalette::Text));
    const int ascent = QFontMetrics(g->font()).ascent();
    p.drawText(QPoint(5, 2 + ascent), name);
    p.drawText(QPoint(5, 19 + ascent), tel);
    return img;
}

// Pixels of cells first..last of a row, grid lines after them included, that
// differ from the expected picture, as the first few; the part beyond the
// viewport is not compared.
QString bandDifferences(platform::BoardGrid* g, int row, int first, int last, const QImage& expected)
{
    const QImage shown = g->viewport()->grab().toImage();
    const int w = g->defaultColWidth();
    const QPoint origin = g->cellRect(first, row).topLeft();
    QStringList diffs;
    int count = 0;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x) {
            const QPoint at = origin + QPoint(x, y);
            if (at.x() >= shown.width())
                continue;
            if ((shown.pixel(at) & 0xFFFFFF) != (expected.pixel(x, y) & 0xFFFFFF) && ++count <= 5)
                diffs << QStringLiteral("cell %1 at %2,%3").arg(first + x / w).arg(x % w).arg(y);
        }
    if (count > 5)
        diffs << QStringLiteral("%1 in all").arg(count);
    return diffs.join(QStringLiteral("; "));
}

// The grid line right of a free cell, as drawn.
QColor gridLine(platform::BoardGrid* g, int col, int row)
{
    const QRect r = g->cellRect(col, row);
    return g->pixelAt(QPoint(r.right() + 1, r.top() + 1));
}

QColor probe(platform::BoardGrid* g, int col, int row)
{
    return g->pixelAt(g->cellRect(col, row).topLeft() + QPoint(4, 4));
}

// Cell pixels in the interior that are not the fill at (4, 4): ink.
int ink(platform::BoardGrid* g, int col, int row)
{
    const QImage img = g->viewport()->grab(g->cellRect(col, row)).toImage();
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += img.pixel(x, y) != img.pixel(4, 4);
    return n;
}

bool fullyInView(platform::BoardGrid* g, int col, int row)
{
    const QRect r = g->cellRect(col, row);
    return !r.isNull() && r.left() >= g->fixedColWidth() && r.right() + 1 < g->viewport()->width()
        && r.bottom() + 1 < g->viewport()->height();
}

// The board as wide as a full-HD screen, so even the widest days show a few bands.
TForm1* wideBoard(BoardFixture& f)
{
    TForm1* b = f.board();
    b->resize(1920, b->height());
    QCoreApplication::processEvents();
    return b;
}

void wheel(platform::BoardGrid* g, int delta, Qt::KeyboardModifiers modifiers)
{
    const QPointF at = g->cellRect(g->col(), g->row()).center();
    QWheelEvent e(at, g->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                  Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(g->viewport(), &e);
}

} // namespace

class BoardViewTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        platform::setRegionalLocaleForTests(QLocale(QLocale::Russian, QLocale::Russia));
        platform::setTodayForTests(kToday);
    }

    // ---- names across their bands -------------------------------------

    void nameWrittenAcrossTheBand_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("from"); // the cells where the text runs, days after today
        QTest::addColumn<int>("to");
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("tel");
        for (int width : {board::kDefaultDayWidth, board::kMinDayWidth, 57, board::kMaxDayWidth}) {
            auto row = [width](const char* what) -> QTestData& {
                return QTest::addRow("%s, %d px", what, width) << width;
            };
            row("starts in view") << 2 << 1 << 6 << kYellow << kLongName << kLongTel;
            // From the first visible day, today's column, to its last day.
            row("began left of the view") << 3 << 0 << 3 << kAqua << QStringLiteral("Старожилова Анна")
                                          << QStringLiteral("111-22-33");
            row("one day") << 4 << 2 << 2 << kYellow << kLongName << kLongTel;
            // The arriving guest is drawn over the change-over day: the other's text stops before it.
            row("leaves on a change-over day") << 5 << 0 << 2 << kGreen << QStringLiteral("Отъездова Вера")
                                               << QStringLiteral("444");
            row("arrives on a change-over day") << 5 << 3 << 9 << kYellow << QStringLiteral("Приездов Павел")
                                                << QStringLiteral("555");
            // A one-day stay drawn over a long one: the long one's text stops
            // before it and starts afresh after it.
            row("long one, before a stay over it") << 6 << 0 << 1 << kAqua << kLongName << kLongTel;
            row("long one, after a stay over it") << 6 << 3 << 12 << kAqua << kLongName << kLongTel;
        }
    }

    void nameWrittenAcrossTheBand()
    {
        QFETCH(int, width);
        QFETCH(int, row);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QColor, fill);
        QFETCH(QString, client);
        QFETCH(QString, tel);
        BoardFixture f;
        addBookings(f);
        QVERIFY(f.start());
        TForm1* b = wideBoard(f);
        platform::BoardGrid* g = b->StringGrid1;
        b->zoomTo(width);
        QCOMPARE(g->defaultColWidth(), width);
        QCOMPARE(g->leftCol(), kTodayCol);

        const int cells = to - from + 1;
        const QColor line = gridLine(g, g->leftCol(), 7); // room 7 is free
        QVERIFY(line != kWhite);
        const QImage expected = expectedBand(g, cells, fill, line, client, tel);
        const QString diff = bandDifferences(g, row, colOf(from), colOf(to), expected);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        // Each cell painted by itself, as when only it is repainted, shows its slice of the same text.
        const int w = g->defaultColWidth();
        for (int c = colOf(from); c <= colOf(to) && c < g->leftCol() + g->visibleColCount(); ++c) {
            const QRect r = g->cellRect(c, row);
            const QImage alone = g->viewport()->grab(r).toImage().convertToFormat(QImage::Format_RGB32);
            const QImage slice = expected.copy(QRect((c - colOf(from)) * w, 0, r.width(), r.height()));
            QVERIFY2(alone == slice, qPrintable(QStringLiteral("cell %1").arg(c)));
        }
        // Cut at its last day: the cell after it shows none of the text.
        if (colOf(to + 1) < g->leftCol() + g->visibleColCount() && probe(g, colOf(to + 1), row) == kWhite)
            QCOMPARE(ink(g, colOf(to + 1), row), 0);
        QCOMPARE(f.dialogs().count(), 0);
    }

    // The double-click tells a free cell by the pixel (Left + 4, Top + 4): on
    // every day of a band it shows the band's fill, whatever letter passes there.
    void freeCellPixelShowsTheFill_data() { nameWrittenAcrossTheBand_data(); }
    void freeCellPixelShowsTheFill()
    {
        QFETCH(int, width);
        QFETCH(int, row);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QColor, fill);
        BoardFixture f;
        addBookings(f);
        QVERIFY(f.start());
        TForm1* b = wideBoard(f);
        platform::BoardGrid* g = b->StringGrid1;
        b->zoomTo(width);
        const int last = std::min(colOf(to), g->leftCol() + g->visibleColCount() - 1);
        QVERIFY(last >= colOf(from));
        for (int c = colOf(from); c <= last; ++c)
            QCOMPARE(probe(g, c, row), fill);
    }

    // Where two stays share a night, the corner mark stays on top of whatever text passes under it.
    void doubleBookingStaysMarked_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("day");
        QTest::addColumn<bool>("marked");
        for (int width : {board::kDefaultDayWidth, board::kMinDayWidth, board::kMaxDayWidth}) {
            QTest::addRow("%d px, before", width) << width << 1 << false;
            QTest::addRow("%d px, the shared night", width) << width << 2 << true;
            QTest::addRow("%d px, after, text going on", width) << width << 3 << false;
        }
    }
    void doubleBookingStaysMarked()
    {
        QFETCH(int, width);
        QFETCH(int, day);
        QFETCH(bool, marked);
        BoardFixture f;
        addBookings(f);
        QVERIFY(f.start());
        TForm1* b = wideBoard(f);
        platform::BoardGrid* g = b->StringGrid1;
        b->zoomTo(width);
        const QImage cell = g->viewport()->grab(g->cellRect(colOf(day), 6)).toImage();
        const QColor fill = day == 2 ? kYellow : kAqua;
        auto at = [&cell](int x, int y) { return QColor(cell.pixel(x < 0 ? cell.width() + x : x, y)); };
        QCOMPARE(at(4, 4), fill);
        if (marked) {
            // Red in a black edge, over the text.
            QCOMPARE(at(-3, 2), QColor(255, 0, 0));
            QCOMPARE(at(-14, 0), QColor(0, 0, 0));
            QCOMPARE(at(-2, 13), QColor(0, 0, 0));
        } else {
            // The top row of pixels, above any text.
            QCOMPARE(at(-14, 0), fill);
            QCOMPARE(at(-1, 0), fill);
        }
    }

    // "Печать" prints the client area as drawn: the bands' texts as on screen.
    void printedImageShowsTheBandsAsOnScreen_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("as built") << board::kDefaultDayWidth;
        QTest::newRow("narrowest") << board::kMinDayWidth;
    }
    void printedImageShowsTheBandsAsOnScreen()
    {
        QFETCH(int, width);
        BoardFixture f;
        addBookings(f);
        QVERIFY(f.start());
        TForm1* b = wideBoard(f);
        platform::BoardGrid* g = b->StringGrid1;
        b->zoomTo(width);
        QImage screen = g->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QPoint at = g->viewport()->mapTo(b->centralWidget(), QPoint(0, 0));
        QImage printed = b->clientAreaImage().copy(QRect(at, screen.size())).convertToFormat(QImage::Format_RGB32);
        // The room search box lies over the grid's corner: on paper, not in the grid's own picture.
        const QRect box(g->viewport()->mapFromGlobal(b->Box->mapToGlobal(QPoint(0, 0))), b->Box->size());
        for (QImage* image : {&screen, &printed}) {
            QPainter p(image);
            p.fillRect(box, Qt::magenta);
        }
        QCOMPARE(printed, screen);
        QVERIFY(ink(g, colOf(2), 2) > 0); // the picture holds text at all
    }

    // ---- zoom ---------------------------------------------------------------

    void zoomInputs_data()
    {
        QTest::addColumn<int>("key"); // with Ctrl; 0: the wheel
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QList<int>>("wheel");
        QTest::addColumn<bool>("box"); // the keyboard focus in the room search instead of the grid
        QTest::addColumn<int>("steps"); // wider (+) or narrower (-); 0: unchanged
        const int ctrl = Qt::ControlModifier;
        const int keypad = Qt::ControlModifier | Qt::KeypadModifier;
        QTest::newRow("Ctrl+minus") << int(Qt::Key_Minus) << ctrl << QList<int>() << false << -1;
        QTest::newRow("Ctrl+plus") << int(Qt::Key_Plus) << ctrl << QList<int>() << false << 1;
        QTest::newRow("Ctrl and the plus key without Shift") << int(Qt::Key_Equal) << ctrl << QList<int>() << false << 1;
        QTest::newRow("Ctrl+minus on the keypad") << int(Qt::Key_Minus) << keypad << QList<int>() << false << -1;
        QTest::newRow("Ctrl+plus on the keypad") << int(Qt::Key_Plus) << keypad << QList<int>() << false << 1;
        QTest::newRow("Ctrl+minus in the room search") << int(Qt::Key_Minus) << ctrl << QList<int>() << true << -1;
        QTest::newRow("Ctrl+wheel away") << 0 << ctrl << QList<int>{120} << false << 1;
        QTest::newRow("Ctrl+wheel back") << 0 << ctrl << QList<int>{-120} << false << -1;
        QTest::newRow("Ctrl+wheel, two notches back") << 0 << ctrl << QList<int>{-240} << false << -2;
        QTest::newRow("Ctrl+fine wheel, half a notch twice") << 0 << ctrl << QList<int>{60, 60} << false << 1;
        QTest::newRow("Ctrl+fine wheel, half a notch") << 0 << ctrl << QList<int>{60} << false << 0;
        QTest::newRow("wheel without Ctrl") << 0 << 0 << QList<int>{-120} << false << 0;
    }
    void zoomInputs()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QList<int>, wheel);
        QFETCH(bool, box);
        QFETCH(int, steps);
        BoardFixture f;
        QVERIFY(f.start());
        TForm1* b = f.board();
        platform::BoardGrid* g = b->StringGrid1;
        QWidget* target = box ? static_cast<QWidget*>(b->Box->lineEdit()) : g;
        target->setFocus();
        QTRY_VERIFY(target->hasFocus());
        const int before = g->defaultColWidth();
        QCOMPARE(before, board::kDefaultDayWidth);
        const int fixed = g->fixedColWidth(), height = g->defaultRowHeight();
        const int topBefore = g->topRow(), leftBefore = g->leftCol();

        if (key != 0)
            QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        for (int delta : wheel)
            ::wheel(g, delta, Qt::KeyboardModifiers(modifiers));

        QCOMPARE(g->defaultColWidth(), board::zoomedDayWidth(before, steps));
        if (steps > 0)
            QVERIFY(g->defaultColWidth() > before);
        if (steps < 0)
            QVERIFY(g->defaultColWidth() < before);
        // The room names and the rows keep their size.
        QCOMPARE(g->fixedColWidth(), fixed);
        QCOMPARE(g->defaultRowHeight(), height);
        if (modifiers & Qt::ControlModifier)
            QVERIFY(fullyInView(g, g->col(), g->row()));
        else
            QVERIFY(g->topRow() != topBefore || g->leftCol() != leftBefore); // it scrolled instead
        // Back to 100.
        QTest::keyClick(target, Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(g->defaultColWidth(), board::kDefaultDayWidth);
        QCOMPARE(f.dialogs().count(), 0);
    }

    void zoomStopsAtItsLimitsAndShowsAMonth()
    {
        BoardFixture f;
        QVERIFY(f.start());
        TForm1* b = f.board();
        platform::BoardGrid* g = b->StringGrid1;
        b->resize(1920, b->height()); // a full-HD screen's width
        QCoreApplication::processEvents();
        g->setFocus();
        int last = g->defaultColWidth();
        for (int i = 0; i < 30; ++i) {
            QTest::keyClick(g, Qt::Key_Minus, Qt::ControlModifier);
            QVERIFY(g->defaultColWidth() <= last);
            last = g->defaultColWidth();
            QVERIFY(fullyInView(g, g->col(), g->row()));
        }
        QCOMPARE(last, board::kMinDayWidth);
        QVERIFY2(g->visibleColCount() >= 31, qPrintable(QString::number(g->visibleColCount())));
        for (int i = 0; i < 30; ++i)
            wheel(g, 120, Qt::ControlModifier);
        QCOMPARE(g->defaultColWidth(), board::kMaxDayWidth);
        QCOMPARE(g->fixedColWidth(), board::kDefaultDayWidth);
        QCOMPARE(g->defaultRowHeight(), 40);
    }

    void zoomKeepsTheCurrentCellInView_data()
    {
        QTest::addColumn<int>("place"); // columns right of the first visible; -1: scrolled out of view
        QTest::addColumn<int>("steps");
        QTest::newRow("at the left edge, narrower") << 0 << -3;
        QTest::newRow("at the left edge, wider") << 0 << 3;
        QTest::newRow("at the right edge, wider") << 5 << 3;
        QTest::newRow("at the right edge, narrower") << 5 << -3;
        QTest::newRow("in the middle, narrowest") << 3 << -20;
        QTest::newRow("in the middle, widest") << 3 << 20;
        QTest::newRow("scrolled out of view, wider") << -1 << 1;
        QTest::newRow("scrolled out of view, narrower") << -1 << -1;
    }
    void zoomKeepsTheCurrentCellInView()
    {
        QFETCH(int, place);
        QFETCH(int, steps);
        BoardFixture f;
        QVERIFY(f.start());
        TForm1* b = f.board();
        platform::BoardGrid* g = b->StringGrid1;
        g->setLeftCol(40);
        b->setCurrentRow(3);
        const int col = place >= 0 ? std::min(40 + place, 40 + g->visibleColCount() - 1) : 40;
        b->setCurrentCol(col);
        if (place < 0)
            g->setLeftCol(80);
        const bool wasInView = fullyInView(g, col, 3);
        QCOMPARE(wasInView, place >= 0);
        const int x = g->cellRect(col, 3).left();

        for (int i = 0; i < std::abs(steps); ++i)
            b->zoomBy(steps > 0 ? 1 : -1);

        QCOMPARE(g->col(), col);
        QCOMPARE(g->row(), 3);
        QVERIFY(fullyInView(g, col, 3));
        if (wasInView) {
            // Where it was, give or take a column, unless that would leave it out of view.
            const int now = g->cellRect(col, 3).left();
            const int w = g->defaultColWidth();
            if (x + w < g->viewport()->width())
                QVERIFY2(now <= x && now > x - w, qPrintable(QStringLiteral("%1 -> %2").arg(x).arg(now)));
        }
    }

    // Kept for the user of the desk, not in conf.ini; unreadable settings give the default.
    void zoomRememberedAfterARestart_data()
    {
        QTest::addColumn<QString>("stored"); // written into the settings before the first start; empty: none
        QTest::addColumn<int>("keys");       // Ctrl+minus (negative) or Ctrl+plus presses in the first run
        QTest::addColumn<int>("width");      // what the first run starts with
        QTest::newRow("nothing saved, narrower") << QString() << -2 << board::kDefaultDayWidth;
        QTest::newRow("nothing saved, wider") << QString() << 1 << board::kDefaultDayWidth;
        QTest::newRow("a saved width") << "70" << 0 << 70;
        QTest::newRow("too narrow") << "5" << 0 << board::kMinDayWidth;
        QTest::newRow("too wide") << "1000" << 0 << board::kMaxDayWidth;
        QTest::newRow("not a number") << "wide" << 0 << board::kDefaultDayWidth;
    }
    void zoomRememberedAfterARestart()
    {
        QFETCH(QString, stored);
        QFETCH(int, keys);
        QFETCH(int, width);
        QTemporaryDir settings;
        BoardFixture::Options options;
        options.settings = settings.path();
        int chosen = 0;
        {
            BoardFixture f(options);
            if (!stored.isEmpty())
                QSettings("hotel-booking", "board").setValue("board/dayWidth", stored);
            QFile conf(f.confPath());
            QVERIFY(conf.open(QIODevice::ReadOnly));
            const QByteArray confBefore = conf.readAll();
            conf.close();
            QVERIFY(f.start());
            TForm1* b = f.board();
            QCOMPARE(b->StringGrid1->defaultColWidth(), width);
            b->StringGrid1->setFocus();
            for (int i = 0; i < std::abs(keys); ++i)
                QTest::keyClick(b->StringGrid1, keys < 0 ? Qt::Key_Minus : Qt::Key_Equal, Qt::ControlModifier);
            chosen = b->StringGrid1->defaultColWidth();
            QCOMPARE(chosen, board::zoomedDayWidth(width, keys));
            b->close();
            QVERIFY(conf.open(QIODevice::ReadOnly));
            QCOMPARE(conf.readAll(), confBefore);
        }
        // A new board on the same desk.
        BoardFixture f(options);
        QVERIFY(f.start());
        QCOMPARE(f.board()->StringGrid1->defaultColWidth(), chosen);
        QCOMPARE(f.board()->StringGrid1->fixedColWidth(), board::kDefaultDayWidth);
        QCOMPARE(f.dialogs().count(), 0);
    }
};

QTEST_MAIN(BoardViewTest)
#include "BoardViewTest.moc"
