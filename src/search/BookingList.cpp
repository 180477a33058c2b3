/*
 * Fills a read-only QTableWidget with bookings from a dataset, one row per record and one column
 * per chosen Column, and reads back where a row's booking sits. fill() looks up each field by name
 * once, builds every cell's text, and stores the booking's room id and arrival date on the first
 * column's item under two user roles. placeAt() and chosen() read only those two values, so a row
 * gives a place only while its first column has an item; headers() and textAt() return what is
 * shown.
 */
#include "search/BookingList.h"

#include "data/Dataset.h"
#include "platform/Regional.h"

#include <QHeaderView>

namespace {

// Both roles are set on column 0's item only; the room is the dataset's ZALS_ID number, not the
// room name the Room column shows.
constexpr int kRoomRole = Qt::UserRole;
constexpr int kArrivalRole = Qt::UserRole + 1;

// Header text for each column kind; the empty string after the switch is reached only by a value
// outside the enum.
QString title(BookingList::Column c)
{
    switch (c) {
    case BookingList::Column::Guest: return QStringLiteral("Клиент");
    case BookingList::Column::Tel: return QStringLiteral("Телефон");
    case BookingList::Column::Room: return QStringLiteral("Номер");
    case BookingList::Column::Stay: return QStringLiteral("Заезд – выезд");
    case BookingList::Column::Nights: return QStringLiteral("Ночей");
    case BookingList::Column::Manager: return QStringLiteral("Менеджер");
    case BookingList::Column::Adults: return QStringLiteral("Взр.");
    case BookingList::Column::Under6: return QStringLiteral("До 6");
    case BookingList::Column::Under12: return QStringLiteral("До 12");
    }
    return QString();
}

} // namespace

BookingList::BookingList(QList<Column> columns, QWidget* parent) : QTableWidget(parent), m_columns(std::move(columns))
{
    setColumnCount(int(m_columns.size()));
    setHorizontalHeaderLabels(headers());
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    verticalHeader()->hide();
    // Rows are sized to the font's height plus a few pixels instead of the style's default section
    // size.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setStretchLastSection(true);
}

QStringList BookingList::headers() const
{
    QStringList out;
    for (Column c : m_columns)
        out << title(c);
    return out;
}

void BookingList::fill(const data::Dataset& rows)
{
    const int client = rows.fieldIndex(QStringLiteral("CLIENT"));
    const int tel = rows.fieldIndex(QStringLiteral("TEL"));
    const int room = rows.fieldIndex(QStringLiteral("ZALS_ID"));
    const int roomName = rows.fieldIndex(QStringLiteral("ROOM"));
    const int date1 = rows.fieldIndex(QStringLiteral("DATE1"));
    const int date2 = rows.fieldIndex(QStringLiteral("DATE2"));
    const int manager = rows.fieldIndex(QStringLiteral("MANAGER"));
    const int adults = rows.fieldIndex(QStringLiteral("VZROS"));
    const int under6 = rows.fieldIndex(QStringLiteral("REB6"));
    const int under12 = rows.fieldIndex(QStringLiteral("REB12"));
    // Painting stays off while every item is created and is turned back on only after the columns
    // have been sized.
    setUpdatesEnabled(false);
    // Emptying first drops every old row and its items, so nothing from the last fill survives
    // when the new count is set.
    setRowCount(0);
    setRowCount(int(rows.rowCount()));
    for (qsizetype r = 0; r < rows.rowCount(); ++r) {
        // The day numbers are read once per row because both Stay and Nights use them.
        const int arrival = rows.dayNumberAt(r, date1);
        const int departure = rows.dayNumberAt(r, date2);
        for (int c = 0; c < m_columns.size(); ++c) {
            QString text;
            switch (m_columns[c]) {
            case Column::Guest: text = rows.textAt(r, client); break;
            case Column::Tel: text = rows.textAt(r, tel); break;
            case Column::Room: text = rows.textAt(r, roomName); break;
            case Column::Stay:
                text = platform::fixedDateText(data::Dataset::dateOfDayNumber(arrival)) + QStringLiteral(" – ") +
                       platform::fixedDateText(data::Dataset::dateOfDayNumber(departure));
                break;
            // A stay that leaves on its arrival day still takes that night.
            case Column::Nights: text = QString::number(qMax(1, departure - arrival)); break;
            case Column::Manager: text = rows.textAt(r, manager); break;
            case Column::Adults: text = rows.textAt(r, adults); break;
            case Column::Under6: text = rows.textAt(r, under6); break;
            case Column::Under12: text = rows.textAt(r, under12); break;
            }
            auto* item = new QTableWidgetItem(text);
            if (c == 0) {
                item->setData(kRoomRole, int(rows.integerAt(r, room)));
                item->setData(kArrivalRole, data::Dataset::dateOfDayNumber(arrival));
            }
            setItem(int(r), c, item);
        }
    }
    resizeColumnsToContents();
    setUpdatesEnabled(true);
}

std::optional<BookingPlace> BookingList::placeAt(int row) const
{
    // A row outside the table, or one whose first cell has no item, yields no place.
    const QTableWidgetItem* first = row >= 0 && row < rowCount() ? item(row, 0) : nullptr;
    if (!first)
        return std::nullopt;
    return BookingPlace{first->data(kRoomRole).toInt(), first->data(kArrivalRole).toDate()};
}

std::optional<BookingPlace> BookingList::chosen() const
{
    const QList<QTableWidgetItem*> selected = selectedItems();
    // With nothing selected row 0 is taken; on an empty table placeAt() then finds no row and the
    // answer is empty.
    return placeAt(selected.isEmpty() ? 0 : selected.first()->row());
}

QString BookingList::textAt(int row, int column) const
{
    const QTableWidgetItem* it = item(row, column);
    // A cell without an item reads as an empty string.
    return it ? it->text() : QString();
}
