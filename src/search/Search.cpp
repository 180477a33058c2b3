/*
 * Runs the booking search dialog. Each change of the text runs a prefix search at once and, if it
 * could run, restarts a single-shot timer whose timeout repeats the search with the text anywhere.
 * Both go through search(), which reopens the shared qFind dataset with the statement for the
 * match kind, fills the list and selects its first row. Enter and the arrows are handled by the
 * event filter on the field and the list, and choosing a row stores its place in m_chosen before
 * the dialog is accepted.
 */
#include "search/Search.h"

#include "app/ErrorReport.h"
#include "data/Statements.h"
#include "data/UnDM.h"
#include "data/Win1251.h"
#include "platform/AppError.h"
#include "platform/Regional.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

SearchWindow::SearchWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SearchWindow"));
    setWindowTitle(QStringLiteral("Поиск брони"));
    auto* layout = new QVBoxLayout(this);
    auto* hint = new QLabel(QStringLiteral("Клиент или телефон"), this);
    layout->addWidget(hint);
    Text = new QLineEdit(this);
    Text->setObjectName(QStringLiteral("Text"));
    Text->setClearButtonEnabled(true);
    Text->setMaxLength(data::sql::kSearchTextMax);
    Text->installEventFilter(this);
    layout->addWidget(Text);
    List = new BookingList({BookingList::Column::Guest, BookingList::Column::Tel, BookingList::Column::Room,
                            BookingList::Column::Stay, BookingList::Column::Manager},
                           this);
    List->setObjectName(QStringLiteral("List"));
    List->installEventFilter(this);
    layout->addWidget(List, 1);
    hint->setBuddy(Text);
    resize(720, 420);

    m_rest = new QTimer(this);
    m_rest->setSingleShot(true);
    m_rest->setInterval(kRestMs);
    // Every change stops the timer in TextChanged() and starts it again, so the anywhere search
    // runs only kRestMs after the last change.
    connect(m_rest, &QTimer::timeout, this, [this] { app::guarded([this] { searchAnywhere(); }); });
    connect(Text, &QLineEdit::textChanged, this, [this] { app::guarded([this] { TextChanged(); }); });
    connect(List, &QTableWidget::cellDoubleClicked, this,
            [this](int row) { app::guarded([this, row] { choose(row); }); });
}

void SearchWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Restoring a minimised window keeps what was typed and found.
    if (event->spontaneous())
        return;
    m_chosen.reset();
    m_rest->stop();
    {
        // Blocking the field's signals keeps the clearing from reaching TextChanged().
        const QSignalBlocker quiet(Text);
        Text->clear();
    }
    List->clearRows();
    Text->setFocus();
}

bool SearchWindow::search(int match)
{
    const QString typed = Text->text();
    try {
        // Only whether the conversion throws matters here; its result is not used.
        data::toWin1251(typed);
    } catch (const platform::AppError&) {
        return false; // no guest's name or telephone can hold it
    }
    const auto how = data::sql::SearchMatch(match);
    data::Dataset& q = data::DM->qFind;
    q.close();
    q.setSql({data::sql::bookingSearch(how, typed, platform::today(), kLimit)});
    q.setParams(data::sql::bookingSearchParams(how, typed));
    q.open();
    List->fill(q);
    q.close();
    // A search that finds rows leaves the first one selected, so on Enter an empty selection means
    // no row has been found yet.
    if (List->rowCount() > 0)
        List->selectRow(0);
    // True also when nothing was found; false is kept for text that cannot be converted.
    return true;
}

void SearchWindow::TextChanged()
{
    m_rest->stop();
    if (Text->text().trimmed().isEmpty()) {
        List->clearRows();
        return;
    }
    // When the text cannot be converted no timer is started, so no anywhere search follows.
    if (!search(int(data::sql::SearchMatch::Start))) {
        List->clearRows();
        return;
    }
    m_rest->start();
}

void SearchWindow::searchAnywhere()
{
    if (Text->text().trimmed().isEmpty())
        return;
    if (!search(int(data::sql::SearchMatch::Anywhere)))
        List->clearRows();
}

void SearchWindow::choose(int row)
{
    const std::optional<BookingPlace> place = List->placeAt(row);
    // With no such row the window stays open and nothing is stored.
    if (!place)
        return;
    m_chosen = place;
    // Stopping the timer keeps a pending anywhere search from refilling the list after the choice.
    m_rest->stop();
    accept();
}

bool SearchWindow::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == Text || watched == List) && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // A row shown is taken as it is; with none yet, the text is first
            // looked for everywhere, without waiting for the rest.
            if (List->selectedItems().isEmpty() && m_rest->isActive()) {
                m_rest->stop();
                app::guarded([this] { searchAnywhere(); });
            }
            const QList<QTableWidgetItem*> selected = List->selectedItems();
            // With no selection row 0 is tried; if the list is still empty, choose() leaves the
            // window open, and the key is consumed either way.
            const int row = selected.isEmpty() ? 0 : selected.first()->row();
            app::guarded([this, row] { choose(row); });
            return true;
        }
        // The arrows walk the list while the typing goes on.
        if (watched == Text && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) && List->rowCount() > 0) {
            const QList<QTableWidgetItem*> selected = List->selectedItems();
            const int at = selected.isEmpty() ? -1 : selected.first()->row();
            // With nothing selected at is -1, so both Down and Up land on row 0; with 5 rows, Down
            // from row 4 stays on row 4.
            const int next = qBound(0, at + (key->key() == Qt::Key_Down ? 1 : -1), List->rowCount() - 1);
            List->selectRow(next);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
