/*
 * Turns mouse and keyboard gestures on the occupancy board into booking changes. Dragging a band
 * moves it, dragging the edge of its first or last cell stretches it, and dragging over free cells
 * marks days to book; Ctrl shortcuts cut, paste, lengthen, shorten and undo. An event filter on
 * the grid and its viewport drives a mode machine: Idle, then Pressed, then a drag mode, with
 * Cancelled waiting for the release. The prospective place is drawn as a ghost or a mark on a
 * transparent overlay, with a tooltip. Columns map to day numbers through the header row, and
 * cells map to stays through Occupancy, which must follow the bookings dataset first. Writes go
 * through BookingChanger; rights, booking, selection and error guarding come from the Hooks.
 */
#include "board/BoardGestures.h"

#include "board/Occupancy.h"
#include "data/Dataset.h"
#include "platform/AppError.h"
#include "platform/Regional.h"
#include "platform/ui/BoardGrid.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace board {

namespace {

// Where a ghost may go, where it would meet another booking, and the marked days.
const QColor kFreeTint(0, 170, 0, 110);
const QColor kTakenTint(220, 0, 0, 130);
const QColor kMarkTint(40, 90, 230, 90);
const QColor kFreeEdge(0, 120, 0);
const QColor kTakenEdge(170, 0, 0);
const QColor kMarkEdge(20, 50, 170);

// The tint stays clear of the point (Left + 4, Top + 4) of its first cell,
// where the double-click tells a free cell from a booked one.
constexpr int kInset = 6;

// The fields rowOf copies from a stay's dataset row into a BookingRow. A name the dataset lacks is
// left out of the row rather than stored empty.
const char* const kRowColumns[] = {"ID",    "CLIENT", "TEL",    "CORP",    "TURAG",  "VZROS",
                                   "REB6",  "REB12",  "ZALS_ID", "DATE1",  "DATE2",  "PRICE",
                                   "SKIDKA", "OPLATA", "GARANTY", "OTV_ID", "NAME"};

// Returns the day after a stay's last night: the departure, or arrival + 1 when the departure is
// not later. So a stay from 10 to 10 ends at 11 and still holds one night.
int nightsEndDay(int arrival, int departure)
{
    return departure > arrival ? departure : arrival + 1;
}

// Treats both stays as half-open ranges of nights. With 10–12 and 12–14, 10 < 14 holds but 12 < 12
// fails, so a departure day may be another booking's arrival without a clash.
bool shareNightDays(int a1, int d1, int a2, int d2)
{
    return a1 < nightsEndDay(a2, d2) && a2 < nightsEndDay(a1, d1);
}

QDate dateOf(int day)
{
    return data::Dataset::dateOfDayNumber(day);
}

int dayOf(const QDate& date)
{
    return data::Dataset::dayNumber(date);
}

} // namespace

// Drawn over the grid while something is picked up or marked; the pointer goes through it.
class GhostOverlay : public QWidget {
public:
    // One segment of a band: the cell area to fill, its translucent tint, and the colour of its
    // 2-pixel edge.
    struct Piece {
        QRect rect;
        QColor fill;
        QColor edge;
    };

    explicit GhostOverlay(QWidget* parent) : QWidget(parent)
    {
        // Presses, moves and double-clicks pass through to the viewport underneath, so the grid
        // and the event filter keep receiving them while the overlay is shown.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

    void setPieces(std::vector<Piece> pieces)
    {
        m_pieces = std::move(pieces);
        // An empty list hides the overlay, so nothing stays over the grid between gestures.
        setVisible(!m_pieces.empty());
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        for (const Piece& piece : m_pieces) {
            p.fillRect(piece.rect, piece.fill);
            p.setPen(QPen(piece.edge, 2));
            p.setBrush(Qt::NoBrush);
            // Inset by one pixel so the 2-pixel pen lies inside the filled area.
            p.drawRect(piece.rect.adjusted(1, 1, -1, -1));
        }
    }

private:
    std::vector<Piece> m_pieces;
};

// Chooses the Russian plural form from the last digit and the last two digits. 1, 21 and 101 take
// the singular; 2–4 and 22–24 take the "few" form; 11–14 and all other numbers take the "many"
// form. The number keeps its sign, and only the choice of word uses the absolute value.
QString nightsText(int nights)
{
    const int n = std::abs(nights);
    const int last = n % 10;
    const int lastTwo = n % 100;
    const char* word = "ночей";
    if (last == 1 && lastTwo != 11)
        word = "ночь";
    else if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14))
        word = "ночи";
    return QStringLiteral("%1 %2").arg(nights).arg(QString::fromUtf8(word));
}

