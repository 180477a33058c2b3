/*
 * The booking board's main window. It lays out a splitter with a left panel (date range pickers,
 * calendar, read-only details of the current booking) and the day-by-room grid with a room box,
 * then adds the menus, the board's gesture commands and the zoom keys. A move of the current cell
 * runs StringGrid1Click, which rereads the bookings when LiveBoard calls them stale and fills the
 * details from the Quk query. The grid is painted cell by cell from the occupancy model. A
 * double-click or Enter opens the Form4 editor, and every menu or gesture change ends with the
 * board read again. Construction must come first, FormCreate opens the database, and the first
 * show sets up the columns, datasets, sign-in and rows.
 */
#include "board/Main.h"

#include "app/BookingSave.h"
#include "app/ConfIni.h"
#include "arrivals/Arrivals.h"
#include "app/ErrorReport.h"
#include "board/BoardGestures.h"
#include "board/BookingChanger.h"
#include "board/Colors.h"
#include "board/Legend.h"
#include "board/LiveBoard.h"
#include "board/StatusLine.h"
#include "board/Zoom.h"
#include "booking/Unit4.h"
#include "data/ChangeEvents.h"
#include "data/Link.h"
#include "data/Statements.h"
#include "data/UnDM.h"
#include "data/WriteStatement.h"
#include "platform/AppError.h"
#include "platform/Dialogs.h"
#include "platform/Regional.h"
#include "platform/ui/BoardGrid.h"
#include "search/Search.h"
#include "signin/Login.h"
#include "staff/Unit5.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

using data::DM;

// The one main window. The destructor clears it only while it still points at that window.
TForm1* Form1 = nullptr;

namespace {

// At the start, header i shows today plus (i - 62) days, so column 62 is today and columns 1 and
// 124 are 61 days before and 62 days after.
constexpr int kDateColumns = 124;
// 1 stands for the missing client library.
constexpr int kBadLoginExitStatus = 2;
// Panel3 and the calendar get this width, and so does the splitter's first pane. The grid pane
// gets 798 - 164 - 2 = 632, the 2 being the handle width.
constexpr int kLeftPanelWidth = 164;

// Header tints: today, and Saturday and Sunday.
const QColor kTodayFill(255, 232, 150);
// Drawn as a 4-pixel strip along the bottom of today's header, over kTodayFill.
const QColor kTodayBar(200, 0, 0);
const QColor kWeekendFill(255, 214, 214);
// The double-booking mark: red in a black edge, which stands out on any fill.
const QColor kMarkEdge(0, 0, 0);
// Only the inner triangle is filled with it. The black one behind it is 4 pixels larger and shows
// as its edge.
const QColor kMarkFill(255, 0, 0);

// The window's controls use Tahoma 8, and the grid sets its own 16-pixel Tahoma.
QFont tahoma(int pointSize)
{
    return QFont(QStringLiteral("Tahoma"), pointSize);
}

// A booking moved or stretched on the board goes through the editor's own
// save. What the board does not change is written as it is stored now, so a
// move never takes back another desk's change of the other fields.
board::SaveOutcome saveBookingChange(const board::BookingRow& shown, const board::BookingRow& wanted)
{
    // This is the booking as stored now, read by its ID. When it cannot be read, the wanted row is
    // used as the whole booking.
    app::BookingRow values = app::readBooking(shown.value(QStringLiteral("ID"))).value_or(wanted);
    // Only the room and the two dates come from the board. For example, a client name changed at
    // another desk after the board was read is kept as stored.
    for (const char* column : {"ZALS_ID", "DATE1", "DATE2"})
        values.insert(QLatin1String(column), wanted.value(QLatin1String(column)));
    app::BookingSave save;
    // The save compares the stored booking against this row, so it can tell of a change made
    // elsewhere since the board showed it.
    save.loaded = shown;
    save.isNew = false;
    save.values = app::bookingTexts(values);
    // The board knows three outcomes. Failed, Unreachable and Busy all end as Failed, and nothing
    // is written in any of them.
    switch (app::saveBooking(save).outcome) {
    case app::SaveOutcome::Saved: return board::SaveOutcome::Saved;
    case app::SaveOutcome::Declined: return board::SaveOutcome::Declined;
    case app::SaveOutcome::Failed:
    case app::SaveOutcome::Unreachable:
    case app::SaveOutcome::Busy: // another desk was saving it: told, nothing written
        break;
    }
    return board::SaveOutcome::Failed;
}

} // namespace

// The order matters. m_live must exist before buildControls connects the grid's click to it.
// Gestures needs the grid built there, and buildMenus reads the gestures' actions.
TForm1::TForm1(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Бронирование номеров"));
    setFont(tahoma(8));
    // LiveBoard calls its reload and selection from timers and posted events, so each runs inside
    // the general error report here.
    m_live = new LiveBoard(
        this, [this] { app::guarded([this] { followDatabase(); }); },
        [this] { app::guarded([this] { StringGrid1Click(); }); });
    buildControls();
    buildGestures();
    buildMenus();
    Status = new board::StatusLine(this);
    // Its height as planned below, so the panels keep theirs.
    Status->setFixedHeight(Status->sizeHint().height());
    setStatusBar(Status);
    move(195, 55);
    // The panels keep their designed 798 x 529; the legend's two rows and the status bar come below.
    resize(798, 529 + board::ManagerLegend::kReservedHeight + MainMenu1->sizeHint().height() +
                    Status->sizeHint().height());
    // Every fresh content of the bookings is painted at once, also in the
    // cells that no closing window uncovers.
    if (DM) {
        // Repaints every cell when the bookings change, not just the parts a closed window
        // uncovers.
        connect(&DM->qAll, &data::Dataset::changed, StringGrid1->viewport(), qOverload<>(&QWidget::update));
        Status->follow(DM->DB, DM->qAll);
        data::Link& link = DM->DB.link();
        // While this flag is set, a cell that the occupancy model cannot follow does not end the
        // program. It stays set until the bookings change while open and the link is up.
        connect(&link, &data::Link::lostLink, this, [this] { m_awaitingReload = true; });
        // When the link comes back, everything read may be stale, so the next idle moment rereads
        // all.
        connect(&link, &data::Link::restored, this, [this] { m_live->reloadAll(); });
        connect(&DM->qAll, &data::Dataset::changed, this, [this] {
            if (DM->qAll.isOpen() && !DM->DB.lost())
                m_awaitingReload = false;
        });
        // A lost connection is told once per outage; the status bar shows the rest.
        app::setFailureText([](const platform::AppError& e) {
            // This runs after DM may be gone, hence the check inside.
            return DM ? DM->DB.link().reportText(e.iscCode(), e.message()) : e.message();
        });
    }
    // A failure in FormCreate is reported here and does not escape the constructor.
    app::guarded([this] { FormCreate(); });
}

