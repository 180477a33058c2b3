/*
 * Tests platform::BoardGrid: its current cell, scrolling, geometry, mouse and keyboard input,
 * painting and draw hook. Each test builds a fresh shown grid of 100x40 cells through setUpGrid,
 * and cleanup destroys it. Helpers that take kCols or kRows map to the column or row accessor of
 * the same kind, so one data table drives both axes. Expected positions are worked out apart from
 * the grid, from leftCol/topRow and the cell size in expectedOuter, and then compared with what
 * cellRect, cellAt and the painted pixels report.
 */
#include "platform/ui/BoardGrid.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <memory>

using platform::BoardGrid;

// Needed so Notify can be a QTest data column (addColumn<BoardGrid::Notify>) and be read back with
// QFETCH.
Q_DECLARE_METATYPE(platform::BoardGrid::Notify)

namespace {

// The board's cell size.
constexpr int kW = 100;
// Fixed row 0 and fixed column 0 use the same sizes in these tests, so fixedSize() is also the
// width or height of the fixed strip.
constexpr int kH = 40;

// Axis columns of the data tables.
constexpr int kCols = 0;
// Being 0 and 1, the axis values let 1 - axis name the other axis.
constexpr int kRows = 1;

// Prefixes data-row names so the column and row variants of a table get distinct tags.
QString axisName(int axis)
{
    return axis == kCols ? QStringLiteral("col") : QStringLiteral("row");
}

} // namespace

class BoardGridTest : public QObject {
    Q_OBJECT

private:
    // Owned by the test object and reset in cleanup(), so no grid state carries over from one test
    // function to the next.
    std::unique_ptr<BoardGrid> g;

    // A shown 800x600 grid with the board's cell size.
    bool setUpGrid(int cols, int rows)
    {
        // Counts and sizes are set before show(), so the first exposed paint already has the final
        // layout.
        g = std::make_unique<BoardGrid>();
        g->setDefaultColWidth(kW);
        g->setDefaultRowHeight(kH);
        g->setColCount(cols);
        g->setRowCount(rows);
        g->resize(800, 600);
        g->show();
        // Callers QVERIFY this result, so pixel and geometry checks only run once the window is
        // exposed.
        return QTest::qWaitForWindowExposed(g.get());
    }

    // Returns false if the window never becomes active or the grid never reports focus. Focus is
    // polled with qWaitFor rather than checked once.
    bool focusGrid()
    {
        g->activateWindow();
        if (!QTest::qWaitForWindowActive(g.get()))
            return false;
        g->setFocus();
        return QTest::qWaitFor([&] { return g->hasFocus(); });
    }

    // Read and write whichever axis the data row names, so each test body is written once for both
    // axes.
    int current(int axis) const { return axis == kCols ? g->col() : g->row(); }
    bool setCurrent(int axis, int v, BoardGrid::Notify notify = BoardGrid::Notify::Clicked)
    {
        return axis == kCols ? g->setCol(v, notify) : g->setRow(v, notify);
    }
    int first(int axis) const { return axis == kCols ? g->leftCol() : g->topRow(); }
    void setFirst(int axis, int v) { axis == kCols ? g->setLeftCol(v) : g->setTopRow(v); }
    void setCount(int axis, int n) { axis == kCols ? g->setColCount(n) : g->setRowCount(n); }
    // Both the fixed strip and every scrolling cell on the axis have this size, because setUpGrid
    // gives them the same defaults.
    int fixedSize(int axis) const { return axis == kCols ? kW : kH; }
    // Uses the viewport, not the 800x600 widget, because frame and scroll bars take part of the
    // widget.
    int extent(int axis) const
    {
        return axis == kCols ? g->viewport()->width() : g->viewport()->height();
    }
    // Fully visible scrolling cells the viewport holds, from its size alone.
    int page(int axis) const { return (extent(axis) - fixedSize(axis)) / fixedSize(axis); }
    // The interior along one axis of the given column/row, on the first visible other.
    QRect rectOf(int axis, int v) const
    {
        // Returns a null rect when the cell is not shown, which fullyVisible treats as not
        // visible.
        return axis == kCols ? g->cellRect(v, g->topRow()) : g->cellRect(g->leftCol(), v);
    }
    int lo(int axis, const QRect& r) const { return axis == kCols ? r.left() : r.top(); }
    int hi(int axis, const QRect& r) const { return axis == kCols ? r.right() : r.bottom(); }
    bool fullyVisible(int axis, int v) const
    {
        // A cell counts as fully visible only if it starts at or after the fixed strip and its
        // trailing grid line (hi + 1) still lies inside the viewport. Example: an interior ending
        // at x = 798 passes in an 800-wide viewport, because 799 < 800.
        const QRect r = rectOf(axis, v);
        // The grid line after the interior has to be on screen as well.
        return !r.isNull() && lo(axis, r) >= fixedSize(axis) && hi(axis, r) + 1 < extent(axis);
    }
    bool currentFullyVisible() const
    {
        // The same test as fullyVisible, applied to both axes of the current cell at once.
        const QRect r = g->cellRect(g->col(), g->row());
        return !r.isNull() && r.left() >= kW && r.top() >= kH
            && r.right() + 1 < g->viewport()->width() && r.bottom() + 1 < g->viewport()->height();
    }
    // Where a visible cell lies, from leftCol/topRow and the cell size alone.
    QRect expectedOuter(int col, int row) const
    {
        // Fixed column 0 is always at index 0, and scrolling columns count from leftCol at index
        // 1. Example: leftCol 10 and col 11 give i = 2, so x = 200. The rect includes the grid
        // line, so cellRect should be this shrunk by one pixel at the right and bottom.
        const int i = col == 0 ? 0 : 1 + col - g->leftCol();
        const int j = row == 0 ? 0 : 1 + row - g->topRow();
        return QRect(i * kW, j * kH, kW, kH);
    }
    QPoint centre(int col, int row) const { return g->cellRect(col, row).center(); }

private slots:
    // Destroys the grid after every test function, including ones that failed part way.
    void cleanup() { g.reset(); }