QString placeText(const QString& roomName, const QDate& arrival, const QDate& departure)
{
    // A stay that leaves the day it arrives still takes that night.
    const int nights = std::max<qint64>(1, arrival.daysTo(departure));
    // Example: a room from the 10th to the 13th gives three nights, and one from the 10th to the
    // 10th gives one.
    return QStringLiteral("%1, %2 – %3, %4")
        .arg(roomName, platform::fixedDateText(arrival), platform::fixedDateText(departure), nightsText(nights));
}

BoardGestures::BoardGestures(platform::BoardGrid* grid, Occupancy& occupancy, const data::Dataset& bookings,
                             BookingChanger& changer, Hooks hooks, QObject* parent)
    : QObject(parent), m_grid(grid), m_occupancy(occupancy), m_bookings(bookings), m_changer(changer),
      m_hooks(std::move(hooks)), m_overlay(new GhostOverlay(grid->viewport()))
{
    // Builds an action owned by this object whose trigger calls the given member command. Only the
    // widget-context actions are attached to the grid.
    auto action = [this](const char* text, const QKeySequence& keys, void (BoardGestures::*command)(),
                         Qt::ShortcutContext context) {
        auto* a = new QAction(QString::fromUtf8(text), this);
        a->setShortcut(keys);
        a->setShortcutContext(context);
        connect(a, &QAction::triggered, this, [this, command] { (this->*command)(); });
        // The shortcuts live on the grid, so typing in the room search box keeps its own.
        if (context == Qt::WidgetShortcut)
            m_grid->addAction(a);
        return a;
    };
    m_cut = action("Вырезать", QKeySequence(Qt::CTRL | Qt::Key_X), &BoardGestures::cut, Qt::WidgetShortcut);
    m_paste = action("Вставить", QKeySequence(Qt::CTRL | Qt::Key_V), &BoardGestures::paste, Qt::WidgetShortcut);
    m_nightMore =
        action("Ночь больше", QKeySequence(Qt::CTRL | Qt::Key_Right), &BoardGestures::nightMore, Qt::WidgetShortcut);
    m_nightLess =
        action("Ночь меньше", QKeySequence(Qt::CTRL | Qt::Key_Left), &BoardGestures::nightLess, Qt::WidgetShortcut);
    m_undo = action("Отменить", QKeySequence(Qt::CTRL | Qt::Key_Z), &BoardGestures::undo, Qt::WindowShortcut);

    // The overlay starts out covering the whole viewport and follows its size through the Resize
    // case of eventFilter.
    m_overlay->setGeometry(m_grid->viewport()->rect());
    // Moves without a button must reach the filter, so hover can show the resize cursor over a
    // band's edge.
    m_grid->viewport()->setMouseTracking(true);
    m_grid->viewport()->installEventFilter(this);
    m_grid->installEventFilter(this);
    // Scrolling changes which day and room each cell holds. The ghost and the mark are therefore
    // rebuilt from the places they store, not left at their old pixels.
    connect(m_grid, &platform::BoardGrid::topLeftChanged, this, [this] {
        if (m_ghost.room)
            setGhost(m_ghost);
        if (m_mark.room)
            setMark(m_mark.room, dayOf(m_mark.first), dayOf(m_mark.last));
    });
    // A click elsewhere carries what was cut along.
    connect(m_grid, &platform::BoardGrid::clicked, this, &BoardGestures::followCut);
    // The undo action follows the changer's undo state as well as the rights.
    connect(&m_changer, &BookingChanger::canUndoChanged, this, &BoardGestures::updateActions);
    m_scroll.setInterval(kScrollMs);
    connect(&m_scroll, &QTimer::timeout, this, &BoardGestures::autoScroll);
    updateActions();
}

BoardGestures::~BoardGestures() = default;

bool BoardGestures::rights() const
{
    // With no rights hook there are no rights, and every gesture and command is off.
    return m_hooks.rights && m_hooks.rights();
}

bool BoardGestures::ready()
{
    // Occupancy has to follow the bookings dataset before any lookup. When it cannot, picking and
    // ghost checks find nothing.
    return m_occupancy.follow(m_bookings);
}

void BoardGestures::applyRights()
{
    // Losing rights drops whatever is held: a drag in progress, the cut row, the ghost, the mark
    // and the edge cursor.
    if (!rights()) {
        if (m_mode != Mode::Idle)
            cancelDrag();
        m_mode = Mode::Idle;
        m_cutRow.reset();
        clearGhost();
        clearMark();
        m_grid->viewport()->unsetCursor();
    }
    updateActions();
}

