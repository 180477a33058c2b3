#include "board/BookingChanger.h"

#include "platform/Regional.h"

#include <QUndoCommand>

namespace board {

namespace {

// One saved change. The stack keeps it for its text and its place in the
// history; the writes are made by the changer before it is pushed or undone.
class PlaceCommand : public QUndoCommand {
public:
    PlaceCommand(BookingRow before, BookingRow after)
        : m_before(std::move(before)), m_after(std::move(after))
    {
        setText(m_after.value(QStringLiteral("CLIENT")));
    }
    void undo() override {}
    void redo() override {}

    const BookingRow& before() const { return m_before; }
    const BookingRow& after() const { return m_after; }

private:
    BookingRow m_before;
    BookingRow m_after;
};

} // namespace

Place placeOf(const BookingRow& row)
{
    return {row.value(QStringLiteral("ZALS_ID")).toInt(), platform::textToDate(row.value(QStringLiteral("DATE1"))),
            platform::textToDate(row.value(QStringLiteral("DATE2")))};
}

BookingRow placedAt(BookingRow row, const Place& place)
{
    row.insert(QStringLiteral("ZALS_ID"), QString::number(place.room));
    row.insert(QStringLiteral("DATE1"), platform::dateToText(place.arrival));
    row.insert(QStringLiteral("DATE2"), platform::dateToText(place.departure));
    return row;
}

BookingChanger::BookingChanger(SaveBooking save, QObject* parent)
    : QObject(parent), m_save(std::move(save))
{
    // No limit: every change since the start can be taken back.
    connect(&m_stack, &QUndoStack::canUndoChanged, this, &BookingChanger::canUndoChanged);
}

SaveOutcome BookingChanger::change(const BookingRow& shown, const Place& to)
{
    const BookingRow wanted = placedAt(shown, to);
    const SaveOutcome outcome = m_save(shown, wanted);
    if (outcome == SaveOutcome::Saved)
        m_stack.push(new PlaceCommand(shown, wanted));
    return outcome;
}

SaveOutcome BookingChanger::undo()
{
    if (!m_stack.canUndo())
        return SaveOutcome::Declined;
    const auto* last = static_cast<const PlaceCommand*>(m_stack.command(m_stack.index() - 1));
    // Told against the booking as this desk left it: a change made at
    // another desk since is asked about before it is overwritten.
    const Place back = placeOf(last->before());
    const SaveOutcome outcome = m_save(last->after(), placedAt(last->after(), back));
    if (outcome == SaveOutcome::Saved) {
        m_restored = back;
        m_stack.undo();
    }
    return outcome;
}

} // namespace board