    // A default grid is 5x5, with row and column 0 fixed, so the current cell and the top-left
    // scrolling cell both start at 1.
    void defaults()
    {
        BoardGrid grid;
        QCOMPARE(grid.colCount(), 5);
        QCOMPARE(grid.rowCount(), 5);
        QCOMPARE(grid.col(), 1);
        QCOMPARE(grid.row(), 1);
        QCOMPARE(grid.leftCol(), 1);
        QCOMPARE(grid.topRow(), 1);
    }

    // In the last two rows, values outside the data area (0 for a column, -5 for a row) clamp to
    // 1, which is already current. They must then behave exactly like setting 1 directly.
    void settingTheSameValueDoesNothing_data()
    {
        QTest::addColumn<int>("axis");
        QTest::addColumn<int>("value");
        QTest::addColumn<BoardGrid::Notify>("notify");
        // The current cell (1) is scrolled out of view first: a grid that
        // scrolled on every call would bring it back.
        for (const auto notify : {BoardGrid::Notify::Clicked, BoardGrid::Notify::Quietly}) {
            const char* how = notify == BoardGrid::Notify::Clicked ? "" : ", quietly";
            QTest::addRow("col, same%s", how) << kCols << 1 << notify;
            QTest::addRow("row, same%s", how) << kRows << 1 << notify;
            QTest::addRow("col, clamped onto the same%s", how) << kCols << 0 << notify;
            QTest::addRow("row, clamped onto the same%s", how) << kRows << -5 << notify;
        }
    }
    // Each setter returns false when nothing changes. It must emit neither clicked nor
    // topLeftChanged, and must not scroll back to the out-of-view current cell.
    void settingTheSameValueDoesNothing()
    {
        QFETCH(int, axis);
        QFETCH(int, value);
        QFETCH(BoardGrid::Notify, notify);
        QVERIFY(setUpGrid(60, 60));
        setFirst(axis, 20);
        QCOMPARE(first(axis), 20);
        QSignalSpy clicked(g.get(), &BoardGrid::clicked);
        QSignalSpy scrolled(g.get(), &BoardGrid::topLeftChanged);

        QVERIFY(!setCurrent(axis, value, notify));

        QCOMPARE(current(axis), 1);
        QCOMPARE(first(axis), 20);
        QCOMPARE(clicked.count(), 0);
        QCOMPARE(scrolled.count(), 0);
    }

    // The last row checks clamping: 500 on a 60-column grid ends at colCount - 1 = 59.
    void settingANewValueEmitsOnceAfterTheMove_data()
    {
        QTest::addColumn<int>("axis");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("col in view") << kCols << 3 << 3;
        QTest::newRow("col out of view") << kCols << 40 << 40;
        QTest::newRow("row in view") << kRows << 4 << 4;
        QTest::newRow("row out of view") << kRows << 55 << 55;
        QTest::newRow("col past the end is clamped") << kCols << 500 << 59;
    }
    // The handler records both the value and whether it is in view, so the test proves clicked is
    // emitted once, after the move and the scroll, not before them.
    void settingANewValueEmitsOnceAfterTheMove()
    {
        QFETCH(int, axis);
        QFETCH(int, value);
        QFETCH(int, expected);
        QVERIFY(setUpGrid(60, 60));
        QList<int> seen;
        QList<bool> visibleAtSignal;
        connect(g.get(), &BoardGrid::clicked, this, [&] {
            seen.append(current(axis));
            visibleAtSignal.append(fullyVisible(axis, current(axis)));
        });

        QVERIFY(setCurrent(axis, value));

        QCOMPARE(seen, QList<int>{expected});
        QCOMPARE(visibleAtSignal, QList<bool>{true});
        QCOMPARE(current(axis), expected);
        // The other axis stays.
        QCOMPARE(current(1 - axis), 1);
    }

