#include "app/BookingSave.h"

#include "data/Dataset.h"
#include "data/RoomCheck.h"
#include "data/UnDM.h"
#include "data/WriteStatement.h"
#include "platform/AppError.h"
#include "platform/Dialogs.h"
#include "platform/Regional.h"

#include <algorithm>

namespace app {

namespace {

// What a change compares with the booking as it is now, under the editor's labels.
const std::pair<const char*, const char*> kCompared[] = {
    {"CLIENT", "Клиент"},          {"TEL", "Телефон"},           {"CORP", "Компания"},
    {"TURAG", "Турагенство"},      {"VZROS", "Кол-во взрослых"},  {"REB6", "Детей до 6 лет"},
    {"REB12", "Детей до 12 лет"},  {"ZALS_ID", "Комната"},        {"DATE1", "Дата заезда"},
    {"DATE2", "Дата выезда"},      {"PRICE", "Цена"},             {"SKIDKA", "Скидка %"},
    {"OPLATA", "С учетом скидки"}, {"GARANTY", "Гарантия"},       {"OTV_ID", "Ответственный"}};

bool askToSave(const QString& text)
{
    return platform::showMessage({QStringLiteral("Бронь"), text, platform::MsgIcon::Warning,
                                  platform::Yes | platform::No, platform::No}) == platform::Yes;
}

QString stayLine(const data::Stay& stay)
{
    return QStringLiteral("%1, %2 – %3")
        .arg(stay.client, platform::fixedDateText(stay.arrival), platform::fixedDateText(stay.departure));
}

// In tr1. The lines of what another desk changed, from the booking as the
// caller saw it to now; a column the caller's row lacks is not compared.
QStringList changeLines(data::TDM& dm, const BookingRow& loaded, const BookingRow& current)
{
    QStringList lines;
    for (const auto& [column, label] : kCompared) {
        const QString key = QLatin1String(column);
        if (!loaded.contains(key))
            continue;
        QString was = loaded.value(key);
        QString is = current.value(key);
        if (was == is)
            continue;
        if (key == QLatin1String("ZALS_ID")) {
            was = data::roomName(dm, was.toInt());
            is = data::roomName(dm, is.toInt());
        } else if (key == QLatin1String("OTV_ID")) {
            was = loaded.value(QStringLiteral("NAME"));
            is = current.value(QStringLiteral("NAME"));
        }
        lines << QStringLiteral("%1: «%2» → «%3»").arg(QString::fromUtf8(label), was, is);
    }
    return lines;
}

// The insert as it is sent: the generator's number comes back with it.
QStringList insertReturningId(const data::sql::BookingTexts& values)
{
    QStringList lines = data::sql::bookingInsert(values);
    lines << QStringLiteral("returning ID");
    return lines;
}

} // namespace

const QStringList& bookingRowColumns()
{
    static const QStringList columns = {"ID",    "CLIENT", "TEL",    "CORP",   "TURAG",   "VZROS",
                                        "REB6",  "REB12",  "ZALS_ID", "DATE1", "DATE2",   "PRICE",
                                        "SKIDKA", "OPLATA", "GARANTY", "OTV_ID", "NAME"};
    return columns;
}

BookingRow bookingRow(const data::Dataset& q)
{
    BookingRow row;
    for (const QString& column : bookingRowColumns())
        if (q.fieldIndex(column) >= 0)
            row.insert(column, q.text(column));
    return row;
}

std::optional<BookingRow> readBooking(const QString& id)
{
    data::TDM& dm = *data::DM;
    dm.tr1.end();
    dm.tr1.begin();
    try {
        std::optional<BookingRow> row = data::currentBooking(dm, id);
        dm.tr1.rollback();
        return row;
    } catch (const platform::AppError&) {
        if (dm.tr1.active()) {
            try {
                dm.tr1.rollback();
            } catch (const platform::AppError&) {
            }
        }
        throw;
    }
}

data::sql::BookingTexts bookingTexts(const BookingRow& row)
{
    data::sql::BookingTexts b;
    b.client = row.value(QStringLiteral("CLIENT"));
    b.tel = row.value(QStringLiteral("TEL"));
    b.corp = row.value(QStringLiteral("CORP"));
    b.turag = row.value(QStringLiteral("TURAG"));
    b.vzros = row.value(QStringLiteral("VZROS"));
    b.reb6 = row.value(QStringLiteral("REB6"));
    b.reb12 = row.value(QStringLiteral("REB12"));
    b.zalsId = row.value(QStringLiteral("ZALS_ID")).toInt();
    b.date1 = row.value(QStringLiteral("DATE1"));
    b.date2 = row.value(QStringLiteral("DATE2"));
    b.price = row.value(QStringLiteral("PRICE"));
    b.skidka = row.value(QStringLiteral("SKIDKA"));
    b.oplata = row.value(QStringLiteral("OPLATA"));
    b.garanty = row.value(QStringLiteral("GARANTY"));
    b.otvId = row.value(QStringLiteral("OTV_ID")).toInt();
    return b;
}

QString busyBookingText()
{
    return QStringLiteral("Эту бронь или комнату сейчас сохраняют на другом рабочем месте.\n"
                          "Ничего не записано, попробуйте сохранить ещё раз.");
}

namespace {

// What a save would meet, read in tr1: the booking as it is now (a change)
// and the stays it would share a night with.
struct Look {
    bool deleted = false;
    std::optional<BookingRow> current;
    QStringList changes; // what another desk changed since the caller's row
    QList<data::Stay> stays;
};

// What the clerk was shown and answered "Да" to.
struct Agreed {
    bool deleted = false;
    std::optional<BookingRow> current;
    QList<data::Stay> stays;
};

bool sameStay(const data::Stay& a, const data::Stay& b)
{
    return a.id == b.id && a.client == b.client && a.arrival == b.arrival && a.departure == b.departure;
}

bool staysAgreed(const QList<data::Stay>& stays, const Agreed& agreed)
{
    for (const data::Stay& stay : stays) {
        const bool shown = std::any_of(agreed.stays.begin(), agreed.stays.end(),
                                       [&](const data::Stay& s) { return sameStay(s, stay); });
        if (!shown)
            return false;
    }
    return true;
}

bool bookingAgreed(const Look& look, const Agreed& agreed)
{
    if (look.deleted)
        return agreed.deleted;
    return look.changes.isEmpty() || (agreed.current && *agreed.current == *look.current);
}

} // namespace

SaveResult saveBooking(const BookingSave& save)
{
    data::TDM& dm = *data::DM;
    const data::sql::BookingTexts& values = save.values;
    const QDate arrival = platform::textToDate(values.date1);
    const QDate departure = platform::textToDate(values.date2);
    // Such a booking covers no day: nobody would ever see it on the board.
    if (departure < arrival)
        throw platform::AppError(QStringLiteral("Дата выезда раньше даты заезда"));

    const std::optional<BookingRow>& loaded = save.loaded;
    const QString id = loaded ? loaded->value(QStringLiteral("ID")) : QString();
    const QStringList insert = insertReturningId(values);
    const QStringList update = data::sql::bookingUpdate(values, id);

    dm.tr1.end();

    SaveResult result;
    auto finish = [&](data::WriteOutcome outcome, bool inserted) {
        switch (outcome) {
        case data::WriteOutcome::Written:
            result.outcome = SaveOutcome::Saved;
            result.id = inserted ? dm.IBQuery2.returnedText() : id;
            return result;
        case data::WriteOutcome::Failed:
            result.outcome = SaveOutcome::Failed;
            return result;
        case data::WriteOutcome::Unreachable:
            result.outcome = SaveOutcome::Unreachable;
            return result;
        case data::WriteOutcome::Declined:
            result.outcome = SaveOutcome::Declined;
            break;
        case data::WriteOutcome::Busy:
            result.outcome = SaveOutcome::Busy;
            break;
        }
        // The editor stays open over the board, which paints from qAll.
        if (!dm.qAll.isOpen())
            data::restartDataset(dm.qAll);
        return result;
    };

    if (!save.isNew && !loaded) {
        // Nothing loaded: the statement fails on the server as it always has.
        return finish(data::RunWriteStatement(update, save.preparation, {&dm.qAll}, {}, busyBookingText()), false);
    }

    // In tr1.
    auto look = [&] {
        Look l;
        QString self;
        bool stayMoves = true;
        if (!save.isNew) {
            l.current = data::currentBooking(dm, id);
            if (!l.current) {
                l.deleted = true;
            } else {
                l.changes = changeLines(dm, *loaded, *l.current);
                self = id;
                stayMoves = l.current->value(QStringLiteral("ZALS_ID")) != QString::number(values.zalsId) ||
                            l.current->value(QStringLiteral("DATE1")) != values.date1 ||
                            l.current->value(QStringLiteral("DATE2")) != values.date2;
            }
        }
        if (stayMoves)
            l.stays = data::overlappingStays(dm, values.zalsId, arrival, departure, self);
        return l;
    };

    Agreed agreed;
    // Asked with nothing held: tr1 has ended, and every other desk goes on
    // saving while the clerk reads. False for "Нет".
    auto agree = [&](const Look& l) {
        auto ask = [&dm](const QString& text) {
            // The board behind the box paints from qAll, which a change has closed.
            if (!dm.qAll.isOpen())
                data::restartDataset(dm.qAll);
            return askToSave(text);
        };
        if (!bookingAgreed(l, agreed)) {
            if (l.deleted) {
                if (!ask(QStringLiteral("Эту бронь удалили на другом рабочем месте.\n"
                                        "Сохранить введённое как новую бронь?")))
                    return false;
                agreed.deleted = true;
            } else {
                if (!ask(QStringLiteral("Эту бронь изменили на другом рабочем месте:\n") + l.changes.join('\n') +
                         QStringLiteral("\nЗаписать ваши данные вместо этих?")))
                    return false;
                agreed.current = l.current;
            }
        }
        if (!staysAgreed(l.stays, agreed)) {
            QStringList lines;
            for (const data::Stay& stay : l.stays)
                lines << stayLine(stay);
            if (!ask(QStringLiteral("Комната в эти дни занята:\n") + lines.join('\n') +
                     QStringLiteral("\nВсё равно сохранить?")))
                return false;
            agreed.stays = l.stays;
        }
        return true;
    };

    // The first look takes no lock; a read waits for nobody. Without the
    // server the editor keeps what was typed, as for a refused write.
    if (data::refusedWhileLost())
        return finish(data::WriteOutcome::Unreachable, false);
    Look seen;
    try {
        dm.tr1.begin();
        seen = look();
        dm.tr1.rollback();
    } catch (const platform::AppError& e) {
        if (dm.tr1.active()) {
            try {
                dm.tr1.rollback();
            } catch (const platform::AppError&) {
            }
        }
        if (data::refusedOnLoss(e))
            return finish(data::WriteOutcome::Unreachable, false);
        throw;
    }
    if (!agree(seen))
        return finish(data::WriteOutcome::Declined, false);

    for (;;) {
        bool again = false;
        bool inserted = save.isNew;
        // Inside tr1, before the statement: the rooms are held first, so a desk
        // saving the same room at the same moment waits and then sees this save.
        // Whatever differs from what the clerk agreed to is asked anew, after
        // tr1 has let go again.
        auto check = [&](QStringList& statement) {
            if (save.isNew)
                data::lockForSave(dm, {values.zalsId});
            else
                data::lockForSave(dm, {values.zalsId, loaded->value(QStringLiteral("ZALS_ID")).toInt()}, id);
            seen = look();
            if (!bookingAgreed(seen, agreed) || !staysAgreed(seen.stays, agreed)) {
                again = true;
                return false;
            }
            if (seen.deleted) {
                statement = insert;
                inserted = true;
            }
            return true;
        };
        const data::WriteOutcome outcome = data::RunWriteStatement(save.isNew ? insert : update, save.preparation,
                                                                   {&dm.qAll}, check, busyBookingText());
        if (outcome == data::WriteOutcome::Declined && again) {
            if (!agree(seen))
                return finish(data::WriteOutcome::Declined, false);
            continue;
        }
        return finish(outcome, inserted);
    }
}

} // namespace app