void BoardGestures::updateActions()
{
    const bool r = rights();
    m_cut->setEnabled(r);
    m_paste->setEnabled(r && m_cutRow.has_value());
    m_nightMore->setEnabled(r);
    m_nightLess->setEnabled(r);
    m_undo->setEnabled(r && m_changer.canUndo());
}

// ---- what is where ---------------------------------------------------------

int BoardGestures::dayOfCol(int col)
{
    // Column 0 holds the room names, so only columns 1 to colCount−1 map to days. The day is read
    // from that column's header cell in row 0.
    if (col < 1 || col >= m_grid->colCount())
        return kNoDay;
    return m_occupancy.headerDay(m_grid->cell(col, 0));
}

int BoardGestures::colOfDay(int day)
{
    // The columns are consecutive days from the first one on.
    const int first = dayOfCol(1);
    if (first == kNoDay || day == kNoDay)
        return -1;
    // Example: column 1 is day 100, so day 103 maps to column 4. Reading column 4's header back
    // rejects the result when it does not hold that day.
    const qint64 col = 1 + qint64(day) - first;
    if (col < 1 || col >= m_grid->colCount() || dayOfCol(int(col)) != day)
        return -1;
    return int(col);
}

const Stay* BoardGestures::pickAt(int room, int day)
{
    // A day without a column, or a board that cannot follow the bookings, picks nothing.
    if (day == kNoDay || !ready())
        return nullptr;
    try {
        const Stay* drawn = m_occupancy.drawnAt(room, m_grid->cell(colOfDay(day), 0));
        if (!drawn)
            return nullptr;
        // On a day where one stay leaves and another arrives, the arriving stay with a manager
        // colour is preferred over whatever is drawn there. A press on that cell therefore takes
        // the new band.
        for (const Stay* s : m_occupancy.covering(room, day))
            if (s->arrival == day && m_occupancy.colors().hasColor(s->manager))
                return s;
        return drawn;
    } catch (const platform::AppError&) {
        // colours that cannot be read: the painting reports them, nothing is picked
        return nullptr;
    }
}

bool BoardGestures::drawnFree(int room, int day)
{
    if (day == kNoDay || !ready())
        return false;
    try {
        // Free means nothing is drawn in the cell. A day without a column, a board that is not
        // ready and an unreadable colour all count as not free, so marks and free runs stop there.
        return !m_occupancy.drawnAt(room, m_grid->cell(colOfDay(day), 0));
    } catch (const platform::AppError&) {
        return false;
    }
}

BoardGestures::Hit BoardGestures::hitAt(const QPoint& pos)
{
    Hit hit;
    const QPoint cell = m_grid->cellAt(pos);
    hit.col = cell.x();
    hit.row = cell.y();
    // A press on the header row or the room column returns a hit with no day and no stay.
    if (hit.col < 1 || hit.row < 1)
        return hit;
    hit.day = dayOfCol(hit.col);
    if (hit.day == kNoDay) {
        hit.col = -1;
        return hit;
    }
    hit.stay = pickAt(hit.row, hit.day);
    if (!hit.stay)
        return hit;
    const QRect rect = m_grid->cellRect(hit.col, hit.row);
    const auto gripped = [&](bool start) -> const Stay* {
        for (const Stay* s : m_occupancy.covering(hit.row, hit.day))
            if ((start ? s->arrival : s->departure) == hit.day && m_occupancy.colors().hasColor(s->manager))
                return s;
        return nullptr;
    };
    try {
        // Within kEdgePx of a cell's left edge on a stay's arrival day, the hit grips the stay's
        // start. Within kEdgePx of the right edge on its departure day, it grips the end. Anywhere
        // else, or when no coloured stay begins or ends there, it stays a plain hit on the picked
        // stay.
        if (pos.x() - rect.left() < kEdgePx) {
            if (const Stay* s = gripped(true)) {
                hit.stay = s;
                hit.grip = Grip::Start;
            }
        } else if (rect.right() - pos.x() < kEdgePx) {
            if (const Stay* s = gripped(false)) {
                hit.stay = s;
                hit.grip = Grip::End;
            }
        }
    } catch (const platform::AppError&) {
    }
    return hit;
}

BookingRow BoardGestures::rowOf(const Stay& stay) const
{
    BookingRow row;
    for (const char* column : kRowColumns) {
        const int index = m_bookings.fieldIndex(QLatin1String(column));
        if (index >= 0)
            row.insert(QLatin1String(column), m_bookings.textAt(stay.row, index));
    }
    return row;
}

std::pair<int, int> BoardGestures::freeRun(int room, int day)
{
    int first = day;
    int last = day;
    // Example: a press on day 10, with days 8 to 12 free and day 13 booked, gives {8, 12}. The run
    // also stops at the first or last day that has a column.
    while (colOfDay(first - 1) >= 1 && drawnFree(room, first - 1))
        --first;
    while (colOfDay(last + 1) >= 1 && drawnFree(room, last + 1))
        ++last;
    return {first, last};
}