TForm1::~TForm1()
{
    if (Form1 == this)
        Form1 = nullptr;
}

// Panel2 holds the date range, calendar and details; Panel1 holds the grid with the room box over
// its corner.
void TForm1::buildControls()
{
    // The client area: the panels, and the managers' colours under them.
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    auto* column = new QVBoxLayout(client);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    setCentralWidget(client);

    // It does not collapse either pane, so the left panel keeps at least its 60-pixel minimum.
    Splitter1 = new QSplitter(Qt::Horizontal, client);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(2);
    Splitter1->setChildrenCollapsible(false);
    column->addWidget(Splitter1, 1);
    Legend = new board::ManagerLegend(client);
    Legend->setObjectName(QStringLiteral("Legend"));
    column->addWidget(Legend, 0);

    Panel2 = new QWidget(Splitter1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setMinimumWidth(60);
    // The filter widens Panel3 and the calendar with the pane on every resize.
    Panel2->installEventFilter(this);

    Panel3 = new QWidget(Panel2);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setGeometry(0, 0, kLeftPanelWidth, 90);

    // Enter in either picker applies the range, as the button does.
    auto makeDate = [this](const char* name, int y) {
        auto* picker = new QDateEdit(Panel3);
        picker->setObjectName(QLatin1String(name));
        picker->setCalendarPopup(true);
        picker->setDisplayFormat(platform::shortDateFormat());
        picker->setGeometry(8, y, 147, 21);
        picker->installEventFilter(this);
        return picker;
    };
    DT1 = makeDate("DT1", 8);
    DT2 = makeDate("DT2", 35);
    Button1 = new QPushButton(QStringLiteral("Выбор"), Panel3);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(8, 62, 147, 19);
    connect(Button1, &QPushButton::clicked, this, [this] { app::guarded([this] { Button1Click(); }); });

    MC = new QCalendarWidget(Panel2);
    MC->setObjectName(QStringLiteral("MC"));
    MC->setGeometry(0, 90, kLeftPanelWidth, 160);
    MC->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    MC->setGridVisible(false);
    connect(MC, &QCalendarWidget::clicked, this, [this] { app::guarded([this] { MCClick(); }); });

    auto makeDetail = [this](const char* labelName, const char* text, int labelY, const char* editName, int editY,
                             QLabel*& label, QLineEdit*& edit) {
        label = new QLabel(QString::fromUtf8(text), Panel2);
        label->setObjectName(QLatin1String(labelName));
        label->move(9, labelY);
        label->adjustSize();
        edit = new QLineEdit(Panel2);
        edit->setObjectName(QLatin1String(editName));
        edit->setReadOnly(true);
        edit->setGeometry(9, editY, 147, 21);
    };
    makeDetail("Label1", "Клиент", 280, "Edit1", 293, Label1, Edit1);
    makeDetail("Label2", "Менеджер", 320, "Edit2", 334, Label2, Edit2);
    makeDetail("Label3", "Дата заезда", 427, "Edit3", 442, Label3, Edit3);
    makeDetail("Label4", "Дата выезда", 469, "Edit4", 483, Label4, Edit4);

    Panel1 = new QWidget(Splitter1);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->installEventFilter(this);
    StringGrid1 = new platform::BoardGrid(Panel1);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setDefaultColWidth(100);
    // The day width is the one saved by the last zoom.
    StringGrid1->setDataColWidth(board::savedDayWidth());
    StringGrid1->setDefaultRowHeight(40);
    QFont gridFont(QStringLiteral("Tahoma"));
    gridFont.setPixelSize(16);
    StringGrid1->setFont(gridFont);
    // The viewport brings paints, tooltips, wheel and mouse presses. The grid itself brings key
    // presses, which never reach the viewport.
    StringGrid1->viewport()->installEventFilter(this);
    StringGrid1->installEventFilter(this);
    StringGrid1->setDrawCell(
        [this](QPainter& p, int c, int r, const QRect& rect) { StringGrid1DrawCell(p, c, r, rect); });
    // When LiveBoard defers the selection, a posted selection follows later for the cell where the
    // queued keys end. The handler is not run now.
    connect(StringGrid1, &platform::BoardGrid::clicked, this, [this] {
        if (!m_live->deferSelection())
            app::guarded([this] { StringGrid1Click(); });
    });
    connect(StringGrid1, &platform::BoardGrid::doubleClicked, this,
            [this] { app::guarded([this] { StringGrid1DblClick(); }); });
    connect(StringGrid1, &platform::BoardGrid::contextMenuRequested, this,
            [this](const QPoint& global) { PopupMenu1->popup(global); });

    Box = new QComboBox(Panel1);
    Box->setObjectName(QStringLiteral("Box"));
    Box->setEditable(true);
    Box->setInsertPolicy(QComboBox::NoInsert);
    Box->setCompleter(nullptr); // completion is the box's own, below
    Box->setGeometry(16, 9, 73, 21);
    // The box sits over the grid's top-left corner, so it is raised above it.
    Box->raise();
    // A real key goes to the focus widget, the box, which hands it to its line
    // edit directly, past any filter there: both are watched.
    Box->installEventFilter(this);
    Box->lineEdit()->installEventFilter(this);
    connect(Box->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& typed) { boxEdited(typed); });
    // Picking a list item goes straight to the room. Typed text arrives through textEdited and
    // boxEdited instead.
    connect(Box, &QComboBox::activated, this, [this] { app::guarded([this] { BoxChange(); }); });

    Splitter1->addWidget(Panel2);
    Splitter1->addWidget(Panel1);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    // It matches the designed width: 164 + 2 + 632 = 798.
    Splitter1->setSizes({kLeftPanelWidth, 798 - kLeftPanelWidth - 2});
    connect(Splitter1, &QSplitter::splitterMoved, this, [this] { app::guarded([this] { Splitter1Moved(); }); });
}

