#pragma once

#include <QDate>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUndoStack>

#include <functional>

namespace board {

// A booking's columns as text, by column name (RES's, and NAME of its manager).
using BookingRow = QMap<QString, QString>;

// Where a booking lies on the board.
struct Place {
    int room = 0;
    QDate arrival;
    QDate departure;

    bool operator==(const Place&) const = default;
};

Place placeOf(const BookingRow& row);
// The row with another room and stay, everything else as it was.
BookingRow placedAt(BookingRow row, const Place& place);

enum class SaveOutcome {
    Saved,
    // The clerk answered a question with No: nothing written.
    Declined,
    // The database refused; the error box has been shown, nothing written.
    Failed,
};

// The booking save that the editor uses too, as the board calls it: shown is
// the booking as the board showed it (what another desk's change is told
// against), wanted the same booking as it is to be stored.
using SaveBooking = std::function<SaveOutcome(const BookingRow& shown, const BookingRow& wanted)>;

// Every change the board makes to a booking, and the history of those made
// at this desk since the program started, to take back one at a time. The
// board's view never writes; it hands its changes here.
class BookingChanger : public QObject {
    Q_OBJECT
public:
    explicit BookingChanger(SaveBooking save, QObject* parent = nullptr);

    // The booking moved or stretched to the place; undoable once saved.
    SaveOutcome change(const BookingRow& shown, const Place& to);
    // Takes back the last change still kept, as a save with the same checks;
    // the step stays to be taken back when that save does not go through.
    SaveOutcome undo();
    bool canUndo() const { return m_stack.canUndo(); }
    // The place the last undone change gave back (valid after undo() saved).
    const Place& lastRestored() const { return m_restored; }

    QUndoStack& stack() { return m_stack; }

signals:
    void canUndoChanged(bool canUndo);

private:
    SaveBooking m_save;
    QUndoStack m_stack;
    Place m_restored;
};

} // namespace board
