/*
 * Builds and runs the booking editor: fifteen labelled fields in fixed rows, buttons to add, save
 * and cancel, and a menu that closes the dialog or opens the manager window. Button1Click opens
 * the room and manager lookups and clears the fields for a new booking. Button2Click checks the
 * room and dates, writes the insert and update texts into two text holders and hands the booking
 * to app::saveBooking, then rereads qAll. EnabledEdit switches between viewing and editing, and
 * editing() reads that state back from Button1. Closing through done() releases Quk, the lookup
 * tables and their transactions and rereads qAll.
 */
#include "booking/Unit4.h"

#include "app/BookingSave.h"
#include "app/ErrorReport.h"
#include "booking/DBLookupComboBox.h"
#include "booking/DatePicker.h"
#include "booking/DigitsEdit.h"
#include "booking/DiscountedPrice.h"
#include "data/Statements.h"
#include "data/UnDM.h"
#include "data/WriteStatement.h"
#include "platform/AppError.h"
#include "platform/Dialogs.h"
#include "platform/Regional.h"
#include "staff/Unit5.h"
#include "platform/ui/MenuDialog.h"
#include "platform/ui/TextHolder.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTextBlock>

// Set true by Button1Click and false by Button4Click; Button2Click reads it to choose between a
// new booking and a change.
bool NewBooking = false;
// The first dialog constructed registers itself here; the destructor clears it only for that same
// instance.
TForm4* Form4 = nullptr;

namespace {

constexpr int kClientWidth = 362;
constexpr int kClientHeight = 516;
constexpr int kFieldLeft = 116;
constexpr int kFieldWidth = 225;
constexpr int kDateWidth = 106;
constexpr int kFieldHeight = 21;
constexpr int kFirstFieldTop = 58;
constexpr int kFieldStep = 27;
constexpr int kLabelLeft = 8;

// Rows are 27 pixels apart from 58, so row 2 starts at 58 + 2 × 27 = 112.
int fieldTop(int row)
{
    return kFirstFieldTop + row * kFieldStep;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& text, int left, int top)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(left, top, 75, 25);
    // Enter in a field must not press a button behind the user's back.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

template <class Field>
Field* place(Field* field, const char* name, int row, int width = kFieldWidth)
{
    field->setObjectName(QLatin1String(name));
    field->setGeometry(kFieldLeft, fieldTop(row), width, kFieldHeight);
    return field;
}

// The label ends 4 pixels short of the field column, so its width is 116 − 8 − 4 = 104, and the
// field becomes its buddy.
void makeLabel(QWidget* parent, int number, const QString& text, QWidget* buddy, int row)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("Label%1").arg(number));
    label->setGeometry(kLabelLeft, fieldTop(row), kFieldLeft - kLabelLeft - 4, kFieldHeight);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setBuddy(buddy);
}

} // namespace