// ---- events ----------------------------------------------------------------

bool BoardGestures::eventFilter(QObject* watched, QEvent* event)
{
    // Only viewport events drive the gestures. Returning true keeps the event from the viewport,
    // and so from the grid.
    if (watched == m_grid->viewport()) {
        switch (event->type()) {
        case QEvent::Resize:
            m_overlay->setGeometry(m_grid->viewport()->rect());
            break;
        case QEvent::MouseButtonPress:
            return mousePress(static_cast<QMouseEvent*>(event));
        case QEvent::MouseMove:
            return mouseMove(static_cast<QMouseEvent*>(event));
        case QEvent::MouseButtonRelease:
            return mouseRelease(static_cast<QMouseEvent*>(event));
        case QEvent::ToolTip:
            // The ghost's own tooltip stays while something is held.
            if ((m_mode != Mode::Idle && m_mode != Mode::Pressed) || m_cutRow || m_mark.room) {
                showTip();
                return true;
            }
            break;
        case QEvent::MouseButtonDblClick:
            // A double-click never starts a drag.
            m_mode = Mode::Idle;
            break;
        case QEvent::Leave:
            if (m_mode == Mode::Idle)
                m_grid->viewport()->unsetCursor();
            break;
        default:
            break;
        }
        return false;
    }
    if (watched == m_grid && event->type() == QEvent::KeyPress)
        return keyPress(static_cast<QKeyEvent*>(event));
    // Losing focus mid-drag cancels the drag, except while a popup window is active.
    if (watched == m_grid && event->type() == QEvent::FocusOut && m_mode != Mode::Idle &&
        QApplication::activePopupWidget() == nullptr)
        cancelDrag();
    return false;
}

bool BoardGestures::mousePress(QMouseEvent* event)
{
    // Any other button during a drag drops the drag and is swallowed. In Idle or Pressed it goes
    // to the grid untouched.
    if (event->button() != Qt::LeftButton) {
        if (m_mode != Mode::Idle && m_mode != Mode::Pressed) {
            // Another button during a drag drops it.
            cancelDrag();
            return true;
        }
        return false;
    }
    // Every left press starts from Idle and clears the mark, so a pending mark never outlives a
    // new click.
    m_mode = Mode::Idle;
    clearMark();
    // Without rights, or with a modifier held, the grid handles the press alone and no gesture
    // starts.
    if (!rights() || event->modifiers() != Qt::NoModifier)
        return false;
    const QPoint pos = event->position().toPoint();
    const Hit hit = hitAt(pos);
    if (hit.col < 1 || hit.row < 1)
        return false;
    // Records what the press hit. Its grip and whether it was booked decide the drag mode once the
    // pointer has moved far enough.
    m_press = {hit.col, hit.row, hit.day, hit.grip, hit.stay != nullptr};
    m_pressPos = pos;
    m_dragRow.reset();
    if (hit.stay) {
        m_dragRow = rowOf(*hit.stay);
        m_from = {hit.row, dateOf(hit.stay->arrival), dateOf(hit.stay->departure)};
        // Example: pressing on day 12 of a stay that arrives on day 10 gives an offset of 2. While
        // moving, the ghost then arrives two days before the day under the pointer.
        m_grabOffset = hit.day - hit.stay->arrival;
    }
    m_mode = Mode::Pressed;
    // The grid takes the press as ever: the cell becomes current.
    return false;
}

bool BoardGestures::mouseMove(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (!(event->buttons() & Qt::LeftButton)) {
        hover(pos);
        return false;
    }
    switch (m_mode) {
    case Mode::Idle:
        return false;
    case Mode::Cancelled:
        return true;
    case Mode::Pressed:
        // Moves shorter than the start-drag distance are swallowed, and the press stays a possible
        // click.
        if ((pos - m_pressPos).manhattanLength() < QApplication::startDragDistance())
            return true;
        // The drag mode comes from the press: a start or end grip stretches, a booked cell moves,
        // and a free cell marks days.
        if (m_press.grip == Grip::Start)
            m_mode = Mode::StretchingStart;
        else if (m_press.grip == Grip::End)
            m_mode = Mode::StretchingEnd;
        else if (m_press.booked)
            m_mode = Mode::Moving;
        else {
            m_mode = Mode::Marking;
            m_run = freeRun(m_press.row, m_press.day);
        }
        // Marking keeps the normal cursor; moving shows the closed hand, and stretching shows the
        // horizontal resize cursor.
        if (m_mode == Mode::Moving)
            m_grid->viewport()->setCursor(Qt::ClosedHandCursor);
        else if (m_mode != Mode::Marking)
            m_grid->viewport()->setCursor(Qt::SizeHorCursor);
        track(pos);
        return true;
    default:
        track(pos);
        return true;
    }
}

