#pragma once

#include "search/BookingList.h"

#include <QDialog>
#include <optional>

class QLineEdit;
class QTimer;

// "Поиск брони": the bookings whose guest or telephone holds the typed text.
// Every letter looks up the bookings whose guest or telephone starts with the
// text at once (indexed); once typing rests, the text anywhere (a whole read
// of the bookings) completes the list. Enter or a double-click chooses a row
// and closes the window; Esc closes it with nothing chosen.
class SearchWindow : public QDialog {
    Q_OBJECT
public:
    // At most this many rows, the nearest to today.
    static constexpr int kLimit = 300;
    // How long typing rests before the whole read.
    static constexpr int kRestMs = 300;

    explicit SearchWindow(QWidget* parent = nullptr);

    QLineEdit* Text = nullptr;
    BookingList* List = nullptr;

    // The booking chosen when the window closed; none after Esc.
    const std::optional<BookingPlace>& chosen() const { return m_chosen; }

    // Handlers (each runs inside the general error report).
    void TextChanged();
    // The text anywhere; run by the rest timer.
    void searchAnywhere();
    void choose(int row);

    // The timer is exposed so that a test or the benchmark can wait for it.
    QTimer* restTimer() const { return m_rest; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // false when no row can match (a character the database cannot hold).
    bool search(int match);

    QTimer* m_rest = nullptr;
    std::optional<BookingPlace> m_chosen;
};