TForm4::TForm4(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Бронь"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));

    N1 = platform::namedAction(this, "N1", QStringLiteral("Закрыть"));
    N3 = platform::namedAction(this, "N3", QStringLiteral("Менеджер"));
    const platform::MenuDialogFrame frame = platform::buildMenuDialog(this, {N1, N3}, QSize(kClientWidth, kClientHeight));
    MainMenu1 = frame.menuBar;
    QWidget* client = frame.client;
    move(488, 55);

    Button1 = makeButton(client, "Button1", QStringLiteral("Добавить"), 20, 8);
    Button4 = makeButton(client, "Button4", QStringLiteral("Изменить"), 145, 8);
    Button5 = makeButton(client, "Button5", QStringLiteral("Удалить"), 226, 8);
    // Edit and delete stay hidden; EnabledEdit still enables and disables them with the Add
    // button.
    Button4->hide();
    Button5->hide();

    Edit1 = place(new QLineEdit(client), "Edit1", 0);
    Edit3 = place(new QLineEdit(client), "Edit3", 1);
    Edit5 = place(new QLineEdit(client), "Edit5", 2);
    Edit8 = place(new QLineEdit(client), "Edit8", 3);
    Edit9 = place(new booking::DigitsEdit(client), "Edit9", 4);
    Edit10 = place(new booking::DigitsEdit(client), "Edit10", 5);
    Edit11 = place(new booking::DigitsEdit(client), "Edit11", 6);
    Edit6 = place(new booking::DBLookupComboBox(client), "Edit6", 7);
    Edit2 = place(new booking::DatePicker(client), "Edit2", 8, kDateWidth);
    Edit4 = place(new booking::DatePicker(client), "Edit4", 9, kDateWidth);
    Edit12 = place(new booking::DigitsEdit(client), "Edit12", 10);
    Edit13 = place(new booking::DigitsEdit(client), "Edit13", 11);
    Edit14 = place(new booking::DigitsEdit(client), "Edit14", 12);
    Edit16 = place(new QLineEdit(client), "Edit16", 13);
    Edit7 = place(new QComboBox(client), "Edit7", 14);

    // The guest counts and the discounted price start at 0, while price and discount start empty.
    for (booking::DigitsEdit* count : {Edit9, Edit10, Edit11, Edit14})
        count->setText(QStringLiteral("0"));
    Edit6->setMaxVisibleItems(12);
    for (QDateEdit* date : {Edit2, Edit4}) {
        date->setDisplayFormat(platform::shortDateFormat());
        date->setCalendarPopup(true);
    }
    Edit7->setEditable(true);
    // Only the chosen entry counts; typed text never becomes an entry.
    Edit7->setInsertPolicy(QComboBox::NoInsert);

    const std::pair<QWidget*, const char*> labels[] = {
        {Edit1, "Клиент"},          {Edit3, "Телефон"},        {Edit5, "Компания"},
        {Edit8, "Турагенство"},     {Edit9, "Кол-во взрослых"}, {Edit10, "Детей до 6 лет"},
        {Edit11, "Детей до 12 лет"}, {Edit6, "Комната"},        {Edit2, "Дата заезда"},
        {Edit4, "Дата выезда"},     {Edit12, "Цена"},          {Edit13, "Скидка %"},
        {Edit14, "С учетом скидки"}, {Edit16, "Гарантия"},      {Edit7, "Ответственный"}};
    // Label numbers follow the rows: Клиент is Label1 in row 0 and Ответственный is Label15 in row
    // 14.
    int row = 0;
    for (const auto& [field, text] : labels) {
        makeLabel(client, row + 1, QString::fromUtf8(text), field, row);
        ++row;
    }

    Button2 = makeButton(client, "Button2", QStringLiteral("Сохранить"), 73, 478);
    Button3 = makeButton(client, "Button3", QStringLiteral("Отмена"), 177, 478);

    M = platform::makeTextHolder(client, "M");
    // M starts at x 402, right of the 362-pixel client width passed to buildMenuDialog; t gets no
    // geometry here.
    M->setGeometry(kClientWidth + 40, 8, 185, 89);
    t = platform::makeTextHolder(client, "t");

    // Tab moves through the add button, the fields in row order, then save and cancel.
    QWidget* order[] = {Button1, Edit1,  Edit3,  Edit5,  Edit8,  Edit9,  Edit10, Edit11, Edit6,
                        Edit2,   Edit4,  Edit12, Edit13, Edit14, Edit16, Edit7,  Button2, Button3};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(Button1, &QPushButton::clicked, this, app::guardedSlot(this, &TForm4::Button1Click));
    connect(Button2, &QPushButton::clicked, this, app::guardedSlot(this, &TForm4::Button2Click));
    connect(Button3, &QPushButton::clicked, this, app::guardedSlot(this, &TForm4::Button3Click));
    connect(Button4, &QPushButton::clicked, this, app::guardedSlot(this, &TForm4::Button4Click));
    connect(Button5, &QPushButton::clicked, this, app::guardedSlot(this, &TForm4::Button5Click));
    connect(N1, &QAction::triggered, this, app::guardedSlot(this, &TForm4::N1Click));
    connect(N3, &QAction::triggered, this, app::guardedSlot(this, &TForm4::N3Click));

    // Key releases in the counts, the price and the discount reach eventFilter, which routes them
    // to the KeyUp handlers.
    for (QWidget* field : {Edit9, Edit10, Edit11, Edit12, Edit13})
        field->installEventFilter(this);

    // Without a data module the room list is left with no source.
    if (data::DM)
        Edit6->setListSource(&data::DM->Zals_ds, QStringLiteral("NAME"), QStringLiteral("ID"));

    // Starts in viewing mode: the fields are off and Add is on.
    EnabledEdit(false);

    if (!Form4)
        Form4 = this;
}

TForm4::~TForm4()
{
    if (Form4 == this)
        Form4 = nullptr;
}

bool TForm4::editing() const
{
    // EnabledEdit always sets Button1 opposite to the fields, so a disabled Add button means the
    // fields are open for editing.
    return !Button1->isEnabled();
}

void TForm4::EnabledEdit(bool AValue)
{
    // Any switch of mode drops the row kept by Button2Click, so a later save starts without it.
    m_loaded.reset();
    QWidget* const fields[] = {Edit1, Edit2, Edit3, Edit4,  Edit5,  Edit6,  Edit7, Edit8,
                               Edit9, Edit10, Edit11, Edit12, Edit13, Edit14, Edit16};
    for (QWidget* field : fields)
        field->setEnabled(AValue);
    Button2->setEnabled(AValue);
    Button3->setEnabled(AValue);
    Button1->setEnabled(!AValue);
    Button4->setEnabled(!AValue);
    Button5->setEnabled(!AValue);
}