bool BoardGestures::mouseRelease(QMouseEvent* event)
{
    // Other buttons are swallowed only while a drag, or its cancellation, is under way.
    if (event->button() != Qt::LeftButton)
        return m_mode != Mode::Idle && m_mode != Mode::Pressed;
    switch (m_mode) {
    case Mode::Idle:
        return false;
    case Mode::Pressed:
        // Within the drag distance: a click, the grid's own.
        m_mode = Mode::Idle;
        return false;
    case Mode::Cancelled:
        // Nothing was changed: the release selects the pressed cell, as a click does.
        m_mode = Mode::Idle;
        hover(event->position().toPoint());
        return false;
    default: {
        // Tracks the release point first, so the place applied is the one under the pointer at
        // release.
        track(event->position().toPoint());
        const bool acted = finishDrag();
        // Now that the mode is Idle, resets the cursor for whatever lies under the pointer.
        hover(event->position().toPoint());
        // A drag that changed nothing ends as a click on the pressed cell.
        return acted;
    }
    }
}

void BoardGestures::hover(const QPoint& pos)
{
    // Hover sets the cursor only in Idle; during a press or a drag, the drag code sets it.
    if (m_mode != Mode::Idle)
        return;
    QWidget* viewport = m_grid->viewport();
    if (!rights()) {
        viewport->unsetCursor();
        return;
    }
    const Hit hit = hitAt(pos);
    if (hit.grip != Grip::None)
        viewport->setCursor(Qt::SizeHorCursor);
    else
        viewport->unsetCursor();
}

void BoardGestures::track(const QPoint& pos)
{
    // Stored so autoScroll can replay the last position after the board has scrolled.
    m_lastPos = pos;
    const QWidget* viewport = m_grid->viewport();
    // The days begin after the rooms' column, whatever the days' width.
    const int w = m_grid->fixedColWidth();
    const int h = m_grid->defaultRowHeight();
    // Resting near an edge of the days scrolls the board that way.
    constexpr int zone = 12;
    // The horizontal scroll zones are 12 pixels wide, one at the viewport's right edge and one
    // just right of the rooms column. Example: in a viewport 800 pixels wide, x = 790 scrolls one
    // day on.
    int step = 0;
    if (pos.x() >= viewport->width() - zone)
        step = 1;
    else if (pos.x() >= w && pos.x() < w + zone)
        step = -1;
    int rowStep = 0;
    // Only a move can change the room, so only then do 6-pixel zones at the bottom and just below
    // the header row scroll the rows.
    if (m_mode == Mode::Moving) {
        if (pos.y() >= viewport->height() - zone / 2)
            rowStep = 1;
        else if (pos.y() >= h && pos.y() < h + zone / 2)
            rowStep = -1;
    }
    m_scrollStep = QPoint(step, rowStep);
    // The timer runs while the pointer rests in a zone, so autoScroll keeps stepping without
    // further moves; it stops as soon as the pointer leaves.
    if (step || rowStep) {
        if (!m_scroll.isActive())
            m_scroll.start();
    } else {
        m_scroll.stop();
    }

    const QPoint cell = m_grid->cellAt(pos);
    // The header row and the room column give no day.
    const int day = cell.x() >= 1 && cell.y() >= 1 ? dayOfCol(cell.x()) : kNoDay;
    switch (m_mode) {
    case Mode::Moving: {
        if (day == kNoDay) {
            clearGhost();
            break;
        }
        // Example: a stay from 10 to 13 gripped at offset 1 and held over day 20 gives a ghost
        // from 19 to 22, in the row under the pointer, with its length kept.
        const QDate arrival = dateOf(day - m_grabOffset);
        setGhost({cell.y(), arrival, arrival.addDays(m_from.arrival.daysTo(m_from.departure))});
        break;
    }
    case Mode::StretchingStart:
    case Mode::StretchingEnd: {
        if (day == kNoDay) {
            clearGhost();
            break;
        }
        const QDate at = dateOf(day);
        Place place = m_from;
        // The end never moves before the arrival, nor the start past the departure. Stretching the
        // start of 10–13 to day 15 gives 13–13.
        if (m_mode == Mode::StretchingEnd)
            place.departure = std::max(at, m_from.arrival);
        else
            place.arrival = std::min(at, m_from.departure);
        setGhost(place);
        break;
    }
    case Mode::Marking: {
        // Along the pressed row only, over its free days.
        const int col = m_grid->cellAt(QPoint(pos.x(), m_grid->cellRect(m_press.col, m_press.row).center().y())).x();
        // The day is read from the pointer's column at the height of the pressed row, so vertical
        // motion never changes the row.
        int to = col >= 1 ? dayOfCol(col) : kNoDay;
        // Outside the day columns, a pointer left of them snaps to the run's first day; anywhere
        // else it falls back to the pressed day.
        if (to == kNoDay)
            to = pos.x() < w ? m_run.first : m_press.day;
        // The mark stays inside the free run. With a run of 8–12 and a press on day 10, a pointer
        // over day 14 marks 10 to 12.
        to = std::clamp(to, m_run.first, m_run.second);
        setMark(m_press.row, std::min(m_press.day, to), std::max(m_press.day, to));
        break;
    }
    default:
        return;
    }
    showTip();
}

