#pragma once

#include "board/Occupancy.h"

#include <QMainWindow>
#include <vector>

class QAction;
class QCalendarWidget;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSplitter;

namespace platform { class BoardGrid; }
namespace board {
class BoardGestures;
class BookingChanger;
class ManagerLegend;
class StatusLine;
} // namespace board
class LiveBoard;
class SearchWindow;
class ArrivalsWindow;

// The occupancy board: rooms as rows, days as columns, every booking painted
// as a band in its manager's colour.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    QWidget* Panel2 = nullptr;
    QWidget* Panel3 = nullptr;
    QDateEdit* DT1 = nullptr;
    QDateEdit* DT2 = nullptr;
    QPushButton* Button1 = nullptr;
    QCalendarWidget* MC = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* Edit4 = nullptr;
    QSplitter* Splitter1 = nullptr;
    QWidget* Panel1 = nullptr;
    platform::BoardGrid* StringGrid1 = nullptr;
    QComboBox* Box = nullptr;
    // Below the panels: whose colour is whose.
    board::ManagerLegend* Legend = nullptr;
    // The window's status bar: the connection, live or not, the last read.
    board::StatusLine* Status = nullptr;

    QMenuBar* MainMenu1 = nullptr;
    QMenu* N1 = nullptr;      // "Меню"
    QAction* N8 = nullptr;    // "Печать"
    QAction* N9 = nullptr;    // "Выход"
    QAction* N2 = nullptr;    // "Бронь"
    QAction* N4 = nullptr;    // "Менеджер"
    QAction* N7 = nullptr;    // "Обновить"
    QAction* N6 = nullptr;    // "Логин"
    QAction* NFind = nullptr; // "Поиск", Ctrl+F
    QAction* NDay = nullptr;  // "Заезды и выезды"
    QMenu* PopupMenu1 = nullptr;
    QAction* N3 = nullptr;    // "Обновить"
    QAction* N5 = nullptr;    // "Удалить"
    // Wider and narrower day columns, and back to 100 (keys only).
    QAction* ZoomIn = nullptr;
    QAction* ZoomOut = nullptr;
    QAction* ZoomReset = nullptr;

    // Moving, stretching and booking on the board itself; every change goes
    // through the changer, which keeps what can be taken back.
    board::BookingChanger* Changer = nullptr;
    board::BoardGestures* Gestures = nullptr;

    // Handlers; each runs inside the general error report.
    void FormCreate();
    void FormShow();
    void FormActivate();
    bool FormCloseQuery();
    void Button1Click();
    void MCClick();
    void BoxChange();
    void Splitter1Moved();
    void StringGrid1Click();
    void StringGrid1DblClick();
    void StringGrid1DrawCell(QPainter& painter, int col, int row, const QRect& rect);
    void N8Click();
    void N1Click();
    void N2Click();
    void N4Click();
    void N3Click();
    void N5Click();
    void N6Click();
    void NFindClick();
    void NDayClick();

    // The board on a booking: its arrival cell current and in view, its details
    // shown. When the arrival day has no column, the columns are rebuilt
    // around it as "Выбор" builds them.
    void showBooking(int room, const QDate& arrival);
    // Made on first use, kept for the program's run.
    SearchWindow* searchWindow();
    ArrivalsWindow* arrivalsWindow();

    // The editor on a new booking in the room for the stay, as a double-click
    // on a free cell opens it; the selection follows when it closes.
    void newBookingAt(int room, const QDate& arrival, const QDate& departure);
    // The cell made current and shown, whether it moved or not.
    void selectCell(int col, int row);

    // The current cell moved by the board: the click handler runs, and its
    // failure ends the caller as if the handler had been called directly.
    void setCurrentCol(int col);
    void setCurrentRow(int row);
    // Select the last column, then the target, so the target scrolls to the left edge.
    void columnJump(int col);
    // What hovering over a cell shows: every booking covering it, in qAll's
    // order; empty for a free cell and the headers.
    QString cellToolTip(int col, int row);
    // The managers 1 to Otv of conf.ini with their colours and names, as now.
    void refreshLegend();
    // The width of the day columns: steps of the zoom, or a width; both
    // clamped, kept for the user of the desk, the current cell kept in view.
    void zoomBy(int steps);
    void zoomTo(int width);
    // The image that "Печать" prints: the client area as drawn on screen.
    QImage clientAreaImage();
    // Following the database and merging queued key presses.
    LiveBoard* live() const { return m_live; }
    // Reads the bookings of the shown days in full, not from the change log,
    // and shows them with the details of the current cell: for a connection
    // made anew (re-attached, perhaps to a restored database), where nothing
    // read before can be trusted.
    void readEverythingAfresh();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildMenus();
    void buildGestures();
    void applyRights();
    void boxEdited(const QString& typed);
    // The bookings are held for the days of the columns (first to last).
    void keepShownDays();
    // Today's and the weekend days' column headers, and the short form of
    // every day's header where its date does not fit.
    void drawHeader(QPainter& painter, int col, const QRect& rect);
    // A booking's guest and telephone, written across its band: this cell's
    // slice of a text that starts in the band's first visible cell.
    void drawBandText(QPainter& painter, int col, int row, const QRect& rect, const board::Stay& stay);
    // The column of the band's first visible cell whose text is that stay's.
    int bandTextStart(int col, int row, const board::Stay& stay);
    // Whether the stay's text shows in the cell: no band drawn later covers it.
    bool textShown(int col, int row, const board::Stay& stay);

    // Steps 4 to 6 of the selection: the booking that starts in the current cell.
    void showDetails();
    // Another desk's change: the bookings read again, the cell, the scrolling
    // and the calendar kept.
    void followDatabase();
    LiveBoard* m_live = nullptr;
    SearchWindow* m_search = nullptr;
    ArrivalsWindow* m_arrivals = nullptr;

    // The connection was lost and the bookings not read since it came back:
    // a closed qAll then means no data yet, not a board to end.
    bool m_awaitingReload = false;

    // The last key in the room search box typed a character (completion follows it).
    bool m_boxTyped = false;
    bool m_shown = false;
    bool m_activated = false;
    // Wheel turns short of a whole notch, with Ctrl.
    int m_zoomWheel = 0;

    board::Occupancy m_occupancy;
    board::CellView m_cellView;
    board::CellView m_probeView;
    // Where the band texts start: (row, col, stay) to column. Emptied at
    // every paint and whenever what it was worked out from has changed.
    QHash<quint64, int> m_textStarts;
    struct TextStartsOf {
        quint64 bookings = 0; // qAll's generation
        int leftCol = -1, colCount = -1;
        QString firstHeader;
        bool operator==(const TextStartsOf&) const = default;
    } m_textStartsOf;
    int m_textAscent = 0;
};

extern TForm1* Form1;