void TForm1::buildMenus()
{
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    // Each menu action runs its member handler inside the error report, so a failing command is
    // told and does not escape the event loop.
    auto action = [this](QObject* owner, const char* name, const char* text, void (TForm1::*handler)()) {
        auto* a = new QAction(QString::fromUtf8(text), owner);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, [this, handler] { app::guarded([this, handler] { (this->*handler)(); }); });
        return a;
    };
    N1 = MainMenu1->addMenu(QStringLiteral("Меню"));
    N1->setObjectName(QStringLiteral("N1"));
    N8 = action(N1, "N8", "Печать", &TForm1::N8Click);
    // "Выход" runs N1Click, which closes the window. The main menu's "Обновить" and the popup's
    // share N3Click.
    N9 = action(N1, "N9", "Выход", &TForm1::N1Click);
    N1->addAction(N8);
    N1->addAction(N9);
    N2 = action(MainMenu1, "N2", "Бронь", &TForm1::N2Click);
    N4 = action(MainMenu1, "N4", "Менеджер", &TForm1::N4Click);
    N7 = action(MainMenu1, "N7", "Обновить", &TForm1::N3Click);
    N6 = action(MainMenu1, "N6", "Логин", &TForm1::N6Click);
    MainMenu1->addAction(N2);
    MainMenu1->addAction(N4);
    MainMenu1->addAction(N7);
    MainMenu1->addAction(N6);
    NFind = action(MainMenu1, "NFind", "Поиск", &TForm1::NFindClick);
    // Without a shortcut context it only works while the window has focus, which is the default
    // for QAction.
    NFind->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    NDay = action(MainMenu1, "NDay", "Заезды и выезды", &TForm1::NDayClick);
    MainMenu1->addAction(NFind);
    MainMenu1->addAction(NDay);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N3 = action(PopupMenu1, "N3", "Обновить", &TForm1::N3Click);
    N5 = action(PopupMenu1, "N5", "Удалить", &TForm1::N5Click);
    PopupMenu1->addAction(N3);
    PopupMenu1->addAction(N5);

    // The board's own changes: named for the tests, in both menus where they belong.
    const std::pair<QAction*, const char*> gestures[] = {{Gestures->cutAction(), "NCut"},
                                                         {Gestures->pasteAction(), "NPaste"},
                                                         {Gestures->nightMoreAction(), "NNightMore"},
                                                         {Gestures->nightLessAction(), "NNightLess"},
                                                         {Gestures->undoAction(), "NUndo"}};
    // The gesture commands follow the popup's own items after a separator. Only undo is also on
    // the menu bar.
    PopupMenu1->addSeparator();
    for (const auto& [a, name] : gestures) {
        a->setObjectName(QLatin1String(name));
        PopupMenu1->addAction(a);
    }
    MainMenu1->addAction(Gestures->undoAction());

    // Wherever the focus is in the window; plus also as the key it shares
    // with "=" on keyboards where it needs Shift.
    auto zoom = [this](const char* name, const QList<QKeySequence>& keys, auto run) {
        auto* a = new QAction(this);
        a->setObjectName(QLatin1String(name));
        a->setShortcuts(keys);
        // Because the actions are added to the window itself, the keys zoom whichever child has
        // the focus.
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, [this, run] { app::guarded([this, run] { run(this); }); });
        addAction(a);
        return a;
    };
    // Both Ctrl+Plus and Ctrl+Equal zoom in, so keyboards where "+" needs Shift work without it.
    ZoomIn = zoom("ZoomIn", {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)},
                  [](TForm1* f) { f->zoomBy(1); });
    ZoomOut = zoom("ZoomOut", {QKeySequence(Qt::CTRL | Qt::Key_Minus)}, [](TForm1* f) { f->zoomBy(-1); });
    // Resets to the default width. zoomTo ignores it when the width is already that.
    ZoomReset = zoom("ZoomReset", {QKeySequence(Qt::CTRL | Qt::Key_0)},
                     [](TForm1* f) { f->zoomTo(board::kDefaultDayWidth); });
}

void TForm1::buildGestures()
{
    // Every gesture change goes through saveBookingChange, the editor's own save with its checks.
    Changer = new board::BookingChanger(
        [](const board::BookingRow& shown, const board::BookingRow& wanted) {
            return saveBookingChange(shown, wanted);
        },
        this);
    board::BoardGestures::Hooks hooks;
    // Rights are read at each call from the sign-in window's checkbox, and there are none while
    // that window does not exist.
    hooks.rights = [] { return Form6 && Form6->cb->isChecked(); };
    hooks.book = [this](int room, const QDate& arrival, const QDate& departure) {
        newBookingAt(room, arrival, departure);
    };
    hooks.select = [this](int col, int row) { selectCell(col, row); };
    hooks.guarded = [](const std::function<void()>& handler) { app::guarded(handler); };
    Gestures = new board::BoardGestures(StringGrid1, m_occupancy, DM->qAll, *Changer, std::move(hooks), this);
}

void TForm1::zoomBy(int steps)
{
    // The zoom module derives the new width from the current width and the signed number of steps.
    zoomTo(board::zoomedDayWidth(StringGrid1->defaultColWidth(), steps));
}

void TForm1::zoomTo(int width)
{
    // A clamped width equal to the current one changes nothing and saves nothing.
    width = board::clampDayWidth(width);
    if (width == StringGrid1->defaultColWidth())
        return;
    StringGrid1->setDataColWidth(width);
    // Saved so that the next start opens at this width.
    board::saveDayWidth(width);
}

// ---- start and end -------------------------------------------------------

void TForm1::FormCreate()
{
    // The database's change notifications are followed before it opens.
    m_live->follow(DM->DB.changes(), DM->qAll);
    app::DatabaseSettings base;
    try {
        base = app::readDatabaseSettings();
    } catch (const platform::AppError&) {
        // A missing or unreadable settings file ends the program with status 2. The exception is
        // rethrown so it is still reported.
        app::setExitStatus(kBadLoginExitStatus);
        throw;
    }
    DM->DB.setDatabaseName(base.path);
    // With no user in the settings, no login is set and the database is opened with whatever its
    // default is.
    if (!base.user.isEmpty())
        DM->DB.setLogin(base.user, base.password);
    DM->DB.open();
}

void TForm1::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Only the first show made by the program runs FormShow. Shows from the window system, such as
    // a restore, are skipped.
    if (m_shown || event->spontaneous())
        return;
    m_shown = true;
    app::guarded([this] { FormShow(); });
}

bool TForm1::event(QEvent* event)
{
    // Only the first activation after that show runs FormActivate, and only after the window has
    // handled the event itself.
    if (event->type() == QEvent::WindowActivate && m_shown && !m_activated) {
        m_activated = true;
        const bool result = QMainWindow::event(event);
        app::guarded([this] { FormActivate(); });
        return result;
    }
    return QMainWindow::event(event);
}

