#pragma once

#include <QDate>
#include <QStringList>
#include <QTableWidget>

#include <optional>

namespace data { class Dataset; }

// Where the board goes for a booking: its room's row and its arrival's column.
struct BookingPlace {
    int room = 0;
    QDate arrival;
    friend bool operator==(const BookingPlace&, const BookingPlace&) = default;
};

// A read-only table of bookings, one per row, filled from a dataset with the
// columns of data::sql's search and day statements.
class BookingList : public QTableWidget {
    Q_OBJECT
public:
    enum class Column { Guest, Tel, Room, Stay, Nights, Manager, Adults, Under6, Under12 };

    BookingList(QList<Column> columns, QWidget* parent = nullptr);

    // Replaces the rows by every row of the open dataset.
    void fill(const data::Dataset& rows);
    void clearRows() { setRowCount(0); }
    std::optional<BookingPlace> placeAt(int row) const;
    // The selected row, else the first one.
    std::optional<BookingPlace> chosen() const;
    // Column headers and cell texts as shown, for printing.
    QStringList headers() const;
    QString textAt(int row, int column) const;

private:
    QList<Column> m_columns;
};