void BoardGestures::autoScroll()
{
    // The timer stops itself once no drag is going on.
    if (m_mode != Mode::Moving && m_mode != Mode::StretchingStart && m_mode != Mode::StretchingEnd &&
        m_mode != Mode::Marking) {
        m_scroll.stop();
        return;
    }
    if (m_scrollStep.x())
        m_grid->setLeftCol(m_grid->leftCol() + m_scrollStep.x());
    if (m_scrollStep.y())
        m_grid->setTopRow(m_grid->topRow() + m_scrollStep.y());
    // The cells under the resting pointer have changed, so the ghost or the mark is recomputed for
    // them.
    track(m_lastPos);
}

bool BoardGestures::finishDrag()
{
    m_scroll.stop();
    QToolTip::hideText();
    const Mode mode = m_mode;
    // The mode is already Idle before any hook runs.
    m_mode = Mode::Idle;
    if (mode == Mode::Marking) {
        const Mark mark = m_mark;
        clearMark();
        // A mark ends by handing its room and days to the booking hook, run through the hooks'
        // guard.
        if (!mark.room || !m_hooks.book)
            return false;
        m_hooks.guarded([&] { m_hooks.book(mark.room, mark.first, mark.last); });
        return true;
    }
    const Place to = m_ghost;
    clearGhost();
    // Nothing is applied when the ghost has left the board, sits where the booking already was, or
    // the press was on a free cell.
    if (!to.room || to == m_from || !m_dragRow)
        return false;
    apply(*m_dragRow, to);
    return true;
}

void BoardGestures::cancelDrag()
{
    m_scroll.stop();
    QToolTip::hideText();
    const bool marking = m_mode == Mode::Marking;
    // The release still to come ends it.
    m_mode = Mode::Cancelled;
    if (marking)
        clearMark();
    else
        clearGhost();
    m_grid->viewport()->unsetCursor();
}

bool BoardGestures::keyPress(QKeyEvent* event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    // Each press of Escape undoes one thing: first a drag, then a pending cut, then a mark. With
    // none of these, the grid gets the key.
    if (key == Qt::Key_Escape) {
        if (m_mode != Mode::Idle && m_mode != Mode::Pressed && m_mode != Mode::Cancelled) {
            cancelDrag();
            return true;
        }
        if (m_cutRow) {
            m_cutRow.reset();
            clearGhost();
            QToolTip::hideText();
            updateActions();
            return true;
        }
        if (m_mark.room) {
            clearMark();
            return true;
        }
        return false;
    }
    if (m_mode != Mode::Idle && m_mode != Mode::Pressed)
        return true; // the keys wait while the mouse drags
    // Enter clears a pending mark in any case; the booking hook runs only with rights.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && mods == Qt::NoModifier && m_mark.room) {
        const Mark mark = m_mark;
        clearMark();
        if (rights() && m_hooks.book)
            m_hooks.guarded([&] { m_hooks.book(mark.room, mark.first, mark.last); });
        return true;
    }
    const bool arrow = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
    // Shift with an arrow marks free days along the current row. The keypad modifier is masked
    // out, so keypad arrows act the same.
    if (arrow && mods == Qt::ShiftModifier && rights()) {
        if (key == Qt::Key_Up || key == Qt::Key_Down)
            return m_mark.room != 0; // a mark stays in its row
        const int room = m_grid->row();
        const int day = dayOfCol(m_grid->col());
        // A new mark starts at the current cell, which becomes its anchor, and is limited to the
        // free run around that cell.
        if (!m_mark.room || m_mark.room != room) {
            // From a booked cell it is a plain move.
            if (!drawnFree(room, day))
                return false;
            m_markAnchor = day;
            m_run = freeRun(room, day);
            setMark(room, day, day);
        }
        // Example: with anchor 10 and run 8–12, Shift+Right twice marks 10 to 12. A third press
        // goes no further but is still swallowed.
        const int to = day + (key == Qt::Key_Right ? 1 : -1);
        if (to < m_run.first || to > m_run.second)
            return true;
        // The current cell moves with the mark's end and is shown as ever.
        m_grid->setCol(colOfDay(to));
        setMark(room, std::min(m_markAnchor, to), std::max(m_markAnchor, to));
        showTip();
        return true;
    }
    // Any other navigation key drops the mark before the grid moves.
    if (m_mark.room && (arrow || key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Home ||
                        key == Qt::Key_End))
        clearMark();
    return false;
}