void TForm1::FormShow()
{
    const QDate today = platform::today();
    MC->setSelectedDate(today);
    DT1->setDate(today);
    DT2->setDate(today);

    // One fixed room-name column plus 124 day columns.
    StringGrid1->setColCount(kDateColumns + 1);
    for (int i = 1; i <= kDateColumns; ++i)
        StringGrid1->setCell(i, 0, platform::fixedDateText(today.addDays(-62 + i)));
    keepShownDays();
    setCurrentRow(1);
    // The current cell starts at room 1 and today.
    columnJump(62);

    DM->tAll.start();
    DM->qAll.open();

    // Sign-in comes after the bookings are open and before the rooms are read.
    Form6->exec();

    // The rights count whatever becomes of the room set-up below.
    const auto rights = qScopeGuard([this] { applyRights(); });
    DM->tabZals.open();
    Box->clear();
    Box->setEditText(QString());
    // The row count comes from conf.ini's Rows/Count. Row r is the room at record r of tabZals, so
    // a row number is a room number.
    StringGrid1->setRowCount(app::strToInt(app::readConf(QStringLiteral("Rows"), QStringLiteral("Count"))) + 1);
    const int rooms = app::strToInt(app::readConf(QStringLiteral("Rows"), QStringLiteral("Count")));
    for (int r = 1; r <= rooms; ++r) {
        DM->tabZals.moveTo(r);
        const QString name = DM->tabZals.text(QStringLiteral("NAME"));
        StringGrid1->setCell(0, r, name);
        Box->addItem(name);
    }
    // No room is picked at the start, and the box shows empty text.
    Box->setCurrentIndex(-1);
    Box->setEditText(QString());
    refreshLegend();
}

void TForm1::FormActivate()
{
    MC->setSelectedDate(platform::today());
    MCClick();
    StringGrid1->setFocus();
}

bool TForm1::FormCloseQuery()
{
    DM->DB.close();
    return true;
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // guarded returns false when FormCloseQuery throws. The close is then refused and the window
    // stays.
    if (!app::guarded([this] { FormCloseQuery(); })) {
        // The connection is released all the same; the next close has nothing left to close.
        event->ignore();
        return;
    }
    event->accept();
    // Closing the window ends the event loop with status 0.
    QCoreApplication::exit(0);
}

void TForm1::applyRights()
{
    const bool rights = Form6->cb->isChecked();
    N5->setEnabled(rights);
    N2->setEnabled(rights);
    // Without rights, deleting, a new booking and every gesture command are disabled.
    Gestures->applyRights();
}

// ---- navigation ----------------------------------------------------------

// The board's own moves run the click handler here, inside the handler that
// made them, so that its failure ends that handler.
void TForm1::setCurrentCol(int col)
{
    // The grid is moved without its own click signal. The handler runs here only when setCol
    // returns true, so its failure ends the caller.
    if (StringGrid1->setCol(col, platform::BoardGrid::Notify::Quietly))
        StringGrid1Click();
}

void TForm1::setCurrentRow(int row)
{
    if (StringGrid1->setRow(row, platform::BoardGrid::Notify::Quietly))
        StringGrid1Click();
}

void TForm1::columnJump(int col)
{
    // The move to the last column comes first, so the second move starts from the right end; each
    // move runs the click handler when setCurrentCol does.
    setCurrentCol(StringGrid1->colCount() - 1);
    setCurrentCol(col);
}

void TForm1::MCClick()
{
    const QString text = platform::dateToText(MC->selectedDate());
    // Every header equal to the selected date causes a jump, with no early stop.
    for (int c = 1; c < StringGrid1->colCount(); ++c)
        if (StringGrid1->cell(c, 0) == text)
            columnJump(c);
}

void TForm1::Button1Click()
{
    const QDate first = DT1->date();
    // The range is inclusive. For 01.03 to 05.03, n = 5 gives headers in columns 1 to 5 and a
    // column count of 6. A reversed range gives n < 1 and leaves the board as it was.
    const qint64 n = first.daysTo(DT2->date()) + 1;
    if (n < 1)
        return;
    for (int i = 1; i <= n; ++i) {
        // The first pass sets the count to 2, so the columns of a longer range are dropped before
        // the new ones are added.
        StringGrid1->setColCount(i + 1);
        StringGrid1->setCell(i, 0, platform::fixedDateText(first.addDays(i - 1)));
    }
    // The bookings are held for the days shown: the new ones are read now.
    keepShownDays();
    if (DM->qAll.isOpen())
        data::restartDataset(DM->qAll);
}

