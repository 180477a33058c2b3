#pragma once

#include "search/BookingList.h"

#include <QDialog>
#include <optional>

class QDateEdit;
class QLabel;
class QPushButton;

// "Заезды и выезды": the bookings arriving and those leaving on one day, in
// room order, and their printing. A double-click on a row chooses it and
// closes the window.
class ArrivalsWindow : public QDialog {
    Q_OBJECT
public:
    explicit ArrivalsWindow(QWidget* parent = nullptr);

    QDateEdit* Day = nullptr;
    QLabel* ArrivalsLabel = nullptr;
    BookingList* Arrivals = nullptr;
    QLabel* DeparturesLabel = nullptr;
    BookingList* Departures = nullptr;
    QPushButton* Print = nullptr;

    // Shows the day's lists (read afresh also when the day is the same).
    void setDay(const QDate& day);
    const std::optional<BookingPlace>& chosen() const { return m_chosen; }

    // Handlers (each runs inside the general error report).
    void DayChanged();
    void PrintClick();
    void choose(const BookingList* list, int row);

    // What "Печать" prints: both lists as tables under a heading with the day
    // and the database.
    QString printedHtml() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void reload();

    std::optional<BookingPlace> m_chosen;
};