// ---- what is shown while dragging ----------------------------------------------

void BoardGestures::setGhost(const Place& place)
{
    // The place is stored even when it cannot be drawn, so a later scroll or redraw can show it.
    m_ghost = place;
    m_ghostTaken = false;
    std::vector<GhostOverlay::Piece> pieces;
    if (!place.room || !ready()) {
        m_overlay->setPieces({});
        return;
    }
    const int idColumn = m_bookings.fieldIndex(QStringLiteral("ID"));
    // The booking itself is no obstacle to its own new place.
    const std::optional<BookingRow>& held = m_cutRow ? m_cutRow : m_dragRow;
    // The held row is the cut row if there is one, otherwise the dragged row. Stays with its ID
    // are skipped, so moving a booking by one day does not clash with itself.
    const QString ignoreId = held ? held->value(QStringLiteral("ID")) : QString();
    const int a = dayOf(place.arrival);
    const int d = dayOf(place.departure);
    // Covers the arrival through the departure inclusive; the departure cell ends the band.
    for (int day = a; day <= d; ++day) {
        bool taken = false;
        for (const Stay* s : m_occupancy.covering(place.room, day)) {
            if (idColumn >= 0 && m_bookings.textAt(s->row, idColumn) == ignoreId)
                continue;
            // A day turns red when another stay covering it shares a night with the whole ghost
            // range. m_ghostTaken records whether any day was red.
            if (shareNightDays(a, d, s->arrival, s->departure))
                taken = true;
        }
        m_ghostTaken = m_ghostTaken || taken;
        const int col = colOfDay(day);
        const QRect rect = col >= 1 ? m_grid->cellRect(col, place.room) : QRect();
        // Days without a column are left out of the drawing but still count toward m_ghostTaken.
        if (rect.isNull())
            continue;
        // Joined across the grid lines into one band.
        QRect piece = rect.adjusted(day == a ? kInset : 0, kInset, day == d ? -2 : 1, -3);
        pieces.push_back({piece, taken ? kTakenTint : kFreeTint, taken ? kTakenEdge : kFreeEdge});
    }
    m_overlay->setPieces(std::move(pieces));
}

void BoardGestures::clearGhost()
{
    m_ghost = Place();
    m_ghostTaken = false;
    // The overlay is only emptied when no mark is held.
    if (!m_mark.room)
        m_overlay->setPieces({});
}

void BoardGestures::setMark(int room, int first, int last)
{
    m_mark = {room, dateOf(first), dateOf(last)};
    std::vector<GhostOverlay::Piece> pieces;
    // The same band shape as the ghost, in the mark's colours, from the first day to the last
    // inclusive.
    for (int day = first; day <= last; ++day) {
        const int col = colOfDay(day);
        const QRect rect = col >= 1 ? m_grid->cellRect(col, room) : QRect();
        if (!rect.isNull())
            pieces.push_back({rect.adjusted(day == first ? kInset : 0, kInset, day == last ? -2 : 1, -3), kMarkTint,
                              kMarkEdge});
    }
    m_overlay->setPieces(std::move(pieces));
}

void BoardGestures::clearMark()
{
    if (!m_mark.room)
        return;
    m_mark = Mark();
    if (!m_ghost.room)
        m_overlay->setPieces({});
}

QString BoardGestures::ghostText() const
{
    // The ghost takes precedence over the mark. The room's name is the text in column 0 of its
    // row.
    if (m_ghost.room)
        return placeText(m_grid->cell(0, m_ghost.room), m_ghost.arrival, m_ghost.departure);
    if (m_mark.room)
        return placeText(m_grid->cell(0, m_mark.room), m_mark.first, m_mark.last);
    return QString();
}