void TForm1::keepShownDays()
{
    const int columns = StringGrid1->colCount();
    // Headers are read as dd.MM.yyyy. With no day columns, an unreadable header or a reversed
    // range, every day is kept.
    const QDate first = QDate::fromString(StringGrid1->cell(1, 0), QStringLiteral("dd.MM.yyyy"));
    const QDate last = QDate::fromString(StringGrid1->cell(columns - 1, 0), QStringLiteral("dd.MM.yyyy"));
    if (columns > 1 && first.isValid() && last.isValid() && first <= last)
        DM->bookings.setDays(data::Dataset::dayNumber(first), data::Dataset::dayNumber(last));
    else
        DM->bookings.setAllDays();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == DT1 || watched == DT2) && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            app::guarded([this] { Button1Click(); }); // DT2KeyPress
            return true;
        }
    }
    if (watched == Panel2 && event->type() == QEvent::Resize) {
        Panel3->resize(Panel2->width(), Panel3->height());
        MC->resize(Panel2->width(), MC->height());
    }
    // Once per paint of the board: conf.ini's colours may be read again, cached text starts are
    // dropped and the legend follows the colours.
    if (StringGrid1 && watched == StringGrid1->viewport() && event->type() == QEvent::Paint) {
        // conf.ini is looked at once per paint of the board, not once per cell.
        m_occupancy.colors().expire();
        m_textStarts.clear();
        m_textAscent = QFontMetrics(StringGrid1->font()).ascent();
        refreshLegend();
    }
    if (StringGrid1 && watched == StringGrid1->viewport() && event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QPoint cell = StringGrid1->cellAt(help->pos());
        QString tip;
        app::guarded([&] { tip = cellToolTip(cell.x(), cell.y()); });
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, StringGrid1->viewport(),
                               StringGrid1->cellRect(cell.x(), cell.y()));
        // The event is eaten whether or not a tip was shown, so the grid shows no tip of its own.
        return true;
    }
    if (StringGrid1 && watched == StringGrid1 && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Every key press on the grid gives LiveBoard its time stamp, so it can tell keys that
        // waited in the queue.
        m_live->keyPressed(key->timestamp());
        // Enter on the current cell is the double-click.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
            app::guarded([this] { StringGrid1DblClick(); });
            return true;
        }
    }
    if (StringGrid1 && watched == StringGrid1->viewport() && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            // One step a notch (120); finer wheels add up to one.
            m_zoomWheel += wheel->angleDelta().y();
            const int steps = m_zoomWheel / QWheelEvent::DefaultDeltasPerStep;
            m_zoomWheel -= steps * QWheelEvent::DefaultDeltasPerStep;
            if (steps != 0)
                app::guarded([this, steps] { zoomBy(steps); });
            return true;
        }
        // A wheel turn without Ctrl drops any partial zoom sum, so a later Ctrl turn starts from
        // zero.
        m_zoomWheel = 0;
    }
    // A mouse press means the next selection follows no queued key.
    if (StringGrid1 && watched == StringGrid1->viewport() && event->type() == QEvent::MouseButtonPress)
        m_live->mousePressed();
    if (watched == Panel1 && event->type() == QEvent::Resize)
        StringGrid1->setGeometry(Panel1->rect());
    if (Box && (watched == Box->lineEdit() || watched == Box)) {
        // Only a typed character completes; Backspace, Delete, cut and paste edit the text as it is.
        if (event->type() == QEvent::KeyPress) {
            const QString text = static_cast<QKeyEvent*>(event)->text();
            // The flag records only whether the last key or input method text added a printable
            // character. boxEdited reads it and clears it.
            m_boxTyped = !text.isEmpty() && text.at(0).isPrint();
        } else if (event->type() == QEvent::InputMethod) {
            m_boxTyped = !static_cast<QInputMethodEvent*>(event)->commitString().isEmpty();
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::boxEdited(const QString& typed)
{
    // The flag stood for this edit only.
    const bool complete = m_boxTyped;
    m_boxTyped = false;
    if (!complete) {
        // The text stays as edited; an item is selected only when it is that text.
        const int cursor = Box->lineEdit()->cursorPosition();
        {
            // The box's signals are blocked while its index and text are set, so BoxChange runs
            // once below and not from these calls.
            const QSignalBlocker block(Box);
            // Only an exact, case-sensitive name selects an item; otherwise the index is -1 and
            // the edited text stays as it is.
            Box->setCurrentIndex(Box->findText(typed, Qt::MatchExactly | Qt::MatchCaseSensitive));
            Box->lineEdit()->setText(typed);
            Box->lineEdit()->setCursorPosition(cursor);
        }
        app::guarded([this] { BoxChange(); });
        return;
    }
    // Type-ahead: complete to the first room that starts with the typed text.
    int match = -1;
    if (!typed.isEmpty()) {
        for (int i = 0; i < Box->count(); ++i) {
            if (Box->itemText(i).startsWith(typed, Qt::CaseInsensitive)) {
                match = i;
                break;
            }
        }
    }
    {
        const QSignalBlocker block(Box);
        Box->setCurrentIndex(match);
        if (match >= 0) {
            const QString full = Box->itemText(match);
            Box->lineEdit()->setText(full);
            Box->lineEdit()->setSelection(int(typed.size()), int(full.size() - typed.size()));
        } else {
            Box->lineEdit()->setText(typed);
        }
    }
    app::guarded([this] { BoxChange(); });
}

void TForm1::BoxChange()
{
    // Empty text moves nothing. Otherwise the row named by the selected item becomes current.
    if (Box->currentText().isEmpty())
        return;
    const QString selected = Box->currentIndex() >= 0 ? Box->itemText(Box->currentIndex()) : QString();
    for (int r = 1; r < StringGrid1->rowCount(); ++r)
        if (StringGrid1->cell(0, r) == selected)
            setCurrentRow(r);
}

void TForm1::Splitter1Moved()
{
    // The edits, pickers and button follow the pane's width, keeping a 17-pixel margin.
    const int width = Panel2->width() - 17;
    for (QWidget* w : {static_cast<QWidget*>(Edit1), static_cast<QWidget*>(Edit2), static_cast<QWidget*>(Edit3),
                       static_cast<QWidget*>(Edit4), static_cast<QWidget*>(Button1), static_cast<QWidget*>(DT1),
                       static_cast<QWidget*>(DT2)})
        w->resize(width, w->height());
}

// ---- selection -----------------------------------------------------------

// The bookings are read again unless the database's notifications are alive
// and none has come since they were last read: then they are as stored.
void TForm1::StringGrid1Click()
{
    // With the connection lost, the calendar still follows the header, the details are cleared and
    // the link is checked before anything is read.
    if (DM->DB.lost()) {
        // The board shows what it last read; no booking can be looked up.
        MC->setSelectedDate(platform::textToDate(StringGrid1->cell(StringGrid1->col(), 0)));
        for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4})
            e->clear();
        DM->DB.checkLink();
    }
    // Stale bookings are read again before the details, so these match what a repaint will show.
    const bool reread = m_live->bookingsStale();
    if (reread)
        data::restartDataset(DM->qAll);
    const QString h = StringGrid1->cell(StringGrid1->col(), 0);
    MC->setSelectedDate(platform::textToDate(h));
    try {
        showDetails();
    } catch (const platform::AppError&) {
        // The bookings were taken as current; when the database fails here
        // (a lost connection that no notification told of yet) the board
        // ends as after a failed re-read, which reports the same failure.
        if (!reread) {
            // The board is restarted as a failed reread would leave it. A second failure there is
            // dropped, so the one rethrown is the first.
            try {
                data::restartDataset(DM->qAll);
            } catch (const platform::AppError&) {
            }
        }
        throw;
    }
}

void TForm1::readEverythingAfresh()
{
    // The kept bookings are forgotten first, so the restart reads every shown day and not only the
    // changes.
    DM->bookings.forget();
    followDatabase();
}

void TForm1::followDatabase()
{
    // LiveBoard's reload runs this: reread, repaint all cells, then the details of the current
    // cell.
    data::restartDataset(DM->qAll);
    StringGrid1->viewport()->update();
    showDetails();
}

void TForm1::showDetails()
{
    const int c = StringGrid1->col();
    const int r = StringGrid1->row();
    const QString h = StringGrid1->cell(c, 0);
    // Quk holds the booking arriving on the header day in the current room. With none, the four
    // fields are cleared, and it is closed either way.
    DM->Quk.setSql(data::sql::bookingAt(h, r));
    DM->Quk.open();
    if (DM->Quk.hasCurrent()) {
        Edit1->setText(DM->Quk.text(QStringLiteral("CLIENT")));
        Edit2->setText(DM->Quk.text(QStringLiteral("NAME")));
        Edit3->setText(platform::fixedDateText(DM->Quk.asDate(QStringLiteral("DATE1"))));
        Edit4->setText(platform::fixedDateText(DM->Quk.asDate(QStringLiteral("DATE2"))));
    } else {
        Edit1->clear();
        Edit2->clear();
        Edit3->clear();
        Edit4->clear();
    }
    DM->Quk.close();
}

// ---- painting ------------------------------------------------------------

