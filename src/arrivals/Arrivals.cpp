/*
 * Shows one day's arriving and leaving bookings in two BookingList tables, filled from the shared
 * qDay dataset with one statement each, and prints both as HTML. Changing the date reloads the
 * lists through DayChanged. setDay reloads directly when the date is unchanged, because no change
 * signal comes then. A double-click stores the row's place in m_chosen and accepts the dialog, and
 * a program-made show clears the last choice. Every handler is connected inside app::guarded, so
 * an AppError such as a failed print is reported and the dialog stays open.
 */
#include "arrivals/Arrivals.h"

#include "app/ErrorReport.h"
#include "data/Statements.h"
#include "data/UnDM.h"
#include "platform/AppError.h"
#include "platform/Dialogs.h"
#include "platform/Regional.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageSize>
#include <QPrinter>
#include <QPushButton>
#include <QShowEvent>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

// Both lists share these columns in this order, so their headers on screen and in print match.
const QList<BookingList::Column> kColumns = {
    BookingList::Column::Room,    BookingList::Column::Guest,  BookingList::Column::Tel,
    BookingList::Column::Nights,  BookingList::Column::Manager, BookingList::Column::Adults,
    BookingList::Column::Under6,  BookingList::Column::Under12,
};

QString tableHtml(const QString& caption, const BookingList* list)
{
    // Example: a caption with three rows gives the heading "caption: 3". Every caption, header and
    // cell is HTML-escaped before it is inserted.
    QString html = QStringLiteral("<h3>%1: %2</h3>").arg(caption.toHtmlEscaped()).arg(list->rowCount());
    // An empty list prints only its heading and a short note, with no table.
    if (list->rowCount() == 0)
        return html + QStringLiteral("<p>Нет</p>");
    html += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\"><tr>");
    for (const QString& h : list->headers())
        html += QStringLiteral("<th align=\"left\">") + h.toHtmlEscaped() + QStringLiteral("</th>");
    html += QStringLiteral("</tr>");
    for (int r = 0; r < list->rowCount(); ++r) {
        html += QStringLiteral("<tr>");
        for (int c = 0; c < list->columnCount(); ++c)
            html += QStringLiteral("<td>") + list->textAt(r, c).toHtmlEscaped() + QStringLiteral("</td>");
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}

} // namespace

ArrivalsWindow::ArrivalsWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ArrivalsWindow"));
    setWindowTitle(QStringLiteral("Заезды и выезды"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    Day = new QDateEdit(this);
    Day->setObjectName(QStringLiteral("Day"));
    Day->setCalendarPopup(true);
    Day->setDisplayFormat(platform::shortDateFormat());
    top->addWidget(Day);
    top->addStretch(1);
    Print = new QPushButton(QStringLiteral("Печать"), this);
    Print->setObjectName(QStringLiteral("Print"));
    // Print never becomes the dialog's default button, so pressing Enter in the date field does
    // not start printing.
    Print->setAutoDefault(false);
    top->addWidget(Print);
    layout->addLayout(top);

    ArrivalsLabel = new QLabel(QStringLiteral("Заезд"), this);
    layout->addWidget(ArrivalsLabel);
    Arrivals = new BookingList(kColumns, this);
    Arrivals->setObjectName(QStringLiteral("Arrivals"));
    // Stretch factor 1 on both lists splits any extra height between them equally.
    layout->addWidget(Arrivals, 1);
    DeparturesLabel = new QLabel(QStringLiteral("Выезд"), this);
    layout->addWidget(DeparturesLabel);
    Departures = new BookingList(kColumns, this);
    Departures->setObjectName(QStringLiteral("Departures"));
    layout->addWidget(Departures, 1);
    resize(760, 520);

    connect(Day, &QDateEdit::dateChanged, this, [this] { app::guarded([this] { DayChanged(); }); });
    connect(Print, &QPushButton::clicked, this, [this] { app::guarded([this] { PrintClick(); }); });
    // The double-click's column argument is dropped; choose needs only the list and the row.
    for (BookingList* list : {Arrivals, Departures})
        connect(list, &QTableWidget::cellDoubleClicked, this,
                [this, list](int row) { app::guarded([this, list, row] { choose(list, row); }); });
}

void ArrivalsWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only a show made by the program clears the last choice; a spontaneous show from the window
    // system keeps it.
    if (!event->spontaneous())
        m_chosen.reset();
}

void ArrivalsWindow::setDay(const QDate& day)
{
    // QDateEdit emits dateChanged only for a different date, so an unchanged date is reloaded here
    // directly.
    if (Day->date() == day) {
        reload();
        return;
    }
    Day->setDate(day); // reloads through DayChanged
}

void ArrivalsWindow::DayChanged()
{
    reload();
}

void ArrivalsWindow::reload()
{
    Arrivals->clearRows();
    Departures->clearRows();
    // qDay is the data module's shared dataset. It is closed before each statement and after each
    // fill, so it is left closed for its other users.
    data::Dataset& q = data::DM->qDay;
    const QDate day = Day->date();
    const std::pair<BookingList*, QString> lists[] = {{Arrivals, data::sql::bookingsArriving()},
                                                      {Departures, data::sql::bookingsLeaving()}};
    for (const auto& [list, statement] : lists) {
        q.close();
        q.setSql({statement});
        q.setParams({day});
        q.open();
        list->fill(q);
        q.close();
    }
    ArrivalsLabel->setText(QStringLiteral("Заезд: %1").arg(Arrivals->rowCount()));
    DeparturesLabel->setText(QStringLiteral("Выезд: %1").arg(Departures->rowCount()));
}

void ArrivalsWindow::choose(const BookingList* list, int row)
{
    // A row without a place leaves the window open and the previous choice unchanged.
    const std::optional<BookingPlace> place = list->placeAt(row);
    if (!place)
        return;
    m_chosen = place;
    accept();
}

QString ArrivalsWindow::printedHtml() const
{
    // Without a data module, the paragraph under the heading is empty.
    QString html = QStringLiteral("<h2>Заезды и выезды %1</h2><p>%2</p>")
                       .arg(platform::fixedDateText(Day->date()),
                            data::DM ? data::DM->DB.databaseName().toHtmlEscaped() : QString());
    html += tableHtml(QStringLiteral("Заезд"), Arrivals);
    html += tableHtml(QStringLiteral("Выезд"), Departures);
    return html;
}

void ArrivalsWindow::PrintClick()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    // A cancelled print dialog prints nothing and raises no error.
    if (!platform::dialogs()->printDialog(printer))
        return;
    QTextDocument document;
    QFont font = this->font();
    font.setPointSize(9);
    document.setDefaultFont(font);
    document.setHtml(printedHtml());
    document.print(&printer);
    // A printer left in its error state becomes an AppError, which the guard around PrintClick
    // reports.
    if (printer.printerState() == QPrinter::Error)
        throw platform::AppError(QStringLiteral("Печать не удалась"));
}