void TForm4::Button1Click()
{
    // The room and manager lookups are opened first, because fillManagers below walks tabOtv to
    // fill Edit7.
    data::TDM& dm = *data::DM;
    dm.tZals.start();
    dm.tabZals.open();
    dm.tOtv.start();
    dm.tabOtv.open();

    NewBooking = true;

    for (QLineEdit* text : {Edit1, Edit3, Edit5, Edit8})
        text->clear();
    for (booking::DigitsEdit* number : {Edit9, Edit10, Edit11, Edit12, Edit13, Edit14})
        number->setText(QStringLiteral("0"));
    Edit16->clear();

    Edit6->setKeyValue(QVariant());
    Edit7->clearEditText();

    // Both dates start at today; Button2Click accepts this, since it refuses only a departure
    // before the arrival.
    Edit2->setDate(platform::today());
    Edit4->setDate(platform::today());

    EnabledEdit(true);
    fillManagers();
}

data::sql::BookingTexts TForm4::bookingTexts() const
{
    const QVariant room = Edit6->keyValue();
    bool isNumber = false;
    const qlonglong roomId = room.toLongLong(&isNumber);
    // A null key, or one that does not convert to a number, stops the save with a message before
    // any text is built.
    if (room.isNull() || !isNumber)
        throw platform::AppError(QStringLiteral("Не выбрана комната"));

    data::sql::BookingTexts b;
    b.client = Edit1->text();
    b.tel = Edit3->text();
    b.corp = Edit5->text();
    b.turag = Edit8->text();
    b.vzros = Edit9->text();
    b.reb6 = Edit10->text();
    b.reb12 = Edit11->text();
    b.zalsId = int(roomId);
    b.date1 = platform::dateToText(Edit2->date());
    b.date2 = platform::dateToText(Edit4->date());
    b.price = Edit12->text();
    b.skidka = Edit13->text();
    b.oplata = Edit14->text();
    b.garanty = Edit16->text();
    // The manager goes in as an id worked out from the combo index, as selectedManager does.
    b.otvId = selectedManager();
    return b;
}

QStringList TForm4::insertLines() const
{
    return platform::holderLines(M);
}

QStringList TForm4::updateLines() const
{
    return platform::holderLines(t);
}

void TForm4::Button2Click()
{
    data::TDM& dm = *data::DM;

    // Both texts, whatever the mode; the booking's ID is read before anything closes Quk.
    const data::sql::BookingTexts values = bookingTexts();
    // Such a booking covers no day: nobody would ever see it on the board.
    if (Edit4->date() < Edit2->date())
        throw platform::AppError(QStringLiteral("Дата выезда раньше даты заезда"));
    // For an existing booking, the row under Quk's cursor is kept while Quk still has one.
    if (!NewBooking && dm.Quk.hasCurrent())
        m_loaded = app::bookingRow(dm.Quk);
    // The ID comes from Quk while Quk is open or when no row was kept; once Quk is closed, it
    // comes from the kept row.
    const QString id = dm.Quk.isOpen() || !m_loaded ? dm.Quk.text(QStringLiteral("ID")) : m_loaded->value(QStringLiteral("ID"));
    platform::setHolderLines(M, data::sql::bookingInsert(values));
    platform::setHolderLines(t, data::sql::bookingUpdate(values, id));

    app::BookingSave save;
    save.isNew = NewBooking;
    save.values = values;
    // The kept row is passed to the save only for an existing booking that has an ID.
    if (!NewBooking && !id.isEmpty())
        save.loaded = m_loaded;
    if (!NewBooking) {
        // For a change, the save is given this callback, which ends Tran1, closes Quk, ends tAll
        // and closes qAll, in that order.
        save.preparation = [&dm] {
            dm.Tran1.end();
            dm.Quk.close();
            dm.tAll.end();
            dm.qAll.close();
        };
    }
    const app::SaveResult result = app::saveBooking(save);
    // Nothing written: the editor keeps editing what was typed.
    if (result.outcome == app::SaveOutcome::Declined || result.outcome == app::SaveOutcome::Unreachable ||
        result.outcome == app::SaveOutcome::Busy)
        return;
    // Any other outcome leaves editing mode and rereads qAll so that the board shows what was
    // written.
    EnabledEdit(false);
    data::restartDataset(dm.qAll);
}

void TForm4::Button3Click()
{
    // Cancelling drops the current booking's query and returns the fields to viewing mode.
    data::DM->Quk.close();
    EnabledEdit(false);
}