void BoardGestures::showTip()
{
    const QString text = ghostText();
    if (text.isEmpty()) {
        QToolTip::hideText();
        return;
    }
    QPoint at = m_lastPos;
    // Idle means a keyboard or cut gesture, so the tip goes beside the current cell rather than at
    // the last pointer position.
    if (m_mode == Mode::Idle) {
        // From the keyboard: beside the current cell.
        const QRect cell = m_grid->cellRect(m_grid->col(), m_grid->row());
        at = cell.isNull() ? QPoint() : cell.bottomLeft();
    }
    // The offset keeps the tip from sitting under the pointer.
    QToolTip::showText(m_grid->viewport()->mapToGlobal(at + QPoint(12, 16)), text, m_grid->viewport());
}

// ---- the commands ------------------------------------------------------------

void BoardGestures::followCut()
{
    // Places the cut booking's ghost at the current cell, with its original length. This runs
    // after cut and on every grid click.
    if (!m_cutRow)
        return;
    const int day = dayOfCol(m_grid->col());
    if (day == kNoDay) {
        clearGhost();
        return;
    }
    const QDate arrival = dateOf(day);
    setGhost({m_grid->row(), arrival, arrival.addDays(m_from.arrival.daysTo(m_from.departure))});
    showTip();
}

void BoardGestures::cut()
{
    if (!rights())
        return;
    const Stay* stay = pickAt(m_grid->row(), dayOfCol(m_grid->col()));
    if (!stay)
        return;
    // Keeps the row and its original place; nothing in the data changes until paste.
    m_cutRow = rowOf(*stay);
    m_from = {m_grid->row(), dateOf(stay->arrival), dateOf(stay->departure)};
    clearMark();
    followCut();
    updateActions();
}

void BoardGestures::paste()
{
    if (!rights() || !m_cutRow)
        return;
    const Place to = m_ghost;
    const BookingRow shown = *m_cutRow;
    // The cut ends before the change is applied, so even a failed change leaves nothing held.
    m_cutRow.reset();
    clearGhost();
    QToolTip::hideText();
    updateActions();
    // Pasting onto the original place, or with the ghost off the board, changes nothing.
    if (to.room && !(to == m_from))
        apply(shown, to);
}

void BoardGestures::nightMore()
{
    changeNights(1);
}

void BoardGestures::nightLess()
{
    changeNights(-1);
}

void BoardGestures::changeNights(int days)
{
    if (!rights())
        return;
    const int col = m_grid->col();
    const int row = m_grid->row();
    // Example: a stay from 10 to 13 becomes 10–14 with +1 or 10–12 with −1. A stay from 10 to 10
    // with −1 would end before its arrival and is left alone.
    const Stay* stay = pickAt(row, dayOfCol(col));
    // Never past its arrival.
    if (!stay || stay->departure + days < stay->arrival)
        return;
    const BookingRow shown = rowOf(*stay);
    const Place to{row, dateOf(stay->arrival), dateOf(stay->departure + days)};
    // The current cell stays, so the key can be pressed again.
    m_hooks.guarded([&] { m_changer.change(shown, to); });
    // Reselects the same cell after the change, whether or not the change succeeded.
    m_hooks.guarded([&] { m_hooks.select(col, row); });
}

void BoardGestures::undo()
{
    if (!rights() || !m_changer.canUndo())
        return;
    SaveOutcome outcome = SaveOutcome::Failed;
    // The outcome stays Failed when the guard caught an error.
    m_hooks.guarded([&] { outcome = m_changer.undo(); });
    // A saved undo jumps to the restored place; otherwise the current cell is reselected, showing
    // the board as stored.
    if (outcome == SaveOutcome::Saved)
        showPlace(m_changer.lastRestored());
    else
        m_hooks.guarded([&] { m_hooks.select(m_grid->col(), m_grid->row()); });
}

void BoardGestures::apply(const BookingRow& shown, const Place& to)
{
    SaveOutcome outcome = SaveOutcome::Failed;
    // The outcome stays Failed when the guard caught an error, and the board then shows the
    // booking where it is stored.
    m_hooks.guarded([&] { outcome = m_changer.change(shown, to); });
    if (outcome == SaveOutcome::Saved)
        showPlace(to);
    else
        // Nothing written: the band is shown where it is stored.
        m_hooks.guarded([&] { m_hooks.select(m_grid->col(), m_grid->row()); });
}

void BoardGestures::showPlace(const Place& place)
{
    const int col = colOfDay(dayOf(place.arrival));
    // Both the arrival's column and the room's row must be on the board; otherwise the current
    // cell is reselected.
    const bool onBoard = col >= 1 && place.room >= 1 && place.room < m_grid->rowCount();
    m_hooks.guarded([&] {
        if (onBoard)
            m_hooks.select(col, place.room);
        else
            m_hooks.select(m_grid->col(), m_grid->row());
    });
}

} // namespace board