// The cell as the occupancy model answers it, bands in their order, later
// ones over earlier ones, with the settings of conf.ini as it is now.
void TForm1::StringGrid1DrawCell(QPainter& painter, int col, int row, const QRect& rect)
{
    // When the occupancy model cannot follow the bookings, the cell is left unpainted. The program
    // is asked to end unless a lost link explains it.
    if (!m_occupancy.follow(DM->qAll)) {
        if (!m_awaitingReload && !DM->DB.lost())
            app::requestEnd();
        return;
    }
    if (row == 0 && col >= 1)
        drawHeader(painter, col, rect);
    const QString& header = StringGrid1->cell(col, 0);
    // m_cellView is reused from cell to cell. Nothing called while it is being drawn may fill it,
    // which is why textShown uses m_probeView.
    m_occupancy.cell(row, header, m_cellView);
    const std::vector<board::Layer>& layers = m_cellView.layers;
    for (size_t i = 0; i < layers.size(); ++i) {
        const board::Layer& layer = layers[i];
        // A layer with no colour neither fills the cell nor hides the text of the layers before
        // it.
        if (!board::colorIsNone(layer.color))
            painter.fillRect(rect, board::colorToQColor(layer.color));
        // A text that a later band covers in this cell is not written at all.
        if (std::none_of(layers.begin() + i + 1, layers.end(),
                         [](const board::Layer& l) { return !board::colorIsNone(l.color); }))
            drawBandText(painter, col, row, rect, *layer.stay);
    }
    // Top-right, clear of the point (Left + 4, Top + 4) that tells a free cell.
    if (row >= 1 && m_occupancy.doubleBooked(row, m_occupancy.headerDay(header))) {
        const int r = rect.right() + 1;
        const int t = rect.top();
        painter.setPen(Qt::NoPen);
        painter.setBrush(kMarkEdge);
        painter.drawPolygon(QPolygon({QPoint(r - 16, t), QPoint(r, t), QPoint(r, t + 16)}));
        painter.setBrush(kMarkFill);
        painter.drawPolygon(QPolygon({QPoint(r - 12, t + 1), QPoint(r - 1, t + 1), QPoint(r - 1, t + 12)}));
    }
    // The cell stays unfinished; the report waits for the event loop and is
    // not repeated while the same failure comes back on every repaint.
    if (m_cellView.failure && m_occupancy.colors().firstFailure(m_cellView.failure->message()))
        app::reportErrorQueued(m_cellView.failure->message());
}

void TForm1::drawBandText(QPainter& painter, int col, int row, const QRect& rect, const board::Stay& stay)
{
    const int first = bandTextStart(col, row, stay);
    // The text is drawn from the band's first text cell, shifted back by the columns between. With
    // first = 10, col = 12 and a width of 100, x = left - 195, and the cell shows the letters from
    // there on.
    const int x = rect.left() - (col - first) * StringGrid1->defaultColWidth() + 5;
    QRegion clip(rect);
    // The letters go on over the grid line into the next day of the same
    // text, instead of losing a pixel column there; the line is this cell's,
    // so it is repainted with it.
    if (col + 1 < StringGrid1->colCount() && textShown(col + 1, row, stay))
        clip += QRect(rect.right() + 1, rect.top(), 1, rect.height());
    // The free-cell test's pixel keeps the fill, whatever letter passes it.
    clip -= QRect(rect.left() + 4, rect.top() + 4, 1, 1);
    painter.save();
    painter.setClipRegion(clip);
    painter.setPen(StringGrid1->palette().color(QPalette::Text));
    // The client goes on the first line and the telephone 17 pixels lower, both from the dataset
    // row the stay points to.
    painter.drawText(QPoint(x, rect.top() + 2 + m_textAscent), DM->qAll.textAt(stay.row, m_occupancy.clientColumn()));
    painter.drawText(QPoint(x, rect.top() + 19 + m_textAscent), DM->qAll.textAt(stay.row, m_occupancy.telColumn()));
    painter.restore();
}

int TForm1::bandTextStart(int col, int row, const board::Stay& stay)
{
    auto key = [&stay, row](int c) {
        // The key packs the row into the top 16 bits, the column into the next 16 and the stay's
        // dataset row into the low 32.
        return (quint64(quint16(row)) << 48) | (quint64(quint16(c)) << 32) | quint32(stay.row);
    };
    // Also asked outside a paint (a picture of a cell drawn by itself): the
    // starts hold only for the bookings and columns they were found on.
    const TextStartsOf now{DM->qAll.generation(), StringGrid1->leftCol(), StringGrid1->colCount(),
                           StringGrid1->cell(StringGrid1->leftCol(), 0)};
    // Any change of the bookings' generation, the left column, the column count or the leftmost
    // header drops every cached start.
    if (!(now == m_textStartsOf)) {
        m_textStarts.clear();
        m_textStartsOf = now;
    }
    if (const auto it = m_textStarts.constFind(key(col)); it != m_textStarts.constEnd())
        return *it;
    // Leftwards while the cell shows this stay's text, stopping at the view's
    // edge: a band that began out of view is named from its first visible day.
    const int left = std::max(1, StringGrid1->leftCol());
    int first = col;
    while (first > left) {
        // A start already found for the neighbour is taken at once, so a long band costs one scan
        // per paint and not one per cell.
        if (const auto it = m_textStarts.constFind(key(first - 1)); it != m_textStarts.constEnd()) {
            first = *it;
            break;
        }
        // For text shown in columns 5 to 9 with column 7 as the leftmost visible, column 9 scans
        // back to 7, and 7 is cached for it.
        if (!textShown(first - 1, row, stay))
            break;
        --first;
    }
    m_textStarts.insert(key(col), first);
    return first;
}

bool TForm1::textShown(int col, int row, const board::Stay& stay)
{
    // A separate view, so probing a neighbour does not overwrite the layers DrawCell is walking.
    m_occupancy.cell(row, StringGrid1->cell(col, 0), m_probeView);
    const auto& layers = m_probeView.layers;
    // The stay is matched by its address among the cell's layers. Its text shows when no later
    // layer has a colour.
    const auto own = std::find_if(layers.begin(), layers.end(), [&stay](const board::Layer& l) { return l.stay == &stay; });
    return own != layers.end()
        && std::none_of(own + 1, layers.end(), [](const board::Layer& l) { return !board::colorIsNone(l.color); });
}

