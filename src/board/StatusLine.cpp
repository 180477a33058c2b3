/*
 * Shows three labels under the board: the connection state with its server and database, whether
 * the board follows other desks live, reads afresh at each click or is not updated, and the time
 * of the last fresh read of the bookings. follow() hands it the connection and the bookings
 * dataset. Link state changes and the change feed's liveness call refresh(). Dataset changes pass
 * through bookingsChanged(), which stamps the time only when the dataset's generation moves. Until
 * follow() is called, refresh() leaves all three labels empty.
 */
#include "board/StatusLine.h"

#include "data/ChangeEvents.h"
#include "data/Connection.h"
#include "data/Dataset.h"
#include "data/Link.h"
#include "platform/Regional.h"

#include <QLabel>

namespace board {

QString momentText(const QDateTime& when)
{
    // A moment of today shows only its time, e.g. 14:05:09; a moment on another day gets the fixed
    // date text, a space, then the time.
    const QString time = when.toString(QStringLiteral("HH:mm:ss"));
    if (when.date() == QDate::currentDate())
        return time;
    return platform::fixedDateText(when.date()) + QLatin1Char(' ') + time;
}

StatusLine::StatusLine(QWidget* parent) : QStatusBar(parent)
{
    setObjectName(QStringLiteral("StatusLine"));
    setSizeGripEnabled(false);
    auto label = [this](const char* name, int stretch) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        addWidget(l, stretch);
        return l;
    };
    // Stretches 3, 2 and 1 give the link text half of the bar's width, the mode a third and the
    // time a sixth.
    m_link = label("LinkState", 3);
    m_mode = label("FollowMode", 2);
    m_updated = label("LastUpdate", 1);
    // With no connection yet, this empties all three labels.
    refresh();
}

void StatusLine::follow(data::Connection& connection, data::Dataset& bookings)
{
    m_connection = &connection;
    m_bookings = &bookings;
    connect(&connection.link(), &data::Link::stateChanged, this, &StatusLine::refresh);
    connect(&connection.changes(), &data::ChangeEvents::aliveChanged, this, &StatusLine::refresh);
    connect(&bookings, &data::Dataset::changed, this, &StatusLine::bookingsChanged);
    refresh();
}

void StatusLine::bookingsChanged()
{
    // Moving the current row also says changed; only a fresh read counts.
    if (!m_bookings->isOpen() || m_bookings->generation() == m_generation)
        return;
    // Remembering the generation means a later signal for the same read leaves the time unchanged.
    m_generation = m_bookings->generation();
    m_lastUpdate = QDateTime::currentDateTime();
    refresh();
}

void StatusLine::refresh()
{
    if (!m_connection) {
        m_link->clear();
        m_mode->clear();
        m_updated->clear();
        return;
    }
    const data::Link& link = m_connection->link();
    const data::DatabaseLocation where = data::splitDatabaseName(m_connection->databaseName());
    // Taken once so that the mode line below can put a lost link ahead of the change feed's state.
    const bool lost = link.state() == data::Link::State::Lost;
    switch (link.state()) {
    case data::Link::State::Connected:
        m_link->setText(where.server.isEmpty()
                            ? QStringLiteral("База: %1").arg(where.database)
                            : QStringLiteral("Сервер: %1, база: %2").arg(where.server, where.database));
        break;
    case data::Link::State::Lost:
        m_link->setText(link.attempting()
                            ? QStringLiteral("Нет связи с сервером, подключение…")
                            : QStringLiteral("Нет связи с сервером, следующая попытка в %1")
                                  .arg(momentText(link.nextAttempt())));
        break;
    case data::Link::State::Closed:
        m_link->setText(QStringLiteral("Нет подключения к базе"));
        break;
    }
    if (lost)
        m_mode->setText(QStringLiteral("Доска не обновляется"));
    else if (m_connection->changes().alive())
        m_mode->setText(QStringLiteral("Изменения других мест видны сразу"));
    else
        m_mode->setText(QStringLiteral("Доска читается заново при каждом щелчке"));
    // Stays empty until the first fresh read after follow(), since m_lastUpdate is invalid until
    // then.
    m_updated->setText(m_lastUpdate.isValid() ? QStringLiteral("Обновлено в %1").arg(momentText(m_lastUpdate))
                                              : QString());
}

} // namespace board
