#pragma once

#include <QDateTime>
#include <QPointer>
#include <QStatusBar>

class QLabel;

namespace data {
class Connection;
class Dataset;
} // namespace data

namespace board {

// Under the board: where the desk stands with the server (connected to which
// server and database, or lost with the time of the next attempt), whether
// the board follows the other desks live or reads afresh at each click, and
// when the bookings were last read. Not part of the printed client area.
class StatusLine : public QStatusBar {
    Q_OBJECT
public:
    explicit StatusLine(QWidget* parent = nullptr);

    void follow(data::Connection& connection, data::Dataset& bookings);

    QLabel* linkLabel() const { return m_link; }
    QLabel* modeLabel() const { return m_mode; }
    QLabel* updatedLabel() const { return m_updated; }
    // When the bookings were last read; invalid before the first read.
    const QDateTime& lastUpdate() const { return m_lastUpdate; }

    // Refreshes every part from the connection as it stands.
    void refresh();

private:
    void bookingsChanged();

    data::Connection* m_connection = nullptr;
    data::Dataset* m_bookings = nullptr;
    quint64 m_generation = 0;
    QDateTime m_lastUpdate;
    QLabel* m_link = nullptr;
    QLabel* m_mode = nullptr;
    QLabel* m_updated = nullptr;
};

// "HH:mm:ss", with the day in front when it is not today.
QString momentText(const QDateTime& when);

} // namespace board
