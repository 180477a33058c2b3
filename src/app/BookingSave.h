#pragma once

#include "data/Statements.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace data { class Dataset; }

// The one way a booking is written: the editor's "Сохранить" and the board's
// gestures both come here. It compares the booking with the row the caller
// started from (lost update), asks about a double booking and about another
// desk's change through the dialogs seam, and writes through
// RunWriteStatement. Questions are asked with no lock held; the write then
// holds the rooms and the booking, looks again, and asks again only about what
// the clerk has not been shown. A wait for another desk's save in progress
// ends after data::kLockTimeoutSeconds with Busy.
//
//     app::BookingSave save;
//     save.loaded = row;               // as the caller last saw it; none for a new booking
//     save.isNew = false;
//     save.values = texts;             // every column, the changed ones changed
//     const app::SaveResult r = app::saveBooking(save);
//     switch (r.outcome) { case app::SaveOutcome::Saved: ... r.id ... }
//
// The board's view of a booking serves as `loaded` too (bookingRow(qAll) on
// its row); only the columns a row has are compared. The values of a moved booking come from readBooking(id), with the
// room and dates changed.
namespace app {

// A booking's columns as text, under the column names of RES (and NAME, its
// manager's name), dates as regional date text.
using BookingRow = QMap<QString, QString>;

// The columns a caller keeps of the booking it started from.
const QStringList& bookingRowColumns();
// Those of the columns the dataset has, from its current row (the one-booking
// query, or qAll).
BookingRow bookingRow(const data::Dataset& q);
// The booking as it is now, in a read of its own that holds nothing; nothing
// when it no longer exists.
std::optional<BookingRow> readBooking(const QString& id);
// The values a save writes, from a row as read.
data::sql::BookingTexts bookingTexts(const BookingRow& row);

struct BookingSave {
    // The booking as the caller last saw it; nothing for a new one.
    std::optional<BookingRow> loaded;
    // A new booking is inserted; otherwise `loaded` is changed. A change with
    // nothing loaded names no booking, and the server refuses it.
    bool isNew = true;
    data::sql::BookingTexts values;
    // Run after the statement is composed and before the write begins; a
    // failure in it is reported like a failure of the statement.
    std::function<void()> preparation;
};

enum class SaveOutcome {
    Saved,    // committed; id is the booking's
    Declined, // the user answered "Нет": nothing written, nothing else shown
    Failed,   // nothing written; the error box has been shown
    // The server could not be reached; the box has said so. Nothing is
    // restarted: the caller keeps what was typed for the next try.
    Unreachable,
    Busy,     // another desk was saving the same booking or room: nothing written, busyBookingText() shown
};

// "Эту бронь или комнату сейчас сохраняют на другом рабочем месте. ..."
QString busyBookingText();

struct SaveResult {
    SaveOutcome outcome = SaveOutcome::Failed;
    // The saved booking's ID (a new one's as the generator gave it).
    QString id;
};

// A stay that ends before it starts fails before anything is sent (the
// program's error type: the caller's general report). qAll is open again
// after Saved, Declined and Busy; after Failed (maybe a lost connection) the caller
// restarts it, so that its own closing steps come first.
SaveResult saveBooking(const BookingSave& save);

} // namespace app