void TForm1::drawHeader(QPainter& painter, int col, const QRect& rect)
{
    const QString& text = StringGrid1->cell(col, 0);
    const int day = m_occupancy.headerDay(text);
    // A header that is not a day, such as the room column's, is left to the grid.
    if (day == board::kNoDay)
        return;
    const QDate date = data::Dataset::dateOfDayNumber(day);
    const bool today = date == platform::today();
    const bool weekend = date.dayOfWeek() >= Qt::Saturday;
    const QFontMetrics metrics = painter.fontMetrics();
    const int room = rect.width() - 4;
    // Narrow means the header text needs more than the cell width less 4 pixels.
    const bool narrow = metrics.horizontalAdvance(text) > room;
    // A plain weekday whose text fits is left to the grid, which writes it itself.
    if (!today && !weekend && !narrow)
        return;
    painter.fillRect(rect, today     ? kTodayFill
                           : weekend ? kWeekendFill
                                     : StringGrid1->palette().color(QPalette::Button));
    if (today)
        painter.fillRect(QRect(rect.left(), rect.bottom() - 3, rect.width(), 4), kTodayBar);
    painter.setPen(StringGrid1->palette().color(QPalette::ButtonText));
    if (!narrow) {
        // The text as the grid writes it, on the tint.
        painter.drawText(rect.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        return;
    }
    // Too narrow for the whole date: the day (and month, where it fits) over the day of the week.
    const QString dayMonth = date.toString(QStringLiteral("dd.MM"));
    // The top line is dd.MM when it fits and only dd otherwise. The short weekday name from the
    // regional locale goes under it.
    const QString top = metrics.horizontalAdvance(dayMonth) <= room ? dayMonth : date.toString(QStringLiteral("dd"));
    const QString weekday = platform::regionalLocale().standaloneDayName(date.dayOfWeek(), QLocale::ShortFormat);
    const int half = rect.height() / 2;
    painter.drawText(QRect(rect.left(), rect.top(), rect.width(), half),
                     Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, top);
    painter.drawText(QRect(rect.left(), rect.top() + half - 1, rect.width(), half - 3),
                     Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, weekday);
}

QString TForm1::cellToolTip(int col, int row)
{
    // The room column, the header row and a board the model cannot follow have no tip, and an
    // empty tip hides any shown.
    if (col < 1 || row < 1 || !m_occupancy.follow(DM->qAll))
        return QString();
    const int day = m_occupancy.headerDay(StringGrid1->cell(col, 0));
    const std::vector<const board::Stay*> stays = m_occupancy.covering(row, day);
    if (stays.empty())
        return QString();
    const data::Dataset& q = DM->qAll;
    auto field = [&q](const board::Stay* s, const char* name) {
        return q.textAt(s->row, q.fieldIndex(QLatin1String(name)));
    };
    QStringList parts;
    // A double-booked cell says so first. Then each covering stay gets its block, and the blocks
    // are parted by a blank line.
    if (m_occupancy.doubleBooked(row, day))
        parts << QStringLiteral("Двойная бронь");
    for (const board::Stay* s : stays) {
        parts << QStringList{
            field(s, "CLIENT") + QStringLiteral(", тел. ") + field(s, "TEL"),
            platform::fixedDateText(data::Dataset::dateOfDayNumber(s->arrival)) + QStringLiteral(" – ") +
                platform::fixedDateText(data::Dataset::dateOfDayNumber(s->departure)),
            QStringLiteral("Менеджер: ") + field(s, "NAME"),
            QStringLiteral("Компания: ") + field(s, "CORP"),
            QStringLiteral("Турагенство: ") + field(s, "TURAG"),
            QStringLiteral("Гарантия: ") + field(s, "GARANTY"),
            QStringLiteral("Гостей: взрослых %1, детей до 6 лет %2, до 12 лет %3")
                .arg(field(s, "VZROS"), field(s, "REB6"), field(s, "REB12")),
            QStringLiteral("Цена: %1, с учетом скидки: %2").arg(field(s, "PRICE"), field(s, "OPLATA"))}
                     .join(QLatin1Char('\n'));
    }
    return parts.join(QStringLiteral("\n\n"));
}

void TForm1::refreshLegend()
{
    std::vector<board::LegendEntry> entries;
    try {
        board::ManagerColors& colors = m_occupancy.colors();
        const int count = colors.managerCount();
        // The manager names are opened only once the database and the bookings are open. Until
        // then the legend lists managers with no names.
        if (DM->DB.isOpen() && DM->qAll.isOpen() && !DM->qNames.isOpen())
            DM->qNames.open();
        QHash<int, QString> names;
        for (int i = 1; i <= DM->qNames.recordCount(); ++i) {
            DM->qNames.moveTo(i);
            names.insert(int(DM->qNames.asInteger(QStringLiteral("ID"))), DM->qNames.text(QStringLiteral("NAME")));
        }
        // At most 1000 entries, whatever the count says.
        for (int m = 1; m <= count && m <= 1000; ++m) {
            QColor color;
            try {
                const qint32 value = colors.color(m);
                if (!board::colorIsNone(value))
                    color = board::colorToQColor(value);
            } catch (const platform::AppError&) {
                // the painting reports it
            }
            // A manager whose colour is none or unreadable keeps an invalid QColor in the legend.
            entries.push_back({m, names.value(m), color});
        }
    } catch (const platform::AppError&) {
        // an unreadable count: the painting reports it; no legend meanwhile
    }
    // When the count cannot be read, the legend is emptied.
    Legend->setEntries(std::move(entries));
}

// ---- the editor hand-off -------------------------------------------------

void TForm1::newBookingAt(int room, const QDate& arrival, const QDate& departure)
{
    // The editor's Button1Click runs first, then every field is cleared, the counts and prices set
    // to 0, and the room and the two dates put in, with no manager picked.
    Form4->Button1Click();
    Form4->Edit1->setText(QString());
    Form4->Edit3->setText(QString());
    Form4->Edit5->setText(QString());
    Form4->Edit8->setText(QString());
    for (QLineEdit* e : {Form4->Edit9, Form4->Edit10, Form4->Edit11, Form4->Edit12, Form4->Edit13, Form4->Edit14})
        e->setText(QStringLiteral("0"));
    Form4->Edit16->setText(QString());
    Form4->Edit6->setKeyValue(room);
    Form4->Edit7->setCurrentIndex(-1);
    Form4->Edit7->setEditText(QString());
    Form4->Edit2->setDate(arrival);
    Form4->Edit4->setDate(departure);
    Form4->exec();
    // After the editor closes, however it closes, the board and the details are read again.
    StringGrid1Click();
}

void TForm1::selectCell(int col, int row)
{
    // Both moves are quiet and one selection follows, so the handler runs once even when both
    // change.
    StringGrid1->setCol(col, platform::BoardGrid::Notify::Quietly);
    StringGrid1->setRow(row, platform::BoardGrid::Notify::Quietly);
    StringGrid1Click();
}

void TForm1::StringGrid1DblClick()
{
    // Without rights, a double-click does nothing at all.
    if (!Form6->cb->isChecked())
        return;
    const int c = StringGrid1->col();
    const int r = StringGrid1->row();
    const QString h = StringGrid1->cell(c, 0);
    const QRect rect = StringGrid1->cellRect(c, r);
    // Freeness is read from the painted pixel that drawBandText keeps clear, not from the
    // bookings.
    const QColor shown = StringGrid1->pixelAt(rect.topLeft() + QPoint(4, 4));

    if ((shown.rgb() & 0xFFFFFF) == 0xFFFFFF) {
        const QDate day = platform::textToDate(h);
        // A white cell opens a new booking for this room that arrives and departs on the same day.
        newBookingAt(r, day, day);
        return;
    }

    // Quk holds the booking for the editor only: every way out that does not
    // show the editor closes it again.
    try {
        DM->Quk.setSql(data::sql::bookingAt(h, r));
        DM->Quk.open();
        if (!DM->Quk.hasCurrent()) {
            // No booking starts here: open the one whose band is drawn in the cell.
            const board::Stay* drawn = m_occupancy.follow(DM->qAll) ? m_occupancy.drawnAt(r, h) : nullptr;
            if (drawn) {
                DM->Quk.setSql(
                    data::sql::bookingAt(platform::fixedDateText(data::Dataset::dateOfDayNumber(drawn->arrival)), r));
                DM->Quk.open();
            }
            if (!DM->Quk.hasCurrent()) {
                // Gone since the board was read (deleted at another desk): show the board as it is now.
                DM->Quk.close();
                StringGrid1Click();
                return;
            }
        }
        DM->tabZals.open();
        DM->tabOtv.open();
        NewBooking = false;
        Form4->EnabledEdit(true);
        Form4->fillManagers();
        data::Dataset& q = DM->Quk;
        const std::pair<QLineEdit*, const char*> texts[] = {
            {Form4->Edit1, "CLIENT"}, {Form4->Edit3, "TEL"},    {Form4->Edit5, "CORP"},    {Form4->Edit8, "TURAG"},
            {Form4->Edit9, "VZROS"},  {Form4->Edit10, "REB6"},  {Form4->Edit11, "REB12"},  {Form4->Edit12, "PRICE"},
            {Form4->Edit13, "SKIDKA"}, {Form4->Edit14, "OPLATA"}, {Form4->Edit16, "GARANTY"}};
        for (const auto& [edit, column] : texts)
            edit->setText(q.text(QLatin1String(column)));
        Form4->Edit6->setKeyValue(int(q.asInteger(QStringLiteral("ZALS_ID"))));
        Form4->Edit2->setDate(q.asDate(QStringLiteral("DATE1")));
        Form4->Edit4->setDate(q.asDate(QStringLiteral("DATE2")));
        // The manager is picked by OTV_ID once fillManagers has filled the list.
        Form4->selectManager(int(q.asInteger(QStringLiteral("OTV_ID"))));
    } catch (const platform::AppError&) {
        try {
            DM->Quk.close();
        } catch (const platform::AppError&) {
            // the failure being reported is the first one
        }
        // The original failure is rethrown after Quk is closed. A failure of the close itself is
        // dropped.
        throw;
    }
    Form4->exec();
    StringGrid1Click();
}

// ---- menu commands -------------------------------------------------------

void TForm1::N1Click()
{
    close();
}

void TForm1::N2Click()
{
    // Opens the editor with its fields disabled, then the board goes back to today.
    Form4->EnabledEdit(false);
    MC->setSelectedDate(platform::today());
    Form4->exec();
    MCClick();
}

void TForm1::N4Click()
{
    MC->setSelectedDate(platform::today());
    Form2->exec();
    MCClick();
}

void TForm1::N3Click()
{
    MC->setSelectedDate(platform::today());
    MCClick();
}

void TForm1::N5Click()
{
    if (!data::ConfirmDeletion())
        return;
    // The booking is found by the current row and the header of the current column. Deleting tells
    // qAll, and qAll is restarted after.
    const QString statement = data::sql::bookingDelete(StringGrid1->row(), StringGrid1->cell(StringGrid1->col(), 0));
    data::RunWriteStatement({statement}, nullptr, {&DM->qAll});
    data::restartDataset(DM->qAll);
}

void TForm1::N6Click()
{
    Form6->exec();
    // A new sign-in may change the rights, so they are applied again.
    applyRights();
}

SearchWindow* TForm1::searchWindow()
{
    // Each window is made on first use and kept, so it keeps its state between openings.
    if (!m_search)
        m_search = new SearchWindow(this);
    return m_search;
}

ArrivalsWindow* TForm1::arrivalsWindow()
{
    if (!m_arrivals)
        m_arrivals = new ArrivalsWindow(this);
    return m_arrivals;
}

void TForm1::NFindClick()
{
    SearchWindow* w = searchWindow();
    w->exec();
    // Only a chosen booking moves the board, to its room and arrival.
    if (w->chosen())
        showBooking(w->chosen()->room, w->chosen()->arrival);
}

void TForm1::NDayClick()
{
    ArrivalsWindow* w = arrivalsWindow();
    w->setDay(MC->selectedDate());
    w->exec();
    if (w->chosen())
        showBooking(w->chosen()->room, w->chosen()->arrival);
}

void TForm1::showBooking(int room, const QDate& arrival)
{
    const QString text = platform::fixedDateText(arrival);
    auto column = [&] {
        for (int c = 1; c < StringGrid1->colCount(); ++c)
            if (StringGrid1->cell(c, 0) == text)
                return c;
        return -1;
    };
    int col = column();
    if (col < 0) {
        // As many days as at the start (more if the board had more), the
        // arrival where the start puts today.
        const int days = qMax(kDateColumns, StringGrid1->colCount() - 1);
        DT1->setDate(arrival.addDays(-(days / 2 - 1)));
        DT2->setDate(DT1->date().addDays(days - 1));
        Button1Click();
        col = column();
    }
    // A room outside the rows leaves the current row as it was.
    if (room >= 1 && room < StringGrid1->rowCount())
        setCurrentRow(room);
    columnJump(col);
}

QImage TForm1::clientAreaImage()
{
    // It captures the central widget only: the panels and the legend, without the menu or status
    // bars.
    return centralWidget()->grab().toImage();
}

void TForm1::N8Click()
{
    QPrinter printer(QPrinter::HighResolution);
    if (!platform::dialogs()->printDialog(printer))
        return;
    const QImage image = clientAreaImage();
    QPainter painter;
    if (!painter.begin(&printer))
        throw platform::AppError(QStringLiteral("Не удалось начать печать на принтере \"%1\"").arg(printer.printerName()));
    const qint64 w = image.width(), h = image.height();
    const qint64 W = printer.width(), H = printer.height();
    QSize size;
    // The image is fitted to the page keeping its shape, with products in 64 bits and halves added
    // to round. For a 1000x500 image on a 4800x7000 page, the full-height width is 14000, which is
    // too wide, so the size is 4800x2400.
    const qint64 scaledWidth = (w * H + h / 2) / h;
    if (scaledWidth < W)
        size = QSize(int(scaledWidth), int(H));
    else
        size = QSize(int(W), int((h * W + w / 2) / w));
    painter.drawImage(QRect(QPoint(0, 0), size), image);
    // A failed end of the print job is reported as an error.
    if (!painter.end())
        throw platform::AppError(QStringLiteral("Печать не удалась"));
}