void TForm4::Button4Click()
{
    NewBooking = false;
    EnabledEdit(true);
}

void TForm4::Button5Click()
{
}

void TForm4::N1Click()
{
    close();
}

void TForm4::N3Click()
{
    if (Form2)
        Form2->exec();
}

void TForm4::FormShow()
{
    // Focus goes to the client field only while editing.
    if (!Button1->isEnabled())
        Edit1->setFocus();
    // OTV_ID of Quk's current row picks the manager: ids 2 to 7 map to entries 0 to 5, so 3
    // selects the second name.
    selectManager(int(data::DM->Quk.asInteger(QStringLiteral("OTV_ID"))));
}

void TForm4::FormCloseQuery(QObject* /*Sender*/, bool& CanClose)
{
    // Closing is never refused; an edit in progress is cancelled and tr1 ended before everything
    // else is released.
    CanClose = true;
    data::TDM& dm = *data::DM;
    if (editing()) {
        Button3Click();
        dm.tr1.end();
    }
    dm.Quk.close();
    dm.tZals.end();
    dm.tabZals.close();
    dm.tOtv.end();
    dm.tabOtv.close();
    data::restartDataset(dm.qAll);
}

void TForm4::Edit9KeyUp(QObject*, int, Qt::KeyboardModifiers)
{
    // An emptied count shows 0 again as soon as the key is released.
    if (Edit9->text().isEmpty())
        Edit9->setText(QStringLiteral("0"));
}

void TForm4::Edit10KeyUp(QObject*, int, Qt::KeyboardModifiers)
{
    if (Edit10->text().isEmpty())
        Edit10->setText(QStringLiteral("0"));
}

void TForm4::Edit11KeyUp(QObject*, int, Qt::KeyboardModifiers)
{
    if (Edit11->text().isEmpty())
        Edit11->setText(QStringLiteral("0"));
}

void TForm4::Edit12KeyUp(QObject*, int, Qt::KeyboardModifiers)
{
    // Runs for both price and discount; Edit14 takes the discounted price only when a text comes
    // back, and otherwise keeps its value.
    if (const auto text = booking::discountedPriceText(Edit12->text(), Edit13->text()))
        Edit14->setText(*text);
}

void TForm4::fillManagers()
{
    data::Dataset& managers = data::DM->tabOtv;
    Edit7->clear();
    // Moving past the last row stays on it, so a short list repeats its last name.
    for (int recNo = 1; recNo <= 6; ++recNo) {
        managers.moveTo(recNo);
        Edit7->addItem(managers.text(QStringLiteral("NAME")));
    }
    // No manager is chosen until selectManager runs or the user picks one.
    Edit7->setCurrentIndex(-1);
}

void TForm4::selectManager(int otvId)
{
    // Any id outside 2 to 7, or an entry beyond the list, leaves no manager selected.
    const int index = otvId - 2;
    Edit7->setCurrentIndex(index >= 0 && index < 6 && index < Edit7->count() ? index : -1);
}

int TForm4::selectedManager() const
{
    // The reverse of selectManager: entry 0 gives id 2, and with nothing chosen the index −1 gives
    // 1.
    return Edit7->currentIndex() + 2;
}

void TForm4::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window restored from the task bar is not shown anew.
    if (!event->spontaneous())
        app::guarded([&] { FormShow(); });
}

void TForm4::done(int result)
{
    // FormCloseQuery's cleanup runs only while the dialog is visible, so a done() on a hidden
    // dialog skips it.
    if (isVisible()) {
        bool canClose = true;
        app::guarded([&] { FormCloseQuery(this, canClose); });
    }
    QDialog::done(result);
}

bool TForm4::eventFilter(QObject* watched, QEvent* event)
{
    // Every real key release, also of keys that change nothing (arrows, Shift);
    // the releases of auto-repeat are not releases of the key.
    if (event->type() == QEvent::KeyRelease && !static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        void (TForm4::*handler)(QObject*, int, Qt::KeyboardModifiers) = nullptr;
        // Edit12 and Edit13 share one handler, so a change to either the price or the discount
        // recomputes Edit14.
        if (watched == Edit9)
            handler = &TForm4::Edit9KeyUp;
        else if (watched == Edit10)
            handler = &TForm4::Edit10KeyUp;
        else if (watched == Edit11)
            handler = &TForm4::Edit11KeyUp;
        else if (watched == Edit12 || watched == Edit13)
            handler = &TForm4::Edit12KeyUp;
        if (handler)
            app::guarded([&] { (this->*handler)(watched, key->key(), key->modifiers()); });
    }
    // Events pass on unfiltered, so the fields still receive every key.
    return QDialog::eventFilter(watched, event);
}
