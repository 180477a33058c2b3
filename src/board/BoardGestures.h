#pragma once

#include "board/BookingChanger.h"

#include <QDate>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>

class QAction;
class QKeyEvent;
class QMouseEvent;

namespace data { class Dataset; }
namespace platform { class BoardGrid; }

namespace board {

class Occupancy;
struct Stay;
class GhostOverlay;

// "1 ночь", "2 ночи", "5 ночей", "21 ночь", ...
QString nightsText(int nights);
// What the ghost's tooltip says: room, stay and its nights.
QString placeText(const QString& roomName, const QDate& arrival, const QDate& departure);

// Working on the board directly: a booking moved by dragging it, its stay
// stretched from either end, free days marked for a new booking; the same
// from the keyboard (cut and paste, a night more or less, marking with
// Shift), and the last changes taken back. One small state machine over the
// grid's mouse and keys; what is drawn where comes from the occupancy model,
// every change goes to the changer, and the board itself writes nothing.
//
// Presses and releases within the drag distance are left to the grid, so a
// click and a double-click stay what they were.
class BoardGestures : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // Whether the signed-in user may change bookings.
        std::function<bool()> rights;
        // Opens the booking editor on a new booking, as a double-click on a free cell does.
        std::function<void(int room, const QDate& arrival, const QDate& departure)> book;
        // Makes the cell current and shows it as a selection does.
        std::function<void(int col, int row)> select;
        // Runs a handler inside the general error report.
        std::function<void(const std::function<void()>&)> guarded;
    };

    BoardGestures(platform::BoardGrid* grid, Occupancy& occupancy, const data::Dataset& bookings,
                  BookingChanger& changer, Hooks hooks, QObject* parent = nullptr);
    ~BoardGestures() override;

    // The commands, for the board's menus.
    QAction* cutAction() const { return m_cut; }
    QAction* pasteAction() const { return m_paste; }
    QAction* nightMoreAction() const { return m_nightMore; }
    QAction* nightLessAction() const { return m_nightLess; }
    QAction* undoAction() const { return m_undo; }

    // After a sign-in: without rights nothing is picked up and every command is off.
    void applyRights();

    // The commands themselves.
    void cut();
    void paste();
    void nightMore();
    void nightLess();
    void undo();

    enum class Mode { Idle, Pressed, Moving, StretchingStart, StretchingEnd, Marking, Cancelled };
    Mode mode() const { return m_mode; }
    // A booking taken with "Вырезать", waiting for "Вставить".
    bool holdsCut() const { return m_cutRow.has_value(); }
    // The marked free days of a row, from the keyboard or the mouse; room 0 for none.
    struct Mark {
        int room = 0;
        QDate first, last;
    };
    const Mark& mark() const { return m_mark; }
    // What the ghost shows now (room 0: nothing), and whether it meets a taken night.
    const Place& ghost() const { return m_ghost; }
    bool ghostMeetsTaken() const { return m_ghostTaken; }
    QString ghostText() const;

    // The width, in pixels from a band's outer edge, that stretches it.
    static constexpr int kEdgePx = 5;
    // How often the board scrolls while the pointer rests near its edge.
    static constexpr int kScrollMs = 120;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Grip { None, Start, End };
    struct Hit {
        int col = -1, row = -1;
        int day = 0;
        const Stay* stay = nullptr;
        Grip grip = Grip::None;
    };

    bool ready();
    bool rights() const;
    int dayOfCol(int col);
    int colOfDay(int day);
    // The booking a double-click would open at the cell: the first one
    // arriving there, else the one drawn there.
    const Stay* pickAt(int room, int day);
    Hit hitAt(const QPoint& pos);
    BookingRow rowOf(const Stay& stay) const;

    bool mousePress(QMouseEvent* event);
    bool mouseMove(QMouseEvent* event);
    bool mouseRelease(QMouseEvent* event);
    bool keyPress(QKeyEvent* event);
    void hover(const QPoint& pos);
    void track(const QPoint& pos);
    void autoScroll();
    // True when it saved or opened the editor.
    bool finishDrag();
    void cancelDrag();

    // The free days of a room's row around a day: the run the mark may take.
    std::pair<int, int> freeRun(int room, int day);
    bool drawnFree(int room, int day);
    void setGhost(const Place& place);
    void clearGhost();
    void setMark(int room, int first, int last);
    void clearMark();
    void showTip();
    void followCut();
    // Saves the change and shows its outcome on the board.
    void apply(const BookingRow& shown, const Place& to);
    void changeNights(int days);
    void showPlace(const Place& place);
    void updateActions();

    platform::BoardGrid* m_grid;
    Occupancy& m_occupancy;
    const data::Dataset& m_bookings;
    BookingChanger& m_changer;
    Hooks m_hooks;
    GhostOverlay* m_overlay;

    QAction* m_cut;
    QAction* m_paste;
    QAction* m_nightMore;
    QAction* m_nightLess;
    QAction* m_undo;

    Mode m_mode = Mode::Idle;
    QPoint m_pressPos;
    QPoint m_lastPos;
    // The press that may start a drag.
    struct Press {
        int col = -1, row = -1;
        int day = 0;
        Grip grip = Grip::None;
        bool booked = false;
    } m_press;
    // What a drag holds, read when it was picked up.
    std::optional<BookingRow> m_dragRow;
    Place m_from;
    int m_grabOffset = 0; // days from the arrival to the pressed day
    std::pair<int, int> m_run{0, 0};
    QTimer m_scroll;
    QPoint m_scrollStep; // columns, rows

    std::optional<BookingRow> m_cutRow;
    Mark m_mark;
    int m_markAnchor = 0;
    Place m_ghost;
    bool m_ghostTaken = false;
};

} // namespace board