    // The owner that moves quietly runs its click handler itself: the move is
    // made and scrolled into view all the same, and a double-click on the
    // cell then counts as one on a cell whose click was handled.
    void aQuietMoveReportsItWithoutClicked_data() { settingANewValueEmitsOnceAfterTheMove_data(); }
    // A quiet move emits nothing, yet still scrolls the cell into view. The double-click that
    // follows then yields only "double", with no extra click.
    void aQuietMoveReportsItWithoutClicked()
    {
        QFETCH(int, axis);
        QFETCH(int, value);
        QFETCH(int, expected);
        QVERIFY(setUpGrid(60, 60));
        QStringList events;
        connect(g.get(), &BoardGrid::clicked, this, [&] { events << "click"; });
        connect(g.get(), &BoardGrid::doubleClicked, this, [&] { events << "double"; });

        QVERIFY(setCurrent(axis, value, BoardGrid::Notify::Quietly));

        QCOMPARE(events, QStringList());
        QCOMPARE(current(axis), expected);
        QCOMPARE(current(1 - axis), 1);
        QVERIFY(currentFullyVisible());
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, centre(g->col(), g->row()));
        QCOMPARE(events, QStringList{"double"});
    }

    // Each row gives an axis, a starting first cell and a target. expect says where the view
    // should end: the target becomes the first visible cell (left), the last fully visible cell
    // (right), or the view stays put (none).
    void scrollsTheCurrentCellIntoView_data()
    {
        QTest::addColumn<int>("axis");
        QTest::addColumn<int>("startFirst");
        // target = fromLastVisible ? last fully visible + offset : offset
        QTest::addColumn<bool>("fromLastVisible");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("expect"); // left, right, none

        for (int axis : {kCols, kRows}) {
            const QString a = axisName(axis);
            auto row = [&](const char* what) -> QTestData& {
                return QTest::newRow(qPrintable(a + QStringLiteral(": ") + QLatin1String(what)));
            };
            row("left of view becomes the first visible") << axis << 20 << false << 5 << "left";
            row("just left of view") << axis << 20 << false << 19 << "left";
            row("right of view becomes the last fully visible") << axis << 1 << false << 40 << "right";
            // Here the target is the cell just after the last fully visible one, which is partly
            // on screen. It must still scroll, so that the cell ends up fully visible.
            row("partly visible one becomes the last fully visible") << axis << 10 << true << 1 << "right";
            row("first visible: no scrolling") << axis << 20 << false << 20 << "none";
            row("inside the view: no scrolling") << axis << 20 << false << 21 << "none";
            row("last fully visible: no scrolling") << axis << 20 << true << 0 << "none";
        }
    }
    void scrollsTheCurrentCellIntoView()
    {
        QFETCH(int, axis);
        QFETCH(int, startFirst);
        QFETCH(bool, fromLastVisible);
        QFETCH(int, offset);
        QFETCH(QString, expect);
        QVERIFY(setUpGrid(60, 60));
        QVERIFY2(page(axis) >= 3, "the view must hold a few cells");
        setFirst(axis, startFirst);
        QCOMPARE(first(axis), startFirst);
        // visibleColCount/visibleRowCount must match page(), so they count only fully visible
        // cells.
        const int visible = axis == kCols ? g->visibleColCount() : g->visibleRowCount();
        QCOMPARE(visible, page(axis));
        // Example: startFirst 10 and a page of 6 give a last fully visible cell of 15. With
        // fromLastVisible and offset 1, the target is 16.
        const int target = fromLastVisible ? startFirst + visible - 1 + offset : offset;

        setCurrent(axis, target);

        QCOMPARE(current(axis), target);
        QVERIFY(fullyVisible(axis, target));
        if (expect == QLatin1String("left")) {
            QCOMPARE(first(axis), target);
            QCOMPARE(lo(axis, rectOf(axis, target)), fixedSize(axis));
        } else if (expect == QLatin1String("right")) {
            QVERIFY(first(axis) > startFirst);
            // The next one no longer fits entirely.
            QVERIFY(!fullyVisible(axis, target + 1));
            // Scrolling right keeps the target as the last fully visible cell. Example: target 40
            // with a page of 6 gives a first cell of 35.
            QCOMPARE(first(axis), target - page(axis) + 1);
        } else {
            QCOMPARE(first(axis), startFirst);
        }
    }

    void jumpingBackFromTheLastCell_data()
    {
        QTest::addColumn<int>("axis");
        // target = first visible after the jump to the last + delta (at least 1)
        QTest::addColumn<int>("delta");
        QTest::addColumn<bool>("atLeftEdge");
        for (int axis : {kCols, kRows}) {
            const QString a = axisName(axis) + QStringLiteral(": ");
            QTest::newRow(qPrintable(a + "back to the first")) << axis << -1000 << true;
            QTest::newRow(qPrintable(a + "far left of the last screenful")) << axis << -7 << true;
            QTest::newRow(qPrintable(a + "just before the last screenful")) << axis << -1 << true;
            QTest::newRow(qPrintable(a + "first of the last screenful")) << axis << 0 << false;
            QTest::newRow(qPrintable(a + "inside the last screenful")) << axis << 2 << false;
        }
    }
    // After a jump to the last cell (59), the first visible cell must be 60 - page. Targets left
    // of that become the new first cell. Targets inside the last screenful leave the view as it
    // was.
    void jumpingBackFromTheLastCell()
    {
        QFETCH(int, axis);
        QFETCH(int, delta);
        QFETCH(bool, atLeftEdge);
        QVERIFY(setUpGrid(60, 60));
        const int last = 59;
        setCurrent(axis, last);
        QVERIFY(fullyVisible(axis, last));
        const int firstAfterJump = first(axis);
        QCOMPARE(firstAfterJump, last - page(axis) + 1);
        // Clamping to 1 keeps the -1000 row inside the data area, so that row tests a jump back to
        // the very first cell.
        const int target = std::max(1, firstAfterJump + delta);

        setCurrent(axis, target);

        QVERIFY(fullyVisible(axis, target));
        if (atLeftEdge) {
            QCOMPARE(first(axis), target);
            QCOMPARE(lo(axis, rectOf(axis, target)), fixedSize(axis));
        } else {
            QCOMPARE(first(axis), firstAfterJump);
        }
    }

    // Shrinking past the current cell clamps it to count - 1: a count of 8 gives 7, and a count of
    // 40 gives 39. A count of 2 leaves only data cell 1. Growing keeps the current cell where it
    // was.
    void changingTheCountKeepsTheCurrentCellInside_data()
    {
        QTest::addColumn<int>("axis");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("newCount");
        QTest::addColumn<int>("expected");
        for (int axis : {kCols, kRows}) {
            const QString a = axisName(axis) + QStringLiteral(": ");
            QTest::newRow(qPrintable(a + "shrink below the current")) << axis << 40 << 8 << 7;
            QTest::newRow(qPrintable(a + "shrink onto the current's own")) << axis << 40 << 40 << 39;
            QTest::newRow(qPrintable(a + "shrink, current still inside")) << axis << 5 << 8 << 5;
            QTest::newRow(qPrintable(a + "grow")) << axis << 40 << 100 << 40;
            QTest::newRow(qPrintable(a + "down to the minimum")) << axis << 40 << 2 << 1;
        }
    }
    // A count change moves the current cell silently, with no clicked. It must also leave it
    // visible and leave no empty room past the last cell, which the final check on first + visible
    // tests.
    void changingTheCountKeepsTheCurrentCellInside()
    {
        QFETCH(int, axis);
        QFETCH(int, start);
        QFETCH(int, newCount);
        QFETCH(int, expected);
        QVERIFY(setUpGrid(60, 60));
        setCurrent(axis, start);
        QSignalSpy clicked(g.get(), &BoardGrid::clicked);

        setCount(axis, newCount);

        QCOMPARE(current(axis), expected);
        QCOMPARE(clicked.count(), 0);
        QVERIFY(fullyVisible(axis, expected));
        QVERIFY(first(axis) + (axis == kCols ? g->visibleColCount() : g->visibleRowCount())
                <= newCount);
    }

    // With a single column only the fixed one exists. The current column becomes 0, setCol is
    // ignored, and nothing but window colour is painted where data would be. Growing to 4 columns
    // restores current column 1, still without clicked.
    void aSingleColumnOrRowLeavesNoCurrentCell()
    {
        QVERIFY(setUpGrid(5, 5));
        g->setCol(3);
        QSignalSpy clicked(g.get(), &BoardGrid::clicked);
        g->setColCount(1);
        QCOMPARE(g->col(), 0);
        g->setCol(2);
        QCOMPARE(g->col(), 0);
        QCOMPARE(g->pixelAt(QPoint(kW + 10, 10)), g->palette().color(QPalette::Window));
        g->setColCount(4);
        QCOMPARE(g->col(), 1);
        QCOMPARE(clicked.count(), 0);
    }

    void leftClickEmitsOnceOnRelease_data()
    {
        QTest::addColumn<int>("col");
        QTest::addColumn<int>("row");
        QTest::newRow("another cell") << 3 << 4;
        QTest::newRow("the current cell") << 1 << 1;
        // The press scrolls it in; the release still answers that press once.
        QTest::newRow("partly visible cell") << -1 << 2;
    }
    // The press alone moves and scrolls the current cell. clicked comes only on the release,
    // exactly once, and the current cell stays at the cell that was pressed.
    void leftClickEmitsOnceOnRelease()
    {
        QFETCH(int, col);
        QFETCH(int, row);
        QVERIFY(setUpGrid(30, 30));
        if (col < 0) {
            col = g->leftCol() + g->visibleColCount();
            QVERIFY(!g->cellRect(col, row).isNull());
            QVERIFY(!fullyVisible(kCols, col));
        }
        const QPoint at = centre(col, row);
        QSignalSpy clicked(g.get(), &BoardGrid::clicked);

        QTest::mousePress(g->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(g->col(), col);
        QCOMPARE(g->row(), row);
        QVERIFY(currentFullyVisible());
        QCOMPARE(clicked.count(), 0);

        QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(g->col(), col);
        QCOMPARE(g->row(), row);
    }

    void clickOnFixedCellsDoesNothing_data()
    {
        QTest::addColumn<int>("col");
        QTest::addColumn<int>("row");
        QTest::newRow("header row") << 3 << 0;
        QTest::newRow("fixed column") << 0 << 3;
        QTest::newRow("corner") << 0 << 0;
    }
    // Header row, fixed column and corner ignore both clicks and double-clicks. The current cell
    // (2,2) stays and no signal fires.
    void clickOnFixedCellsDoesNothing()
    {
        QFETCH(int, col);
        QFETCH(int, row);
        QVERIFY(setUpGrid(30, 30));
        g->setCol(2);
        g->setRow(2);
        QSignalSpy clicked(g.get(), &BoardGrid::clicked);
        QSignalSpy doubled(g.get(), &BoardGrid::doubleClicked);

        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, centre(col, row));
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, centre(col, row));

        QCOMPARE(g->col(), 2);
        QCOMPARE(g->row(), 2);
        QCOMPARE(clicked.count(), 0);
        QCOMPARE(doubled.count(), 0);
    }

    void doubleClick_data()
    {
        QTest::addColumn<int>("col");
        QTest::addColumn<bool>("secondPress");
        QTest::addColumn<QStringList>("expected");
        // Qt widgets see press, release, double-click, release; a second
        // press before the double-click must not change the outcome.
        QTest::newRow("data cell") << 3 << false << QStringList{"click", "double"};
        QTest::newRow("data cell, second press") << 3 << true << QStringList{"click", "double"};
        QTest::newRow("current cell") << 1 << false << QStringList{"click", "double"};
        // The first press scrolls another cell under the mouse: no double-click
        // on a cell whose click was never seen, it counts as a click of its own.
        QTest::newRow("partly visible cell") << -1 << false << QStringList{"click", "click"};
    }
    // underMouse is read after the first click because that click may have scrolled a different
    // cell under the pointer. The current cell must end on that cell. In the partly visible case
    // the double-click then counts as a plain click.
    void doubleClick()
    {
        QFETCH(int, col);
        QFETCH(bool, secondPress);
        QFETCH(QStringList, expected);
        QVERIFY(setUpGrid(30, 30));
        if (col < 0)
            col = g->leftCol() + g->visibleColCount();
        const QPoint at = centre(col, 2);
        QStringList events;
        connect(g.get(), &BoardGrid::clicked, this, [&] { events << "click"; });
        connect(g.get(), &BoardGrid::doubleClicked, this, [&] { events << "double"; });
        QWidget* vp = g->viewport();

        QTest::mousePress(vp, Qt::LeftButton, {}, at);
        QTest::mouseRelease(vp, Qt::LeftButton, {}, at);
        QCOMPARE(events, QStringList{"click"});
        const QPoint afterFirst(g->col(), g->row());
        QCOMPARE(afterFirst, QPoint(col, 2));
        const QPoint underMouse = g->cellAt(at);
        if (secondPress)
            QTest::mousePress(vp, Qt::LeftButton, {}, at);
        QTest::mouseDClick(vp, Qt::LeftButton, {}, at);
        QTest::mouseRelease(vp, Qt::LeftButton, {}, at);

        QCOMPARE(events, expected);
        QCOMPARE(QPoint(g->col(), g->row()), underMouse);
    }

    void rightClickRequestsAMenuWithoutMoving_data()
    {
        QTest::addColumn<int>("col");
        QTest::addColumn<int>("row");
        QTest::newRow("data cell") << 4 << 3;
        QTest::newRow("header") << 4 << 0;
    }
    // A right click emits contextMenuRequested once, carrying the global position. It leaves the
    // current cell and emits no clicked, even on the header.
    void rightClickRequestsAMenuWithoutMoving()
    {
        QFETCH(int, col);
        QFETCH(int, row);
        QVERIFY(setUpGrid(30, 30));
        g->setCol(2);
        g->setRow(2);
        QSignalSpy clicked(g.get(), &BoardGrid::clicked);
        QSignalSpy menu(g.get(), &BoardGrid::contextMenuRequested);
        const QPoint at = centre(col, row);

        QTest::mouseClick(g->viewport(), Qt::RightButton, {}, at);

        QCOMPARE(g->col(), 2);
        QCOMPARE(g->row(), 2);
        QCOMPARE(clicked.count(), 0);
        QCOMPARE(menu.count(), 1);
        QCOMPARE(menu.at(0).at(0).toPoint(), g->viewport()->mapToGlobal(at));
    }

    // Pressing on (2,2) and dragging to (4,3) selects the range between them. The current cell
    // stays on the press cell (2,2), and clicked comes once. Cells in the range are painted in the
    // highlight colour except the current cell, which stays white.
    void dragSelectsARange()
    {
        QVERIFY(setUpGrid(30, 30));
        QSignalSpy clicked(g.get(), &BoardGrid::clicked);
        QWidget* vp = g->viewport();
        QTest::mousePress(vp, Qt::LeftButton, {}, centre(2, 2));
        QTest::mouseMove(vp, centre(3, 3));
        QTest::mouseMove(vp, centre(4, 3));
        QTest::mouseRelease(vp, Qt::LeftButton, {}, centre(4, 3));

        QCOMPARE(g->selection(), QRect(QPoint(2, 2), QPoint(4, 3)));
        QCOMPARE(QPoint(g->col(), g->row()), QPoint(2, 2));
        QCOMPARE(clicked.count(), 1);
        const QColor highlight = g->palette().color(QPalette::Highlight);
        QCOMPARE(g->pixelAt(g->cellRect(3, 3).topLeft() + QPoint(4, 4)), highlight);
        QCOMPARE(g->pixelAt(g->cellRect(4, 2).topLeft() + QPoint(4, 4)), highlight);
        QCOMPARE(g->pixelAt(g->cellRect(2, 2).topLeft() + QPoint(4, 4)), QColor(255, 255, 255));
        QCOMPARE(g->pixelAt(g->cellRect(5, 3).topLeft() + QPoint(4, 4)), QColor(255, 255, 255));

        // Any move of the current cell drops the range.
        g->setCol(6);
        // Moving the current cell collapses the selection to the single current cell (6,2) and
        // removes the highlight.
        QCOMPARE(g->selection(), QRect(QPoint(6, 2), QPoint(6, 2)));
        QCOMPARE(g->pixelAt(g->cellRect(3, 3).topLeft() + QPoint(4, 4)), QColor(255, 255, 255));
    }

    // Each row gives a start, a key pressed some number of times, the expected end, and how many
    // clicked signals should come. Presses that cannot move any further emit nothing. Example:
    // Right three times from column 28 stops at 29 after one signal.
    void keyboardMovesAndEmitsAtEachStep_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QPoint>("start");
        QTest::addColumn<int>("times");
        QTest::addColumn<QPoint>("end");
        QTest::addColumn<int>("emitted");
        const int ctrl = int(Qt::ControlModifier);
        QTest::newRow("right x3") << int(Qt::Key_Right) << 0 << QPoint(1, 1) << 3 << QPoint(4, 1) << 3;
        QTest::newRow("left") << int(Qt::Key_Left) << 0 << QPoint(3, 2) << 1 << QPoint(2, 2) << 1;
        QTest::newRow("down x2") << int(Qt::Key_Down) << 0 << QPoint(3, 2) << 2 << QPoint(3, 4) << 2;
        QTest::newRow("up") << int(Qt::Key_Up) << 0 << QPoint(3, 2) << 1 << QPoint(3, 1) << 1;
        QTest::newRow("left stops at the data area") << int(Qt::Key_Left) << 0 << QPoint(2, 2) << 3 << QPoint(1, 2) << 1;
        QTest::newRow("up stops at the data area") << int(Qt::Key_Up) << 0 << QPoint(2, 1) << 2 << QPoint(2, 1) << 0;
        QTest::newRow("right stops at the end") << int(Qt::Key_Right) << 0 << QPoint(28, 1) << 3 << QPoint(29, 1) << 1;
        QTest::newRow("right scrolls along") << int(Qt::Key_Right) << 0 << QPoint(1, 1) << 12 << QPoint(13, 1) << 12;
        QTest::newRow("home") << int(Qt::Key_Home) << 0 << QPoint(9, 5) << 1 << QPoint(1, 5) << 1;
        QTest::newRow("end") << int(Qt::Key_End) << 0 << QPoint(3, 5) << 1 << QPoint(29, 5) << 1;
        // Ctrl+Home and Ctrl+End move both axes, to (1,1) and (29,29). Plain Home and End move
        // only the column.
        QTest::newRow("ctrl+home") << int(Qt::Key_Home) << ctrl << QPoint(9, 5) << 1 << QPoint(1, 1) << 1;
        QTest::newRow("ctrl+end") << int(Qt::Key_End) << ctrl << QPoint(3, 5) << 1 << QPoint(29, 29) << 1;
    }
    // Each recorded position differs from the one before, so every signal follows its own step.
    // The last signal reports the final cell, which must also be fully visible.
    void keyboardMovesAndEmitsAtEachStep()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QPoint, start);
        QFETCH(int, times);
        QFETCH(QPoint, end);
        QFETCH(int, emitted);
        QVERIFY(setUpGrid(30, 30));
        g->setCol(start.x());
        g->setRow(start.y());
        QList<QPoint> seen;
        connect(g.get(), &BoardGrid::clicked, this, [&] { seen.append(QPoint(g->col(), g->row())); });

        for (int i = 0; i < times; ++i)
            QTest::keyClick(g.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));

        QCOMPARE(QPoint(g->col(), g->row()), end);
        QCOMPARE(seen.size(), emitted);
        // Each signal follows its own step: all positions differ.
        for (int i = 1; i < seen.size(); ++i)
            QVERIFY(seen[i] != seen[i - 1]);
        if (!seen.isEmpty())
            QCOMPARE(seen.last(), end);
        QVERIFY(currentFullyVisible());
    }

    // PageDown and PageUp move by page(kRows) rows. The final PageUp from row 2 can only reach row
    // 1, yet it still emits, because the row changed. It also brings topRow back to 1.
    void pageKeysMoveByAScreenful()
    {
        QVERIFY(setUpGrid(10, 100));
        g->setRow(2);
        const int step = page(kRows);
        QVERIFY(step >= 3);
        QSignalSpy clicked(g.get(), &BoardGrid::clicked);

        QTest::keyClick(g.get(), Qt::Key_PageDown);
        QCOMPARE(g->row(), 2 + step);
        QCOMPARE(clicked.count(), 1);
        QVERIFY(currentFullyVisible());

        QTest::keyClick(g.get(), Qt::Key_PageUp);
        QCOMPARE(g->row(), 2);
        QCOMPARE(clicked.count(), 2);
        QVERIFY(currentFullyVisible());

        QTest::keyClick(g.get(), Qt::Key_PageUp);
        QCOMPARE(g->row(), 1);
        QCOMPARE(g->topRow(), 1);
        QCOMPARE(clicked.count(), 3);
    }

    // The scroll bar values are one less than leftCol/topRow: bar value 5 gives leftCol 6, because
    // data starts at index 1. Scroll bars and the wheel move only the view, never the current
    // cell, and emit no clicked.
    void scrollBarsAndWheelLeaveTheCurrentCell()
    {
        QVERIFY(setUpGrid(30, 30));
        g->setCol(2);
        g->setRow(2);
        QSignalSpy clicked(g.get(), &BoardGrid::clicked);

        g->horizontalScrollBar()->setValue(5);
        QCOMPARE(g->leftCol(), 6);
        QCOMPARE(g->cellRect(6, 0).left(), kW);
        g->verticalScrollBar()->setValue(7);
        QCOMPARE(g->topRow(), 8);

        const QPoint at = centre(8, 10);
        // A vertical wheel delta of -120 is one notch toward the end, so topRow must grow.
        QWheelEvent wheel(at, g->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(g->viewport(), &wheel);
        QVERIFY(g->topRow() > 8);
        QCOMPARE(g->topRow() - 1, g->verticalScrollBar()->value());

        QCOMPARE(QPoint(g->col(), g->row()), QPoint(2, 2));
        QCOMPARE(clicked.count(), 0);

        // Bars and setters stop where the last cell is fully visible.
        g->horizontalScrollBar()->setValue(g->horizontalScrollBar()->maximum());
        QVERIFY(fullyVisible(kCols, 29));
        QVERIFY(!fullyVisible(kCols, g->leftCol() - 1));
        g->setLeftCol(1);
        g->setLeftCol(1000);
        QCOMPARE(g->leftCol(), 30 - page(kCols));
        g->setTopRow(1000);
        QCOMPARE(g->topRow(), 30 - page(kRows));
        QVERIFY(fullyVisible(kRows, 29));
    }

    void cellGeometry_data()
    {
        QTest::addColumn<int>("col");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("shown");
        QTest::newRow("corner") << 0 << 0 << true;
        QTest::newRow("header of the first visible") << 10 << 0 << true;
        QTest::newRow("fixed column") << 0 << 12 << true;
        QTest::newRow("data") << 11 << 13 << true;
        QTest::newRow("scrolled off to the left") << 9 << 13 << false;
        QTest::newRow("scrolled off to the top") << 11 << 9 << false;
        QTest::newRow("beyond the right edge") << 10 + 8 << 13 << false;
        QTest::newRow("no such column") << 30 << 13 << false;
    }
    // leftCol and topRow are set to 10. With fewer than 8 columns on a page, column 18 lies past
    // the right edge. Example: data (11,13) gives i = 2 and j = 4, an outer rect of
    // (200,160,100,40) and a 99x39 interior.
    void cellGeometry()
    {
        QFETCH(int, col);
        QFETCH(int, row);
        QFETCH(bool, shown);
        QVERIFY(setUpGrid(30, 30));
        QVERIFY(page(kCols) < 8);
        g->setLeftCol(10);
        g->setTopRow(10);

        const QRect r = g->cellRect(col, row);
        if (!shown) {
            QVERIFY(r.isNull());
            return;
        }
        // The interior: the grid line is the cell's last pixel column and row.
        QCOMPARE(r, expectedOuter(col, row).adjusted(0, 0, -1, -1));
        QCOMPARE(r.size(), QSize(kW - 1, kH - 1));
        QCOMPARE(g->cellAt(r.topLeft()), QPoint(col, row));
        // The pixel past the interior's bottom-right corner is the cell's own grid line, so
        // hit-testing maps it back to the same cell.
        QCOMPARE(g->cellAt(r.bottomRight() + QPoint(1, 1)), QPoint(col, row));
    }

    // Narrower or wider scrolling columns: the fixed column and the rows keep
    // their size, hit-testing and painting follow the new width, and the
    // current cell stays where it was as far as it can, in view.
    void dataColumnWidth_data()
    {
        // place 0 puts the current cell at the left edge (leftCol 20). A positive place is that
        // many columns further right. -1 scrolls leftCol to 60, leaving column 20 out of view.
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("place"); // current column, right of leftCol; -1: scrolled out of view
        QTest::newRow("narrower, current at the left edge") << 30 << 0;
        QTest::newRow("narrower, current further in") << 37 << 4;
        QTest::newRow("wider, current at the right edge") << 200 << 5;
        QTest::newRow("wider, current further in") << 150 << 3;
        QTest::newRow("narrower, current out of view") << 30 << -1;
        QTest::newRow("wider, current out of view") << 200 << -1;
    }
    void dataColumnWidth()
    {
        QFETCH(int, width);
        QFETCH(int, place);
        QVERIFY(setUpGrid(100, 30));
        g->setLeftCol(20);
        g->setRow(5);
        const int col = place >= 0 ? 20 + place : 20;
        g->setCol(col);
        if (place < 0)
            g->setLeftCol(60);
        const bool inView = currentFullyVisible();
        QCOMPARE(inView, place >= 0);
        const int x = g->cellRect(col, 5).left();
        QSignalSpy clicked(g.get(), &BoardGrid::clicked);
        QList<QPair<int, int>> drawn;
        // The hook records any row-5 cell painted with a rect that differs from cellRect. The list
        // must stay empty after the width change, so painting follows the new width.
        g->setDrawCell([&](QPainter&, int c, int r, const QRect& rect) {
            if (r == 5 && rect != g->cellRect(c, r))
                drawn.append({c, r});
        });

        // Only the scrolling columns change width. The fixed column keeps kW and the rows keep kH,
        // and the current cell moves neither position nor signal.
        g->setDataColWidth(width);

        QCOMPARE(g->defaultColWidth(), width);
        QCOMPARE(g->fixedColWidth(), kW);
        QCOMPARE(g->defaultRowHeight(), kH);
        QCOMPARE(QPoint(g->col(), g->row()), QPoint(col, 5));
        QCOMPARE(clicked.count(), 0);
        QVERIFY(currentFullyVisible());
        // When the cell was in view and still fits, its new left edge must stay within one new
        // width at or left of the old one, so the view barely shifts.
        if (inView && x + width < g->viewport()->width()) {
            const int now = g->cellRect(col, 5).left();
            QVERIFY2(now <= x && now > x - width, qPrintable(QStringLiteral("%1 -> %2").arg(x).arg(now)));
        }
        QCOMPARE(g->visibleColCount(), (g->viewport()->width() - kW) / width);
        // Geometry: the fixed column, then the days at the new width.
        QCOMPARE(g->cellRect(0, 5), QRect(0, kH * (1 + 5 - g->topRow()), kW - 1, kH - 1));
        for (int c = g->leftCol(); c < g->leftCol() + g->visibleColCount(); ++c) {
            const QRect r = g->cellRect(c, 5);
            QCOMPARE(r, QRect(kW + (c - g->leftCol()) * width, kH * (1 + 5 - g->topRow()), width - 1, kH - 1));
            QCOMPARE(g->cellAt(r.topLeft()), QPoint(c, 5));
            QCOMPARE(g->cellAt(r.bottomRight() + QPoint(1, 0)), QPoint(c, 5));
        }
        // The last pixel column of the fixed strip still hits column 0, on the top data row.
        QCOMPARE(g->cellAt(QPoint(kW - 1, kH)), QPoint(0, g->topRow()));
        // grab() forces a full paint of the viewport, so the draw hook has run before drawn is
        // checked.
        g->viewport()->grab();
        QVERIFY(drawn.isEmpty());
        // A click lands on the cell under the pointer.
        const int target = g->leftCol() + g->visibleColCount() - 1;
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->cellRect(target, 6).center());
        QCOMPARE(QPoint(g->col(), g->row()), QPoint(target, 6));
    }

    void paintsItsOwnCells_data()
    {
        QTest::addColumn<QPoint>("cell");
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<QString>("colour"); // white, button, line
        QTest::newRow("data cell") << QPoint(3, 3) << QPoint(4, 4) << true << "white";
        QTest::newRow("current cell, focused") << QPoint(2, 2) << QPoint(4, 4) << true << "white";
        QTest::newRow("current cell, focused, middle") << QPoint(2, 2) << QPoint(50, 20) << true << "white";
        QTest::newRow("current cell, unfocused") << QPoint(2, 2) << QPoint(4, 4) << false << "white";
        QTest::newRow("cell with text, clear of it") << QPoint(4, 1) << QPoint(90, 4) << true << "white";
        QTest::newRow("header") << QPoint(3, 0) << QPoint(4, 4) << true << "button";
        QTest::newRow("fixed column") << QPoint(0, 3) << QPoint(4, 4) << true << "button";
        QTest::newRow("header grid line") << QPoint(3, 0) << QPoint(kW - 1, 10) << true << "line";
        QTest::newRow("data grid line") << QPoint(3, 3) << QPoint(10, kH - 1) << true << "line";
    }
    // Samples one pixel at an offset into the expected outer rect. The current cell, focused or
    // not, shows plain white at the sampled points, and fixed cells show the palette's button
    // colour. The text in (4,1) leaves its far right side clear.
    void paintsItsOwnCells()
    {
        QFETCH(QPoint, cell);
        QFETCH(QPoint, offset);
        QFETCH(bool, focused);
        QFETCH(QString, colour);
        QVERIFY(setUpGrid(10, 10));
        g->setCell(4, 1, QStringLiteral("Иванов"));
        g->setCell(3, 0, QStringLiteral("01.02.2024"));
        g->setCol(2);
        g->setRow(2);
        if (focused)
            QVERIFY(focusGrid());
        else
            g->clearFocus();
        QCOMPARE(g->hasFocus(), focused);

        const QColor seen = g->pixelAt(expectedOuter(cell.x(), cell.y()).topLeft() + offset);

        const QColor white(255, 255, 255);
        const QColor button = g->palette().color(QPalette::Button);
        if (colour == QLatin1String("white")) {
            QCOMPARE(seen, white);
        } else if (colour == QLatin1String("button")) {
            QCOMPARE(seen, button);
        } else {
            // A grid-line pixel only needs to be darker than the fill of the cell it borders, so
            // the test does not fix the exact line colour.
            const QColor fill = cell.x() == 0 || cell.y() == 0 ? button : white;
            QVERIFY2(seen.lightness() < fill.lightness(), qPrintable(seen.name()));
        }
    }

    // inked counts pixels that differ from the cell's background. Cells start blank, show ink once
    // given text, keep their right half and their first two pixel columns clear (the text is
    // left-aligned with a margin), and go blank again when the text is cleared.
    void drawsTexts()
    {
        QVERIFY(setUpGrid(10, 10));
        const QRect header = g->cellRect(3, 0);
        const QRect data = g->cellRect(4, 2);
        auto inked = [&](const QRect& r, const QColor& background) {
            const QImage img = g->viewport()->grab(r).toImage();
            int n = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    n += img.pixelColor(x, y) != background;
            return n;
        };
        const QColor button = g->palette().color(QPalette::Button);
        QCOMPARE(inked(header, button), 0);
        QCOMPARE(inked(data, QColor(255, 255, 255)), 0);

        g->setCell(3, 0, QStringLiteral("01.02"));
        g->setCell(4, 2, QStringLiteral("101"));
        QCOMPARE(g->cell(3, 0), QStringLiteral("01.02"));
        QVERIFY(inked(header, button) > 0);
        QVERIFY(inked(data, QColor(255, 255, 255)) > 0);
        // Left-aligned with a small margin: the right half stays clear.
        QCOMPARE(inked(header.adjusted(header.width() / 2, 0, 0, 0), button), 0);
        QCOMPARE(inked(QRect(header.topLeft(), QSize(2, header.height())), button), 0);

        g->setCell(4, 2, QString());
        QCOMPARE(inked(data, QColor(255, 255, 255)), 0);
    }

    void drawHookGetsEveryPaintedCell_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::newRow("whole viewport") << QRect();
        // Covers columns 4-5 and rows 6-7 once leftCol is 4 and topRow is 6: x 150..249 spans
        // indices 1-2 and y 50..89 spans indices 1-2.
        QTest::newRow("a corner of four cells") << QRect(150, 50, 100, 40);
        QTest::newRow("header strip") << QRect(0, 0, 800, 10);
        // x 305 falls in index 3 (column 4 + 2 = 6) and y 125 in index 3 (row 6 + 2 = 8), so only
        // cell (6,8) should be drawn.
        QTest::newRow("one cell's interior") << QRect(305, 125, 20, 10);
    }
    // Every cell whose outer rect meets the painted area is passed to the hook exactly once. Its
    // rect equals both cellRect and the interior from expectedOuter, and the painter is clipped to
    // that interior.
    void drawHookGetsEveryPaintedCell()
    {
        QFETCH(QRect, area);
        QVERIFY(setUpGrid(30, 30));
        g->setLeftCol(4);
        g->setTopRow(6);
        if (area.isNull())
            area = g->viewport()->rect();
        struct Call {
            int col, row;
            QRect rect, clip;
        };
        QList<Call> calls;
        g->setDrawCell([&](QPainter& p, int col, int row, const QRect& rect) {
            calls.append({col, row, rect, p.clipBoundingRect().toAlignedRect()});
        });

        g->viewport()->grab(area);

        QSet<QPair<int, int>> expected;
        auto consider = [&](int col, int row) {
            const QRect outer = expectedOuter(col, row);
            if (outer.intersects(area) && outer.intersects(g->viewport()->rect()))
                expected.insert({col, row});
        };
        for (int row = 0; row < 30; ++row) {
            // Only fixed row 0 and rows from topRow on are on screen. Rows above topRow are
            // skipped, so they never enter the expected set.
            if (row != 0 && row < g->topRow())
                continue;
            for (int col = 0; col < 30; ++col) {
                if (col != 0 && col < g->leftCol())
                    continue;
                consider(col, row);
            }
        }
        QSet<QPair<int, int>> got;
        for (const Call& c : std::as_const(calls)) {
            QVERIFY2(!got.contains({c.col, c.row}), "a cell drawn twice");
            got.insert({c.col, c.row});
            const QRect interior = expectedOuter(c.col, c.row).adjusted(0, 0, -1, -1);
            QCOMPARE(c.rect, interior);
            QCOMPARE(c.rect, g->cellRect(c.col, c.row));
            QCOMPARE(c.clip, interior);
        }
        QCOMPARE(got, expected);
        QVERIFY(!got.isEmpty());
    }

    // The hook fills ten pixels beyond the cell on every side. Only the interior turns red, and
    // the grid line, the neighbours and cell (4,2) keep their colours, so the clip confines the
    // hook to its cell.
    void drawHookIsClippedToTheCell()
    {
        QVERIFY(setUpGrid(10, 10));
        const QColor red(255, 0, 0);
        g->setDrawCell([&](QPainter& p, int col, int row, const QRect& rect) {
            if (col == 3 && row == 2)
                p.fillRect(rect.adjusted(-10, -10, 10, 10), red);
        });
        const QRect r = g->cellRect(3, 2);
        QCOMPARE(g->pixelAt(r.topLeft()), red);
        QCOMPARE(g->pixelAt(r.bottomRight()), red);
        QVERIFY(g->pixelAt(r.topRight() + QPoint(1, 0)) != red);
        QVERIFY(g->pixelAt(r.bottomLeft() + QPoint(0, 1)) != red);
        QVERIFY(g->pixelAt(r.topLeft() - QPoint(1, 1)) != red);
        QCOMPARE(g->pixelAt(g->cellRect(4, 2).topLeft() + QPoint(4, 4)), QColor(255, 255, 255));
    }
};

// QTEST_MAIN creates the QApplication that the widget tests need.
QTEST_MAIN(BoardGridTest)
#include "BoardGridTest.moc"
