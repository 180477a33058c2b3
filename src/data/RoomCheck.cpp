/*
 * Serialises bookings of the same rooms and reads what a save must check, all in dm.tr1 through
 * the shared qCheck dataset. Each function sets qCheck's text, opens or executes it and closes it
 * again before returning. nightsEnd and shareNight give the night rule that the overlap statement
 * repeats in SQL. lockForSave takes the row locks a save needs first.
 */
#include "data/RoomCheck.h"

#include "data/Statements.h"
#include "data/UnDM.h"
#include "platform/AppError.h"
#include "platform/Regional.h"

#include <QElapsedTimer>

#include <algorithm>

namespace data {

namespace {

// The first codes of "update conflicts with concurrent update" and of a lock
// that could not be had.
constexpr long kDeadlock = 335544336L;
constexpr long kLockConflict = 335544345L;
constexpr long kUpdateConflict = 335544451L;
// lockForSave gives up after this many tries, even when every failure is a conflict.
constexpr int kLockAttempts = 20;

const char* const kBookingColumns[] = {"ID",      "CLIENT", "TEL",    "CORP",   "TURAG",  "VZROS",
                                       "REB6",    "REB12",  "ZALS_ID", "DATE1", "DATE2",  "PRICE",
                                       "SKIDKA",  "OPLATA", "GARANTY", "OTV_ID", "NAME"};

} // namespace

// Example: arrival 10.05 and departure 12.05 give 12.05; a departure on 10.05 or earlier gives
// 11.05.
QDate nightsEnd(const QDate& arrival, const QDate& departure)
{
    return departure > arrival ? departure : arrival.addDays(1);
}

// Example: for stays 10.05–12.05 and 12.05–14.05, 10.05 < 14.05 holds but 12.05 < 12.05 fails, so
// they share no night.
bool shareNight(const QDate& arrival1, const QDate& departure1, const QDate& arrival2, const QDate& departure2)
{
    return arrival1 < nightsEnd(arrival2, departure2) && arrival2 < nightsEnd(arrival1, departure1);
}

void lockForSave(TDM& dm, QList<int> rooms, const QString& bookingId)
{
    // Sorting and dropping duplicates gives every desk the same lock order and locks each room
    // once.
    std::sort(rooms.begin(), rooms.end());
    rooms.erase(std::unique(rooms.begin(), rooms.end()), rooms.end());
    for (int attempt = 1;; ++attempt) {
        QElapsedTimer waited;
        waited.start();
        try {
            for (int room : rooms) {
                // The no-op update takes the room row's write lock; execute() fetches nothing.
                dm.qCheck.setSql({sql::roomLock(room)});
                dm.qCheck.execute();
            }
            if (!bookingId.isEmpty()) {
                // Opening the select takes the booking row's lock, and closing it right away does
                // not end tr1.
                dm.qCheck.setSql({sql::bookingLock(bookingId)});
                dm.qCheck.open();
                dm.qCheck.close();
            }
            return;
        } catch (const platform::AppError& e) {
            const long code = e.iscCode();
            if ((code != kDeadlock && code != kLockConflict && code != kUpdateConflict) || attempt == kLockAttempts)
                throw;
            // The server says the same when the holder ended and when the wait
            // timed out; its lock manager counts whole seconds, so a failure
            // this late is the time-out, and the holder is still at it.
            if (waited.elapsed() >= (kLockTimeoutSeconds - 1) * 1000 - 100)
                throw;
            // Restarting tr1 gives up the locks taken so far and starts a transaction that sees
            // the other desk's commit. The loop then locks every row again.
            dm.tr1.rollback();
            dm.tr1.begin();
        }
    }
}

QList<Stay> overlappingStays(TDM& dm, int room, const QDate& arrival, const QDate& departure,
                             const QString& excludeId)
{
    Dataset& q = dm.qCheck;
    q.setSql({sql::bookingOverlaps(room, platform::dateToText(arrival),
                                   platform::dateToText(nightsEnd(arrival, departure)), excludeId)});
    q.open();
    QList<Stay> stays;
    for (int recNo = 1; recNo <= q.recordCount(); ++recNo) {
        q.moveTo(recNo);
        stays.append({q.text(QStringLiteral("ID")), q.text(QStringLiteral("CLIENT")),
                      q.asDate(QStringLiteral("DATE1")), q.asDate(QStringLiteral("DATE2"))});
    }
    q.close();
    return stays;
}

std::optional<QMap<QString, QString>> currentBooking(TDM& dm, const QString& id)
{
    Dataset& q = dm.qCheck;
    q.setSql({sql::bookingById(id)});
    q.open();
    std::optional<QMap<QString, QString>> row;
    // With no row, the booking no longer exists and the result stays empty.
    if (q.hasCurrent()) {
        row.emplace();
        for (const char* column : kBookingColumns)
            row->insert(QLatin1String(column), q.text(QLatin1String(column)));
    }
    q.close();
    return row;
}

QString roomName(TDM& dm, int room)
{
    Dataset& q = dm.qCheck;
    q.setSql({sql::roomName(room)});
    q.open();
    const QString name = q.text(QStringLiteral("NAME"));
    q.close();
    return name;
}

} // namespace data
